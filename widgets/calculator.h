#pragma once
// Infix expressions of numbers and the operators + - * / % ^ put into postfix order, and one
// operator applied to two numbers.
#include <string>
#include <string_view>
#include <vector>

class Calculator {
public:
    // "#" (the bottom of the operator stack) -1, "+" and "-" 0, "*", "/" and "%" 1, "^" 2;
    // -2 for anything else.
    static int Priority(char op);
    // The numbers and operators in postfix order ("1+2*3" gives 1 2 3 * +); "^" groups to the
    // right, the others to the left; spaces are skipped. Empty, with a warning, for a text that
    // is not such an expression.
    static std::vector<std::string> ToPostfix(std::string_view infix);
    // a op b ("%" the remainder of a / b, "^" a to the power of b); NaN for another operator.
    static double Calculate(double a, double b, char op);
};

#include "widgets/calculator.h"

#include <cmath>
#include <limits>

#include "engine/log.h"

int Calculator::Priority(char op) {
    switch (op) {
        case '#': return -1;
        case '+': case '-': return 0;
        case '*': case '/': case '%': return 1;
        case '^': return 2;
        default: return -2;
    }
}

std::vector<std::string> Calculator::ToPostfix(std::string_view infix) {
    std::vector<std::string> out;
    std::string ops = "#";
    bool operand = true;  // a number comes next
    bool ok = true;
    for (size_t i = 0; i < infix.size();) {
        const char c = infix[i];
        if (c == ' ') {
            ++i;
        } else if (operand) {
            size_t e = i, dots = 0;
            for (; e < infix.size() && ((infix[e] >= '0' && infix[e] <= '9') || infix[e] == '.'); ++e) dots += infix[e] == '.';
            ok = e > i + dots && dots <= 1;
            if (!ok) break;
            out.emplace_back(infix.substr(i, e - i));
            i = e;
            operand = false;
        } else {
            const int p = Priority(c);
            ok = p >= 0;
            if (!ok) break;
            // "#" at the bottom has the lowest priority and stays.
            while (Priority(ops.back()) > p || (Priority(ops.back()) == p && c != '^')) {
                out.emplace_back(1, ops.back());
                ops.pop_back();
            }
            ops += c;
            ++i;
            operand = true;
        }
    }
    if (!ok || operand) {
        engine::Log::Warning("[Calculator]not an expression: " + std::string(infix));
        return {};
    }
    while (ops.size() > 1) {
        out.emplace_back(1, ops.back());
        ops.pop_back();
    }
    return out;
}

double Calculator::Calculate(double a, double b, char op) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return a / b;
        case '%': return std::fmod(a, b);
        case '^': return std::pow(a, b);
        default: return std::numeric_limits<double>::quiet_NaN();
    }
}

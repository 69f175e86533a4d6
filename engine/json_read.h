#pragma once
// Checked reads of JSON that comes from content (assets, tables, downloads). A number is read
// into its target type only when the type can hold it, so no cast is ever undefined; a tree is
// measured without recursion before anything walks it recursively.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// The number as T. An integer target takes the value with its fraction dropped, as a cast
// would; a value T cannot hold throws nlohmann's out_of_range (406) naming `what`, a value that
// is no number throws its type_error (302), so a reader that catches nlohmann's exceptions
// refuses the document either way.
template <class T, class BasicJson>
T NumberAs(const BasicJson& value, std::string_view what) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    auto refuse = [&] {
        return BasicJson::out_of_range::create(406, "number out of range for " + std::string(what) + ": " + value.dump(),
                                               &value);
    };
    if (!value.is_number())
        throw BasicJson::type_error::create(302, "type must be number for " + std::string(what) + ", but is " +
                                                     std::string(value.type_name()),
                                            &value);
    if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned()) {
            auto u = value.template get<uint64_t>();
            if (!std::in_range<T>(u)) throw refuse();
            return T(u);
        }
        if (value.is_number_integer()) {
            auto i = value.template get<int64_t>();
            if (!std::in_range<T>(i)) throw refuse();
            return T(i);
        }
        // [-2^digits, 2^digits) for signed types, [0, 2^digits) for unsigned: exact as doubles.
        double t = std::trunc(value.template get<double>());
        double top = std::ldexp(1.0, Limits::digits);
        if (!(t < top && t >= (Limits::is_signed ? -top : 0.0))) throw refuse();
        return T(t);
    } else {
        double d = value.template get<double>();
        if (!(std::fabs(d) <= double(Limits::max()))) throw refuse();
        return T(d);
    }
}

// The member `key` of an object as T (checked as above), or fallback when it is absent.
template <class T, class BasicJson>
T NumberOr(const BasicJson& object, std::string_view key, T fallback) {
    auto it = object.find(key);
    return it == object.end() ? fallback : NumberAs<T>(*it, key);
}

// Deepest nesting a content document may have: a UI template nests objects and "children"
// arrays a few dozen levels; recursive readers then stay far from the end of the stack.
inline constexpr int kMaxJsonDepth = 256;

// True when no array or object lies deeper than `limit` levels (the root is level 1).
template <class BasicJson>
bool WithinDepth(const BasicJson& root, int limit = kMaxJsonDepth) {
    std::vector<std::pair<const BasicJson*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > limit) return false;
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return true;
}

}  // namespace engine

/*
 * Colours are calculated as floats in Color and kept as bytes in Color32; From and ToColor convert
 * between the two, and only From clamps and rounds. Rect stores a corner and a size and works out
 * its far edges on request, so moving x or y moves the whole rectangle.
 */
#pragma once
// Small value types of the rendering state: colours and rectangles (boxes are in engine/maths.h).
#include <glm/glm.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/maths.h"

namespace engine {

// A linear colour, components 0..1 (HDR values above 1 are kept).
struct Color {
    // A default Color is transparent black (alpha 0), while the three-component constructor gives
    // alpha 1.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    explicit constexpr Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr glm::vec4 vec() const { return {r, g, b, a}; }
    constexpr bool operator==(const Color&) const = default;
    // Alpha is multiplied, scaled and added like the other channels, and no result is clamped.
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static Color Lerp(const Color& a, const Color& b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return Color(a.vec() + (b.vec() - a.vec()) * t);
    }
};

// 8 bits per channel, the form pixels are stored in.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 From(const Color& c) {
        // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
        // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and an HDR 2.0 gives 255.
        auto q = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// A rectangle by its corner and size (pixels or normalised viewport units).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr bool operator==(const Rect&) const = default;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    glm::vec2 size() const { return {width, height}; }
    // The far edges are outside: with x = 10 and width = 5, 10 is inside and 15 is not, so
    // neighbours sharing an edge never both claim a point. A zero or negative size contains
    // nothing.
    bool Contains(glm::vec2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    // The corners are not reordered: (2, 3, 10, 7) gives width 8 and height 4, but swapped corners
    // give a negative size.
    static Rect MinMax(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }
};

}  // namespace engine

#pragma once
// What a frame has to draw again: the rectangles of a target whose pixels may differ from the
// last frame's, and the fingerprints that tell whether the inputs of some drawing changed.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace engine {

// Whole target pixels [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelBox&) const = default;
    PixelBox Intersect(const PixelBox& o) const;
    PixelBox Union(const PixelBox& o) const;
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
};

// A few disjoint boxes: overlapping or touching ones are joined; past kMaxBoxes the two whose
// join grows least are joined.
class DamageRegion {
public:
    static constexpr size_t kMaxBoxes = 8;
    // Within the target of width x height.
    DamageRegion(int width, int height) : m_bounds{0, 0, width, height} {}
    void Add(PixelBox box);
    void AddAll() { Add(m_bounds); }
    bool empty() const { return m_boxes.empty(); }
    bool whole() const { return m_boxes.size() == 1 && m_boxes.front() == m_bounds; }
    const std::vector<PixelBox>& boxes() const { return m_boxes; }
    const PixelBox& bounds() const { return m_bounds; }

private:
    PixelBox m_bounds;
    std::vector<PixelBox> m_boxes;
};

// A 64-bit fingerprint of plain values, fed piece by piece.
class Fingerprint {
public:
    template <class T>
    Fingerprint& Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        AddBytes(&value, sizeof(T));
        return *this;
    }
    void AddBytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; size -= 8, p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
        }
        if (size) {
            uint64_t word = 0;
            std::memcpy(&word, p, size);
            Mix(word ^ (uint64_t(size) << 56));
        }
    }
    uint64_t value() const { return m_h; }

private:
    void Mix(uint64_t word) {
        m_h = (m_h ^ word) * 0x100000001b3ull;
        m_h ^= m_h >> 29;
    }
    uint64_t m_h = 0xcbf29ce484222325ull;
};

}  // namespace engine

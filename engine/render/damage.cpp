/*
 * Keeps the pixels to redraw as a short list of separate boxes, joining each new box with those it
 * meets and then the cheapest pairs while the list is too long.
 */
#include "engine/render/damage.h"

#include <algorithm>

namespace engine {

PixelBox PixelBox::Intersect(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

PixelBox PixelBox::Union(const PixelBox& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

void DamageRegion::Add(PixelBox box) {
    box = box.Intersect(m_bounds);
    if (box.empty()) return;
    // Join whatever the box overlaps or touches, again with the grown box, until nothing does.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            const PixelBox& b = m_boxes[i];
            if (b.x0 <= box.x1 && box.x0 <= b.x1 && b.y0 <= box.y1 && box.y0 <= b.y1) {
                box = box.Union(b);
                m_boxes.erase(m_boxes.begin() + long(i));
                joined = true;
                break;
            }
        }
    }
    m_boxes.push_back(box);
    while (m_boxes.size() > kMaxBoxes) {
        size_t bi = 0, bj = 1;
        // -1 means no pair tried yet; the boxes are disjoint, so a real growth is never negative.
        long long best = -1;
        for (size_t i = 0; i < m_boxes.size(); ++i)
            for (size_t j = i + 1; j < m_boxes.size(); ++j) {
                long long growth = m_boxes[i].Union(m_boxes[j]).area() - m_boxes[i].area() - m_boxes[j].area();
                if (best < 0 || growth < best) best = growth, bi = i, bj = j;
            }
        PixelBox merged = m_boxes[bi].Union(m_boxes[bj]);
        // The later index goes first, as erasing bi would shift bj.
        m_boxes.erase(m_boxes.begin() + long(bj));
        m_boxes.erase(m_boxes.begin() + long(bi));
        Add(merged);  // the join may now overlap others
    }
}

}  // namespace engine

/*
 * Chooses where a tip goes beside a reference control and moves it there. AdaptScreen takes the
 * screen area from LocalRect and hands it to AnchorTo, which tries the candidates of SortList in
 * order, building each tip box with GetBoundsOffset and measuring its overhang with
 * GetOverScreenSize. The scaler's node, the area and the list are kept once found, and the boxes
 * and the area share that node's space.
 */
#include "ui/screen_adapter.h"

#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using Anchor = UIScreenAdapter::UIAnchorType;

void UIScreenAdapter::FindRoot() {
    if (root) return;
    if (auto* scaler = gameObject()->GetComponentInParent<engine::CanvasScaler>()) root = scaler->transform();
}

const engine::Rect& UIScreenAdapter::LocalRect() {
    // An empty rect means not computed yet: with no scaler it stays empty and the next call tries
    // again.
    if (rect != engine::Rect()) return rect;
    FindRoot();
    auto* scaler = root ? root->GetComponent<engine::CanvasScaler>() : nullptr;
    if (!scaler) return rect;
    int W = engine::Screen::width(), H = engine::Screen::height();
    engine::Rect screen(float(-(W / 2)), float(-(H / 2)), float(W), float(H));
    // Units per pixel, taken from the height only when the match is exactly 1. On a 2400x1080
    // screen with a reference height of 720, g is 2/3 and the area is (-800, -360, 1600, 720).
    float g = scaler->matchWidthOrHeight == 1.0f ? scaler->referenceResolution.y / float(H) : scaler->referenceResolution.x / float(W);
    rect = engine::Rect(g * screen.x, g * screen.y, g * screen.width, g * screen.height);
    return rect;
}

const std::vector<UIScreenAdapter::AnchorData>& UIScreenAdapter::SortList() {
    if (!_sortList.empty()) return _sortList;
    VecAdapter axisX = [](float x, float) { return x == 0; };
    VecAdapter axisY = [](float, float y) { return y == 0; };
    const std::vector<Anchor> toRight{Anchor::TopLeft, Anchor::Left, Anchor::BottomLeft};
    const std::vector<Anchor> toLeft{Anchor::TopRight, Anchor::Right, Anchor::BottomRight};
    // The order is the preference: right of the reference, left, above, below. Side groups refuse
    // any horizontal overhang, the last two any vertical one.
    _sortList = {
        {Anchor::TopRight, toRight, axisX},
        {Anchor::Right, toRight, axisX},
        {Anchor::BottomRight, toRight, axisX},
        {Anchor::TopLeft, toLeft, axisX},
        {Anchor::Left, toLeft, axisX},
        {Anchor::BottomLeft, toLeft, axisX},
        {Anchor::Top, {Anchor::Bottom, Anchor::BottomLeft, Anchor::BottomRight}, axisY},
        {Anchor::Bottom, {Anchor::Top, Anchor::TopLeft, Anchor::TopRight}, axisY},
    };
    return _sortList;
}

void UIScreenAdapter::AdaptScreen(engine::GameObject* referObj) {
    const engine::Rect area = LocalRect();
    AnchorTo(referObj ? referObj->transform() : nullptr, area);
}

glm::vec2 UIScreenAdapter::GetBoundsOffset(const engine::Bounds& b, Anchor type) {
    float ex = b.extents.x, ey = b.extents.y;
    switch (type) {
        case Anchor::Bottom: return {0, ey};
        case Anchor::BottomLeft: return {ex, ey};
        case Anchor::BottomRight: return {-ex, ey};
        case Anchor::Left: return {ex, 0};
        case Anchor::Right: return {-ex, 0};
        case Anchor::Top: return {0, -ey};
        case Anchor::TopLeft: return {ex, -ey};
        case Anchor::TopRight: return {-ex, -ey};
    }
    return {0, 0};
}

glm::vec2 UIScreenAdapter::GetOverScreenSize(const engine::Rect& area, const engine::Bounds& b) {
    if (area == engine::Rect()) return {0, 0};
    // The low edge is tested first, so an oversized box lines up with it. The high edge is half
    // the size, which needs an area centred on zero: half 800, centre 750 and extent 100 give -50.
    auto axis = [](float low, float extent, float centre, float half) {
        if (low > centre - extent) return low - (centre - extent);
        if (centre + extent > half) return -((centre + extent) - half);
        return 0.0f;
    };
    return {axis(area.x, b.extents.x, b.center.x, area.width * 0.5f), axis(area.y, b.extents.y, b.center.y, area.height * 0.5f)};
}

void UIScreenAdapter::AnchorTo(engine::Transform* referTrans, const engine::Rect& area) {
    FindRoot();
    if (!root) {
        engine::Log::Error("root is null");
        return;
    }
    if (!referTrans) return;
    engine::Bounds refer = engine::RectTransformUtility::CalculateRelativeRectTransformBounds(root.get(), referTrans);
    engine::Bounds tip = engine::RectTransformUtility::CalculateRelativeRectTransformBounds(root.get(), transform());
    auto* self = dynamic_cast<engine::RectTransform*>(transform());
    for (const AnchorData& group : SortList()) {
        // For TopRight this is the reference's top-right corner; the point TopLeft then puts the
        // tip's top-left corner on it.
        glm::vec2 anchor = glm::vec2(refer.center) - GetBoundsOffset(refer, group.curType);
        for (Anchor point : group.referArray) {
            engine::Bounds candidate = tip;
            candidate.center = glm::vec3(anchor + GetBoundsOffset(tip, point), 0.0f);
            glm::vec2 over = GetOverScreenSize(area, candidate);
            if (group.adapter(over.x, over.y)) {
                // The overhang left here lies on the axis the adapter ignores, so adding it slides
                // the tip back on screen. If no candidate passes, the tip is not moved.
                if (self) self->SetAnchoredPosition(glm::vec2(candidate.center) + over);
                return;
            }
        }
    }
}

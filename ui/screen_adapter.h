#pragma once
// Tip placement: a pop-up tip is put next to its reference control at the first of up to 24
// placements that fits the screen along its main axis, slid along the other axis to stay on
// screen. Boxes are measured in the space of the nearest canvas scaler above the tip.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/render/types.h"

class UIScreenAdapter : public engine::Behaviour {
public:
    enum class UIAnchorType : int32_t { Bottom = 0, BottomLeft = 1, BottomRight = 2, Left = 3, Right = 4, Top = 5, TopLeft = 6, TopRight = 7 };
    using VecAdapter = std::function<bool(float x, float y)>;
    struct AnchorData {
        UIAnchorType curType;
        std::vector<UIAnchorType> referArray;
        VecAdapter adapter;
    };

    UIScreenAdapter() = default;
    UIScreenAdapter(const UIScreenAdapter& o) : Behaviour(o) {}

    // Places the tip against the object's node.
    void AdaptScreen(engine::GameObject* referObj);
    // The screen area in the root's units, computed on first read.
    const engine::Rect& LocalRect();
    void AnchorTo(engine::Transform* referTrans, const engine::Rect& area);
    // From the point of the type to the box's centre.
    static glm::vec2 GetBoundsOffset(const engine::Bounds& bounds, UIAnchorType type);
    static glm::vec2 GetOverScreenSize(const engine::Rect& area, const engine::Bounds& bounds);
    engine::Transform* Root() const { return root.get(); }

private:
    void FindRoot();
    const std::vector<AnchorData>& SortList();
    engine::Ref<engine::Transform> root;
    engine::Rect rect;
    std::vector<AnchorData> _sortList;
};

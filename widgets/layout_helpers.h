#pragma once
// Small components that shape list layouts: a vertical list bent sideways along a curve as on a
// wheel (AnimationCurveHelper), the entries of a horizontal scroll view shrunk and lowered by
// their distance from an anchor (BottomScrollViewLayout), grid cells sized so that a fixed
// number of columns and rows fill the rectangle (AutoLayoutGridView), and an empty marker type
// for templates (BackPackItemSaleSelect).
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/clip.h"
#include "engine/ui/selectable.h"  // complete Scrollbar for the scroll view
#include "engine/ui/scroll_rect.h"

class AnimationCurveHelper : public engine::Behaviour {
public:
    AnimationCurveHelper() = default;
    AnimationCurveHelper(const AnimationCurveHelper& o) : Behaviour(o), positionCurve(o.positionCurve) {}

    engine::AnimationCurve positionCurve;  // sideways offset (x) by closeness to the middle
    std::vector<engine::Ref<engine::GameObject>> GoList;
    std::vector<glm::vec2> originalGoPos;
    float midPosY = 0;
    bool DebugMode = false;
    bool isInit = false;
    bool isIpad = false;

    // Stacks the active children around the middle object's height and starts bending them.
    void SetAnimationCurveData(engine::GameObject* middle);
    void OpenDebugMode(bool on) { DebugMode = on; }

    void Update() override;
    void OnDisable() override { isInit = false; }
    void Deserialize(const nlohmann::json& fields) override;
};

class BottomScrollViewLayout : public engine::Behaviour {
public:
    BottomScrollViewLayout() = default;
    BottomScrollViewLayout(const BottomScrollViewLayout& o) : Behaviour(o), scrollRect(o.scrollRect), anchorObject(o.anchorObject) {}

    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::GameObject> anchorObject;
    engine::Ref<engine::GameObject> content;
    // The world z each content child keeps, by child index; a child added later records its
    // own on the first frame it is seen.
    std::vector<glm::vec3> contentPositions;

    void Start() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

class AutoLayoutGridView : public engine::Behaviour {
public:
    AutoLayoutGridView() = default;
    AutoLayoutGridView(const AutoLayoutGridView& o) : Behaviour(o), col(o.col), row(o.row) {}

    int col = 1, row = 1;

    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
};

class BackPackItemSaleSelect : public engine::Behaviour {};

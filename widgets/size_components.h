/*
 * Declares four independent behaviours that share no state with each other. Public fields are the
 * settings, read from JSON by Deserialize or set from outside, and the private members are caches
 * filled when the component wakes, starts or is first used. Settings are read anew on each pass,
 * so a changed value takes effect the next time the component computes.
 */
#pragma once
// Components that size or move UI rectangles: a rectangle sized from its images and texts, one
// sized after its text every frame, children of a turned rectangle resized in proportion, and
// an object dragged sideways on a fixed row that reports the drag to script callbacks.
#include <vector>

#include "engine/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "widgets/widget_delegate.h"

// Measures on enabling, once more in the following Update if DelayUpdate is set, and on every
// Update while NeedUpdate is set.
class PreferredAutoSize : public engine::Behaviour {
public:
    bool FindImage = false;
    bool FindText = false;
    // Used for an axis whose Apply flag is off; Offset is added to both axes either way.
    glm::vec2 DefaultSize{0.0f};
    glm::vec2 Offset{0.0f};
    bool ApplyWidth = false;
    bool ApplyHeight = false;
    bool NeedUpdate = false;
    bool DelayUpdate = true;

    // Call this after adding or replacing child images or texts, as the cached lists do not follow
    // the hierarchy.
    void ForceUpdate();
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void Collect();
    void Compute();
    engine::Ref<engine::RectTransform> _rectTrans;
    std::vector<engine::Ref<engine::Image>> _imgs;
    std::vector<engine::Ref<engine::Text>> _txts;
    // True between enabling and the first Update after it.
    bool m_delayed = false;
};

class ResetWidth : public engine::Behaviour {
public:
    float m_Offset = 0;
    // Extra height in the plain mode, but the full height when m_IsMutil is set without
    // m_SetHeight.
    float m_High = 30;
    // Has an effect only together with m_IsMutil.
    bool m_SetHeight = false;
    // Switches from the text's rectangle to its preferred width, unless m_SetHeight asks for the
    // rectangle unchanged.
    bool m_IsMutil = false;

    void Start() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void Compute();
    engine::Ref<engine::RectTransform> m_rt;
    engine::Ref<engine::Text> m_textObj;
    std::vector<engine::Ref<engine::Text>> m_textObjs_Pic;
};

// Children in horObjs react to a change of this object's width, those in verObjs to a change of
// its height.
class AdjustRotateUIObj : public engine::Behaviour {
public:
    struct UIRotateObj {
        engine::Ref<engine::RectTransform> uiRt;
        // The child's size as measured in Awake, zero before that.
        glm::vec2 initSize{0.0f};
    };
    std::vector<UIRotateObj> horObjs, verObjs;

    // Stores no size yet, so add entries before Awake.
    void AddHorizontal(engine::RectTransform* rt) { horObjs.push_back({engine::Ref<engine::RectTransform>(rt), {}}); }
    void AddVertical(engine::RectTransform* rt) { verObjs.push_back({engine::Ref<engine::RectTransform>(rt), {}}); }
    void Awake() override;
    void Update() override;
    // The lists as authored: [{"uiRt": reference}, ...].
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    // The object's size at the last handled change, not the size at creation. Update replaces it
    // after each resize.
    glm::vec2 initSize{0.0f};
    glm::vec2 m_createdSize{0.0f};
    engine::Ref<engine::RectTransform> curRt;
};

// A callback that is set also switches on its part of the behaviour: OnDrag follows the pointer
// only while DragUpFunc is set.
class MyDragObject : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IPointerUpHandler {
public:
    using Obj = engine::lua::LuaValue;

    // The position handed to the callbacks at the end of a drag, taken before the fixed row is
    // applied.
    glm::vec3 currPos{0.0f};
    float DropGoBackTime = 0.5f;
    // Set once DestroyFunc or MouseUpFunc has run and blocks both until the object is enabled
    // again.
    bool isTrigger = false;
    Widgets::Delegate<Obj> StartDragFunc;
    Obj StartFuncParam1;
    Widgets::Delegate<Obj, Obj> DestroyFunc;
    Obj DestroyFuncParam1, DestroyFuncParam2;
    Widgets::Delegate<glm::vec3, Obj, Obj> DistanceFunc;
    Obj DistanceFuncParam1, DistanceFuncParam2;
    Widgets::Delegate<Obj> MouseUpFunc;
    Obj MouseUpParam;
    Widgets::Delegate<glm::vec3> DragUpFunc;

    const glm::vec3& startPos() const { return m_startPos; }
    bool isDragStart() const { return m_isDragStart; }

    void OnEnable() override { isTrigger = false; }
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

private:
    engine::RectTransform* target();
    engine::Ref<engine::RectTransform> m_target;
    // Local position at the start of the drag, to which OnEndDrag returns the object.
    glm::vec3 m_startPos{0.0f};
    bool m_isDragStart = false;
};

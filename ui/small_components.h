/*
 * Declares behaviours whose settings come from template fields and which are then copied with
 * their objects. The copy constructors carry over just the members that Deserialize reads, so
 * runtime state starts afresh in every copy. A new template field therefore has to be added to
 * Deserialize and to the copy constructor, and a reference also to RemapReferences in the classes
 * that have it.
 */
#pragma once
// Small components of panel and item templates: arrow buttons stepping a scroll view's content,
// an item frame with background, selection mark and content copy, a row of cards slid into even
// spacing, particle effects inside UI elements kept to the nearest rectangular mask, and a
// development panel showing layout values.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

class UI_ScrollerCtrl : public engine::Behaviour {
public:
    UI_ScrollerCtrl() = default;
    // The scroll bars are left null, because Start finds those of the copy's own ScrollRect.
    UI_ScrollerCtrl(const UI_ScrollerCtrl& o)
        : Behaviour(o), button_L(o.button_L), button_R(o.button_R), button_U(o.button_U), button_D(o.button_D), obj_Content(o.obj_Content),
          move_offset(o.move_offset) {}

    engine::Ref<engine::Button> button_L, button_R, button_U, button_D;
    engine::Ref<engine::GameObject> obj_Content;
    // Distance of one arrow click in the content's local units, used for both axes.
    float move_offset = 200.0f;
    // Filled by Start from the ScrollRect, not from the template.
    engine::Ref<engine::Scrollbar> Scroll_BarH, Scroll_BarV;

    // Steps the content: 1 left (+x), 2 right (-x), 3 up (-y), 4 down (+y).
    void Step(int option);
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

class UI_Item_Container : public engine::Behaviour {
public:
    UI_Item_Container() = default;
    // Selection state and contentObject stay behind, so a copied frame starts unselected.
    UI_Item_Container(const UI_Item_Container& o)
        : Behaviour(o), BottomImage(o.BottomImage), TopMarkImage(o.TopMarkImage), BottomImageName(o.BottomImageName), TopMarkName(o.TopMarkName),
          contentName(o.contentName) {}

    // contentObject is the source last given to setContent, not the copy shown in the frame.
    engine::Ref<engine::GameObject> BottomImage, TopMarkImage, contentObject;
    // The mark and content names are also the keys by which the children are found again. They
    // must differ from each other and stay unchanged while those children exist.
    std::string BottomImageName = "Panel", TopMarkName = "mark", contentName = "content";
    bool isChoosed = false;

    void setContent(engine::GameObject* go);
    // Destroys the content copy made by setContent.
    void deleteContent();
    void onChoosed();
    void unChoosed();
    void changeContent(engine::GameObject* go);
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::GameObject* Child(const std::string& name) const;
};

class SmoothTranslateSortObj : public engine::Behaviour {
public:
    SmoothTranslateSortObj() = default;
    // m_Rect is not copied, as Start takes it from the new object's own transform.
    SmoothTranslateSortObj(const SmoothTranslateSortObj& o) : Behaviour(o), m_cardOffset(o.m_cardOffset), m_cardWidth(o.m_cardWidth) {}

    engine::Ref<engine::RectTransform> m_Rect;
    // Local x of the first visible card.
    float m_cardOffset = -640.0f;
    // Distance from one card's position to the next, not the gap between them: by default the
    // first two stand at -640 and -492.
    float m_cardWidth = 148.0f;

    // Immediate sets the positions at once; otherwise each misplaced card slides for 0.1 seconds.
    void SmoothTranslateSort(bool immediate);
    void Start() override { m_Rect = dynamic_cast<engine::RectTransform*>(transform()); }
    void Deserialize(const nlohmann::json& fields) override;
};

class EffectMask : public engine::Behaviour {
public:
    // Templates store these as numbers, so existing values must keep their meaning. Both modes
    // apply the mask, but only ICON rescales the particles.
    enum class MaskMode : int32_t { ICON = 0, OTHER = 1 };
    EffectMask() = default;
    EffectMask(const EffectMask& o) : Behaviour(o), maskMode(o.maskMode) {}

    MaskMode maskMode = MaskMode::ICON;
    // Stops Update until the next OnEnable.
    bool isDone = false;
    bool isPosDone = false;
    // OnDisable divides by this factor, so it must not change while scaledObject has entries.
    float extraScale = 1.0f;
    // The objects scaled since the last OnEnable, each listed once.
    std::vector<engine::Ref<engine::GameObject>> scaledObject;
    bool hasSetMaskMat = false;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
};

class UI_TestFull_Panel : public engine::Behaviour {
public:
    UI_TestFull_Panel() = default;
    UI_TestFull_Panel(const UI_TestFull_Panel& o)
        : Behaviour(o), Text_Desc(o.Text_Desc), Button_Close(o.Button_Close), Text_Close(o.Text_Close), Text_Change(o.Text_Change) {}

    engine::Ref<engine::Text> Text_Desc;
    engine::Ref<engine::Button> Button_Close;
    engine::Ref<engine::Text> Text_Close;
    engine::Ref<engine::Object> UI_Camera;
    engine::Ref<engine::Text> Text_Change;

    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

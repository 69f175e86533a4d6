/*
 * Runs small UI behaviours that are set up from template fields and then driven by the engine's
 * callbacks. Start wires listeners and arranges child objects, Update does the work that must wait
 * or repeat, and Deserialize keeps a member's current value when its key is absent. Scroll content
 * and cards move through one shared local-space tween helper, while frame parts and content copies
 * are re-parented through another. Child order matters in the item frame, because content is
 * addressed by its sibling index as well as by name.
 */
#include "ui/small_components.h"

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/text/format.h"
#include "engine/tween/ui_tween.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "ui/panel_manager.h"

namespace {

// Nothing moves when Begin returns null. Both settings are written after Begin, so `to` is read as
// a local position and the move starts without delay, whatever the tween held before.
void TweenLocalPosition(engine::GameObject* go, glm::vec3 to, float duration) {
    engine::UITweenPosition* t = engine::UITweenPosition::Begin(go, duration, to);
    if (!t) return;
    t->worldSpace = false;
    t->delay = 0;
}

// An absent key leaves `into` untouched, so a reference that was already set survives.
template <class T>
void ReadRef(const nlohmann::json& fields, const char* key, engine::Ref<T>& into) {
    if (fields.contains(key)) into = engine::ReferenceField<T>(fields, key);
}

// Under this object keeping its world pose, at local scale one.
void Adopt(engine::GameObject* go, engine::Transform* parent) {
    go->transform()->SetParent(parent, true);
    // The scale is reset last, because a parent change that keeps the world pose can rewrite the
    // local scale.
    go->transform()->SetLocalScale({1, 1, 1});
}

}  // namespace

// ---------------- scroll arrows ----------------

void UI_ScrollerCtrl::Start() {
    // Without a ScrollRect on this object both bars stay null, and only the buttons below are
    // wired.
    if (auto* scroll = GetComponent<engine::ScrollRect>()) {
        Scroll_BarH = scroll->horizontalScrollbar();
        Scroll_BarV = scroll->verticalScrollbar();
    }
    // The listeners hold a checked reference instead of `this`, so a call that comes after this
    // component is gone does nothing.
    engine::Ref<UI_ScrollerCtrl> self(this);
    auto show = [](const engine::Ref<engine::Button>& b, bool on) {
        if (b) b->gameObject()->SetActive(on);
    };
    // A bar whose handle fills 98% or more has next to nothing to scroll, so its arrows keep the
    // state they have in the template. The size is tested once, here in Start.
    if (Scroll_BarH && Scroll_BarH->size() < 0.98f)
        Scroll_BarH->onValueChanged.AddListener([self, show](float v) {
            if (!self) return;
            // At value 0 only the right arrow shows, at 1 only the left one, and at 0.5 both.
            show(self->button_R, v < 1);
            show(self->button_L, v > 0);
        });
    if (Scroll_BarV && Scroll_BarV->size() < 0.99f)
        Scroll_BarV->onValueChanged.AddListener([self, show](float v) {
            if (!self) return;
            show(self->button_U, v < 1);
            show(self->button_D, v > 0);
        });
    // The numbers follow the order of the list below and must agree with the cases in Step. The
    // counter also advances past a missing button, so without button_L the right button still
    // sends 2.
    int option = 1;
    for (engine::Button* b : {button_L.get(), button_R.get(), button_U.get(), button_D.get()}) {
        if (b)
            b->onClick.AddListener([self, option] {
                if (self) self->Step(option);
            });
        ++option;
    }
}

void UI_ScrollerCtrl::Step(int option) {
    if (!obj_Content) return;
    // The step is added to the position of this moment, even in mid-tween. With an offset of 200,
    // a second click at x = 100 aims for 300, not 400.
    glm::vec3 start = obj_Content->transform()->localPosition();
    glm::vec3 step;
    switch (option) {
        case 1: step = {move_offset, 0, 0}; break;
        case 2: step = {-move_offset, 0, 0}; break;
        case 3: step = {0, -move_offset, 0}; break;
        case 4: step = {0, move_offset, 0}; break;
        // Leaving here keeps `step` from being used before it has a value.
        default: return;
    }
    TweenLocalPosition(obj_Content.get(), start + step, 0.5f);
}

void UI_ScrollerCtrl::Deserialize(const nlohmann::json& fields) {
    ReadRef(fields, "button_L", button_L);
    ReadRef(fields, "button_R", button_R);
    ReadRef(fields, "button_U", button_U);
    ReadRef(fields, "button_D", button_D);
    ReadRef(fields, "obj_Content", obj_Content);
    move_offset = fields.value("move_offset", move_offset);
}

// The scroll bars are not mapped, since Start looks them up on the instance itself.
void UI_ScrollerCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(button_L);
    map.Remap(button_R);
    map.Remap(button_U);
    map.Remap(button_D);
    map.Remap(obj_Content);
}

// ---------------- item container ----------------

void UI_Item_Container::Start() {
    // Matches the selection mark, which is switched off below.
    isChoosed = false;
    if (BottomImage) {
        BottomImage->SetName(BottomImageName);
        Adopt(BottomImage.get(), transform());
        // First among the siblings means drawn beneath the others. It also leaves index 1 for the
        // content.
        BottomImage->transform()->SetAsFirstSibling();
    }
    if (TopMarkImage) {
        TopMarkImage->SetName(TopMarkName);
        TopMarkImage->SetActive(false);
        Adopt(TopMarkImage.get(), transform());
        // Last among the siblings means drawn over the content.
        TopMarkImage->transform()->SetAsLastSibling();
    }
}

// Looks at direct children only. The first match in sibling order wins, and null means there is
// none.
engine::GameObject* UI_Item_Container::Child(const std::string& name) const {
    for (engine::Transform* c : transform()->children())
        if (c->gameObject()->name() == name) return c->gameObject();
    return nullptr;
}

// contentObject remembers the source, not the copy. Null clears that reference and leaves an
// existing copy in place. Each call with an object adds one more copy; removing an earlier one is
// the job of deleteContent.
void UI_Item_Container::setContent(engine::GameObject* go) {
    contentObject = go;
    if (!go) return;
    engine::GameObject* copy = engine::Instantiate(go);
    copy->SetName(contentName);
    Adopt(copy, transform());
    // The copy arrives last, as in background, mark, content. Index 1 turns that into background,
    // content, mark, the slot that changeContent reads.
    copy->transform()->SetSiblingIndex(1);
}

void UI_Item_Container::deleteContent() {
    if (engine::GameObject* copy = Child(contentName)) engine::Destroy(copy);
}

// The flag is set even if there is no mark child. The mark is found by the name that Start gave
// it.
void UI_Item_Container::onChoosed() {
    isChoosed = true;
    if (engine::GameObject* mark = Child(TopMarkName)) mark->SetActive(true);
}

void UI_Item_Container::unChoosed() {
    isChoosed = false;
    if (engine::GameObject* mark = Child(TopMarkName)) mark->SetActive(false);
}

// Swaps only the sprite on the existing child at index 1; no object is created and contentObject
// stays as it was. Nothing happens unless both objects carry an Image.
void UI_Item_Container::changeContent(engine::GameObject* go) {
    auto* from = go ? go->GetComponent<engine::Image>() : nullptr;
    engine::Transform* at = transform()->childCount() > 1 ? transform()->GetChild(1) : nullptr;
    auto* to = at ? at->gameObject()->GetComponent<engine::Image>() : nullptr;
    if (from && to) to->SetSprite(from->sprite());
}

void UI_Item_Container::Deserialize(const nlohmann::json& fields) {
    ReadRef(fields, "BottomImage", BottomImage);
    ReadRef(fields, "TopMarkImage", TopMarkImage);
    BottomImageName = fields.value("BottomImageName", BottomImageName);
    TopMarkName = fields.value("TopMarkName", TopMarkName);
    contentName = fields.value("contentName", contentName);
}

void UI_Item_Container::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(BottomImage);
    map.Remap(TopMarkImage);
}

// ---------------- card row ----------------

void SmoothTranslateSortObj::SmoothTranslateSort(bool immediate) {
    // Counts only the children that get a place, so hidden cards leave no gap. With the default
    // offset and width the third visible card stands at 2 * 148 - 640 = -344.
    int k = 0;
    for (engine::Transform* child : transform()->children()) {
        // If the row itself is inactive, every child fails this test and nothing moves.
        if (!dynamic_cast<engine::RectTransform*>(child) || !child->gameObject()->activeInHierarchy()) continue;
        glm::vec3 target(float(k++) * m_cardWidth + m_cardOffset, 0, 0);
        // A card already in place starts no tween. k has advanced by now, so the cards after it
        // keep their places.
        if (child->localPosition() == target) continue;
        if (immediate)
            child->SetLocalPosition(target);
        else
            TweenLocalPosition(child->gameObject(), target, 0.1f);
    }
}

void SmoothTranslateSortObj::Deserialize(const nlohmann::json& fields) {
    m_cardOffset = fields.value("m_cardOffset", m_cardOffset);
    m_cardWidth = fields.value("m_cardWidth", m_cardWidth);
}

// ---------------- particle mask ----------------

void EffectMask::OnEnable() {
    // Lets Update run one more full pass after each enabling. The list can be emptied because
    // OnDisable has already undone the scaling it records.
    isDone = false;
    isPosDone = false;
    scaledObject.clear();
}

void EffectMask::Update() {
    // Tried every frame until one pass completes. An object without a parent simply tries again.
    if (isDone || !transform()->parent()) return;
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    // A width of 260 gives 2 and a width of 65 gives 0.5. The factor is worked out anew on each
    // attempt until the pass completes.
    extraScale = rect ? rect->rect().width / 130.0f : 1.0f;
    engine::RectMask2D* mask = nullptr;
    engine::Animator* animator = nullptr;
    // The walk goes up to the root and keeps the nearest mask and the nearest animator, each on
    // its own. It starts at the parent, so components on this object do not count.
    for (engine::Transform* t = transform()->parent(); t; t = t->parent()) {
        if (!mask)
            if ((mask = t->gameObject()->GetComponent<engine::RectMask2D>())) hasSetMaskMat = false;
        if (!animator) animator = t->gameObject()->GetComponent<engine::Animator>();
    }
    // An enabled animator holds the pass back until its current state on layer 0 has played
    // through once. Returning before isDone is set is what makes the next frame try again.
    if (animator && animator->enabled() && animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1) return;
    isPosDone = true;
    isDone = true;
    for (engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        if (engine::Renderer* r = ps->renderer())
            if (engine::Material* m = r->material()) {
                // Both properties are written with or without a mask, so values from an earlier
                // pass under another parent do not linger.
                m->SetFloat("_StencilComp", mask ? 4.0f : 8.0f);
                m->SetFloat("_Stencil", mask ? 2.0f : 0.0f);
            }
        if (maskMode != MaskMode::ICON) continue;
        engine::GameObject* go = ps->gameObject();
        bool seen = false;
        // OnDisable divides once per list entry, so an object must be multiplied once per entry
        // too.
        for (auto& s : scaledObject) seen = seen || s.get() == go;
        // A factor of 0 (an effect of no width) would scale the particles away for good.
        if (seen || extraScale == 0) continue;
        go->transform()->SetLocalScale(go->transform()->localScale() * extraScale);
        scaledObject.emplace_back(go);
    }
    for (engine::MaskableGraphic* g : gameObject()->GetComponentsInChildren<engine::MaskableGraphic>(true)) {
        // Clipping is switched off explicitly when there is no mask, which undoes an earlier pass.
        if (mask)
            g->EnableRectClipping(mask->canvasRect());
        else
            g->DisableRectClipping();
    }
    if (!mask) return;
    auto* image = mask->gameObject()->GetComponent<engine::Image>();
    if (!image) {
        image = mask->gameObject()->AddComponent<engine::Image>();
        // The added image serves only the mask material and must not catch pointer events.
        image->SetRaycastTarget(false);
        image->SetMaterial(engine::Resources::Load<engine::Material>("Material/UI_PSMask"));
    } else if (!hasSetMaskMat) {
        image->SetMaterial(engine::Resources::Load<engine::Material>("Material/UI_PSMask"));
    }
    hasSetMaskMat = true;
}

void EffectMask::OnDisable() {
    // Undoes the scaling with the factor Update used, which cannot change once isDone is set: a
    // scale of 1 became 2 and returns to 1. The zero test avoids a division by zero.
    if (maskMode != MaskMode::ICON || extraScale == 0) return;
    for (auto& s : scaledObject)
        if (s) s->transform()->SetLocalScale(s->transform()->localScale() / extraScale);
}

// The number is cast without a range check. Anything but 0 behaves like OTHER, since the code only
// compares with ICON.
void EffectMask::Deserialize(const nlohmann::json& fields) { maskMode = MaskMode(fields.value("maskMode", int32_t(maskMode))); }

// ---------------- development panel ----------------

void UI_TestFull_Panel::Update() {
    if (!Text_Desc || !Button_Close) return;
    engine::Transform* t = Button_Close->transform();
    glm::vec3 p = t->position(), lp = t->localPosition();
    // Stays zero when the button has no RectTransform, just as the size stays 0 without a UI
    // camera.
    glm::vec2 ap(0.0f);
    if (auto* rect = dynamic_cast<engine::RectTransform*>(t)) ap = rect->anchoredPosition();
    engine::Camera* cam = ClientFramework::PanelManager::UICamera();
    float size = cam ? cam->orthographicSize() : 0.0f;
    // The ten arguments fill {0} to {9} in order, so a new value needs both a placeholder and an
    // argument.
    Text_Desc->SetText(engine::text::Format("name[{0}]\np[{1},{2},{3}]\nlp[{4},{5},{6}]\nap[{7},{8}]\nsize[{9}]", Button_Close->gameObject()->name(), p.x,
                                            p.y, p.z, lp.x, lp.y, lp.z, ap.x, ap.y, size));
}

void UI_TestFull_Panel::Deserialize(const nlohmann::json& fields) {
    ReadRef(fields, "Text_Desc", Text_Desc);
    ReadRef(fields, "Button_Close", Button_Close);
    ReadRef(fields, "Text_Close", Text_Close);
    ReadRef(fields, "Text_Change", Text_Change);
}

void UI_TestFull_Panel::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(Text_Desc);
    map.Remap(Button_Close);
    map.Remap(Text_Close);
    map.Remap(Text_Change);
}

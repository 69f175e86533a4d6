/*
 * Runs the interactive widgets: a shared base that tracks pointer, selection and interactability
 * and shows them as a tint or sprite, and on top of it button, toggle, slider and scrollbar.
 * Events set flags, currentSelectionState reduces the flags to one state, and DoStateTransition
 * displays it. Enabled widgets are listed in a world service, which directional navigation
 * searches for the next one. Values pass through each widget's Set, which updates the visuals and
 * then notifies; deserializing writes the fields directly and leaves it to OnEnable to show them.
 */
#include "engine/ui/selectable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/assets/template.h"
#include "engine/maths.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Holds raw pointers without ownership, so a widget must leave the list before it is destroyed.
// Order is the order of enabling.
struct SelectableList : WorldService {
    std::vector<Selectable*> list;
};

}  // namespace

// ---- Selectable ----

Selectable::Selectable(const Selectable& o)
    : UIBehaviour(o),
      navigation(o.navigation),
      m_interactable(o.m_interactable),
      m_transition(o.m_transition),
      m_colors(o.m_colors),
      m_spriteState(o.m_spriteState),
      m_targetGraphic(o.m_targetGraphic) {}

// Removes the pointer even if OnDisable never ran. The Try and Find lookups are used because
// destruction can happen with no current world or no list.
Selectable::~Selectable() {
    if (World* w = World::TryCurrent())
        if (auto* l = w->FindService<SelectableList>()) std::erase(l->list, this);
}

// Returns a copy, so a caller may enable or disable widgets while iterating over it.
std::vector<Selectable*> Selectable::allSelectables() { return World::Current().Service<SelectableList>().list; }

// Switching off gives up the event system's selection first, so that keyboard or pad input does
// not stay on a widget that can no longer respond.
void Selectable::SetInteractable(bool on) {
    if (m_interactable == on) return;
    m_interactable = on;
    if (!on)
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    EvaluateAndTransition();
}

// Both the widget's own flag and the cached answer of the canvas groups must allow it.
bool Selectable::IsInteractable() const { return m_interactable && m_groupsAllow; }

// Applied at once, without a fade, since the way of showing states has changed rather than the
// state.
void Selectable::SetTransition(Transition t) {
    m_transition = t;
    EvaluateAndTransition(true);
}

void Selectable::SetColors(const ColorBlock& c) {
    m_colors = c;
    EvaluateAndTransition();
}

void Selectable::SetSpriteState(const SpriteState& s) {
    m_spriteState = s;
    EvaluateAndTransition();
}

void Selectable::SetTargetGraphic(Graphic* g) {
    m_targetGraphic = Ref<Graphic>(g);
    EvaluateAndTransition(true);
}

Image* Selectable::image() const { return dynamic_cast<Image*>(m_targetGraphic.get()); }

// The order of the tests is the priority: a selected widget under the pointer shows Selected, and
// a disabled one shows Disabled even while pressed.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown) return SelectionState::Pressed;
    if (m_hasSelection) return SelectionState::Selected;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// Displays the given state without storing it, so callers may show one that the flags do not give,
// as Button::OnSubmit does.
void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    switch (m_transition) {
    case Transition::ColorTint: {
        Color c;
        switch (state) {
        case SelectionState::Normal: c = m_colors.normalColor; break;
        case SelectionState::Highlighted: c = m_colors.highlightedColor; break;
        case SelectionState::Pressed: c = m_colors.pressedColor; break;
        case SelectionState::Selected: c = m_colors.selectedColor; break;
        case SelectionState::Disabled: c = m_colors.disabledColor; break;
        }
        if (Graphic* g = m_targetGraphic.get())
            g->CrossFadeColor(c * m_colors.colorMultiplier, instant ? 0.0f : m_colors.fadeDuration, true, true);
        break;
    }
    case Transition::SpriteSwap: {
        // Stays null for Normal, which clears the override so that the image's own sprite shows.
        Sprite* s = nullptr;
        switch (state) {
        case SelectionState::Normal: break;
        case SelectionState::Highlighted: s = m_spriteState.highlightedSprite.get(); break;
        case SelectionState::Pressed: s = m_spriteState.pressedSprite.get(); break;
        case SelectionState::Selected: s = m_spriteState.selectedSprite.get(); break;
        case SelectionState::Disabled: s = m_spriteState.disabledSprite.get(); break;
        }
        if (Image* img = image()) img->SetOverrideSprite(s);
        break;
    }
    case Transition::None:
    case Transition::Animation: break;
    }
}

// Common end of the setters and event handlers. Flags changed while inactive are kept but not
// shown; OnEnable displays the state later.
void Selectable::EvaluateAndTransition(bool instant) {
    if (!IsActive()) return;
    DoStateTransition(currentSelectionState(), instant);
}

// Clears the flags because the matching exit, up or deselect event may not arrive once the widget
// is disabled. Tint and override are put back to neutral directly, as the graphic may remain
// visible.
void Selectable::InstantClearState() {
    m_pointerInside = m_pointerDown = m_hasSelection = false;
    if (m_transition == Transition::ColorTint) {
        if (Graphic* g = m_targetGraphic.get()) g->CrossFadeColor(Color::white(), 0, true, true);
    } else if (m_transition == Transition::SpriteSwap) {
        if (Image* img = image()) img->SetOverrideSprite(nullptr);
    }
}

// Rebuilds what may have changed while disabled: list entry, group permission and selection. The
// state is then shown instantly, so that a widget does not fade in from a stale look.
void Selectable::OnEnable() {
    auto& list = World::Current().Service<SelectableList>().list;
    // Guards against a second entry, which would make the navigation search examine the widget
    // twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    if (!m_targetGraphic)
        for (auto& c : gameObject()->components())  // the first graphic, by its kind bit instead of a cast per component
            if (c->kindBits() & UIKind::Graphic) {
                // The static_cast relies on the kind bit being set only for components that derive
                // from Graphic.
                m_targetGraphic = Ref<Graphic>(static_cast<Graphic*>(c.get()));
                break;
            }
    m_groupsAllow = CanvasGroup::GroupsAllowInteraction(gameObject());
    if (EventSystem* es = EventSystem::current()) m_hasSelection = es->currentSelectedGameObject() == gameObject();
    DoStateTransition(currentSelectionState(), true);
}

void Selectable::OnDisable() {
    if (auto* l = World::Current().FindService<SelectableList>()) std::erase(l->list, this);
    InstantClearState();
}

// Reacts only when the combined answer changes, so group changes that make no difference do not
// restart a fade.
void Selectable::OnCanvasGroupChanged() {
    bool allow = CanvasGroup::GroupsAllowInteraction(gameObject());
    if (allow == m_groupsAllow) return;
    m_groupsAllow = allow;
    EvaluateAndTransition();
}

// Does nothing while the event system is in the middle of a selection change, which prevents
// nested changes from selection handlers.
void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

// Selection comes before m_pointerDown, and the final evaluation shows Pressed, which outranks
// Selected. With navigation mode None a press does not select the widget. The flag is set even
// when not interactable, where the state stays Disabled.
void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable() && navigation.mode != Navigation::Mode::None)
        if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject(), &e);
    m_pointerDown = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_pointerDown = false;
    EvaluateAndTransition();
}

// Tracked regardless of interactability, so a widget that becomes interactable under the pointer
// is highlighted straight away.
void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_pointerInside = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
    m_hasSelection = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
    m_hasSelection = false;
    EvaluateAndTransition();
}

// Searches the enabled widgets for the best one in the world direction dir, which must not be zero
// because it is normalized. Widgets that are not interactable or have mode None are passed over.
// Returns null if nothing lies ahead.
Selectable* Selectable::FindSelectable(glm::vec3 dir) const {
    dir = glm::normalize(dir);
    const Transform* t = transform();
    glm::vec3 localDir = glm::inverse(t->rotation()) * dir;
    glm::vec3 pos = t->position();
    if (auto* rt = dynamic_cast<const RectTransform*>(t)) {
        Rect r = rt->rect();
        glm::vec2 c = r.center();
        // Starts from the rect's edge rather than its centre, so the distance is not counted
        // across the widget itself: for a rect 100 wide and dir to the right, the start is 50
        // right of the centre.
        glm::vec2 edge = c + glm::vec2(localDir) * 0.5f * r.size();
        pos = t->TransformPoint(glm::vec3(edge, 0));
    }
    float best = -std::numeric_limits<float>::infinity();
    Selectable* found = nullptr;
    for (Selectable* s : allSelectables()) {
        if (s == this || !s->IsInteractable() || s->navigation.mode == Navigation::Mode::None) continue;
        glm::vec3 centre = s->transform()->position();
        if (auto* rt = dynamic_cast<const RectTransform*>(s->transform()))
            centre = s->transform()->TransformPoint(glm::vec3(rt->rect().center(), 0));
        glm::vec3 v = centre - pos;
        float dot = glm::dot(dir, v);
        // Skips targets behind or exactly beside the start. It also rules out a zero v, which
        // would divide by zero below.
        if (dot <= 0) continue;
        // Equals the cosine of the angle divided by the distance, so near and straight ahead both
        // count. A target straight ahead at 100 scores 0.01; one at 60 degrees but only 40 away
        // scores 0.5 / 40 = 0.0125 and wins. On a tie the one enabled earlier stays.
        float score = dot / glm::dot(v, v);
        if (score > best) {
            best = score;
            found = s;
        }
    }
    return found;
}

namespace {
// Tells whether automatic search may run along the given axis. None and Explicit fail both tests.
bool Allows(const Navigation& n, bool horizontal) {
    using M = Navigation::Mode;
    return n.mode == M::Automatic || (horizontal ? n.mode == M::Horizontal : n.mode == M::Vertical);
}
}  // namespace

// Explicit returns the assigned neighbour even if it is null, with no search as a fallback.
// Otherwise left means the widget's own left, so a rotated widget searches along its rotated axis.
// The other three directions work alike.
Selectable* Selectable::FindSelectableOnLeft() const {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnLeft.get();
    return Allows(navigation, true) ? FindSelectable(transform()->rotation() * glm::vec3(-1, 0, 0)) : nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnRight.get();
    return Allows(navigation, true) ? FindSelectable(transform()->rotation() * glm::vec3(1, 0, 0)) : nullptr;
}
Selectable* Selectable::FindSelectableOnUp() const {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnUp.get();
    return Allows(navigation, false) ? FindSelectable(transform()->rotation() * glm::vec3(0, 1, 0)) : nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnDown.get();
    return Allows(navigation, false) ? FindSelectable(transform()->rotation() * glm::vec3(0, -1, 0)) : nullptr;
}

// An inactive target leaves the selection where it is, which matters for explicit neighbours, as
// these can be disabled.
void Selectable::Navigate(AxisEventData& e, Selectable* target) {
    if (target && target->IsActive()) e.eventSystem()->SetSelectedGameObject(target->gameObject(), &e);
}

void Selectable::OnMove(AxisEventData& e) {
    // Navigate uses the event system without checking it, so this test has to come first.
    if (!e.eventSystem()) return;
    switch (e.moveDir) {
    case MoveDirection::Left: Navigate(e, FindSelectableOnLeft()); break;
    case MoveDirection::Right: Navigate(e, FindSelectableOnRight()); break;
    case MoveDirection::Up: Navigate(e, FindSelectableOnUp()); break;
    case MoveDirection::Down: Navigate(e, FindSelectableOnDown()); break;
    case MoveDirection::None: break;
    }
}

// Absent keys keep the current values. No transition runs here; OnEnable shows the result.
void Selectable::Deserialize(const nlohmann::json& f) {
    m_interactable = f.value("interactable", m_interactable);
    // Clamped before the cast, so a stored 7 becomes 3 instead of an undeclared enumerator.
    m_transition = Transition(std::clamp(f.value("transition", int(m_transition)), 0, 3));
    if (auto it = f.find("colors"); it != f.end() && it->is_object()) {
        const auto& c = *it;
        m_colors.normalColor = ReadColorField(c.value("normalColor", nlohmann::json()), m_colors.normalColor);
        m_colors.highlightedColor = ReadColorField(c.value("highlightedColor", nlohmann::json()), m_colors.highlightedColor);
        m_colors.pressedColor = ReadColorField(c.value("pressedColor", nlohmann::json()), m_colors.pressedColor);
        m_colors.selectedColor = ReadColorField(c.value("selectedColor", nlohmann::json()), m_colors.selectedColor);
        m_colors.disabledColor = ReadColorField(c.value("disabledColor", nlohmann::json()), m_colors.disabledColor);
        m_colors.colorMultiplier = c.value("colorMultiplier", m_colors.colorMultiplier);
        m_colors.fadeDuration = c.value("fadeDuration", m_colors.fadeDuration);
    }
    navigation.mode = Navigation::Mode(std::clamp(f.value("navigation", int(navigation.mode)), 0, 4));
    if (f.contains("targetGraphic")) m_targetGraphic = Ref<Graphic>(ReferenceField<Graphic>(f, "targetGraphic"));
    if (auto it = f.find("spriteState"); it != f.end() && it->is_object()) {
        m_spriteState.highlightedSprite = Ref<Sprite>(ReferenceField<Sprite>(*it, "highlightedSprite"));
        m_spriteState.pressedSprite = Ref<Sprite>(ReferenceField<Sprite>(*it, "pressedSprite"));
        m_spriteState.selectedSprite = Ref<Sprite>(ReferenceField<Sprite>(*it, "selectedSprite"));
        m_spriteState.disabledSprite = Ref<Sprite>(ReferenceField<Sprite>(*it, "disabledSprite"));
    }
}

// The navigation neighbours are included so that widgets copied together can lead to each other
// instead of to the originals.
void Selectable::RemapReferences(const ReferenceMap& map) {
    map.Remap(m_targetGraphic);
    map.Remap(navigation.selectOnUp);
    map.Remap(navigation.selectOnDown);
    map.Remap(navigation.selectOnLeft);
    map.Remap(navigation.selectOnRight);
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
    // Checked at the time of the click, since the widget may have been disabled between press and
    // release.
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnSubmit(BaseEventData&) {
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
    // Shows Pressed directly, because no pointer is down and currentSelectionState would not
    // return it. DoStateTransition checks the hierarchy again, which covers a listener that has
    // just deactivated the object.
    DoStateTransition(SelectionState::Pressed, false);
}

// ---- Toggle ----

Toggle::Toggle(const Toggle& o)
    : Selectable(o), graphic(o.graphic), toggleTransition(o.toggleTransition), m_isOn(o.m_isOn), m_group(o.m_group) {}

Toggle::~Toggle() {
    if (ToggleGroup* g = m_group.get()) g->UnregisterToggle(this);
}

// Leaves the old group before joining the new one. Only an active toggle registers; an inactive
// one does so in OnEnable. A toggle that arrives switched on turns the new group's others off.
void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = m_group.get()) old->UnregisterToggle(this);
    m_group = Ref<ToggleGroup>(g);
    if (g && IsActive()) {
        g->RegisterToggle(this);
        if (m_isOn) g->NotifyToggleOn(this);
    }
    PlayEffect(true);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = m_group.get()) g->RegisterToggle(this);
    PlayEffect(true);
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = m_group.get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

// The new value is stored before the group is asked, and both cases depend on it. When this toggle
// goes on, the others' nested Set(false) calls find it on and so may go off. When it goes off,
// AnyTogglesOn no longer counts it, so the last one on is detected.
void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    m_isOn = on;
    if (ToggleGroup* g = m_group.get(); g && IsActive()) {
        if (m_isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            // The last toggle on in a group without allowSwitchOff is put back on. Execution then
            // continues below, so listeners are called with true.
            m_isOn = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    // Comes after the group's ruling, so both graphic and listeners get the final value. The other
    // toggles' callbacks have already run by now.
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (notify) onValueChanged.Invoke(m_isOn);
}

// The check mark is faded by alpha and its object stays active, so it can fade back in.
void Toggle::PlayEffect(bool instant) {
    if (Graphic* g = graphic.get()) g->CrossFadeAlpha(m_isOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

// Shared by click and submit, so both obey the same conditions.
void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::Deserialize(const nlohmann::json& f) {
    Selectable::Deserialize(f);
    // Written directly, so neither the group nor listeners hear of it; the graphic follows in
    // OnEnable.
    m_isOn = f.value("isOn", m_isOn);
    toggleTransition = ToggleTransition(std::clamp(f.value("toggleTransition", int(toggleTransition)), 0, 1));
    if (f.contains("graphic")) graphic = Ref<Graphic>(ReferenceField<Graphic>(f, "graphic"));
    if (f.contains("group")) m_group = Ref<ToggleGroup>(ReferenceField<ToggleGroup>(f, "group"));
}

void Toggle::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    map.Remap(graphic);
    map.Remap(m_group);
}

// ---- ToggleGroup ----

void ToggleGroup::RegisterToggle(Toggle* t) {
    // Registering twice is harmless: SetGroup and OnEnable can both reach this for the same
    // toggle.
    for (auto& r : m_toggles)
        if (r.get() == t) return;
    m_toggles.emplace_back(t);
}

// Also sweeps out references whose toggle no longer exists.
void ToggleGroup::UnregisterToggle(Toggle* t) {
    std::erase_if(m_toggles, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* t, bool notify) {
    // Iterates over a copy, because Set runs listeners that may enable or disable toggles and so
    // change m_toggles. Each reference is resolved only when its turn comes.
    for (auto& r : std::vector<Ref<Toggle>>(m_toggles))
        if (Toggle* other = r.get(); other && other != t) other->Set(false, notify);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : m_toggles)
        if (r && r->isOn()) return true;
    return false;
}

// Active means switched on here, among the toggles registered with the group.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : m_toggles)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    bool old = allowSwitchOff;
    // Without this the last toggle would be put back on by Toggle::Set. The old setting is
    // restored afterwards, so listeners called in between see it as true.
    allowSwitchOff = true;
    for (auto& r : std::vector<Ref<Toggle>>(m_toggles))
        if (Toggle* t = r.get()) t->Set(false, notify);
    allowSwitchOff = old;
}

void ToggleGroup::Deserialize(const nlohmann::json& f) { allowSwitchOff = f.value("allowSwitchOff", allowSwitchOff); }

// ---- Slider ----

Slider::Slider(const Slider& o)
    : Selectable(o),
      m_fillRect(o.m_fillRect),
      m_handleRect(o.m_handleRect),
      m_direction(o.m_direction),
      m_min(o.m_min),
      m_max(o.m_max),
      m_wholeNumbers(o.m_wholeNumbers),
      m_value(o.m_value) {}

void Slider::SetFillRect(RectTransform* r) {
    m_fillRect = Ref<RectTransform>(r);
    UpdateVisuals();
}
void Slider::SetHandleRect(RectTransform* r) {
    m_handleRect = Ref<RectTransform>(r);
    UpdateVisuals();
}
void Slider::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}
// Clamping again may change the value and then notifies. The visuals are refreshed in any case,
// since the same value can sit elsewhere in the new range: 5 in 0..10 is at 0.5, in 0..20 at 0.25.
void Slider::SetMinValue(float v) {
    m_min = v;
    Set(m_value, true);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    m_max = v;
    Set(m_value, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool on) {
    m_wholeNumbers = on;
    Set(m_value, true);
    UpdateVisuals();
}

// The limits may be given in reverse order, but std::clamp needs the lower one first, hence min
// and max.
float Slider::ClampValue(float v) const {
    float c = std::clamp(v, std::min(m_min, m_max), std::max(m_min, m_max));
    return m_wholeNumbers ? Mathf::Round(c) : c;
}

// Rounds on reading too, because Deserialize stores the number as it comes.
float Slider::value() const { return m_wholeNumbers ? Mathf::Round(m_value) : m_value; }

// A range without length has no meaningful position, so it counts as the start instead of dividing
// by zero.
float Slider::normalizedValue() const {
    if (Mathf::Approximately(m_min, m_max)) return 0;
    return Mathf::InverseLerp(m_min, m_max, value());
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(m_min, m_max, v)); }

// The visuals are updated before the event, so listeners find the slider consistent. An unchanged
// value does neither, which also ends the cycle when a listener sets the same value again.
void Slider::Set(float v, bool notify) {
    float c = ClampValue(v);
    if (m_value == c) return;
    m_value = c;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(c);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings a deserialized value into range without notifying. The separate UpdateVisuals is
    // needed because Set returns early if the value was already valid.
    Set(m_value, false);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int a = axis();
    float nv = normalizedValue();
    if (RectTransform* fill = m_fillRect.get()) {
        // Only the slider's axis is narrowed; the other keeps 0..1 and so spans the parent. At 0.3
        // the fill covers 0..0.3, or 0.7..1 when reversed. A Filled image keeps the full rect and
        // is cut by its fill amount instead.
        glm::vec2 lo(0.0f), hi(1.0f);
        if (auto* img = fill->GetComponent<Image>(); img && img->type() == Image::Type::Filled) {
            img->SetFillAmount(nv);
        } else if (reverse()) {
            lo[a] = 1.0f - nv;
        } else {
            hi[a] = nv;
        }
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = m_handleRect.get()) {
        glm::vec2 lo(0.0f), hi(1.0f);
        // Both anchors meet in one point on the axis, so the handle keeps its own length there and
        // only moves.
        lo[a] = hi[a] = reverse() ? 1.0f - nv : nv;
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    // The handle's parent is the track if there is a handle with a parent; otherwise the fill's
    // parent serves.
    RectTransform* area = m_handleRect && m_handleRect->parent() ? dynamic_cast<RectTransform*>(m_handleRect->parent())
                          : m_fillRect && m_fillRect->parent() ? dynamic_cast<RectTransform*>(m_fillRect->parent())
                                                               : nullptr;
    if (!area || area->rect().size()[axis()] <= 0) return;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
    Rect r = area->rect();
    // For a track starting at -100 with width 200, a pointer at local 50 gives 150 / 200 = 0.75,
    // or 0.25 when reversed. Clamping holds the value at an end when the pointer leaves the track.
    float t = std::clamp((local[axis()] - (axis() == 0 ? r.x : r.y)) / r.size()[axis()], 0.0f, 1.0f);
    SetNormalizedValue(reverse() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    Selectable::OnPointerDown(e);
    // The value jumps to the pressed point at once, without waiting for a drag.
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::Deserialize(const nlohmann::json& f) {
    Selectable::Deserialize(f);
    m_direction = Direction(std::clamp(f.value("direction", int(m_direction)), 0, 3));
    m_min = f.value("minValue", m_min);
    m_max = f.value("maxValue", m_max);
    m_wholeNumbers = f.value("wholeNumbers", m_wholeNumbers);
    // Stored unclamped; OnEnable fits it to the range.
    m_value = f.value("value", m_value);
    if (f.contains("fillRect")) m_fillRect = Ref<RectTransform>(ReferenceField<RectTransform>(f, "fillRect"));
    if (f.contains("handleRect")) m_handleRect = Ref<RectTransform>(ReferenceField<RectTransform>(f, "handleRect"));
}

void Slider::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    map.Remap(m_fillRect);
    map.Remap(m_handleRect);
}

// ---- Scrollbar ----

Scrollbar::Scrollbar(const Scrollbar& o)
    : Selectable(o), m_handleRect(o.m_handleRect), m_direction(o.m_direction), m_value(o.m_value), m_size(o.m_size), m_steps(o.m_steps) {}

void Scrollbar::SetHandleRect(RectTransform* r) {
    m_handleRect = Ref<RectTransform>(r);
    UpdateVisuals();
}
void Scrollbar::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}
// The handle's share of the track: 1 fills it and leaves nothing to scroll.
void Scrollbar::SetSize(float s) {
    m_size = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}
void Scrollbar::SetNumberOfSteps(int n) {
    // 0 and 1 both mean continuous movement; from 2 up the value snaps.
    m_steps = std::clamp(n, 0, 11);
    Set(m_value, true);
    UpdateVisuals();
}

// With 5 steps the positions are multiples of 0.25: a stored 0.6 becomes round(2.4) / 4 = 0.5.
// m_value itself keeps the unrounded number.
float Scrollbar::value() const {
    float v = m_value;
    if (m_steps > 1) v = Mathf::Round(v * float(m_steps - 1)) / float(m_steps - 1);
    return v;
}

void Scrollbar::Set(float v, bool notify) {
    // Compares the snapped values, so movement within one step is stored but neither redraws nor
    // notifies.
    float old = value();
    m_value = std::clamp(v, 0.0f, 1.0f);
    if (old == value()) return;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value());
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = m_handleRect.get();
    if (!handle) return;
    int a = axis();
    glm::vec2 lo(0.0f), hi(1.0f);
    // The handle's low edge travels only over the part it does not fill: size 0.2 and value 0.5
    // give 0.4, so the anchors are 0.4..0.6. Reversed, the same distance is measured from the high
    // end.
    float movement = value() * (1.0f - m_size);
    if (reverse()) {
        lo[a] = 1.0f - movement - m_size;
        hi[a] = 1.0f - movement;
    } else {
        lo[a] = movement;
        hi[a] = movement + m_size;
    }
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
}

void Scrollbar::UpdateDrag(const PointerEventData& e) {
    RectTransform* handle = m_handleRect.get();
    auto* area = handle ? dynamic_cast<RectTransform*>(handle->parent()) : nullptr;
    if (!area) return;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
    Rect r = area->rect();
    int a = axis();
    // Gives the low corner of the handle's anchored area relative to the track's corner. Rect size
    // minus sizeDelta is the part of the handle that the anchors span, and half of it leads from
    // the centre to the corner. With a track of 100 from -50, size 0.2, sizeDelta 0 and the handle
    // centre wanted at 0, that is 50 - 10 = 40; over the remaining 80 it yields 0.5.
    glm::vec2 handleCorner = local - m_offset - glm::vec2(r.x, r.y) - (handle->rect().size() - handle->sizeDelta()) * 0.5f;
    float remaining = r.size()[a] * (1.0f - m_size);
    // A handle that fills the track cannot move, and the division below would be by zero.
    if (remaining <= 0) return;
    float t = std::clamp(handleCorner[a] / remaining, 0.0f, 1.0f);
    SetValue(reverse() ? 1.0f - t : t);
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable() || !m_handleRect) return;
    // Remembers where on the handle it was grabbed, so that UpdateDrag keeps that point under the
    // pointer instead of centring the handle on it. Zero is used if the point cannot be converted.
    m_offset = glm::vec2(0.0f);
    glm::vec2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_handleRect.get(), e.position, e.pressEventCamera(), local))
        m_offset = local - m_handleRect->rect().center();
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    UpdateDrag(e);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsActive() || !IsInteractable() || !m_handleRect) return;
    // A press beside the handle moves it a page towards the press.
    if (RectTransformUtility::RectangleContainsScreenPoint(m_handleRect.get(), e.position, e.pressEventCamera())) return;
    auto* area = dynamic_cast<RectTransform*>(m_handleRect->parent());
    glm::vec2 local;
    if (!area || !RectTransformUtility::ScreenPointToLocalPointInRectangle(m_handleRect.get(), e.position, e.pressEventCamera(), local)) return;
    // A page is one step if the bar snaps, otherwise the handle's own size: 0.25 with 5 steps, 0.2
    // for a continuous bar of size 0.2.
    float step = m_steps > 1 ? 1.0f / float(m_steps - 1) : m_size;
    float dir = local[axis()] < m_handleRect->rect().center()[axis()] ? -1.0f : 1.0f;
    // On a reversed bar the value falls towards the high end, so the sign is turned. SetValue
    // receives a sum that may leave 0..1.
    SetValue(value() + (reverse() ? -dir : dir) * step);
}

void Scrollbar::Deserialize(const nlohmann::json& f) {
    Selectable::Deserialize(f);
    m_direction = Direction(std::clamp(f.value("direction", int(m_direction)), 0, 3));
    // The range 0..1 does not depend on other fields, so clamping can happen right here.
    m_value = std::clamp(f.value("value", m_value), 0.0f, 1.0f);
    m_size = std::clamp(f.value("size", m_size), 0.0f, 1.0f);
    m_steps = std::clamp(f.value("numberOfSteps", m_steps), 0, 11);
    if (f.contains("handleRect")) m_handleRect = Ref<RectTransform>(ReferenceField<RectTransform>(f, "handleRect"));
}

void Scrollbar::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    map.Remap(m_handleRect);
}

}  // namespace engine

/*
 * Declares the interactive controls around one shared idea: input events set flags on a
 * Selectable, and its visible state is worked out from those flags and shown on a target graphic.
 * Every control but ToggleGroup inherits this, then adds its own click event or value. Values that
 * can notify listeners have a public pair of setters, both leading into one private Set with a
 * notify flag. Toggle and ToggleGroup refer to each other, while Slider and Scrollbar share the
 * direction helpers and redraw when their rectangle changes size.
 */
#pragma once
// Controls: Selectable (states and their colour-tint or sprite-swap transitions, navigation),
// Button, Toggle and ToggleGroup, Slider and Scrollbar.
//
// A selectable's state: Disabled when it is not interactable (itself, or a canvas group above);
// else Pressed while the pointer is down on it, Selected while the event system selects it,
// Highlighted while the pointer is over it, else Normal.
#include <vector>

#include "engine/render/sprite.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Image;
class RectTransform;

// Highlighted and selected start out as the same colour, so the two states look alike under a
// colour tint until one is changed. The disabled colour is the pressed grey at about half opacity.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

// The four sprites cover every state but Normal, which has no entry here.
struct SpriteState {
    Ref<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

// Declared early to break a cycle: Navigation holds Ref handles to Selectable, and Selectable
// holds a Navigation by value.
class Selectable;

struct Navigation {
    // Automatic (3) equals Horizontal | Vertical (1 | 2), so a bit test for either axis accepts it
    // too. Explicit (4) shares neither bit. Keep the numbers if the names are reordered.
    enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
    Mode mode = Mode::Automatic;
    Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

// No member stores the current state. It is computed on request from the interactable switch, the
// canvas groups' verdict and the three input flags, so nothing can drift out of step with them,
// but a changed flag shows on screen only after a transition has been evaluated.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    // The numbers are not a precedence: Pressed (2) wins over Selected (3), and Disabled (4) wins
    // over both. A control that is selected, hovered and held down is Pressed, and becomes
    // Disabled if a canvas group above blocks it.
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Selectable() = default;
    Selectable(const Selectable& other);
    ~Selectable() override;

    // Enabled selectables of the current world, in the order they were enabled.
    static std::vector<Selectable*> allSelectables();

    // Only the control's own switch. It can be true while a canvas group blocks the control, so
    // ask IsInteractable() before acting on input.
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    // Interactable, and allowed by every canvas group above.
    virtual bool IsInteractable() const;
    Transition transition() const { return m_transition; }
    void SetTransition(Transition t);
    const ColorBlock& colors() const { return m_colors; }
    void SetColors(const ColorBlock& c);
    const SpriteState& spriteState() const { return m_spriteState; }
    void SetSpriteState(const SpriteState& s);
    Graphic* targetGraphic() const { return m_targetGraphic.get(); }
    void SetTargetGraphic(Graphic* g);
    Image* image() const;
    // A plain public field: assigning it runs no code of this class, unlike the properties above
    // that have setters.
    Navigation navigation;

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return m_pointerInside; }
    bool isPointerDown() const { return m_pointerDown; }
    bool hasSelection() const { return m_hasSelection; }
    void Select();

    Selectable* FindSelectable(glm::vec3 direction) const;
    // The lookups by side are virtual while FindSelectable is not, so a subclass can redirect one
    // side and leave the search by direction alone. No control in this header overrides them.
    virtual Selectable* FindSelectableOnLeft() const;
    virtual Selectable* FindSelectableOnRight() const;
    virtual Selectable* FindSelectableOnUp() const;
    virtual Selectable* FindSelectableOnDown() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnMove(AxisEventData& e) override;

    void Deserialize(const nlohmann::json& fields) override;
    // Toggle, Slider and Scrollbar add Ref fields of their own and override this as well. Button
    // adds none and inherits it. A new control with references to other objects needs its own
    // override.
    void RemapReferences(const ReferenceMap& map) override;

protected:
    // Shows the state: the target graphic's colour fades (colour tint) or the image's override
    // sprite changes (sprite swap).
    virtual void DoStateTransition(SelectionState state, bool instant);
    // By default the change is not instant, so a colour tint fades; pass true where the new look
    // has to be there at once.
    void EvaluateAndTransition(bool instant = false);
    void InstantClearState();
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;
    // An animation can write fields without going through the setters, so the state is evaluated
    // again afterwards.
    void OnDidApplyAnimationProperties() override { EvaluateAndTransition(); }

    bool m_interactable = true;
    Transition m_transition = Transition::ColorTint;
    ColorBlock m_colors;
    SpriteState m_spriteState;
    Ref<Graphic> m_targetGraphic;

private:
    void Navigate(AxisEventData& e, Selectable* target);
    // Starts true, so a control is not held back before any canvas group has been consulted.
    bool m_groupsAllow = true;
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_hasSelection = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    Button() = default;
    // Copies only the Selectable part. onClick is left to its default constructor, so listeners
    // added to the source are not called by the copy.
    Button(const Button& other) : Selectable(other) {}
};

// Needed because the two types refer to each other: a Toggle holds a Ref to its group, and the
// group holds Refs to its toggles.
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };
    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const { return m_group.get(); }
    void SetGroup(ToggleGroup* g);
    // Separate from targetGraphic(), which shows the selectable's state; this one belongs to the
    // on/off value.
    Ref<Graphic> graphic;  // the check mark
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    UIEvent<bool> onValueChanged;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Lets the group reach the private Set and pass on its own notify argument, which the public
    // setters offer only as two fixed choices.
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void PlayEffect(bool instant);
    void InternalToggle();
    bool m_isOn = false;
    Ref<ToggleGroup> m_group;
};

// Membership is recorded on both sides, in the toggle's m_group and in m_toggles here, so a change
// to one has to be matched in the other.
class ToggleGroup : public UIBehaviour {
public:
    bool allowSwitchOff = false;
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    // Switches every other toggle of the group off.
    void NotifyToggleOn(Toggle* t, bool notify = true);
    bool AnyTogglesOn() const;
    // The result is a new vector, so switching toggles while walking it does not disturb the loop.
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);
    void Deserialize(const nlohmann::json& fields) override;

private:
    std::vector<Ref<Toggle>> m_toggles;
};

// The ways a slider or a scrollbar grows.
enum class SlideDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
// Gives 0 for the x axis and 1 for the y axis, usable as an index into a glm vector. The
// conditional binds more loosely than ||, so both comparisons form its test: BottomToTop fails
// both and gives 1.
inline int SlideAxis(SlideDirection d) { return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft ? 0 : 1; }
// True where the value grows towards the lower end of its axis. TopToBottom therefore gives axis 1
// and reversed, while BottomToTop gives axis 1 and not reversed.
inline bool SlideReversed(SlideDirection d) { return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom; }

// A value between a minimum and a maximum along a direction, set by dragging or clicking in the
// handle's area; the fill rect grows from the start, the handle sits at the value.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    using Direction = SlideDirection;
    Slider() = default;
    Slider(const Slider& other);

    RectTransform* fillRect() const { return m_fillRect.get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return m_handleRect.get(); }
    void SetHandleRect(RectTransform* r);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);
    float minValue() const { return m_min; }
    void SetMinValue(float v);
    float maxValue() const { return m_max; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool on);
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    UIEvent<float> onValueChanged;

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // Turns the threshold off before the drag starts, so even a tiny movement drags the handle
    // instead of being held back as a possible click.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    // The fill and handle are placed relative to rectangles, so a resize calls for new visuals. It
    // does not go through Set, as the value is not being changed.
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    int axis() const { return SlideAxis(m_direction); }
    bool reverse() const { return SlideReversed(m_direction); }

    Ref<RectTransform> m_fillRect, m_handleRect;
    Direction m_direction = Direction::LeftToRight;
    float m_min = 0, m_max = 1;
    bool m_wholeNumbers = false;
    float m_value = 0;
};

// A handle of a size (the visible part) at a value (0 to 1) along its sliding area.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    using Direction = SlideDirection;
    Scrollbar() = default;
    Scrollbar(const Scrollbar& other);

    RectTransform* handleRect() const { return m_handleRect.get(); }
    void SetHandleRect(RectTransform* r);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return m_size; }
    void SetSize(float s);
    int numberOfSteps() const { return m_steps; }
    void SetNumberOfSteps(int n);
    UIEvent<float> onValueChanged;

    // Slider has no such handler: here the start of a drag matters because the grab position must
    // be known before the following drag events are handled.
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    int axis() const { return SlideAxis(m_direction); }
    bool reverse() const { return SlideReversed(m_direction); }

    Ref<RectTransform> m_handleRect;
    Direction m_direction = Direction::LeftToRight;
    float m_value = 0;
    // A fraction of the sliding area: at 0.2 the handle fills a fifth of it and four fifths remain
    // for travel.
    float m_size = 0.2f;
    int m_steps = 0;
    // Lives in the object because it has to last from the event that grabs the handle through the
    // drag events after it.
    glm::vec2 m_offset{0.0f};  // where the handle was grabbed
};

}  // namespace engine

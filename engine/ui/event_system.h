#pragma once
// The UI event system: raycasters find what lies under a pointer, the input module turns the
// frame's touches and mouse into pointer events, and ExecuteEvents hands each event to the
// handler components of an object (or the nearest object above that has one).
//
// Pointer rules: a press goes to the nearest pointer-down handler at or above the object under
// the pointer (else the nearest click handler); a drag begins once the pointer has moved the
// drag threshold from where it was pressed (squared distances compared); a click goes on release
// to the pressed object when the click handler under the pointer is still that object; a drag
// that begins on another object than the pressed one sends the pressed one its release at once
// and cancels the click. Touches raise exit on release; the mouse keeps hovering.
#include <glm/glm.hpp>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/world.h"

namespace engine {

class BaseRaycaster;
class BaseInputModule;
class EventSystem;
class Canvas;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<BaseRaycaster> module;
    float distance = 0;
    float index = 0;
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    glm::vec3 worldPosition{0.0f};
    glm::vec3 worldNormal{0.0f};
    glm::vec2 screenPosition{0.0f};
    bool isValid() const { return module && gameObject; }
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : m_system(system) {}
    virtual ~BaseEventData() = default;
    bool used() const { return m_used; }
    void Use() { m_used = true; }
    void Reset() { m_used = false; }
    EventSystem* eventSystem() const { return m_system; }
    BaseInputModule* currentInputModule() const;
    GameObject* selectedObject() const;

private:
    EventSystem* m_system;
    bool m_used = false;
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    glm::vec2 moveVector{0.0f};
    MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    enum class FramePressState { Pressed = 0, Released = 1, PressedAndReleased = 2, NotChanged = 3 };

    using BaseEventData::BaseEventData;

    Ref<GameObject> pointerEnter;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;
    bool eligibleForClick = false;
    int pointerId = -1;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    float clickTime = 0;
    int clickCount = 0;
    glm::vec2 scrollDelta{0.0f};
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;

    GameObject* pointerPress() const { return m_pointerPress.get(); }
    // The previous pressed object is kept as the last press (click counting).
    void SetPointerPress(GameObject* go);
    GameObject* lastPress() const { return m_lastPress.get(); }
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;
    bool IsPointerMoving() const { return glm::dot(delta, delta) > 0; }
    bool IsScrolling() const { return glm::dot(scrollDelta, scrollDelta) > 0; }

private:
    Ref<GameObject> m_pointerPress;
    Ref<GameObject> m_lastPress;
};

// ---- handler interfaces ----

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& e) = 0;
};
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
public:
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& e) = 0;
};
class IMoveHandler : public virtual IEventSystemHandler {
public:
    virtual void OnMove(AxisEventData& e) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSubmit(BaseEventData& e) = 0;
};
class ICancelHandler : public virtual IEventSystemHandler {
public:
    virtual void OnCancel(BaseEventData& e) = 0;
};

namespace ExecuteEvents {

template <class H>
using EventFunction = void (*)(H& handler, BaseEventData& data);

// The enabled handler components of an object, as weak handles.
template <class H>
std::vector<std::pair<Ref<Component>, H*>> Handlers(GameObject* go) {
    std::vector<std::pair<Ref<Component>, H*>> out;
    if (!go || !go->activeInHierarchy()) return out;
    for (auto& c : go->components())
        if (auto* h = dynamic_cast<H*>(c.get())) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && !b->isActiveAndEnabled()) continue;
            out.emplace_back(Ref<Component>(c.get()), h);
        }
    return out;
}

// Runs fn on every enabled handler of the target; true when there was one.
template <class H>
bool Execute(GameObject* target, BaseEventData& data, EventFunction<H> fn) {
    auto handlers = Handlers<H>(target);
    for (auto& [ref, h] : handlers) {
        if (!ref) continue;
        try {
            fn(*h, data);
        } catch (const std::exception& e) {
            Log::Error(std::string("[ExecuteEvents] a handler failed: ") + e.what());
        }
    }
    return !handlers.empty();
}

template <class H>
bool CanHandleEvent(GameObject* go) {
    return !Handlers<H>(go).empty();
}

// The object at or above root that handles H.
template <class H>
GameObject* GetEventHandler(GameObject* root) {
    for (Transform* t = root ? root->transform() : nullptr; t; t = t->parent())
        if (CanHandleEvent<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}

// Executes on the first object at or above root that handles H; returns it.
template <class H>
GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data, EventFunction<H> fn) {
    for (Transform* t = root ? root->transform() : nullptr; t; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (Execute<H>(go, data, fn)) return go;
    }
    return nullptr;
}

inline PointerEventData& P(BaseEventData& d) { return static_cast<PointerEventData&>(d); }
inline const EventFunction<IPointerEnterHandler> pointerEnterHandler = [](IPointerEnterHandler& h, BaseEventData& d) { h.OnPointerEnter(P(d)); };
inline const EventFunction<IPointerExitHandler> pointerExitHandler = [](IPointerExitHandler& h, BaseEventData& d) { h.OnPointerExit(P(d)); };
inline const EventFunction<IPointerDownHandler> pointerDownHandler = [](IPointerDownHandler& h, BaseEventData& d) { h.OnPointerDown(P(d)); };
inline const EventFunction<IPointerUpHandler> pointerUpHandler = [](IPointerUpHandler& h, BaseEventData& d) { h.OnPointerUp(P(d)); };
inline const EventFunction<IPointerClickHandler> pointerClickHandler = [](IPointerClickHandler& h, BaseEventData& d) { h.OnPointerClick(P(d)); };
inline const EventFunction<IInitializePotentialDragHandler> initializePotentialDrag = [](IInitializePotentialDragHandler& h, BaseEventData& d) { h.OnInitializePotentialDrag(P(d)); };
inline const EventFunction<IBeginDragHandler> beginDragHandler = [](IBeginDragHandler& h, BaseEventData& d) { h.OnBeginDrag(P(d)); };
inline const EventFunction<IDragHandler> dragHandler = [](IDragHandler& h, BaseEventData& d) { h.OnDrag(P(d)); };
inline const EventFunction<IEndDragHandler> endDragHandler = [](IEndDragHandler& h, BaseEventData& d) { h.OnEndDrag(P(d)); };
inline const EventFunction<IDropHandler> dropHandler = [](IDropHandler& h, BaseEventData& d) { h.OnDrop(P(d)); };
inline const EventFunction<IScrollHandler> scrollHandler = [](IScrollHandler& h, BaseEventData& d) { h.OnScroll(P(d)); };
inline const EventFunction<IUpdateSelectedHandler> updateSelectedHandler = [](IUpdateSelectedHandler& h, BaseEventData& d) { h.OnUpdateSelected(d); };
inline const EventFunction<ISelectHandler> selectHandler = [](ISelectHandler& h, BaseEventData& d) { h.OnSelect(d); };
inline const EventFunction<IDeselectHandler> deselectHandler = [](IDeselectHandler& h, BaseEventData& d) { h.OnDeselect(d); };
inline const EventFunction<IMoveHandler> moveHandler = [](IMoveHandler& h, BaseEventData& d) { h.OnMove(static_cast<AxisEventData&>(d)); };
inline const EventFunction<ISubmitHandler> submitHandler = [](ISubmitHandler& h, BaseEventData& d) { h.OnSubmit(d); };
inline const EventFunction<ICancelHandler> cancelHandler = [](ICancelHandler& h, BaseEventData& d) { h.OnCancel(d); };

}  // namespace ExecuteEvents

// Finds what lies under a pointer. The physics raycaster and the graphic raycaster implement it.
class BaseRaycaster : public UIBehaviour {
public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    // The camera its hits are seen through; none for screen overlays.
    virtual Camera* eventCamera() const = 0;
    // Between raycasters: higher first (overlay canvases give their sorting order).
    virtual int sortOrderPriority() const { return INT_MIN; }
    virtual int renderOrderPriority() const { return INT_MIN; }
    // The outermost raycaster of the same kind above (depths compare only within one).
    virtual const BaseRaycaster* rootRaycaster() const { return this; }

protected:
    BaseRaycaster() = default;
    BaseRaycaster(const BaseRaycaster& o) = default;
    void OnEnable() override;
    void OnDisable() override;
};

// Hit-tests the graphics of the canvas on its object: in reverse drawing order, through raycast
// targets, the raycast filters of graphics and of other components, and canvas groups.
class GraphicRaycaster : public BaseRaycaster {
public:
    enum class BlockingObjects { None = 0, TwoD = 1, ThreeD = 2, All = 3 };
    bool ignoreReversedGraphics = true;
    BlockingObjects blockingObjects = BlockingObjects::None;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* eventCamera() const override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
    const BaseRaycaster* rootRaycaster() const override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    Canvas* canvas() const;
};

// Raycasters of the world in the order they were enabled.
class RaycasterManager : public WorldService {
public:
    static RaycasterManager& Get() { return World::Current().Service<RaycasterManager>(); }
    const std::vector<BaseRaycaster*>& raycasters() const { return m_list; }
    void Add(BaseRaycaster* r);
    void Remove(BaseRaycaster* r) { std::erase(m_list, r); }

private:
    std::vector<BaseRaycaster*> m_list;
};

class EventSystem : public UIBehaviour {
public:
    ~EventSystem() override;
    // The first enabled event system of the current world.
    static EventSystem* current();
    static void SetCurrent(EventSystem* system);

    bool sendNavigationEvents = true;
    int pixelDragThreshold() const { return m_dragThreshold; }
    void SetPixelDragThreshold(int px) { m_dragThreshold = px; }
    GameObject* firstSelectedGameObject() const { return m_firstSelected.get(); }
    void SetFirstSelectedGameObject(GameObject* go) { m_firstSelected = Ref<GameObject>(go); }
    GameObject* currentSelectedGameObject() const { return m_selected.get(); }
    bool alreadySelecting() const { return m_selecting; }
    void SetSelectedGameObject(GameObject* go, BaseEventData* data = nullptr);
    BaseInputModule* currentInputModule() const { return m_module.get(); }

    // Every raycaster's hits for the pointer, best first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
    static bool RaycastComparer(const RaycastResult& a, const RaycastResult& b);
    // The pointer (a finger id, or -1 for the mouse; any pointer when -1 finds no mouse) is over
    // a UI object.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // The object hit first at a screen point, and whether there is one.
    GameObject* ObjectUnderScreenPoint(glm::vec2 screenPoint);
    bool IsScreenPointOverUI(glm::vec2 screenPoint) { return ObjectUnderScreenPoint(screenPoint) != nullptr; }

    // The input phase: picks the module and lets it process the frame's input.
    void Tick();
    void UpdateModules();

    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int m_dragThreshold = 10;
    Ref<GameObject> m_firstSelected;
    Ref<GameObject> m_selected;
    Ref<BaseInputModule> m_module;
    bool m_selecting = false;
};

// The world's event systems; their input phase runs as an input-queue processor.
class EventSystemRegistry : public WorldService {
public:
    EventSystemRegistry();
    ~EventSystemRegistry() override;
    static EventSystemRegistry& Get() { return World::Current().Service<EventSystemRegistry>(); }
    std::vector<EventSystem*> systems;

private:
    uint64_t m_processor = 0;
};

class BaseInputModule : public UIBehaviour {
public:
    virtual void Process() = 0;
    virtual bool IsModuleSupported() const { return true; }
    virtual bool ShouldActivateModule() const { return isActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsPointerOverGameObject(int pointerId) const { return false; }
    EventSystem* eventSystem() const { return GetComponent<EventSystem>(); }

    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone = 0.6f);
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);
    // Exit on what the pointer left, enter on what it entered, below their common root.
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget);

protected:
    BaseInputModule() = default;
    BaseInputModule(const BaseInputModule& o) = default;
    void OnEnable() override;
    void OnDisable() override;
    std::vector<RaycastResult> m_cache;
};

// Touches and the mouse from the input queue; submit (Return), cancel (Escape) and arrow-key
// moves go to the selected object; the selected object gets an update event every frame.
class StandaloneInputModule : public BaseInputModule {
public:
    static constexpr int kMouseLeftId = -1, kMouseRightId = -2, kMouseMiddleId = -3;
    StandaloneInputModule() = default;
    StandaloneInputModule(const StandaloneInputModule& o) : BaseInputModule(o), forceMouse(o.forceMouse) {}

    void Process() override;
    bool IsPointerOverGameObject(int pointerId) const override;
    // The pointer data kept for an id (a finger, or a mouse button id), or none.
    PointerEventData* GetLastPointerEventData(int id) const;
    void DeactivateModule() override;
    // The mouse is read only where there is one (not on phones), unless forced.
    bool forceMouse = false;

private:
    PointerEventData& PointerData(int id, bool& created);
    bool ProcessTouchEvents();
    void ProcessMouseEvent();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data);
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    void Raycast(PointerEventData& data);
    std::map<int, std::unique_ptr<PointerEventData>> m_pointers;
};

}  // namespace engine

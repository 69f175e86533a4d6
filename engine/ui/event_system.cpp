/*
 * Turns raw mouse, touch and key state into events on scene objects. The registry hooks into the
 * input queue and ticks the event system at the front of its list; that system updates its
 * modules, settles which one is active and lets it process. For each pointer the active module
 * asks all enabled raycasters for hits, sorts them into one front-to-back list and takes the first
 * live object. Press, hover and drag state is kept in one event object per pointer id between
 * ticks, so the handlers rely on being called in the order press, move, drag.
 */
#include "engine/ui/event_system.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_ray.h"
#include "engine/render/renderer.h"

namespace engine {

// ---- event data ----

BaseInputModule* BaseEventData::currentInputModule() const { return m_system ? m_system->currentInputModule() : nullptr; }
GameObject* BaseEventData::selectedObject() const { return m_system ? m_system->currentSelectedGameObject() : nullptr; }

// Setting the same object again returns early and leaves the previous press untouched. Releasing
// sets null, which moves the released object into the last-press slot; the next press compares
// against that slot to count repeated clicks.
void PointerEventData::SetPointerPress(GameObject* go) {
    if (m_pointerPress.get() == go) return;
    m_lastPress = m_pointerPress;
    m_pointerPress = Ref<GameObject>(go);
}

Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : nullptr;
}

// ---- raycasters ----

void BaseRaycaster::OnEnable() { RaycasterManager::Get().Add(this); }
void BaseRaycaster::OnDisable() { RaycasterManager::Get().Remove(this); }

void RaycasterManager::Add(BaseRaycaster* r) {
    // The search keeps the list free of duplicates, so a raycaster added twice still reports its
    // hits once.
    if (std::find(m_list.begin(), m_list.end(), r) == m_list.end()) m_list.push_back(r);
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

// Null means screen space without a camera: overlay canvases return it, and so does any other
// canvas that has no world camera. Callers then skip the view rectangle test and leave the hit
// distance at 0.
Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    if (!c || c->renderMode() == RenderMode::ScreenSpaceOverlay) return nullptr;
    return c->worldCamera();
}

// Canvases that are not overlays, and raycasters without a canvas, answer INT_MIN. When two
// raycasters are compared, an overlay with any higher sorting order therefore wins over them.
int GraphicRaycaster::sortOrderPriority() const {
    Canvas* c = canvas();
    return c && c->renderMode() == RenderMode::ScreenSpaceOverlay ? c->sortingOrder() : INT_MIN;
}

int GraphicRaycaster::renderOrderPriority() const {
    Canvas* c = canvas();
    return c && c->renderMode() == RenderMode::ScreenSpaceOverlay ? c->rootCanvas()->renderOrder() : INT_MIN;
}

// Walks up to the scene root and keeps overwriting the result, so the outermost enabled raycaster
// wins, not the nearest. With no such ancestor the raycaster is its own root. The comparer uses
// this to decide whether two depths belong to the same hierarchy and can be compared.
const BaseRaycaster* GraphicRaycaster::rootRaycaster() const {
    const BaseRaycaster* root = this;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* r = t->gameObject()->GetComponent<GraphicRaycaster>(); r && r->isActiveAndEnabled()) root = r;
    return root;
}

namespace {

// Positive when p lies on one side of the line from a to b, negative on the other and zero when it
// is on the line.
float Cross(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Tests a point against a convex quad whose corners are listed in order around it. The point is
// inside when the four edge tests do not mix signs, which works for either winding, and points on
// an edge count as inside. For corners (0,0), (2,0), (2,2), (0,2), the point (1,1) gives 2 four
// times and is inside, while (3,1) gives 2 for the first edge and -2 for the second and is
// outside.
bool QuadContains(const GraphicDrawState& d, glm::vec2 p) {
    const auto& q = d.screen;
    if (d.axisAligned) {
        // Corners 0 and 2 are diagonal, so they span the whole rectangle; min and max allow for a
        // flipped one.
        float x0 = std::min(q[0].x, q[2].x), x1 = std::max(q[0].x, q[2].x);
        float y0 = std::min(q[0].y, q[2].y), y1 = std::max(q[0].y, q[2].y);
        return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    }
    float c0 = Cross(q[0], q[1], p), c1 = Cross(q[1], q[2], p), c2 = Cross(q[2], q[3], p), c3 = Cross(q[3], q[0], p);
    bool neg = c0 < 0 || c1 < 0 || c2 < 0 || c3 < 0;
    bool pos = c0 > 0 || c1 > 0 || c2 > 0 || c3 > 0;
    return !(neg && pos);
}

struct Hit {
    Graphic* graphic;
    int depth;
};

}  // namespace

// Appends to the results and does not clear them, since several raycasters fill the same list in
// one pass. Candidates are first filtered by cheap tests, then sorted by depth, then checked for
// facing and distance, and only the survivors become results.
void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    Camera* cam = eventCamera();
    glm::vec2 pos = eventData.position;
    if (cam) {
        Rect view = CameraPixelRect(cam);
        if (pos.x < view.xMin() || pos.y < view.yMin() || pos.x > view.xMax() || pos.y > view.yMax()) return;
    }
    CanvasRegistry::Get().RefreshHits();
    // Kept between calls so the storage is reused; the clear on entry is what drops the previous
    // call's hits.
    static thread_local std::vector<Hit> hits;
    hits.clear();
    for (const Canvas::HitEntry& e : c->hitEntries()) {
        const Rect& b = e.bounds;
        // The bounds test rejects most misses cheaply. It is exact for an axis-aligned entry, so
        // only rotated or skewed ones need the quad test that follows.
        if (pos.x < b.x || pos.y < b.y || pos.x > b.x + b.width || pos.y > b.y + b.height) continue;
        Graphic* g = e.graphic;
        const GraphicDrawState& d = g->drawState();
        if (!e.axisAligned && !QuadContains(d, pos)) continue;
        if (d.clipped && !d.clipRect.Contains(pos)) continue;
        // The virtual check comes last, after the geometric and clipping tests, so a graphic is
        // asked only about points that lie within its visible shape.
        if (!g->raycastTarget() || !g->Raycast(pos, cam)) continue;
        hits.push_back({g, e.depth});
    }
    // Highest depth first, so the index given to each result below grows from front to back within
    // this canvas.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
    UIRay ray = ScreenPointRay(cam, pos);
    for (const Hit& h : hits) {
        Transform* t = h.graphic->transform();
        glm::vec3 forward = t->forward();
        // A graphic counts as reversed when its forward axis points against the viewing direction
        // or at a right angle to it. Without a camera the view is taken as +z, so a graphic turned
        // 180 degrees around y has a dot product of -1 and is dropped.
        if (ignoreReversedGraphics) {
            glm::vec3 view = cam ? ScreenPointRay(cam, pos).direction : glm::vec3(0, 0, 1);
            if (glm::dot(view, forward) <= 0) continue;
        }
        float distance = 0;
        if (cam && c->renderMode() != RenderMode::ScreenSpaceOverlay) {
            // Intersects the ray with the graphic's plane. With the ray starting at z = -10 along
            // +z and the graphic at z = 5 facing +z, the distance is 15 / 1 = 15. A zero
            // denominator means the ray runs parallel to the plane and must be skipped before the
            // division; a negative distance means the plane lies behind the ray's origin.
            float denom = glm::dot(forward, ray.direction);
            if (denom == 0) continue;
            distance = glm::dot(forward, t->position() - ray.origin) / denom;
            if (distance < 0) continue;
        }
        RaycastResult r;
        r.gameObject = Ref<GameObject>(h.graphic->gameObject());
        r.module = Ref<BaseRaycaster>(this);
        r.distance = distance;
        r.screenPosition = pos;
        // The size before the push is a running number across all raycasters that share this list,
        // which the comparer uses as its last tie-break.
        r.index = float(results.size());
        r.depth = h.depth;
        r.sortingLayer = c->sortingLayerID();
        r.sortingOrder = c->sortingOrder();
        r.worldPosition = ray.origin + ray.direction * distance;
        r.worldNormal = -forward;
        results.push_back(std::move(r));
    }
}

void GraphicRaycaster::Deserialize(const nlohmann::json& f) {
    ignoreReversedGraphics = f.value("ignoreReversedGraphics", ignoreReversedGraphics);
    // The clamp keeps the stored number within 0 to 3 before the cast, so 7 in the data becomes 3.
    // An absent field keeps the current value.
    blockingObjects = BlockingObjects(std::clamp(f.value("blockingObjects", int(blockingObjects)), 0, 3));
}

// ---- EventSystem ----

EventSystemRegistry::EventSystemRegistry() {
    // Only the front system is ticked, so further enabled systems stay idle until they move to the
    // front.
    m_processor = InputQueue::Get().AddProcessor([this] {
        if (!systems.empty()) systems.front()->Tick();
    });
}

EventSystemRegistry::~EventSystemRegistry() {
    // Both lookups may come back null while a world is being torn down, in which case there is
    // nothing left to unregister from.
    if (World* w = World::TryCurrent())
        if (auto* q = w->FindService<InputQueue>()) q->RemoveProcessor(m_processor);
}

EventSystem::~EventSystem() {
    if (World* w = World::TryCurrent())
        if (auto* r = w->FindService<EventSystemRegistry>()) std::erase(r->systems, this);
}

EventSystem* EventSystem::current() {
    World* w = World::TryCurrent();
    auto* r = w ? w->FindService<EventSystemRegistry>() : nullptr;
    return r && !r->systems.empty() ? r->systems.front() : nullptr;
}

// Moves a system to the front of the list, which makes it the current one. Null or a system that
// is not registered, such as a disabled one, changes nothing.
void EventSystem::SetCurrent(EventSystem* system) {
    auto& list = EventSystemRegistry::Get().systems;
    if (!system) return;
    auto it = std::find(list.begin(), list.end(), system);
    if (it == list.end()) return;
    list.erase(it);
    list.insert(list.begin(), system);
}

void EventSystem::OnEnable() {
    auto& list = EventSystemRegistry::Get().systems;
    // Appended at the back, so enabling a second system does not take over from the current one;
    // it becomes current when those ahead of it are removed.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void EventSystem::OnDisable() {
    // The module is deactivated while this system is still registered, so the exit events it sends
    // go out before the system leaves the list.
    if (BaseInputModule* m = m_module.get()) m->DeactivateModule();
    m_module.reset();
    if (auto* r = World::Current().FindService<EventSystemRegistry>()) std::erase(r->systems, this);
}

// Changes the selection and notifies both objects. The deselect handler still sees the old object
// as selected, and the select handler already sees the new one. While either runs, the flag
// rejects nested calls with a logged error, so a handler cannot change the selection from inside
// these two events. Selecting the object that is already selected sends nothing.
void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData* data) {
    if (m_selecting) {
        Log::Error("Attempting to select " + (go ? go->name() : std::string("null")) + " while already selecting an object.");
        return;
    }
    if (go == m_selected.get()) return;
    BaseEventData local(this);
    BaseEventData& d = data ? *data : local;
    m_selecting = true;
    ExecuteEvents::Execute(m_selected.get(), d, ExecuteEvents::deselectHandler);
    m_selected = Ref<GameObject>(go);
    ExecuteEvents::Execute(go, d, ExecuteEvents::selectHandler);
    m_selecting = false;
}

// Returns true when a belongs in front of b. Hits from different raycasters are first ranked by
// camera depth, if both have a camera, then by the overlay priorities. What is still tied goes by
// sorting layer, sorting order, depth, distance and finally index.
bool EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b) {
    BaseRaycaster* am = a.module.get();
    BaseRaycaster* bm = b.module.get();
    if (am != bm && am && bm) {
        Camera* ac = am->eventCamera();
        Camera* bc = bm->eventCamera();
        if (ac && bc && CameraDepth(ac) != CameraDepth(bc)) return CameraDepth(ac) > CameraDepth(bc);
        if (am->sortOrderPriority() != bm->sortOrderPriority()) return am->sortOrderPriority() > bm->sortOrderPriority();
        if (am->renderOrderPriority() != bm->renderOrderPriority()) return am->renderOrderPriority() > bm->renderOrderPriority();
    }
    if (a.sortingLayer != b.sortingLayer)
        return SortingLayer::GetLayerValueFromID(a.sortingLayer) > SortingLayer::GetLayerValueFromID(b.sortingLayer);
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Depths are numbers within one hierarchy, so they decide only between hits that share a root
    // raycaster; otherwise the distance is compared next.
    if (a.depth != b.depth && am && bm && am->rootRaycaster() == bm->rootRaycaster()) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) {
    results.clear();
    // Works on a copy of the enabled raycasters, so the loop does not depend on the manager's list
    // staying unchanged while they run. The references are resolved again just before each call.
    std::vector<Ref<BaseRaycaster>> raycasters;
    for (BaseRaycaster* r : RaycasterManager::Get().raycasters())
        if (r->isActiveAndEnabled()) raycasters.emplace_back(r);
    for (auto& r : raycasters)
        if (BaseRaycaster* raycaster = r.get()) raycaster->Raycast(data, results);
    std::stable_sort(results.begin(), results.end(), RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    BaseInputModule* m = m_module.get();
    return m && m->IsPointerOverGameObject(pointerId);
}

// Uses a temporary event that carries just the position, so the query leaves the hover and press
// state of real pointers alone.
GameObject* EventSystem::ObjectUnderScreenPoint(glm::vec2 screenPoint) {
    PointerEventData data(this);
    data.position = screenPoint;
    std::vector<RaycastResult> results;
    RaycastAll(data, results);
    return BaseInputModule::FindFirstRaycast(results).gameObject.get();
}

// Keeps the current module for as long as it wants to be active, even if an earlier component
// would qualify too. Otherwise the first enabled, supported and willing module in component order
// takes over, and if there is none the system is left without a module.
void EventSystem::UpdateModules() {
    if (m_module && m_module->ShouldActivateModule()) return;
    BaseInputModule* next = nullptr;
    for (BaseInputModule* m : gameObject()->GetComponents<BaseInputModule>())
        if (m->isActiveAndEnabled() && m->IsModuleSupported() && m->ShouldActivateModule()) {
            next = m;
            break;
        }
    if (next == m_module.get()) return;
    // The old module is shut down before the reference is replaced, so it is still the current
    // input module while its exit events are sent.
    if (BaseInputModule* old = m_module.get()) old->DeactivateModule();
    m_module = Ref<BaseInputModule>(next);
    if (next) next->ActivateModule();
}

// All enabled modules are updated before the choice is made, so a module can decide from fresh
// state whether it wants to take over. Only the chosen one then processes input, in the same tick.
void EventSystem::Tick() {
    if (!isActiveAndEnabled()) return;
    for (BaseInputModule* m : gameObject()->GetComponents<BaseInputModule>())
        if (m->isActiveAndEnabled()) m->UpdateModule();
    UpdateModules();
    if (BaseInputModule* m = m_module.get()) m->Process();
}

void EventSystem::Deserialize(const nlohmann::json& f) {
    m_dragThreshold = f.value("pixelDragThreshold", m_dragThreshold);
    sendNavigationEvents = f.value("sendNavigationEvents", sendNavigationEvents);
}

// ---- BaseInputModule ----

void BaseInputModule::OnEnable() {
    if (EventSystem* es = eventSystem()) es->UpdateModules();
}

void BaseInputModule::OnDisable() {
    if (EventSystem* es = eventSystem()) es->UpdateModules();
}

RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& results) {
    for (const RaycastResult& r : results)
        if (r.gameObject) return r;
    return {};
}

// Reduces a vector to one of four directions by its larger component. Ties go to the vertical
// axis, so (1, 1) gives Up and (1, -1) gives Down. Squared lengths are compared to avoid a square
// root.
MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone) {
    if (x * x + y * y < deadZone * deadZone) return MoveDirection::None;
    if (std::abs(x) > std::abs(y)) return x > 0 ? MoveDirection::Right : MoveDirection::Left;
    return y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

// Finds the nearest object that has both a and b at or below it; this may be a or b itself.
// Returns null when either is null or they share no ancestor.
GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* t1 = a->transform(); t1; t1 = t1->parent())
        for (Transform* t2 = b->transform(); t2; t2 = t2->parent())
            if (t1 == t2) return t1->gameObject();
    return nullptr;
}

// Moves the hover from the old object to the new one, telling only the objects whose state
// changes. Going from a label in button A to a label in button B under the same panel sends exit
// to A's label and A, then enter to B's label and B; the panel hears nothing. The hovered list
// holds the objects that were entered, so a null target can exit them all.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter) {
    if (!newEnter || !data.pointerEnter) {
        // Iterates a copy because exit handlers run inside the loop and must not disturb the list
        // being walked.
        auto hovered = data.hovered;
        for (auto& h : hovered) ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerExitHandler);
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter.reset();
            return;
        }
    }
    if (data.pointerEnter.get() == newEnter && newEnter) return;
    GameObject* commonRoot = FindCommonRoot(data.pointerEnter.get(), newEnter);
    if (GameObject* old = data.pointerEnter.get()) {
        for (Transform* t = old->transform(); t; t = t->parent()) {
            if (commonRoot && commonRoot->transform() == t) break;
            GameObject* go = t->gameObject();
            ExecuteEvents::Execute(go, data, ExecuteEvents::pointerExitHandler);
            std::erase_if(data.hovered, [go](const Ref<GameObject>& h) { return h.get() == go || !h; });
        }
    }
    data.pointerEnter = Ref<GameObject>(newEnter);
    for (Transform* t = newEnter ? newEnter->transform() : nullptr; t && t->gameObject() != commonRoot; t = t->parent()) {
        ExecuteEvents::Execute(t->gameObject(), data, ExecuteEvents::pointerEnterHandler);
        data.hovered.emplace_back(t->gameObject());
    }
}

// ---- StandaloneInputModule ----

PointerEventData& StandaloneInputModule::PointerData(int id, bool& created) {
    auto& slot = m_pointers[id];
    created = !slot;
    if (created) {
        slot = std::make_unique<PointerEventData>(eventSystem());
        slot->pointerId = id;
    }
    return *slot;
}

PointerEventData* StandaloneInputModule::GetLastPointerEventData(int id) const {
    auto it = m_pointers.find(id);
    return it == m_pointers.end() ? nullptr : it->second.get();
}

bool StandaloneInputModule::IsPointerOverGameObject(int pointerId) const {
    if (PointerEventData* d = GetLastPointerEventData(pointerId)) return d->pointerEnter != nullptr;
    return false;
}

// Sends exit to whatever is still hovered before the pointer states are dropped; clearing first
// would leave those objects looking hovered.
void StandaloneInputModule::DeactivateModule() {
    for (auto& [id, data] : m_pointers) HandlePointerExitAndEnter(*data, nullptr);
    m_pointers.clear();
}

// Without an event system the cache stays empty, so the pointer ends up over nothing instead of
// keeping its last hit.
void StandaloneInputModule::Raycast(PointerEventData& data) {
    if (EventSystem* es = eventSystem()) es->RaycastAll(data, m_cache);
    data.pointerCurrentRaycast = FindFirstRaycast(m_cache);
    m_cache.clear();
}

// The selected object is served first, and if it uses its update event, navigation and submit are
// skipped for this tick. A used move also suppresses submit. Pointers are handled regardless, with
// the mouse read only when there are no touches and the platform is not mobile or the mouse is
// forced.
void StandaloneInputModule::Process() {
    bool used = SendUpdateEventToSelectedObject();
    EventSystem* es = eventSystem();
    if (es && es->sendNavigationEvents) {
        if (!used) used |= SendMoveEventToSelectedObject();
        if (!used) SendSubmitEventToSelectedObject();
    }
    if (!ProcessTouchEvents() && (forceMouse || !Application::isMobilePlatform())) ProcessMouseEvent();
}

bool StandaloneInputModule::ProcessTouchEvents() {
    const auto& touches = Input::touches();
    // Handlers run during the loop, so it walks a copy of the touches.
    std::vector<Touch> copy(touches.begin(), touches.end());
    for (const Touch& t : copy) {
        bool created = false;
        PointerEventData& data = PointerData(t.fingerId, created);
        data.Reset();
        // A finger without stored state counts as pressed even if its Began phase was not seen, so
        // a press always precedes its later moves and release.
        bool pressed = created || t.phase == TouchPhase::Began;
        bool released = t.phase == TouchPhase::Canceled || t.phase == TouchPhase::Ended;
        if (created) data.position = t.position;
        data.delta = pressed ? glm::vec2(0.0f) : t.position - data.position;
        data.position = t.position;
        data.button = PointerEventData::InputButton::Left;
        if (t.phase == TouchPhase::Canceled)
            data.pointerCurrentRaycast.Clear();
        else
            Raycast(data);
        ProcessPress(data, pressed, released, true);
        if (!released) {
            ProcessMove(data);
            ProcessDrag(data);
        } else {
            // Finger state ends with the release, so a later touch with the same id starts afresh.
            m_pointers.erase(t.fingerId);
        }
    }
    return !copy.empty();
}

// Casts one ray for the left button and shares the result with the right and middle ones, which
// keep separate press and drag state. Hover belongs to the left pointer alone, so moving sends one
// set of enter and exit events, not three.
void StandaloneInputModule::ProcessMouseEvent() {
    static const int ids[3] = {kMouseLeftId, kMouseRightId, kMouseMiddleId};
    glm::vec2 pos(Input::mousePosition());
    bool created = false;
    PointerEventData& left = PointerData(kMouseLeftId, created);
    left.Reset();
    // A new pointer starts at the present position, so its first delta is zero and not a jump from
    // the origin.
    if (created) left.position = pos;
    left.delta = pos - left.position;
    left.position = pos;
    left.scrollDelta = Input::mouseScrollDelta();
    left.button = PointerEventData::InputButton::Left;
    Raycast(left);
    for (int b = 0; b < 3; ++b) {
        PointerEventData& data = b == 0 ? left : PointerData(ids[b], created);
        if (b > 0) {
            data.Reset();
            data.position = left.position;
            data.delta = left.delta;
            data.scrollDelta = left.scrollDelta;
            data.pointerCurrentRaycast = left.pointerCurrentRaycast;
            // The left pointer has already been moved by now, so this copy matches the object
            // under the cursor and a right or middle release does not resend hover events.
            data.pointerEnter = left.pointerEnter;
            data.button = PointerEventData::InputButton(b);
        }
        ProcessPress(data, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        if (b == 0) ProcessMove(data);
        ProcessDrag(data);
    }
    if (left.IsScrolling()) {
        GameObject* handler = ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.gameObject.get());
        ExecuteEvents::ExecuteHierarchy(handler, left, ExecuteEvents::scrollHandler);
    }
}

// Clears the selection when the press lands on something that does not lead to the selected
// object, including empty space. It selects nothing itself.
void StandaloneInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data) {
    EventSystem* es = eventSystem();
    if (!es) return;
    GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &data);
}

void StandaloneInputModule::ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch) {
    GameObject* currentOverGo = data.pointerCurrentRaycast.gameObject.get();
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = glm::vec2(0.0f);
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // Runs before the pointer-down event, so a selection made by the down handler is not
        // cleared again.
        DeselectIfSelectionChanged(currentOverGo, data);
        if (touch && data.pointerEnter.get() != currentOverGo) {
            HandlePointerExitAndEnter(data, currentOverGo);
            data.pointerEnter = Ref<GameObject>(currentOverGo);
        }
        GameObject* newPressed = ExecuteEvents::ExecuteHierarchy(currentOverGo, data, ExecuteEvents::pointerDownHandler);
        // An object that handles clicks but not pointer-down must still be remembered as pressed,
        // or the release could not match it.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        float time = Time::unscaledTime();
        if (newPressed && newPressed == data.lastPress()) {
            // Counts presses on the same object less than 0.3 seconds apart, on unscaled time.
            // Presses at 1.0, 1.2 and 1.6 seconds give counts of 1, 2 and 1.
            data.clickCount = time - data.clickTime < 0.3f ? data.clickCount + 1 : 1;
        } else {
            data.clickCount = 1;
        }
        data.SetPointerPress(newPressed);
        data.rawPointerPress = Ref<GameObject>(currentOverGo);
        data.clickTime = time;
        data.pointerDrag = Ref<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo));
        if (data.pointerDrag) ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::initializePotentialDrag);
    }
    if (released) {
        ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerUpHandler);
        GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo);
        // A click needs the release to resolve to the same object as the press, and a drag may
        // have withdrawn it already. Drop is the alternative, so one release sends either a click
        // or a drop, not both.
        if (data.pointerPress() && data.pointerPress() == upHandler && data.eligibleForClick)
            ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerClickHandler);
        else if (data.pointerDrag && data.dragging)
            ExecuteEvents::ExecuteHierarchy(currentOverGo, data, ExecuteEvents::dropHandler);
        data.eligibleForClick = false;
        data.SetPointerPress(nullptr);
        data.rawPointerPress.reset();
        // End-drag follows the drop, so the drop target is told while the drag is still marked as
        // running.
        if (data.pointerDrag && data.dragging) ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::endDragHandler);
        data.dragging = false;
        data.pointerDrag.reset();
        if (touch) {
            ExecuteEvents::ExecuteHierarchy(data.pointerEnter.get(), data, ExecuteEvents::pointerExitHandler);
            data.pointerEnter.reset();
        } else if (currentOverGo != data.pointerEnter.get()) {
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, currentOverGo);
        }
    }
}

void StandaloneInputModule::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
}

void StandaloneInputModule::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag) return;
    EventSystem* es = eventSystem();
    float threshold = es ? float(es->pixelDragThreshold()) : 10.0f;
    glm::vec2 moved = data.pressPosition - data.position;
    // Compares squared distances. With a threshold of 10, a move of (6, 8) gives 100 >= 100 and
    // starts the drag, while (6, 7) gives 85 and does not.
    if (!data.dragging && (!data.useDragThreshold || glm::dot(moved, moved) >= threshold * threshold)) {
        ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::beginDragHandler);
        data.dragging = true;
    }
    if (!data.dragging) return;
    // Once a drag goes to a different object than the press, the pressed one gets its pointer-up
    // early and loses the click. Dragging a list by one of its buttons thus does not press that
    // button.
    if (data.pointerPress() != data.pointerDrag.get()) {
        ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerUpHandler);
        data.eligibleForClick = false;
        data.SetPointerPress(nullptr);
        data.rawPointerPress.reset();
    }
    ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::dragHandler);
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject() {
    EventSystem* es = eventSystem();
    if (!es || !es->currentSelectedGameObject()) return false;
    BaseEventData data(es);
    ExecuteEvents::Execute(es->currentSelectedGameObject(), data, ExecuteEvents::updateSelectedHandler);
    return data.used();
}

bool StandaloneInputModule::SendMoveEventToSelectedObject() {
    EventSystem* es = eventSystem();
    if (!es) return false;
    glm::vec2 move(0.0f);
    if (Input::GetKeyDown(KeyCode::LeftArrow)) move.x -= 1;
    if (Input::GetKeyDown(KeyCode::RightArrow)) move.x += 1;
    if (Input::GetKeyDown(KeyCode::DownArrow)) move.y -= 1;
    if (Input::GetKeyDown(KeyCode::UpArrow)) move.y += 1;
    // Opposite arrows pressed in the same frame cancel out, and then no event is sent.
    if (move == glm::vec2(0.0f) || !es->currentSelectedGameObject()) return false;
    AxisEventData data(es);
    data.moveVector = move;
    data.moveDir = DetermineMoveDirection(move.x, move.y);
    if (data.moveDir != MoveDirection::None)
        ExecuteEvents::Execute(es->currentSelectedGameObject(), data, ExecuteEvents::moveHandler);
    return data.used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject() {
    EventSystem* es = eventSystem();
    if (!es || !es->currentSelectedGameObject()) return false;
    BaseEventData data(es);
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter))
        ExecuteEvents::Execute(es->currentSelectedGameObject(), data, ExecuteEvents::submitHandler);
    if (Input::GetKeyDown(KeyCode::Escape))
        ExecuteEvents::Execute(es->currentSelectedGameObject(), data, ExecuteEvents::cancelHandler);
    return data.used();
}

}  // namespace engine

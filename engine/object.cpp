/*
 * Implements the object model: named objects with ids, components, transforms, game objects, the
 * registry of component types, and the copying and destroying of object trees. A GameObject owns
 * its components, its transform in the first slot, while the hierarchy is made of raw pointers
 * between transforms; a root is listed in its scene, a child in its parent. World keeps track of
 * objects and behaviours and is told of activation, tasks and destruction. World poses are cached:
 * a change marks the subtree stale, and a later read works the values out again. Instantiate
 * builds the copy inactive, redirects its references and activates it last.
 */
#include "engine/object.h"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/log.h"
#include "engine/maths.h"
#include "engine/world.h"

namespace engine {

// ---- Object ----

Object::Object() : m_instanceId(World::Current().NextInstanceId()) {}
// The copy gets an id of its own and no handle block, so references to the original do not lead to
// the copy.
Object::Object(const Object& other) : m_instanceId(World::Current().NextInstanceId()), m_name(other.m_name) {}

// The block outlives the object while others share it; a null pointer in it is how they learn that
// the object is gone.
Object::~Object() {
    if (!m_handle) return;
    m_handle->object = nullptr;
    ++s_handlesCleared;
}

// Made on first use, so an object nobody refers to has no block, and shared by later calls, so one
// destructor reaches every holder.
const std::shared_ptr<detail::HandleBlock>& Object::Handle() const {
    if (!m_handle) m_handle = std::make_shared<detail::HandleBlock>(detail::HandleBlock{const_cast<Object*>(this)});
    return m_handle;
}

// ---- Component ----

const std::string& Component::name() const { return m_gameObject ? m_gameObject->name() : Object::name(); }

// An attached component has no name of its own: renaming it renames its game object, and with it
// the other components there.
void Component::SetName(std::string name) {
    if (m_gameObject)
        m_gameObject->SetName(std::move(name));
    else
        Object::SetName(std::move(name));
}

const std::string& Component::tag() const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string untagged = "Untagged";
    return m_gameObject ? m_gameObject->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return this->tag() == tag; }

std::string_view Component::TypeName() const { return ComponentTypes::NameOf(typeid(*this)); }

// ---- Behaviour ----

Behaviour::~Behaviour() {
    // The world may already be gone when a behaviour is destroyed late. While it exists, it must
    // let go of the behaviour's tasks and registration, which point at this object.
    if (World* w = World::TryCurrent()) {
        w->StopTasks(this);
        w->UnregisterBehaviour(this);
    }
}

void Behaviour::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    GameObject::NoteLookupChange();
    GameObject* go = gameObject();
    // On an inactive object, or before Awake, only the flag changes; Attach reads it after Awake
    // to decide whether to enable the behaviour.
    if (!go || !go->activeInHierarchy() || !m_awoken) return;
    if (enabled)
        World::Current().EnableBehaviour(*this);
    else
        World::Current().DisableBehaviour(*this);
}

// Getting here means that the class does not override Update, or that its override calls this one;
// the world is then asked to drop the hook. LateUpdate and FixedUpdate work the same way.
void Behaviour::Update() {
    if (World* world = World::TryCurrent()) world->DropHook(*this, kUpdateHook);
}
void Behaviour::LateUpdate() {
    if (World* world = World::TryCurrent()) world->DropHook(*this, kLateUpdateHook);
}
void Behaviour::FixedUpdate() {
    if (World* world = World::TryCurrent()) world->DropHook(*this, kFixedUpdateHook);
}

TaskEntry* Behaviour::StartCoroutine(Task task) { return World::Current().StartTask(this, std::move(task)); }
void Behaviour::StopCoroutine(TaskEntry* task) { World::Current().StopTask(task); }
void Behaviour::StopAllCoroutines() { World::Current().StopTasks(this); }

// ---- Transform ----

Transform::Transform() : m_changedAt(++s_poseStamp) {}

// Copies the local pose but not the parent or the children; cloning links those afterwards. The
// fresh stamp makes the copy count as just changed.
Transform::Transform(const Transform& other)
    : Component(other),
      m_localPosition(other.m_localPosition),
      m_localRotation(other.m_localRotation),
      m_localScale(other.m_localScale),
      m_changedAt(++s_poseStamp) {}

// The stamp moves every time, since hasChanged compares it, but the walk down is skipped when this
// transform is already stale, because its descendants then are too.
void Transform::Changed() {
    m_changedAt = ++s_poseStamp;
    if (!m_worldStale) MarkStale();
}

// Keeps the rule that everything below a stale transform is stale, which is why the walk may stop
// at a stale child. ComputeWorld respects the rule by bringing the parent up to date first.
void Transform::MarkStale() const {
    m_worldStale = true;
    m_inverseStale = true;
    for (const Transform* c : m_children)
        if (!c->m_worldStale) c->MarkStale();
}

glm::mat4 Transform::localMatrix() const {
    // translate * rotate * scale, written out: the same values without two matrix products.
    // Not turned (w 1, x y z +0) nor scaled, the rotation part is the identity: mat4_cast's
    // sums of +0 products give exactly that.
    const glm::quat& q = m_localRotation;
    // The bits are compared because -0.0f == 0.0f: a negative zero must take the long way, where
    // it can affect the sign of a zero in the matrix.
    if (q.w == 1.0f && std::bit_cast<uint32_t>(q.x) == 0 && std::bit_cast<uint32_t>(q.y) == 0 && std::bit_cast<uint32_t>(q.z) == 0 &&
        m_localScale == glm::vec3(1.0f)) {
        glm::mat4 m(1.0f);
        m[3] = glm::vec4(m_localPosition, 1.0f);
        return m;
    }
    glm::mat4 m = glm::mat4_cast(m_localRotation);
    m[0] *= m_localScale.x;
    m[1] *= m_localScale.y;
    m[2] *= m_localScale.z;
    m[3] = glm::vec4(m_localPosition, 1.0f);
    return m;
}

// Works from the root down, through UpdateWorld on the parent. The lossy scale is a plain product
// per axis, so 3 under a parent of 2 gives 6, whatever the rotations between them. The inverse is
// left to UpdateInverse, as many transforms may not need it.
void Transform::ComputeWorld() const {
    glm::mat4 local = localMatrix();
    if (m_parent) {
        m_parent->UpdateWorld();
        m_world = m_parent->m_world * local;
        m_worldRotation = m_parent->m_worldRotation * m_localRotation;
        m_lossyScale = m_parent->m_lossyScale * m_localScale;
    } else {
        m_world = local;
        m_worldRotation = m_localRotation;
        m_lossyScale = m_localScale;
    }
    m_worldStale = false;
}

// A moved ancestor moves this transform too, so the whole chain is checked. Cleared at stamp 7,
// with the parent changed at 9 and nothing since, it still answers true.
bool Transform::hasChanged() const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t->m_changedAt > m_clearedAt) return true;
    return false;
}

// Clearing notes the latest stamp given out, so only later changes count; 0 lies below the stamps
// in use and makes the answer true.
void Transform::SetHasChanged(bool changed) {
    if (changed)
        m_clearedAt = 0;
    else
        m_clearedAt = s_poseStamp;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < int(m_children.size()) ? m_children[size_t(index)] : nullptr;
}

// A root's place is its position in the scene's list of roots; with neither parent nor scene the
// index is 0.
int Transform::GetSiblingIndex() const {
    if (m_parent) {
        auto& s = m_parent->m_children;
        return int(std::find(s.begin(), s.end(), this) - s.begin());
    }
    if (Scene* scene = gameObject()->scene()) {
        auto& roots = scene->GetRootGameObjects();
        return int(std::find(roots.begin(), roots.end(), gameObject()) - roots.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    // Roots keep their place; only children can be moved.
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    // One rotation over the stretch between the old and the new place; the search starts at the
    // end, where a child just added stands.
    auto from = std::find(s.rbegin(), s.rend(), this).base() - 1;
    // An index out of range is brought to the nearest end. With A, B, C, D, moving A to 2 gives B,
    // C, A, D, and moving D to 1 gives A, D, B, C.
    auto to = s.begin() + std::clamp(index, 0, int(s.size()) - 1);
    if (from == to) return;
    // Raised only when the order really changes; the early return above leaves it alone.
    ++s_siblingStamp;
    if (from < to) std::rotate(from, from + 1, to + 1);
    else std::rotate(to, from, from + 1);
}

// Reverses the children from `first` on: A, B, C, D with first = 1 becomes A, D, C, B. With fewer
// than two to turn round nothing happens.
void Transform::ReverseChildren(int first) {
    if (first < 0 || int(m_children.size()) - first < 2) return;
    ++s_siblingStamp;
    std::reverse(m_children.begin() + first, m_children.end());
}

void Transform::SetAsLastSibling() {
    // The size is one past the last place; SetSiblingIndex clamps it.
    if (m_parent) SetSiblingIndex(int(m_parent->m_children.size()));
}

// Takes the path one name at a time, through direct children, inactive ones included. The first
// child with a matching name is followed without turning back: with two children "a", "a/b" is
// looked for under the first alone. An empty path gives null, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->m_children)
            if (c->gameObject()->name() == part && !c->gameObject()->IsDestroying()) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

// A transform counts as its own child here, which lets SetParent refuse an object as its own
// parent with the same test.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == other) return true;
    return false;
}

glm::vec3 Transform::localEulerAngles() const { return Quaternions::ToEuler(m_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(Quaternions::Euler(degrees)); }

// Inverts m_world as it stands, so the world matrix must be up to date before this is called.
void Transform::UpdateInverse() const {
    m_worldInverse = glm::inverse(m_world);
    m_inverseStale = false;
}

glm::vec3 Transform::LocalPositionFor(const glm::vec3& world) const {
    if (!m_parent) return world;
    // worldToLocal * (world, 1) in glm's order, ((m0 x + m1 y) + (m2 z + m3 1)), written out so
    // that it inlines; m3 * 1 is m3.
    const glm::mat4& m = m_parent->worldToLocalMatrix();
    return glm::vec3((m[0] * world.x + m[1] * world.y) + (m[2] * world.z + m[3]));
}

void Transform::SetPosition(const glm::vec3& world) { SetLocalPosition(LocalPositionFor(world)); }

// Saves building this transform's full world matrix when only the position is wanted; the
// transform stays stale, though its parent is brought up to date.
glm::vec3 Transform::PositionOnly() const {
    if (!m_worldStale) return glm::vec3(m_world[3]);
    // The translation column of UpdateWorld's parent world * localMatrix(), in glm's order: the
    // local matrix's last column is (localPosition, 1).
    if (!m_parent) return m_localPosition;
    const glm::mat4& p = m_parent->localToWorldMatrix();
    const glm::vec3& l = m_localPosition;
    return glm::vec3(p[0] * l.x + p[1] * l.y + p[2] * l.z + p[3] * 1.0f);
}

void Transform::SetRotation(const glm::quat& world) {
    // World rotation is parent * local, so the parent's inverse has to be multiplied from the
    // left.
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const { return Quaternions::ToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(Quaternions::Euler(degrees)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 dir = target - position();
    // Target and position practically coincide, so there is no direction to normalize; the
    // rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // Such a link would close a loop, and the walks up to the root would not end.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("[Transform] cannot parent an object to its own descendant");
        return;
    }
    // The world pose is read before the relink, after which it would be worked out from the new
    // parent.
    glm::vec3 pos = position();
    glm::quat rot = rotation();
    glm::vec3 scale = lossyScale();
    GameObject* go = gameObject();
    Relink(parent, go->scene());  // a new root stays in its hierarchy's scene
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
        // Divides out the parent's scale by size and then puts its sign back: a world scale of 6
        // under a parent of -2 gives 6 / 2 * -1 = -3. The floor of 1e-12 avoids a division by
        // zero, and for a parent scale of 0 the sign, also 0, makes the result 0.
        SetLocalScale(scale / glm::max(glm::abs(parentScale), glm::vec3(1e-12f)) * glm::sign(parentScale));
    }
    // An object is active when its own flag is set and its parent is active; the world is told
    // only when that outcome changes.
    bool nowActive = go->m_activeSelf && (!parent || parent->gameObject()->activeInHierarchy());
    if (nowActive != go->m_activeInHierarchy) {
        if (nowActive)
            World::Current().OnBecameActive(*go);
        else
            World::Current().OnBecameInactive(*go);
    }
}

// ---- GameObject ----

GameObject::GameObject(std::string name, Scene* scene, std::unique_ptr<Transform> transform) {
    SetName(std::move(name));
    World& world = World::Current();
    m_scene = scene ? scene : world.activeScene();
    m_scene->m_roots.push_back(this);
    m_transform = transform.get();
    m_transform->m_gameObject = this;
    // The transform takes slot 0. Attach replaces that slot, CloneTree starts copying at 1 and the
    // destructor clears it last, so this order must hold.
    m_components.push_back(std::move(transform));
    // Registered last, once the object has its scene and its transform.
    world.Register(this);
}

GameObject::~GameObject() {
    // Components go first, last added first, while the object still reads as present.
    while (m_components.size() > 1) m_components.pop_back();
    // By now only the transform is left, so the destructors of the other components could still
    // use it.
    m_components.clear();
}

GameObject* GameObject::Create(std::string name, Scene* scene) {
    return new GameObject(std::move(name), scene, std::make_unique<Transform>());
}

// Only a root holds a scene pointer; Relink sets a child's to null, so the answer comes from the
// top of the tree.
Scene* GameObject::scene() const {
    const Transform* t = m_transform;
    while (t->parent()) t = t->parent();
    return t->gameObject()->m_scene;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("[GameObject] " + name() + ": no layer " + std::to_string(layer) + " (layers are 0 to 31); it stays on layer " +
                   std::to_string(m_layer));
        return;
    }
    m_layer = layer;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    // The own flag and the effective state differ: switching on an object under an inactive parent
    // records the flag and tells the world nothing.
    bool parentActive = !m_transform->parent() || m_transform->parent()->gameObject()->activeInHierarchy();
    bool nowActive = active && parentActive;
    if (nowActive == m_activeInHierarchy) return;
    if (nowActive)
        World::Current().OnBecameActive(*this);
    else
        World::Current().OnBecameInactive(*this);
}

// Takes ownership and, on an active object, runs Awake before it returns. The result is null when
// the component was destroyed during its own Awake.
Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_gameObject = this;
    NoteLookupChange();
    // Applies when the present transform is a plain one and the new one is of a derived type; in
    // other cases the component is simply appended.
    if (auto* t = dynamic_cast<Transform*>(c); t && typeid(*m_transform) == typeid(Transform) && typeid(*t) != typeid(Transform)) {
        // A UI transform takes the plain one's place: parent, children, sibling order and pose.
        Transform* old = m_transform;
        t->m_parent = old->m_parent;
        t->m_children = std::move(old->m_children);
        // A moved-from vector has no promised content, so it is emptied explicitly; the old
        // transform must not keep children that now belong to the new one.
        old->m_children.clear();
        for (Transform* child : t->m_children) child->m_parent = t;
        // Replaced in place to keep the sibling order. A root needs no such step, because scenes
        // list game objects, not transforms.
        if (t->m_parent) std::replace(t->m_parent->m_children.begin(), t->m_parent->m_children.end(), old, t);
        t->m_localPosition = old->m_localPosition;
        t->m_localRotation = old->m_localRotation;
        t->m_localScale = old->m_localScale;
        old->m_parent = nullptr;
        m_transform = t;
        // Destroys the old transform, so everything needed from it must have been taken by now.
        m_components.front() = std::move(component);
        t->Changed();
        t->OnParentChanged();
        return t;
    }
    m_components.push_back(std::move(component));
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return c;
    World& world = World::Current();
    // Registered even on an inactive object, where Awake is not called here.
    world.RegisterBehaviour(b);
    if (m_activeInHierarchy) {
        b->m_awoken = true;
        // Awake runs code of the component's own, which may destroy it, disable it or deactivate
        // the object; the Ref tells whether `b` may still be touched.
        Ref<Behaviour> alive(b);
        b->Awake();
        if (alive && b->m_enabled && m_activeInHierarchy) world.EnableBehaviour(*b);
        if (!alive) return nullptr;
    }
    return c;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const auto* info = ComponentTypes::Find(typeName);
    if (!info || !info->create) {
        Log::Error("[AddComponent] unknown component type: " + std::string(typeName));
        return nullptr;
    }
    return Attach(info->create());
}

// The type has to match exactly: the name of a registered base type does not find a component
// derived from it.
Component* GameObject::GetComponent(std::string_view typeName) const {
    // A registered name compares types; other names, the readable C++ names.
    const ComponentTypes::Info* info = ComponentTypes::Find(typeName);
    for (auto& c : m_components) {
        const Component& component = *c;
        if (info ? std::type_index(typeid(component)) == info->type : c->TypeName() == typeName) return c.get();
    }
    return nullptr;
}

// Visits a parent before its children, down the whole tree, inactive objects included.
void GameObject::ForEachInHierarchy(const std::function<void(GameObject&)>& fn, bool includeSelf) {
    if (includeSelf) fn(*this);
    auto children = m_transform->children();  // copy: the callback may re-parent
    for (Transform* child : children) child->gameObject()->ForEachInHierarchy(fn, true);
}

// A plain name is looked up among active objects in the world's order. "A/B" first picks roots
// named A, in the loaded scenes and then in the kept one, and goes on to the next such root when B
// is not found beneath.
GameObject* GameObject::Find(std::string_view path) {
    World& world = World::Current();
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* go : world.objects())
            if (go->m_activeInHierarchy && !go->IsDestroying() && go->name() == path) return go;
        return nullptr;
    }
    std::string_view rootName = path.substr(0, slash);
    std::vector<Scene*> scenes = world.loadedScenes();
    scenes.push_back(world.keptScene());
    for (Scene* scene : scenes)
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (root->name() != rootName || root->IsDestroying()) continue;
            Transform* t = root->transform()->Find(path.substr(slash + 1));
            // Being active in the hierarchy implies active ancestors, so only the last object
            // needs the test.
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* go : World::Current().objects())
        if (go->m_activeInHierarchy && !go->IsDestroying() && go->m_tag == tag) return go;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* go : World::Current().objects())
        if (go->m_activeInHierarchy && !go->IsDestroying() && go->m_tag == tag) out.push_back(go);
    return out;
}

// Unlike the searches above, this includes inactive objects.
std::vector<GameObject*> AllLiveObjects() {
    std::vector<GameObject*> out;
    for (GameObject* go : World::Current().objects())
        if (!go->IsDestroying()) out.push_back(go);
    return out;
}

// ---- Component types ----

namespace {
// The mutex covers all the maps. Pointers handed out point into byType's nodes, so entries may be
// added or overwritten but must not be erased.
struct TypeRegistry {
    std::mutex mutex;
    std::map<std::type_index, ComponentTypes::Info> byType;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, std::type_index, std::less<>> byName;
    std::map<std::type_index, std::string> readableNames;  // of unregistered types, made once
    // Found types by their type_info's address: Instantiate asks once per copied component, and
    // the ordered map compares type names. Nodes of byType stay put, so the pointers hold.
    std::unordered_map<const std::type_info*, const ComponentTypes::Info*> byAddress;
};

// Gives the last part of the readable name: "engine::Transform" becomes "Transform". The demangled
// text is allocated with malloc, hence std::free, which accepts null too; when demangling fails
// the raw name is used.
std::string ReadableName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    auto colon = name.rfind("::");
    if (colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}
// Built on first use, so registrations that run while other statics are being initialised find it
// ready.
TypeRegistry& Types() {
    static TypeRegistry r;
    return r;
}
const bool g_engineTypes = [] {
    ComponentTypes::Register<Transform>("Transform");
    return true;
}();
}  // namespace

// The view points at a string inside a map node, which stays in place as other types are added, so
// it remains usable after the lock is released.
std::string_view ComponentTypes::NameOf(const std::type_info& type) {
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    std::type_index index(type);
    if (auto it = r.byType.find(index); it != r.byType.end()) return it->second.name;
    auto it = r.readableNames.find(index);
    if (it == r.readableNames.end()) it = r.readableNames.emplace(index, ReadableName(type)).first;
    return it->second;
}

void ComponentTypes::Add(std::type_index type, Info info) {
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    info.type = type;
    // `info.name` is read here, before the next line moves `info` away. Registering a name again
    // makes it refer to the new type.
    r.byName.insert_or_assign(info.name, type);
    r.byType.insert_or_assign(type, std::move(info));
}

const ComponentTypes::Info* ComponentTypes::Find(std::string_view name) {
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    // `at` finds its entry because Add fills both maps under one lock.
    return it == r.byName.end() ? nullptr : &r.byType.at(it->second);
}

const ComponentTypes::Info* ComponentTypes::Find(std::type_index type) {
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : &it->second;
}

const ComponentTypes::Info* ComponentTypes::Find(const std::type_info& type) {
    auto& r = Types();
    std::lock_guard lock(r.mutex);
    // The address is only a shortcut: one type may have several type_info objects across shared
    // libraries, and each address then gets its own entry after the slower lookup by type.
    if (auto hit = r.byAddress.find(&type); hit != r.byAddress.end()) return hit->second;
    auto it = r.byType.find(std::type_index(type));
    if (it == r.byType.end()) return nullptr;  // not kept: the type may be registered later
    return r.byAddress.emplace(&type, &it->second).first->second;
}

// ---- Instantiate, Destroy ----

namespace {
// Copies one object and then its children, entering each original and its copy in `map` and each
// copied component in `clones`. Nothing is woken, and references still point at the originals
// until the caller remaps them.
GameObject* CloneTree(const GameObject& src, Transform* parent, Scene* scene, ReferenceMap& map,
                      std::vector<Component*>& clones) {
    const Transform& srcTransform = *src.transform();
    const auto* tInfo = ComponentTypes::Find(typeid(srcTransform));
    std::unique_ptr<Component> t = tInfo && tInfo->clone ? tInfo->clone(*src.transform()) : nullptr;
    auto* transform = dynamic_cast<Transform*>(t.get());
    if (!transform) {
        Log::Error("[Instantiate] transform type cannot be cloned: " + std::string(src.transform()->TypeName()));
        return nullptr;
    }
    // `transform` points at the same object as `t`; ownership is let go here and taken up again
    // under the Transform type on the next line.
    t.release();
    GameObject* go = GameObject::CreateCloneShell(src, std::unique_ptr<Transform>(transform), scene);
    map.Add(&src, go);
    map.Add(src.transform(), go->transform());
    // Starts at 1 because the transform in slot 0 was copied above. A component that cannot be
    // cloned is reported and left out, and the rest of the tree is still copied.
    for (size_t i = 1; i < src.components().size(); ++i) {
        const Component& c = *src.components()[i];
        const auto* info = ComponentTypes::Find(typeid(c));
        if (!info || !info->clone) {
            Log::Error("[Instantiate] component cannot be cloned: " + std::string(c.TypeName()));
            continue;
        }
        std::unique_ptr<Component> copy = info->clone(c);
        // Taken before the move below, which empties `copy`.
        map.Add(&c, copy.get());
        clones.push_back(copy.get());
        go->AttachQuiet(std::move(copy));
    }
    // The shell starts out as a root of the scene and is moved under its parent here.
    if (parent) go->transform()->AttachQuiet(parent);
    for (Transform* child : src.transform()->children())
        CloneTree(*child->gameObject(), go->transform(), scene, map, clones);
    return go;
}
}  // namespace

namespace {
// Common to both Instantiate forms: copy, remap, report the requested copies, place, activate.
GameObject* InstantiateMapped(const GameObject* original, Transform* parent, bool worldPositionStays,
                              std::span<const Object* const> originals, std::span<Object*> found) {
    if (!original) {
        Log::Error("[Instantiate] the object to instantiate is null");
        return nullptr;
    }
    ReferenceMap map;
    std::vector<Component*> clones;
    GameObject* root = CloneTree(*original, nullptr, World::Current().activeScene(), map, clones);
    if (!root) return nullptr;
    // Waits for the complete tree, since a component may refer to an object that is copied after
    // it.
    for (Component* c : clones) c->RemapReferences(map);
    // Fills as many places as the shorter span has; a null original gives null.
    for (size_t i = 0; i < originals.size() && i < found.size(); ++i) found[i] = originals[i] ? map.Find(originals[i]) : nullptr;
    root->SetName(original->name() + "(Clone)");
    if (parent) {
        if (worldPositionStays) {
            // Position and rotation come from the original in world space, while the local scale
            // stays as copied. They are set after the attach, because the conversion to local
            // values needs the new parent.
            glm::vec3 p = original->transform()->position();
            glm::quat r = original->transform()->rotation();
            root->transform()->AttachQuiet(parent);
            root->transform()->SetPosition(p);
            root->transform()->SetRotation(r);
        } else {
            root->transform()->AttachQuiet(parent);
        }
    }
    // Last, so that activation finds the references, the name and the place in the hierarchy
    // settled.
    root->ActivateClone();
    return root;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    return InstantiateMapped(original, parent, worldPositionStays, {}, {});
}

GameObject* Instantiate(const GameObject* original, Transform* parent, std::span<const Object* const> originals,
                        std::span<Object*> clones) {
    return InstantiateMapped(original, parent, false, originals, clones);
}

namespace {
// A transform goes only with its game object.
bool CanDestroy(Object* object) {
    if (!object) return false;
    if (dynamic_cast<Transform*>(object)) {
        Log::Error("[Destroy] destroying a transform is not allowed; destroy its game object instead");
        return false;
    }
    return true;
}
}  // namespace

void Destroy(Object* object, float delaySeconds) {
    if (!CanDestroy(object)) return;
    World& w = World::Current();
    // A delay of zero or less goes to the ordinary queue, not to DestroyImmediate's path.
    if (delaySeconds > 0)
        w.QueueDelayedDestroy(object, delaySeconds);
    else
        w.QueueDestroy(object);
}

void DestroyImmediate(Object* object) {
    if (!CanDestroy(object)) return;
    World::Current().DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The scene belongs to the root, so naming a child keeps its whole tree.
    GameObject* root = object->transform()->root()->gameObject();
    World::Current().MoveToKeptScene(root);
}

}  // namespace engine

namespace engine {

GameObject* GameObject::CreateCloneShell(const GameObject& src, std::unique_ptr<Transform> transform, Scene* scene) {
    auto* go = new GameObject(src.name(), scene, std::move(transform));
    go->m_activeSelf = src.m_activeSelf;
    // Inactive in the hierarchy whatever the copied own flag says, so that the activation at the
    // end of Instantiate is a real change.
    go->m_activeInHierarchy = false;
    go->m_layer = src.m_layer;
    go->m_tag = src.m_tag;
    NoteLookupChange();
    return go;
}

// The quiet counterpart of Attach: it registers a behaviour but does not call Awake, enable it or
// exchange the transform.
void GameObject::AttachQuiet(std::unique_ptr<Component> component) {
    component->m_gameObject = this;
    NoteLookupChange();
    auto* b = dynamic_cast<Behaviour*>(component.get());
    m_components.push_back(std::move(component));
    if (b) World::Current().RegisterBehaviour(b);
}

void GameObject::ActivateClone() {
    Transform* parent = m_transform->parent();
    // Under an inactive parent, or with its own flag off, the copy stays inactive.
    if (m_activeSelf && (!parent || parent->gameObject()->activeInHierarchy())) World::Current().OnBecameActive(*this);
}

void Transform::AttachQuiet(Transform* parent) { Relink(parent, nullptr); }

// Moves the object from its one present list, the parent's children or the scene's roots, to the
// new one. With no parent and no scene given it becomes a root of the active scene.
void Transform::Relink(Transform* parent, Scene* rootScene) {
    GameObject* go = gameObject();
    if (m_parent)
        std::erase(m_parent->m_children, this);
    else if (go->m_scene)
        std::erase(go->m_scene->m_roots, go);
    m_parent = parent;
    ++s_hierarchyStamp;
    if (parent) {
        parent->m_children.push_back(this);
        // A null scene marks a child; scene() finds the scene through the root.
        go->m_scene = nullptr;
    } else {
        go->m_scene = rootScene ? rootScene : World::Current().activeScene();
        go->m_scene->m_roots.push_back(go);
    }
    // Comes after the new parent is set, because the cached world pose of the whole subtree
    // depends on it.
    Changed();
    World::Current().RemarkDestroying(*go);
    OnParentChanged();
}

}  // namespace engine

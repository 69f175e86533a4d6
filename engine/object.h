#pragma once
// The object model: objects with weak handles, game objects owning components, behaviours with
// lifecycle hooks, and transforms. Lifecycle order (kept by the world):
//   AddComponent on an active object: Awake, then OnEnable, inside the call; on an inactive one
//   Awake waits until the object first becomes active in its hierarchy.
//   Start: once, at the start of the update phase of the first frame the behaviour is enabled.
//   SetActive(false): OnDisable of every enabled behaviour below, and their tasks stop.
//   Destroy: deferred to the end of the frame; then OnDisable and OnDestroy, children first.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class GameObject;
class Component;
class Transform;
class Scene;
class World;

namespace detail {
struct HandleBlock;
}

// Base of everything the engine can destroy. A handle block, made on first need, lets weak
// references read as absent once the object is gone.
class Object {
public:
    Object();
    Object(const Object& other);  // a copy is a new object: fresh id, no handles
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return m_instanceId; }
    virtual const std::string& name() const { return m_name; }
    virtual void SetName(std::string name) { m_name = std::move(name); }
    // Destroy was called; the object still answers until the end of the frame.
    bool IsDestroying() const { return m_destroying; }

    const std::shared_ptr<detail::HandleBlock>& Handle() const;
    // Counts the objects with weak handles that are gone: a holder of handles that sees the same
    // count as at its last look knows all of them still stand without reading them.
    static uint64_t handlesCleared() { return s_handlesCleared; }

private:
    friend class World;
    friend class GameObject;
    int m_instanceId;
    std::string m_name;
    bool m_destroying = false;      // asked for itself, or the mark of a game object's subtree
    bool m_destroyRequested = false;  // Destroy was called on this very object
    bool m_tearingDown = false;     // its destruction runs: hooks that destroy it again do nothing
    mutable std::shared_ptr<detail::HandleBlock> m_handle;
    static inline uint64_t s_handlesCleared = 0;  // main thread
};

namespace detail {
struct HandleBlock {
    Object* object;
};
}  // namespace detail

// A weak handle: compares equal to null and dereferences to nothing once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Through Object: a class may have a Handle of its own (CanvasScaler does).
    Ref(T* object) : m_block(object ? static_cast<const Object*>(object)->Handle() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return m_block && m_block->object ? static_cast<T*>(m_block->object) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { m_block.reset(); }

private:
    std::shared_ptr<detail::HandleBlock> m_block;
};

class Component : public Object {
public:
    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;
    const std::string& name() const override;
    void SetName(std::string name) override;
    // The registered type name (see ComponentTypes), else a readable C++ name.
    std::string_view TypeName() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T> T* GetComponent() const;

    // Reads the component's fields from a template or scene description (an object of field
    // name to value); types with fields override it, unknown fields are ignored.
    virtual void Deserialize(const nlohmann::json& fields) { (void)fields; }
    // After Instantiate: references to objects of the original tree are to name the clone's
    // (types with reference fields override it and remap each one).
    virtual void RemapReferences(const class ReferenceMap& map) { (void)map; }

    // Bits a subsystem's types set in their constructors, so that its per-frame loops tell its
    // components apart without a dynamic_cast (the canvas walk's, in engine/ui).
    uint8_t kindBits() const { return m_kindBits; }
    // A Behaviour, as its constructors mark it: the world's activation walks need no cast.
    bool isBehaviour() const { return m_behaviour; }

protected:
    Component() = default;
    Component(const Component& other) : Object(other), m_kindBits(other.m_kindBits) {}
    void AddKindBits(uint8_t bits) { m_kindBits |= bits; }

private:
    friend class GameObject;
    friend class World;
    friend class Behaviour;
    GameObject* m_gameObject = nullptr;
    uint8_t m_kindBits = 0;
    bool m_behaviour = false;
};

// The objects of an original tree and their clones, while Instantiate copies it.
class ReferenceMap {
public:
    void Add(const Object* original, Object* clone) { m_map.emplace_back(original, clone); }
    Object* Find(const Object* original) const {
        for (auto& [from, to] : m_map)
            if (from == original) return to;
        return nullptr;
    }
    // Points the handle at the clone of what it names, when that lies in the copied tree.
    template <class T>
    void Remap(Ref<T>& ref) const {
        if (T* t = ref.get())
            if (Object* clone = Find(t)) ref = Ref<T>(static_cast<T*>(clone));
    }

private:
    std::vector<std::pair<const Object*, Object*>> m_map;
};

class Task;
struct TaskEntry;

// A component with lifecycle hooks, run by the world's frame loop.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and on an object active in its hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a stepwise task on this behaviour; it runs until its first wait inside this call.
    // Stops when the object is deactivated or destroyed.
    TaskEntry* StartCoroutine(Task task);
    void StopCoroutine(TaskEntry* task);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

protected:
    Behaviour() { m_behaviour = true; }
    Behaviour(const Behaviour& other) : Component(other), m_enabled(other.m_enabled) { m_behaviour = true; }

private:
    friend class World;
    friend class GameObject;
    // The per-frame hooks. Their own bodies do nothing but tell the world, which then stops
    // calling that hook of this behaviour: a class pays only for the hooks it overrides.
    // Private, so that no override can run them by an explicit base call (the world would then
    // drop the override).
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    enum : uint8_t { kFixedUpdateHook, kUpdateHook, kLateUpdateHook, kFrameHooks };  // the world's list of each
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableCalled = false;  // OnEnable ran and no OnDisable since
    bool m_pendingStart = false;
    int m_updateIndex = -1;
};

class Transform : public Component {
public:
    Transform();
    Transform(const Transform& other);  // copies the local pose, not the hierarchy

    Transform* parent() const { return m_parent; }
    // worldPositionStays keeps the world pose while re-parenting.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return int(m_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Puts the children from `first` on in reverse order: children added one by one at the end
    // then stand as if each had been moved to `first` as it came, without a shift per child.
    void ReverseChildren(int first);
    // Finds a descendant by name or "a/b" path, inactive ones included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    // Engine-internal: sets the parent keeping the local pose, without activation hooks.
    void AttachQuiet(Transform* parent);

    const glm::vec3& localPosition() const { return m_localPosition; }
    const glm::quat& localRotation() const { return m_localRotation; }
    const glm::vec3& localScale() const { return m_localScale; }
    void SetLocalPosition(const glm::vec3& p) {
        m_localPosition = p;
        Changed();
    }
    void SetLocalRotation(const glm::quat& r) {
        m_localRotation = r;
        Changed();
    }
    void SetLocalScale(const glm::vec3& s) {
        m_localScale = s;
        Changed();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World values are cached and computed again only after this transform or one above it
    // changed.
    const glm::mat4& localToWorldMatrix() const {
        UpdateWorld();
        return m_world;
    }
    const glm::mat4& worldToLocalMatrix() const {
        UpdateWorld();
        if (m_inverseStale) UpdateInverse();
        return m_worldInverse;
    }
    // The local pose as a matrix: translate * rotate * scale.
    glm::mat4 localMatrix() const;
    glm::vec3 position() const { return glm::vec3(localToWorldMatrix()[3]); }
    void SetPosition(const glm::vec3& world);
    const glm::quat& rotation() const {
        UpdateWorld();
        return m_worldRotation;
    }
    void SetRotation(const glm::quat& world);
    // The local position SetPosition(world) would give, without this transform's own world pose.
    glm::vec3 LocalPositionFor(const glm::vec3& world) const;
    // position(), without working out the rest of a stale world pose (its rotation, scale and
    // matrix): for a reader that changes the pose again right after.
    glm::vec3 PositionOnly() const;
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    const glm::vec3& lossyScale() const {
        UpdateWorld();
        return m_lossyScale;
    }

    // Set by every change of the pose (a parent's too) or of the parent; only its readers clear it.
    bool hasChanged() const;
    void SetHasChanged(bool changed);
    // Whether the pose here or above changed (or a parent came or went) after poseStamp() read
    // `stamp`: what a cache of world values checks.
    bool ChangedSince(uint64_t stamp) const {
        for (const Transform* t = this; t; t = t->m_parent)
            if (t->m_changedAt > stamp) return true;
        return false;
    }
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
    void Translate(const glm::vec3& world) { SetPosition(position() + world); }
    void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

    // Moves on with every change of any transform's local pose or parent, so subsystems that
    // mirror world poses (physics) can tell at once that nothing moved.
    static uint64_t poseStamp() { return s_poseStamp; }
    // Grows whenever any transform changes parent.
    static uint64_t hierarchyStamp() { return s_hierarchyStamp; }
    // Grows whenever a transform moves among its siblings.
    static uint64_t siblingStamp() { return s_siblingStamp; }

protected:
    // Called after every change of parent (also the quiet ones of clones and templates), before
    // SetParent restores the world pose; RectTransform re-lays itself out.
    virtual void OnParentChanged() {}

private:
    friend class GameObject;
    friend class World;
    // Moves this under parent, or to the roots of rootScene (the active scene when null).
    void Relink(Transform* parent, Scene* rootScene);
    // The local pose or the parent changed: the world values here and below are stale.
    void Changed();
    void MarkStale() const;
    // Fresh world values cost a flag test where they are read; stale ones are worked out out of line.
    void UpdateWorld() const {
        if (m_worldStale) ComputeWorld();
    }
    void ComputeWorld() const;
    void UpdateInverse() const;
    inline static uint64_t s_poseStamp = 0, s_hierarchyStamp = 0, s_siblingStamp = 0;  // main thread

    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
    // Stale world values here mean stale values in every descendant, so marking stops there.
    mutable bool m_worldStale = true;
    mutable bool m_inverseStale = true;
    // Change stamps: hasChanged asks whether this or a parent changed after the flag was cleared.
    // Beside the local pose, so a change touches one or two cache lines.
    uint64_t m_changedAt;
    uint64_t m_clearedAt = 0;
    mutable glm::mat4 m_world{1.0f};
    mutable glm::mat4 m_worldInverse{1.0f};
    mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_lossyScale{1.0f};
};

class GameObject final : public Object {
public:
    // A new object at the root of the active scene (or of the given scene).
    static GameObject* Create(std::string name = "New Game Object", Scene* scene = nullptr);
    // As Create, with a transform of the given type (RectTransform for UI).
    template <class T>
    static GameObject* CreateWith(std::string name, Scene* scene = nullptr);
    ~GameObject() override;

    Transform* transform() const { return m_transform; }
    Scene* scene() const;

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    int layer() const { return m_layer; }
    // A number outside 0 to 31 (no layer, as a missing name looks up) is refused with an error;
    // the object keeps its layer.
    void SetLayer(int layer);
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) {
        m_tag = std::move(tag);
        NoteLookupChange();
    }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }

    // A transform of another type (RectTransform) replaces the plain one in place: handles to the
    // old transform read as absent.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // Adds a component made by the registered factory of that type name; nothing if unknown.
    Component* AddComponent(std::string_view typeName);
    Component* Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    Component* GetComponent(std::string_view typeName) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Active objects by name or "root/child" path.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    // Grows whenever objects become active or inactive in their hierarchy, before their hooks run.
    static uint64_t activationStamp() { return s_activationStamp; }
    // Grows whenever a tag, a behaviour's enabled flag, a destroy mark or a component's object
    // changes, or a camera comes or goes: with activationStamp, what a cached look-up of objects
    // by tag and state (Camera::main) checks.
    static uint64_t lookupStamp() { return s_lookupStamp; }
    static void NoteLookupChange() { ++s_lookupStamp; }
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Engine-internal: clones are built without hooks, then activated as a whole.
    static GameObject* CreateCloneShell(const GameObject& src, std::unique_ptr<Transform> transform, Scene* scene);
    void AttachQuiet(std::unique_ptr<Component> component);
    void ActivateClone();

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    GameObject(std::string name, Scene* scene, std::unique_ptr<Transform> transform);
    void ForEachInHierarchy(const std::function<void(GameObject&)>& fn, bool includeSelf = true);

    std::vector<std::unique_ptr<Component>> m_components;
    Transform* m_transform = nullptr;
    Scene* m_scene = nullptr;  // for roots; children ask their root
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    int m_layer = 0;
    std::string m_tag = "Untagged";
    size_t m_worldIndex = 0;
    inline static uint64_t s_activationStamp = 0;  // main thread
    inline static uint64_t s_lookupStamp = 0;      // main thread
};

// Registered component types: made by name (templates, scripts) and cloned by Instantiate.
class ComponentTypes {
public:
    struct Info {
        std::type_index type = typeid(void);
        std::string name;
        std::function<std::unique_ptr<Component>()> create;
        std::function<std::unique_ptr<Component>(const Component&)> clone;
    };
    template <class T>
    static void Register(std::string name) {
        Info info;
        info.name = std::move(name);
        if constexpr (std::is_default_constructible_v<T>)
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (std::is_copy_constructible_v<T>)
            info.clone = [](const Component& c) { return std::unique_ptr<Component>(new T(static_cast<const T&>(c))); };
        Add(typeid(T), std::move(info));
    }
    static const Info* Find(std::string_view name);
    static const Info* Find(std::type_index type);
    static const Info* Find(const std::type_info& type);
    // The registered name, else the readable C++ name (without namespaces); the text stays valid.
    static std::string_view NameOf(const std::type_info& type);

private:
    static void Add(std::type_index type, Info info);
};

// Clones a template tree with its components; creation and enable hooks of the active
// components run inside the call, parents before children.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
// As Instantiate (local pose kept), also giving in clones[i] the clone of originals[i], an object
// of the original tree (null for one outside it): a caller filling many copies finds their parts
// once on the original instead of by name and type on every copy.
GameObject* Instantiate(const GameObject* original, Transform* parent, std::span<const Object* const> originals,
                        std::span<Object*> clones);
template <class T>
T* Instantiate(const T* originalComponent, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(originalComponent->gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}
// Deferred to the end of the frame (or after delay seconds of game time).
void Destroy(Object* object, float delaySeconds = 0.0f);
void DestroyImmediate(Object* object);
// Moves the object's root into the scene kept across loads.
void DontDestroyOnLoad(GameObject* object);

// Any active component of the type, in the loaded scenes.
template <class T>
T* FindObjectOfType();
template <class T>
std::vector<T*> FindObjectsOfType();

// ---- template bodies ----

inline Transform* Component::transform() const { return m_gameObject ? m_gameObject->transform() : nullptr; }

inline bool Behaviour::isActiveAndEnabled() const { return m_enabled && gameObject() && gameObject()->activeInHierarchy(); }

template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}

template <class T>
GameObject* GameObject::CreateWith(std::string name, Scene* scene) {
    return new GameObject(std::move(name), scene, std::make_unique<T>());
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : m_transform->children())
        if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::function<void(const GameObject&)> walk = [&](const GameObject& go) {
        if (!includeInactive && !go.m_activeInHierarchy) return;
        for (auto& c : go.m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : go.m_transform->children()) walk(*child->gameObject());
    };
    walk(*this);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = m_transform; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

std::vector<GameObject*> AllLiveObjects();

template <class T>
T* FindObjectOfType() {
    for (GameObject* go : AllLiveObjects()) {
        if (!go->activeInHierarchy()) continue;
        if (auto* t = go->GetComponent<T>()) {
            if constexpr (std::is_base_of_v<Behaviour, T>) {
                if (!static_cast<Behaviour*>(t)->enabled()) continue;
            }
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (GameObject* go : AllLiveObjects())
        if (go->activeInHierarchy())
            for (T* t : go->GetComponents<T>()) out.push_back(t);
    return out;
}

}  // namespace engine

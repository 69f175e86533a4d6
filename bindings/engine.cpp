// Engine basics the scripts use: objects, game objects, components, transforms, clocks,
// application and screen, the platform log.
#include "bindings/bindings.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/mesh.h"
#include "engine/lua/binding.h"
#include "engine/world.h"

namespace Bindings {

namespace lua = engine::lua;
using namespace engine;

namespace {
std::string LogText(lua_State* L, int idx) { return lua::ValueText(L, idx); }
}  // namespace

void RegisterEngine(lua_State* L) {
    lua::Class<Object>(L, "Object")
        .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method<&Object::GetInstanceID>("GetInstanceID")
        .Static("Destroy", [](Object* o, std::optional<float> delay) {
            if (o) engine::Destroy(o, delay.value_or(0.0f));
        })
        .Static("DestroyImmediate", [](Object* o) {
            if (o) engine::DestroyImmediate(o);
        })
        .Static("DontDestroyOnLoad", [](GameObject* go) {
            if (go) engine::DontDestroyOnLoad(go);
        })
        .StaticOverload(
            "Instantiate", [](GameObject* original) { return original ? engine::Instantiate(original) : nullptr; },
            [](GameObject* original, Transform* parent) { return original ? engine::Instantiate(original, parent) : nullptr; });

    lua::Class<GameObject, Object>(L, "GameObject")
        .StaticOverload(
            "New", [] { return GameObject::Create(); }, [](std::string name) { return GameObject::Create(std::move(name)); })
        .Static("Find", [](std::string_view path) { return GameObject::Find(path); })
        .Static("FindWithTag", [](std::string_view tag) { return GameObject::FindWithTag(tag); })
        .Static("FindGameObjectsWithTag", [](std::string_view tag) { return GameObject::FindGameObjectsWithTag(tag); })
        .Static("CreatePrimitive", [](PrimitiveType type) { return CreatePrimitive(type); })
        .Property<&GameObject::transform>("transform")
        .Property<&GameObject::activeSelf>("activeSelf")
        .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
        .Method<&GameObject::SetActive>("SetActive")
        .Property<&GameObject::layer, &GameObject::SetLayer>("layer")
        .Property("tag", [](const GameObject& g) { return g.tag(); }, [](GameObject& g, std::string t) { g.SetTag(std::move(t)); })
        .Method<&GameObject::CompareTag>("CompareTag")
        .Method("GetComponent", [](const GameObject& g, std::string_view type) { return g.GetComponent(type); })
        .Method("AddComponent", [](GameObject& g, std::string_view type) { return g.AddComponent(type); });

    lua::Class<Component, Object>(L, "Component")
        .Property<&Component::gameObject>("gameObject")
        .Property<&Component::transform>("transform")
        .Property("tag", [](const Component& c) { return c.tag(); })
        .Method<&Component::CompareTag>("CompareTag")
        .Method("GetComponent", [](const Component& c, std::string_view type) {
            return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
        });

    lua::Class<Behaviour, Component>(L, "Behaviour")
        .Property<&Behaviour::enabled, &Behaviour::SetEnabled>("enabled")
        .Property<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled");

    lua::Class<Transform, Component>(L, "Transform")
        .Property<&Transform::position, &Transform::SetPosition>("position")
        .Property("localPosition", [](const Transform& t) { return t.localPosition(); },
                  [](Transform& t, glm::vec3 p) { t.SetLocalPosition(p); })
        .Property<&Transform::rotation, &Transform::SetRotation>("rotation")
        .Property("localRotation", [](const Transform& t) { return t.localRotation(); },
                  [](Transform& t, glm::quat q) { t.SetLocalRotation(q); })
        .Property("localScale", [](const Transform& t) { return t.localScale(); },
                  [](Transform& t, glm::vec3 s) { t.SetLocalScale(s); })
        .Property<&Transform::eulerAngles, &Transform::SetEulerAngles>("eulerAngles")
        .Property<&Transform::localEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles")
        .Property<&Transform::lossyScale>("lossyScale")
        .Property<&Transform::forward>("forward")
        .Property<&Transform::up>("up")
        .Property<&Transform::right>("right")
        .Property("parent", [](const Transform& t) { return t.parent(); },
                  [](Transform& t, Transform* p) { t.SetParent(p); })
        .Property("root", [](Transform& t) { return t.root(); })
        .Property<&Transform::childCount>("childCount")
        .Overload(
            "SetParent", [](Transform& t, Transform* p) { t.SetParent(p); },
            [](Transform& t, Transform* p, bool worldPositionStays) { t.SetParent(p, worldPositionStays); })
        .Method<&Transform::GetChild>("GetChild")
        .Method<&Transform::Find>("Find")
        .Method<&Transform::IsChildOf>("IsChildOf")
        .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
        .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
        .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
        .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
        .Method<&Transform::Translate>("Translate")
        .Overload(
            "LookAt", [](Transform& t, glm::vec3 target) { t.LookAt(target); },
            [](Transform& t, glm::vec3 target, glm::vec3 up) { t.LookAt(target, up); })
        .Method<&Transform::TransformPoint>("TransformPoint")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
        .Method<&Transform::TransformDirection>("TransformDirection");

    lua::Class<Time>(L, "Time")
        .StaticProperty<&Time::deltaTime>("deltaTime")
        .StaticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime")
        .StaticProperty<&Time::timeAsDouble>("time")
        .StaticProperty<&Time::unscaledTime>("unscaledTime")
        .StaticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup")
        .StaticProperty<&Time::timeScale, &Time::SetTimeScale>("timeScale")
        .StaticProperty<&Time::fixedDeltaTime, &Time::SetFixedDeltaTime>("fixedDeltaTime")
        .StaticProperty<&Time::maximumDeltaTime, &Time::SetMaximumDeltaTime>("maximumDeltaTime")
        .StaticProperty<&Time::frameCount>("frameCount");

    lua::Class<Application>(L, "Application")
        .StaticProperty<&Application::platform>("platform")
        .StaticProperty<&Application::isMobilePlatform>("isMobilePlatform")
        .StaticProperty<&Application::isEditor>("isEditor")
        .StaticProperty<&Application::persistentDataPath>("persistentDataPath")
        .StaticProperty<&Application::streamingAssetsPath>("streamingAssetsPath")
        .StaticProperty<&Application::dataPath>("dataPath")
        .StaticProperty<&Application::systemLanguage>("systemLanguage")
        .StaticProperty<&Application::version>("version")
        .StaticProperty<&Application::identifier>("identifier")
        .StaticProperty<&Application::targetFrameRate, &Application::SetTargetFrameRate>("targetFrameRate")
        .StaticVar<&Application::runInBackground>("runInBackground");

    lua::Class<Screen>(L, "Screen")
        .StaticProperty<&Screen::width>("width")
        .StaticProperty<&Screen::height>("height")
        .StaticProperty<&Screen::dpi>("dpi")
        .StaticProperty<&Screen::sleepTimeout, &Screen::SetSleepTimeout>("sleepTimeout")
        .StaticProperty<&Screen::fullScreen>("fullScreen")
        .StaticProperty<&Screen::orientation, &Screen::SetOrientation>("orientation")
        .Static("SetResolution", [](int w, int h, bool full) { Screen::SetResolution(w, h, full); });

    lua::Enum<RuntimePlatform>(L, "RuntimePlatform",
                               {{"Android", RuntimePlatform::Android},
                                {"IPhonePlayer", RuntimePlatform::IPhonePlayer},
                                {"WindowsPlayer", RuntimePlatform::WindowsPlayer},
                                {"OSXPlayer", RuntimePlatform::OSXPlayer},
                                {"WebGLPlayer", RuntimePlatform::WebGLPlayer},
                                {"LinuxPlayer", RuntimePlatform::LinuxPlayer},
                                {"WindowsEditor", RuntimePlatform::WindowsEditor},
                                {"OSXEditor", RuntimePlatform::OSXEditor}});
    lua::Enum<LoadSceneMode>(L, "LoadSceneMode", {{"Single", LoadSceneMode::Single}, {"Additive", LoadSceneMode::Additive}});

    // The platform log, as the scripts' "Debug.LogWarning(debug.traceback())" expects.
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* L) -> int {
        return lua::Guard(L, [L] {
            engine::Log::Info(LogText(L, 1));
            return 0;
        });
    });
    lua_setfield(L, -2, "Log");
    lua_pushcfunction(L, [](lua_State* L) -> int {
        return lua::Guard(L, [L] {
            engine::Log::Warning(LogText(L, 1));
            return 0;
        });
    });
    lua_setfield(L, -2, "LogWarning");
    lua_pushcfunction(L, [](lua_State* L) -> int {
        return lua::Guard(L, [L] {
            engine::Log::Error(LogText(L, 1));
            return 0;
        });
    });
    lua_setfield(L, -2, "LogError");
    lua_setglobal(L, "Debug");
}

}  // namespace Bindings

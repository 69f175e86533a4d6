#pragma once
// Templates (object trees as JSON) and the making of asset objects from their file forms.
//
// A template object:
//   {"name": "Root", "active": true, "layer": 0 or "UI", "tag": "Untagged",
//    "transform": {"position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z]},
//    or "rect": {fields read by the registered "RectTransform"},
//    "components": [{"type": "Registered name", "enabled": true, "fields": {...}}],
//    "children": [template objects]}
// Built templates live, inactive, under one holder object kept across scene loads, so their
// hooks never run and lookups of active objects never see them; Instantiate copies them.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

class Scene;

// Vector fields of templates: arrays of numbers; anything else gives the fallback.
glm::vec2 ReadVec2(const nlohmann::json& j, glm::vec2 fallback);
glm::vec3 ReadVec3(const nlohmann::json& j, glm::vec3 fallback);
glm::vec4 ReadVec4(const nlohmann::json& j, glm::vec4 fallback);

// The inactive root that holds the built templates of the current world.
GameObject* TemplateHolder();

// Looks another asset of the same source up (sprites find their texture).
using AssetResolver = std::function<Object*(std::string_view name, const AssetType* type)>;

// Builds a template under the holder; nothing (logged) when the description is not an object.
// References in component fields resolve within the tree and, for assets, through the resolver.
GameObject* BuildTemplate(const nlohmann::json& desc, const AssetResolver& resolver = {});

// Inside Component::Deserialize of a template or scene being built: the object a reference
// field names, of the field's type (none, logged, when it names nothing of that type).
//   {"ref": "id"}            the object or component with that local "id" in the tree
//   {"ref": "Panel/Button"}  the object at that path from the root (the root's name may lead)
//   ..., "component": "Type" that object's component of the type name
//   {"asset": "name"}        an asset of the bundle (or of the loaded bundles it depends on)
// A reference to an object where a component is wanted takes that object's component of the
// field's type.
Object* ResolveReference(const nlohmann::json& value, const AssetType* type);
template <class T>
T* ReferenceField(const nlohmann::json& fields, std::string_view key) {
    auto it = fields.find(key);
    if (it == fields.end()) return nullptr;
    return static_cast<T*>(ResolveReference(*it, AssetType::Of<T>()));
}

// While a template or scene is built: an asset of the same source by name, for components whose
// fields name other assets (clips, controllers); nothing outside a build.
Object* ResolveBuildAsset(std::string_view name, const AssetType* type);

// A scene description: root template objects, instantiated into the scene that loads it.
class SceneDescription : public Object {
public:
    nlohmann::json roots = nlohmann::json::array();
    AssetResolver resolver;  // the assets of the bundle it came from
    // Builds the roots into the active scene: references resolved first, then the hooks, in
    // order of the roots.
    void BuildInto() const;
};

// The objects made from one source (a bundle, the local resources). They belong to the world
// (templates as objects, the rest through its ObjectStore): Destroy releases any of them, and
// what is left ends with the world.
class AssetStore {
public:
    AssetStore() = default;
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;
    ~AssetStore();
    Object* Adopt(std::unique_ptr<Object> object);
    void AddTemplate(GameObject* go);
    // Destroys everything made from the source.
    void DestroyAll();
    // Lets the objects outlive the source (they stay alive until destroyed or the world ends).
    void Abandon();

private:
    std::vector<Ref<Object>> m_owned;
    std::vector<Ref<GameObject>> m_templates;
};

// The objects of one asset file, main object first (an atlas gives itself, then its sprites);
// empty when the file form is unreadable (logged with the file name).
std::vector<Object*> MaterializeAsset(std::string_view fileName, std::span<const uint8_t> bytes, AssetStore& store,
                                      const AssetResolver& resolver = {});

}  // namespace engine

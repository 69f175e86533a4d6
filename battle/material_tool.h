#pragma once
// Extra materials on a model's skinned meshes (drawn once more with them), and a renderer's
// alternative materials switched by index.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

struct MaterialTool {
    // The local resource "Material/" + name, or none.
    static engine::Material* LoadFromResource(const std::string& name);
    // Appends the material to every active skinned mesh of the model that has materials.
    static void AddMaterial(engine::GameObject* model, engine::Material* additiveMat);
    // Takes every occurrence of the material off the model's active skinned meshes.
    static void RemoveMaterial(engine::GameObject* model, engine::Material* additiveMat);
};

class MaterialHolder : public engine::Behaviour {
public:
    engine::Ref<engine::Renderer> Render;
    std::vector<engine::Ref<engine::Material>> Mats;
    // The entry at index becomes the renderer's shared material; nothing out of range.
    void SetRenderMat(int32_t index);
    void Deserialize(const nlohmann::json& fields) override;
};

/*
 * Edits the shared material lists of a model's skinned meshes and switches one renderer between
 * materials read from data. Adding and removing copy a renderer's list, change the copy and write
 * it back; a material comes off again only when the same pointer is passed.
 */
#include "battle/material_tool.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "resources/resource_manager.h"

namespace {

[[maybe_unused]] const bool g_materialHolderType = [] {
    engine::ComponentTypes::Register<MaterialHolder>("MaterialHolder");
    return true;
}();

}  // namespace

engine::Material* MaterialTool::LoadFromResource(const std::string& name) {
    return ClientFramework::ResourceManager::LoadFromLocalRes<engine::Material>("Material/" + name);
}

// Adding twice leaves two entries, and one RemoveMaterial call takes both off: A, X, X becomes A.
void MaterialTool::AddMaterial(engine::GameObject* model, engine::Material* additiveMat) {
    if (!model || !additiveMat) return;
    for (auto* r : model->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        std::vector<engine::Material*> list = r->sharedMaterials();
        if (list.empty()) continue;
        list.push_back(additiveMat);
        r->SetSharedMaterials(list);
    }
}

void MaterialTool::RemoveMaterial(engine::GameObject* model, engine::Material* additiveMat) {
    if (!model || !additiveMat) return;
    for (auto* r : model->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        std::vector<engine::Material*> list = r->sharedMaterials();
        // std::erase returns how many entries went, so a renderer without the material is not
        // written.
        if (std::erase(list, additiveMat) == 0) continue;
        r->SetSharedMaterials(list);
    }
}

void MaterialHolder::SetRenderMat(int32_t index) {
    if (index < 0 || !Render || size_t(index) >= Mats.size()) return;
    Render->SetSharedMaterial(Mats[size_t(index)].get());
}

void MaterialHolder::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("Render")) Render = engine::ReferenceField<engine::Renderer>(fields, "Render");
    if (auto it = fields.find("Mats"); it != fields.end() && it->is_array()) {
        Mats.clear();
        // One slot per element, in data order, keeps the indexes given to SetRenderMat in step
        // with the data.
        for (const auto& m : *it)
            Mats.emplace_back(static_cast<engine::Material*>(engine::ResolveReference(m, engine::AssetType::Of<engine::Material>())));
    }
}

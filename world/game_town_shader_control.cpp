/*
 * Layers an extra material onto a statue's body renderers and takes it off again. The Town
 * functions do the work on whatever statue they are given; the component forwards to them with its
 * own material. Adding goes by pointer but removal by name, so another material of the same name
 * matches too.
 */
#include "world/game_town_shader_control.h"

#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/render/renderer.h"

namespace Town {

namespace {
// The match is case-sensitive and finds "Body" anywhere in the name: "UpperBody_01" counts, "body"
// does not.
template <class F>
void ForEachBodyRenderer(engine::GameObject* statue, F&& f) {
    if (!statue) return;
    for (engine::Renderer* r : statue->GetComponentsInChildren<engine::Renderer>(false))
        if (r->gameObject()->name().find("Body") != std::string::npos) f(*r);
}
}  // namespace

void AddHologramMaterial(engine::GameObject* statue, engine::Material* material) {
    ForEachBodyRenderer(statue, [material](engine::Renderer& r) {
        std::vector<engine::Material*> list = r.sharedMaterials();
        list.push_back(material);
        // The list is a copy, so the renderer changes only when it is set back.
        r.SetSharedMaterials(list);
    });
}

void RemoveHologramMaterial(engine::GameObject* statue, std::string_view materialName) {
    ForEachBodyRenderer(statue, [materialName](engine::Renderer& r) {
        std::vector<engine::Material*> list = r.sharedMaterials();
        // Counting down tests before decrementing, so an empty list is skipped and the unsigned
        // index never wraps. From [stone, holo, holo] only index 2 goes.
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i] && list[i]->name() == materialName) {
                list.erase(list.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        r.SetSharedMaterials(list);
    });
}

}  // namespace Town

GameTownShaderControl* GameTownShaderControl::m_instance = nullptr;

GameTownShaderControl::GameTownShaderControl() = default;

GameTownShaderControl::GameTownShaderControl(const GameTownShaderControl& other)
    : engine::Behaviour(other), hologramMat(other.hologramMat) {}

GameTownShaderControl::~GameTownShaderControl() {
    // A newer instance that has taken over the pointer stays registered.
    if (m_instance == this) m_instance = nullptr;
}

void GameTownShaderControl::Awake() { m_instance = this; }

void GameTownShaderControl::AddHologramMaterial(engine::GameObject* statue) {
    Town::AddHologramMaterial(statue, hologramMat.get());
}

void GameTownShaderControl::RemoveHologramMaterial(engine::GameObject* statue) {
    // Without a material of its own there is no name to look for.
    if (engine::Material* m = hologramMat.get()) Town::RemoveHologramMaterial(statue, m->name());
}

void GameTownShaderControl::Deserialize(const nlohmann::json& f) {
    if (f.contains("hologramMat")) hologramMat = engine::ReferenceField<engine::Material>(f, "hologramMat");
}

#pragma once
// The statue hologram: an extra material layered onto the statue's body parts (renderers of
// active objects whose name contains "Body") and taken off again, the latest addition first.
#include <string_view>

#include "engine/object.h"

namespace engine {
class Material;
}

namespace Town {
// Appends the material to every body renderer's shared list (twice when added twice).
void AddHologramMaterial(engine::GameObject* statue, engine::Material* material);
// Takes off, per body renderer, the entry nearest the end whose material bears the name.
void RemoveHologramMaterial(engine::GameObject* statue, std::string_view materialName);
}  // namespace Town

class GameTownShaderControl : public engine::Behaviour {
public:
    GameTownShaderControl();
    GameTownShaderControl(const GameTownShaderControl& other);
    ~GameTownShaderControl() override;

    static GameTownShaderControl* GetInst() { return m_instance; }

    engine::Ref<engine::Material> hologramMat;

    void AddHologramMaterial(engine::GameObject* statue);
    // Takes off the material named as this component's own.
    void RemoveHologramMaterial(engine::GameObject* statue);

    void Awake() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    static GameTownShaderControl* m_instance;
};

#pragma once
// Puts a panel node's canvas, or the particle systems and trails of an effect node, into the
// sorting layer and order of the panel around it (the nearest suitable canvas above) or of a
// fixed row of "ui/UIPanelConfig", plus an order offset of the node. Applied when the component
// starts (unless autoSetting is off) and again by the scripts' SetLayerSelf.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {
class Canvas;
class ParticleSystem;
class TrailRenderer;
}  // namespace engine

namespace ClientFramework {
class ConfigTable;
}

class SortingLayerController : public engine::Behaviour {
public:
    enum class LayerSettingType : int32_t { Normal = 0, Effect = 1, InheritNormal = 2, InheritEffect = 3 };

    struct LayerUtils {
        std::string layerName;
        int32_t layerOrder = 0;
    };

    SortingLayerController() = default;
    // A copy gathers its own particle systems and trails.
    SortingLayerController(const SortingLayerController& o)
        : Behaviour(o), layerSettingType(o.layerSettingType), autoSetting(o.autoSetting), fixedPanelId(o.fixedPanelId),
          orderOpValue(o.orderOpValue) {}

    LayerSettingType layerSettingType = LayerSettingType::Normal;
    bool autoSetting = true;
    int32_t fixedPanelId = 0;
    int32_t orderOpValue = 0;

    void Start() override;
    void SetLayer();
    // The scripts' form: effects added since the last call are gathered again.
    void SetLayerSelf();
    std::optional<LayerUtils> GetPanelLayer() const;
    static std::optional<LayerUtils> GetPanelLayerFromConfig(int32_t panelId);
    void SetNormalLayer(const std::string& layerName, int32_t order);
    void SetEffectLayer(const std::string& layerName, int32_t order);
    // Every particle system and trail below the node, inactive ones included, gathered on first use.
    const std::vector<engine::ParticleSystem*>& Particles();
    const std::vector<engine::TrailRenderer*>& Trails();

    void Deserialize(const nlohmann::json& fields) override;

    // The process-wide copy of "ui/UIPanelConfig", read by the first controller that starts.
    static bool PanelTableCached();
    static void ForgetPanelTable();

private:
    engine::Canvas* SourceCanvas() const;
    std::optional<std::vector<engine::ParticleSystem*>> particles;
    std::optional<std::vector<engine::TrailRenderer*>> trails;
};

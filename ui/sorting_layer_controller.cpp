/*
 * Works out a sorting layer and order, adds the node's offset, and writes the result to a canvas
 * or to particle and trail renderers. The source is a table row when fixedPanelId is positive,
 * otherwise a canvas up the hierarchy. Start makes sure the shared table has been requested before
 * it applies the layer, and the table then serves all controllers until it is forgotten. If no
 * layer is found, an error is logged and the node keeps the sorting it had.
 */
#include "ui/sorting_layer_controller.h"

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/render/particles.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/world.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

namespace {

// A static inside the function is built on first use, so the order in which files are initialised
// does not matter.
std::unique_ptr<ClientFramework::ConfigTable>& PanelTable() {
    static std::unique_ptr<ClientFramework::ConfigTable> cachePanelList;
    return cachePanelList;
}

// The constant exists only to register the reset at program start. After a reset the next
// controller to start loads the table again.
[[maybe_unused]] const bool g_tableReset = engine::World::AddProcessReset([] { SortingLayerController::ForgetPanelTable(); });

// A cell as text, whatever its kind.
std::string TextOf(const ClientFramework::ConfigValue& value) {
    // Text is returned without the quotes that dump would add. A number 5 becomes "5" and null
    // becomes an empty string.
    if (value.Kind() == ClientFramework::ConfigValueKind::Text) return std::string(value.AsText());
    if (value.IsNull()) return "";
    return value.ToJson().dump();
}

}  // namespace

bool SortingLayerController::PanelTableCached() { return PanelTable() != nullptr; }
void SortingLayerController::ForgetPanelTable() { PanelTable().reset(); }

void SortingLayerController::Start() {
    // A failed or empty load leaves the table null, so the next controller to start tries again.
    if (!PanelTable()) {
        auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes("ui/UIPanelConfig");
        if (bytes && !bytes->empty()) PanelTable() = ClientFramework::JsonManager::Parse2Table(std::span<const uint8_t>(*bytes));
    }
    if (autoSetting) SetLayer();
}

void SortingLayerController::SetLayer() {
    std::optional<LayerUtils> layer = GetPanelLayer();
    if (!layer) return;
    // The offset may be negative: a panel order of 100 with -5 gives 95.
    int32_t order = layer->layerOrder + orderOpValue;
    switch (layerSettingType) {
        // The inherit types write in the same way as their plain counterparts. They differ only in
        // which canvas SourceCanvas picks.
        case LayerSettingType::Effect:
        case LayerSettingType::InheritEffect: SetEffectLayer(layer->layerName, order); break;
        case LayerSettingType::Normal:
        case LayerSettingType::InheritNormal: SetNormalLayer(layer->layerName, order); break;
    }
}

void SortingLayerController::SetLayerSelf() {
    // The lists must be dropped before SetLayer, since Particles and Trails search only when they
    // hold none.
    particles.reset();
    trails.reset();
    SetLayer();
}

std::optional<SortingLayerController::LayerUtils> SortingLayerController::GetPanelLayerFromConfig(int32_t panelId) {
    const auto& table = PanelTable();
    if (!table) return std::nullopt;
    std::optional<ClientFramework::ConfigRow> row;
    // A missing row returns empty without a message here, while an exception from reading the row
    // is logged with its id. The caller sees no layer in both cases.
    try {
        row = table->GetRow(panelId);
        if (!row) return std::nullopt;
        return LayerUtils{TextOf((*row)["layer_name"]), row->GetInt("layer_order")};
    } catch (const std::exception& e) {
        engine::Log::Error("[SortingLayerController] row " + std::to_string(panelId) + " of ui/UIPanelConfig: " + e.what());
        return std::nullopt;
    }
}

engine::Canvas* SortingLayerController::SourceCanvas() const {
    bool inherit = layerSettingType == LayerSettingType::InheritNormal || layerSettingType == LayerSettingType::InheritEffect;
    // Take a node with order offset 1, under a popup with its own controller and canvas order 20,
    // inside a panel canvas of order 10. Normal skips the popup and gives 11; InheritNormal starts
    // at the parent, accepts the popup and gives 21.
    for (engine::Transform* t = inherit ? transform()->parent() : transform(); t; t = t->parent()) {
        engine::GameObject* go = t->gameObject();
        auto* canvas = go->GetComponent<engine::Canvas>();
        if (!canvas) continue;
        // Not this node's own controlled canvas, nor the root's scaled one.
        if (!inherit && (go->GetComponent<SortingLayerController>() || go->GetComponent<engine::CanvasScaler>())) continue;
        return canvas;
    }
    return nullptr;
}

std::optional<SortingLayerController::LayerUtils> SortingLayerController::GetPanelLayer() const {
    // Zero or a negative id means no fixed panel. A positive id that cannot be resolved does not
    // fall back to the canvases.
    if (fixedPanelId > 0) {
        std::optional<LayerUtils> layer = GetPanelLayerFromConfig(fixedPanelId);
        if (!layer) engine::Log::Error(std::to_string(fixedPanelId) + "节点未找到！！！");
        return layer;
    }
    engine::Canvas* canvas = SourceCanvas();
    if (!canvas) {
        engine::Log::Error(gameObject()->name() + "父节点未获取到Canvas组件！！！");
        return std::nullopt;
    }
    // These are the canvas's values at this moment; later changes to it need another SetLayer.
    return LayerUtils{canvas->sortingLayerName(), canvas->sortingOrder()};
}

void SortingLayerController::SetNormalLayer(const std::string& layerName, int32_t order) {
    auto* canvas = GetComponent<engine::Canvas>();
    if (!canvas) canvas = gameObject()->AddComponent<engine::Canvas>();
    // A nested canvas follows its parent's sorting unless it overrides it, so the layer and order
    // below would have no effect without this.
    if (!canvas->overrideSorting()) canvas->SetOverrideSorting(true);
    canvas->SetSortingLayerName(layerName);
    canvas->SetSortingOrder(order);
    // Graphics under a nested canvas need a raycaster on that canvas to receive pointer events.
    if (!GetComponent<engine::GraphicRaycaster>()) gameObject()->AddComponent<engine::GraphicRaycaster>();
}

void SortingLayerController::SetEffectLayer(const std::string& layerName, int32_t order) {
    for (engine::ParticleSystem* ps : Particles()) {
        engine::ParticleSystemRenderer* r = ps->renderer();
        r->SetSortingLayerName(layerName);
        r->SetSortingOrder(order);
    }
    for (engine::TrailRenderer* trail : Trails()) {
        trail->SetSortingLayerName(layerName);
        trail->SetSortingOrder(order);
    }
}

const std::vector<engine::ParticleSystem*>& SortingLayerController::Particles() {
    // The list is gathered once and holds plain pointers. After effects are added or removed below
    // the node, use SetLayerSelf rather than SetLayer.
    if (!particles) particles = gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true);
    return *particles;
}

const std::vector<engine::TrailRenderer*>& SortingLayerController::Trails() {
    if (!trails) trails = gameObject()->GetComponentsInChildren<engine::TrailRenderer>(true);
    return *trails;
}

void SortingLayerController::Deserialize(const nlohmann::json& fields) {
    if (auto it = fields.find("layerSettingType"); it != fields.end() && it->is_number_integer()) {
        int v = it->get<int>();
        // Other numbers keep the current type, because SetLayer has no case for them.
        if (v >= 0 && v <= 3) layerSettingType = LayerSettingType(v);
    }
    autoSetting = fields.value("autoSetting", autoSetting);
    fixedPanelId = fields.value("fixedPanelId", fixedPanelId);
    orderOpValue = fields.value("orderOpValue", orderOpValue);
}

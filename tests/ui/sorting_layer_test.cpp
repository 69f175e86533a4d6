/*
 * Checks how SortingLayerController works out a sorting layer and order for a UI node, either from
 * a canvas above it or from a table looked up by panel id. Each test builds a small tree, puts a
 * controller on a node and steps the engine so that it can apply itself. The order is that of the
 * source plus the controller's own offset. Effect controllers pass the result to the renderers
 * below them, the normal kinds to a canvas on the node itself. A failed lookup logs an error and
 * leaves the node unchanged.
 */
#include "ui/sorting_layer_controller.h"

#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "tests/resources/resource_fixture.h"
#include "ui/ui_manager.h"

namespace {

using engine::GameObject;
using Type = SortingLayerController::LayerSettingType;

class SortingLayerTest : public testing_support::ResourceFixture {
protected:
    // The table is stored by column: id 7 belongs to "Panel" and 300, id 8 to "Top" and 9. Loading
    // is asynchronous, so it is stepped to the end before a controller can ask for the table.
    void LoadPanelTable() {
        auto& m = Start({{"lua_config_ui",
                          {{"UIPanelConfig.json.bytes", R"({"id": [7, 8], "layer_name": ["Panel", "Top"], "layer_order": [300, 9]})"}}}});
        m.LoadAssetBundleAsync("lua_config_ui", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
    }
    GameObject* Node(const std::string& name, GameObject* parent) {
        GameObject* go = GameObject::CreateWith<engine::RectTransform>(name);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    // A panel under the UI root: its own canvas in a sorting layer and order.
    GameObject* Panel(const std::string& layer, int order) {
        // Called for its effect, not its result: the UI root must be there before GUIRoot is used
        // as a parent.
        UIManager::GetInst();
        GameObject* panel = Node("Panel", UIManager::GUIRoot());
        auto* canvas = panel->AddComponent<engine::Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingLayerName(layer);
        canvas->SetSortingOrder(order);
        return panel;
    }
    // Adding the component to an active node would wake it with default fields, hence the switch
    // off and on. A fixedId of 0 takes the values from a canvas above; the other ids used here are
    // looked up in the table.
    SortingLayerController* Controller(GameObject* go, Type type, int op, int fixedId = 0, bool autoSetting = true) {
        go->SetActive(false);  // set the fields before it wakes
        auto* c = go->AddComponent<SortingLayerController>();
        c->layerSettingType = type;
        c->orderOpValue = op;
        c->fixedPanelId = fixedId;
        c->autoSetting = autoSetting;
        go->SetActive(true);
        return c;
    }
};

// The panel's 20 plus the offset 1 gives 21. It has to reach a particle system, another one on an
// inactive node and a trail nested one level deeper.
TEST_F(SortingLayerTest, EffectsTakeThePanelsLayerAndTheirOffset) {
    LoadPanelTable();
    GameObject* panel = Panel("Panel", 20);
    GameObject* effect = Node("Effect", panel);
    GameObject* sparks = Node("Sparks", effect);
    auto* ps = sparks->AddComponent<engine::ParticleSystem>();
    GameObject* hidden = Node("Hidden", effect);
    auto* hiddenPs = hidden->AddComponent<engine::ParticleSystem>();
    hidden->SetActive(false);
    auto* trail = Node("Trail", sparks)->AddComponent<engine::TrailRenderer>();
    Controller(effect, Type::Effect, 1);
    Step();
    for (engine::Renderer* r : std::vector<engine::Renderer*>{ps->renderer(), hiddenPs->renderer(), trail}) {
        EXPECT_EQ(r->sortingLayerName(), "Panel");
        EXPECT_EQ(r->sortingOrder(), 21);
    }
    // Effects only change renderers, so the node gets no canvas.
    EXPECT_EQ(effect->GetComponent<engine::Canvas>(), nullptr);
}

TEST_F(SortingLayerTest, NormalNodesGetTheirOwnOverridingCanvas) {
    LoadPanelTable();
    GameObject* panel = Panel("Top", 5);
    GameObject* node = Node("Node", panel);
    node->AddComponent<engine::Canvas>();  // the node's own controlled canvas is passed over
    Controller(node, Type::Normal, 3);
    Step();
    auto* canvas = node->GetComponent<engine::Canvas>();
    EXPECT_TRUE(canvas->overrideSorting());
    EXPECT_EQ(canvas->sortingLayerName(), "Top");
    // The panel's 5 plus the offset 3, so the source was the panel's canvas and not the one on the
    // node.
    EXPECT_EQ(canvas->sortingOrder(), 8);
    EXPECT_NE(node->GetComponent<engine::GraphicRaycaster>(), nullptr);

    // An inheriting node takes the nearest canvas above it, controlled or not.
    GameObject* child = Node("Child", node);
    Controller(child, Type::InheritNormal, 1);
    Step();
    // The node above ended at 8, so the offset 1 gives 9; counted from the panel's 5 it would be
    // 6.
    EXPECT_EQ(child->GetComponent<engine::Canvas>()->sortingOrder(), 9);
}

// The root's own canvas does not count as a source. Without another one the controller logs the
// node's name and adds neither canvas nor raycaster.
TEST_F(SortingLayerTest, NoCanvasAboveButTheRootChangesNothing) {
    LoadPanelTable();
    UIManager::GetInst();
    GameObject* node = Node("Lonely", UIManager::GUIRoot());
    Controller(node, Type::Normal, 0);
    Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Lonely父节点未获取到Canvas组件！！！"));
    EXPECT_EQ(node->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_EQ(node->GetComponent<engine::GraphicRaycaster>(), nullptr);
}

// Id 7 stands for "Panel" and 300 in the table, so the offset 2 gives 302, and the panel's own
// "Top" and 5 are ignored. Id 42 has no row, so that node is left without a canvas.
TEST_F(SortingLayerTest, AFixedPanelIdReadsTheTable) {
    LoadPanelTable();
    GameObject* panel = Panel("Top", 5);
    GameObject* node = Node("Fixed", panel);
    Controller(node, Type::Normal, 2, 7);
    GameObject* missing = Node("Missing", panel);
    Controller(missing, Type::Normal, 0, 42);
    Step();
    EXPECT_TRUE(SortingLayerController::PanelTableCached());
    EXPECT_EQ(node->GetComponent<engine::Canvas>()->sortingLayerName(), "Panel");
    EXPECT_EQ(node->GetComponent<engine::Canvas>()->sortingOrder(), 302);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "42节点未找到！！！"));
    EXPECT_EQ(missing->GetComponent<engine::Canvas>(), nullptr);
    ASSERT_TRUE(SortingLayerController::GetPanelLayerFromConfig(8));
    EXPECT_EQ(SortingLayerController::GetPanelLayerFromConfig(8)->layerName, "Top");
}

// A failed read must not be remembered. The cache stays empty, so the second controller reads the
// table that has arrived by then and gets 300 + 0.
TEST_F(SortingLayerTest, AMissingTableIsTriedAgainByTheNextController) {
    Start({});
    GameObject* panel = Panel("Top", 5);
    GameObject* first = Node("First", panel);
    Controller(first, Type::Normal, 0, 7);
    Step();
    EXPECT_FALSE(SortingLayerController::PanelTableCached());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "7节点未找到！！！"));
    // The module was started with an empty bundle list, so it is reset before LoadPanelTable
    // starts it again with the table.
    AssetBundleModule::GetInst()->AssetBundleModuleReset();
    LoadPanelTable();
    GameObject* second = Node("Second", panel);
    Controller(second, Type::Normal, 0, 7);
    Step();
    EXPECT_EQ(second->GetComponent<engine::Canvas>()->sortingOrder(), 300);
}

// The controller wakes and is stepped but leaves the work to an explicit SetLayerSelf call, which
// then yields the layer "Panel" and 20 + 1 = 21.
TEST_F(SortingLayerTest, WithoutAutoSettingOnlyTheScriptsApplyIt) {
    LoadPanelTable();
    GameObject* panel = Panel("Panel", 20);
    GameObject* effect = Node("Effect", panel);
    SortingLayerController* c = Controller(effect, Type::Effect, 1, 0, false);
    Step();
    // An effect added later: the script's call gathers the systems again.
    auto* ps = Node("Late", effect)->AddComponent<engine::ParticleSystem>();
    EXPECT_EQ(ps->renderer()->sortingLayerName(), "Default");
    c->SetLayerSelf();
    EXPECT_EQ(ps->renderer()->sortingLayerName(), "Panel");
    EXPECT_EQ(ps->renderer()->sortingOrder(), 21);
}

}  // namespace

/*
 * Opens, refuses and closes UI panels through PanelManager and checks which object, registry entry
 * and bundle hold each step leaves behind. The prefabs come from one JSON template: SetUp serves
 * two of them in bundles and writes a third as a local file. Opening is asynchronous, so the tests
 * step the engine until it is idle before they look at the result. Bundle holds are observed from
 * outside, through Releasable and the log. The last test has its own fixture, because a canvas
 * without a GUI root must exist before the manager does.
 */
#include "ui/panel_manager.h"

#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "engine/application.h"
#include "engine/ui/rect_transform.h"
#include "tests/resources/resource_fixture.h"
#include "ui/lua_behaviour.h"
#include "ui/my_component_ctrl.h"
#include "ui/ui_manager.h"

namespace {

using ClientFramework::PanelManager;
using engine::GameObject;

// A stretched panel with children that escape the strip (the last one inactive).
const char* kPanel = R"({"name": "%s", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [10, 10]},
  "children": [
    {"name": "Left", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [100, 0]},
     "components": [{"type": "AutoAdjustAllScreen", "fields": {"Align": 1}}]},
    {"name": "Right", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 1], "sizeDelta": [100, 0]},
     "components": [{"type": "AutoAdjustAllScreen", "fields": {"Align": 2}}]},
    {"name": "Both", "active": false, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "sizeDelta": [0, 50]},
     "components": [{"type": "AutoAdjustAllScreen", "fields": {"Align": 3}}]},
    {"name": "Plain", "rect": {"sizeDelta": [20, 20]}, "components": [{"type": "AutoAdjustAllScreen"}]}
  ]})";

// Puts the name in by plain text replacement, so it must be valid inside a JSON string. The names
// passed in differ from the paths on purpose: a panel built from "LoginTemplate" that ends up as
// "ui_login_panel" proves that opening renamed it.
std::string PanelTemplate(const std::string& name) {
    std::string out(kPanel);
    out.replace(out.find("%s"), 2, name);
    return out;
}

class PanelTest : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // The log switches are static and would carry over into the next test, hence the reset in
        // TearDown.
        DebugLog::SetEnableState(true, false);
        // The second asset keeps its mixed case while its bundle is lower case, so the path
        // "UI_Shop_Panel" has to be matched to the bundle "ui_shop_panel".
        Start({{"ui_login_panel", {{"ui_login_panel.prefab", PanelTemplate("LoginTemplate")}}},
               {"ui_shop_panel", {{"UI_Shop_Panel.prefab", PanelTemplate("ShopTemplate")}}}});
        WriteLocal("UIPrefab/UI_Logo_Panel.prefab", PanelTemplate("LogoTemplate"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a UI
        // manager.
        ASSERT_NE(UIManager::GetInst(), nullptr);
        Step();
    }
    void TearDown() override {
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }
    // Opens a path and steps until it arrived; the panel, or nothing when no callback came.
    GameObject* Open(const std::string& path, bool local = false) {
        // The callback writes to this local through a reference, so it must not fire after Open
        // has returned. Stepping until idle lets the pending load finish first.
        GameObject* got = nullptr;
        PanelManager::CreatePanel(path, [&got](GameObject* panel) { got = panel; }, local);
        StepUntilIdle();
        return got;
    }
    // An empty child name means the panel itself. The cast gives null for a plain Transform and
    // the callers dereference the result unchecked, so ask only for children that kPanel defines.
    engine::RectTransform* Rect(GameObject* panel, const std::string& child = "") {
        engine::Transform* t = child.empty() ? panel->transform() : panel->transform()->Find(child);
        return dynamic_cast<engine::RectTransform*>(t);
    }
};

// The panels stay open from one case to the next, so the child count grows. Objects are named
// after the last path segment, "UIPrefab/UI_Logo_Panel" becoming "UI_Logo_Panel", while the
// registry is asked with the full path.
TEST_F(PanelTest, OpensAPanelOncePerPath) {
    struct Case {
        std::string path;
        bool local;
        std::string name;
    };
    const Case cases[] = {
        {"ui_login_panel", false, "ui_login_panel"},
        {"UI_Shop_Panel", false, "UI_Shop_Panel"},
        {"UIPrefab/UI_Logo_Panel", true, "UI_Logo_Panel"},
    };
    for (const Case& c : cases) {
        GameObject* panel = Open(c.path, c.local);
        ASSERT_NE(panel, nullptr) << c.path;
        EXPECT_EQ(panel->name(), c.name);
        EXPECT_TRUE(panel->activeInHierarchy());
        EXPECT_EQ(panel->layer(), 5);
        EXPECT_EQ(panel->transform()->parent(), UIManager::GUIRoot()->transform());
        EXPECT_EQ(panel->transform()->localScale(), glm::vec3(1, 1, 1));
        EXPECT_EQ(panel->transform()->localPosition(), glm::vec3(0, 0, 0));
        // The template sets sizeDelta to (10, 10), so zero here shows that opening resets it.
        EXPECT_EQ(Rect(panel)->sizeDelta(), glm::vec2(0, 0));
        EXPECT_NE(panel->GetComponent<ClientFramework::LuaBehaviour>(), nullptr);
        EXPECT_EQ(PanelManager::FindPanel(c.path), panel);

        // A second open is refused with the template's name; the open panel stays as it is.
        log.Clear();
        EXPECT_EQ(Open(c.path, c.local), nullptr);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Template panel has existed that can NOT create again")) << c.path;
        EXPECT_EQ(PanelManager::FindPanel(c.path), panel);
        // The pointer difference is the index of the case: in the second round it is 1, so two
        // children are expected and the refused open has added none.
        EXPECT_EQ(UIManager::GUIRoot()->transform()->childCount(), int(&c - cases) + 1);
    }
    EXPECT_EQ(PanelManager::PanelCount(), 3u);
}

// Asks for the same panel twice and closes it once. The bundle can be released afterwards only if
// the refused request gave back the hold it took. Paths repeat across the cases, so each round
// must also leave nothing behind for the next.
TEST_F(PanelTest, ClosingGivesTheBundleBackEvenAfterRefusedOpens) {
    struct Case {
        std::string path, bundle;
        bool sameFrame;  // both opens asked before the template arrived
    };
    const Case cases[] = {
        {"ui_login_panel", "ui_login_panel", false},  // a counted name
        {"ui_login_panel", "ui_login_panel", true},
        {"UI_Shop_Panel", "ui_shop_panel", false},    // a "_Panel" name: one hold per request
        {"UI_Shop_Panel", "ui_shop_panel", true},
    };
    for (const Case& c : cases) {
        int callbacks = 0;
        auto count = [&callbacks](GameObject*) { ++callbacks; };
        PanelManager::CreatePanel(c.path, count, false);
        // Stepping here opens the first panel before the second request is made; without it both
        // requests are pending together.
        if (!c.sameFrame) StepUntilIdle();
        PanelManager::CreatePanel(c.path, count, false);
        StepUntilIdle();
        EXPECT_EQ(callbacks, 1) << c.path;
        // The Ref turns false once its object is destroyed, which lets the test look at it after
        // the close, where a raw pointer would dangle.
        engine::Ref<GameObject> panel(PanelManager::FindPanel(c.path));
        ASSERT_TRUE(panel);
        EXPECT_FALSE(Releasable(c.bundle)) << c.path;
        // Cleared so that the last check sees only what the close itself logs.
        log.Clear();
        PanelManager::ClosePanelUI(panel.get());
        Step();
        EXPECT_EQ(PanelManager::FindPanel(c.path), nullptr);
        EXPECT_FALSE(panel);
        EXPECT_TRUE(Releasable(c.bundle)) << c.path << (c.sameFrame ? " same frame" : "");
        EXPECT_FALSE(log.Contains("[ReleaseResource]"));
    }
}

// A failed load must not leave a registry entry, so the count has to be 0 before the valid panel
// is opened and again after it is closed.
TEST_F(PanelTest, LocalPanelsAndFailures) {
    log.Clear();
    EXPECT_EQ(Open("UIPrefab/UI_None_Panel", true), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "PanelManager::LoadPrefab::InvalidPrefab, path=UIPrefab/UI_None_Panel, local=True"));
    EXPECT_EQ(Open("no_such_panel"), nullptr);
    EXPECT_EQ(PanelManager::PanelCount(), 0u);

    GameObject* logo = Open("UIPrefab/UI_Logo_Panel", true);
    ASSERT_NE(logo, nullptr);
    log.Clear();
    PanelManager::ClosePanelUI(logo, true);
    Step();
    EXPECT_EQ(PanelManager::PanelCount(), 0u);
    // A local panel takes no hold on a bundle, so its close has none to give back.
    EXPECT_FALSE(log.Contains("[ReleaseResource]"));
    // Closed, it opens again.
    EXPECT_NE(Open("UIPrefab/UI_Logo_Panel", true), nullptr);
}

TEST_F(PanelTest, UnregisteredClosesAndClearReleaseNothing) {
    GameObject* stray = GameObject::Create("Stray");
    PanelManager::ClosePanelUI(stray);
    PanelManager::ClosePanelUI(nullptr);
    Step();
    // The close destroys the object even though it never went through CreatePanel.
    EXPECT_EQ(GameObject::Find("Stray"), nullptr);
    EXPECT_FALSE(log.Contains("[ReleaseResource]"));

    GameObject* login = Open("ui_login_panel");
    GameObject* shop = Open("UI_Shop_Panel");
    ASSERT_TRUE(login && shop);
    engine::Destroy(shop);  // gone by other means: it stays registered until Clear
    Step();
    // The registry entry has outlived its object, so this open is refused as a duplicate and no
    // callback comes.
    EXPECT_EQ(Open("UI_Shop_Panel"), nullptr);
    // Drops both entries, including the one whose object is already gone, and destroys the login
    // panel that is still alive.
    PanelManager::Clear();
    Step();
    EXPECT_EQ(PanelManager::PanelCount(), 0u);
    EXPECT_EQ(GameObject::Find("ui_login_panel"), nullptr);
    EXPECT_FALSE(Releasable("ui_login_panel"));  // the reset gives bundles back its own way
    EXPECT_FALSE(Releasable("ui_shop_panel"));
}

TEST_F(PanelTest, WideScreensConfinePanelsToACentredStrip) {
    // The canvas is 750 units high, so 2436 x 1125 is 2436 * 750 / 1125 = 1624 units wide. A strip
    // twice as wide as it is high takes 1500 of them, and the other 124 split into 62 per side. At
    // 2:1 or narrower there is nothing to split, hence 0.
    EXPECT_EQ(PanelManager::WideScreenInset(2436, 1125), 62.0f);
    EXPECT_EQ(PanelManager::WideScreenInset(2000, 1000), 0.0f);
    EXPECT_EQ(PanelManager::WideScreenInset(1334, 750), 0.0f);

    engine::Screen::SetResolution(2436, 1125, true);
    Step(2);
    auto* canvas = dynamic_cast<engine::RectTransform*>(UIManager::UICanvasObj()->transform());
    EXPECT_FLOAT_EQ(canvas->rect().width, 1624.0f);
    GameObject* panel = Open("ui_login_panel");
    ASSERT_NE(panel, nullptr);
    Step();
    engine::RectTransform* rect = Rect(panel);
    // Both x anchors now sit on the left edge, so the panel has a fixed width instead of
    // stretching: it runs from 62 to 1562 and leaves 62 free on the right.
    EXPECT_EQ(rect->anchorMin().x, 0.0f);
    EXPECT_EQ(rect->anchorMax().x, 0.0f);
    EXPECT_FLOAT_EQ(rect->offsetMin().x, 62.0f);
    EXPECT_FLOAT_EQ(rect->rect().width, 1500.0f);
    EXPECT_FLOAT_EQ(rect->rect().height, 750.0f);  // vertical placement unchanged

    struct Child {
        std::string name;
        float minX, maxX;
    };
    // Offsets are measured from each child's own anchors. Left is 100 wide, so -50 to 50, and
    // moves 62 outwards to -112 and -12; Right mirrors that to 12 and 112. Both grows by 62 at
    // either end. Plain sets no Align and stays as it was.
    const Child children[] = {
        {"Left", -50 - 62, 50 - 62},
        {"Right", -50 + 62, 50 + 62},
        {"Both", -62, 62},
        {"Plain", -10, 10},
    };
    for (const Child& c : children) {
        engine::RectTransform* r = Rect(panel, c.name);
        EXPECT_FLOAT_EQ(r->offsetMin().x, c.minX) << c.name;
        EXPECT_FLOAT_EQ(r->offsetMax().x, c.maxX) << c.name;
    }
    // The strip plus both insets is the full 1624 of the canvas again. This child is inactive in
    // the template, so the adjustment reaches inactive children too.
    EXPECT_FLOAT_EQ(Rect(panel, "Both")->rect().width, 1500.0f + 124.0f);

    // Exactly 2:1 keeps the stretched panel.
    engine::Screen::SetResolution(2000, 1000, true);
    GameObject* shop = Open("UI_Shop_Panel");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(Rect(shop)->anchorMin(), glm::vec2(0, 0));
    EXPECT_EQ(Rect(shop)->anchorMax(), glm::vec2(1, 1));
    // Half of Left's width and no shift, because the inset is 0 here.
    EXPECT_FLOAT_EQ(Rect(shop, "Left")->offsetMin().x, -50.0f);
}

TEST_F(PanelTest, TheManagerComponentAndItsRegistry) {
    PanelManager* manager = PanelManager::GetInst();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject()->name(), "_PanelManager");
    EXPECT_EQ(PanelManager::GetInst(), manager);
    EXPECT_EQ(MyComponentCtrl::Registered("_PanelManager"), manager->gameObject());
    EXPECT_EQ(manager->gameObject()->scene(), world->keptScene());
    EXPECT_EQ(PanelManager::Parent(), UIManager::GUIRoot());

    // The registry keeps the first host of a name.
    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    // With the flag false the component goes onto the given host itself, so second gets one
    // although the name stays with first.
    EXPECT_NE(MyComponentCtrl::Attach<AutoAdjustAllScreen>("_Probe", false, first), nullptr);
    EXPECT_NE(MyComponentCtrl::Attach<AutoAdjustAllScreen>("_Probe", false, second), nullptr);
    EXPECT_NE(second->GetComponent<AutoAdjustAllScreen>(), nullptr);
    EXPECT_EQ(MyComponentCtrl::Registered("_Probe"), first);
    // With the new-object flag an active object of that name is found, else made under the host.
    GameObject* made = MyComponentCtrl::Attach<AutoAdjustAllScreen>("_Made", true, first)->gameObject();
    EXPECT_EQ(made->name(), "_Made");
    EXPECT_EQ(made->transform()->parent(), first->transform());
    // An active "_Made" already exists, so the host passed here is not used and nothing new is
    // made.
    EXPECT_EQ(MyComponentCtrl::Attach<AutoAdjustAllScreen>("_Made", true, second)->gameObject(), made);
    // Destroys the object registered under the name, which is the one called First. The other name
    // was never registered and the call must simply pass.
    MyComponentCtrl::DestoryObj("_Probe");
    MyComponentCtrl::DestoryObj("_Unknown");
    Step();
    EXPECT_EQ(GameObject::Find("First"), nullptr);
    EXPECT_EQ(MyComponentCtrl::Registered("_Probe"), nullptr);
}

// Does without PanelTest's SetUp, which would build the complete UI root before a test could put a
// bare canvas in its place.
class PanelWithoutRootTest : public testing_support::ResourceFixture {};

TEST_F(PanelWithoutRootTest, AMissingGUIRootIsLoggedAndPanelsGoToTheTop) {
    DebugLog::SetEnableState(true, false);
    GameObject::Create("UICanvas");  // a root without "GUIRoot"
    Start({{"ui_login_panel", {{"ui_login_panel.prefab", PanelTemplate("LoginTemplate")}}}});
    ASSERT_NE(PanelManager::GetInst(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "PanelManager Error: Parent = null"));
    GameObject* got = nullptr;
    PanelManager::CreatePanel("ui_login_panel", [&got](GameObject* p) { got = p; }, false);
    StepUntilIdle();
    ASSERT_NE(got, nullptr);
    // No parent means a top-level object: the panel still opens when there is no GUI root to hold
    // it.
    EXPECT_EQ(got->transform()->parent(), nullptr);
    // This fixture has no TearDown of its own, so the test resets the log switches itself.
    DebugLog::ResetState();
}

}  // namespace

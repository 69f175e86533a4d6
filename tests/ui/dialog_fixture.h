#pragma once
// The dialogs on their sample templates (content/): the overlay, fade and loading panels packed as
// bundles, the message box template among the local resources, the UI root, and a Lua host whose
// "EventManager" notes the global events it hears.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "tests/resources/resource_fixture.h"
#include "ui/dialog_hooks.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace testing_support {

inline std::string ReadContent(const std::filesystem::path& relative) {
    std::ifstream in(std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A full-screen button under every dialog: what the overlay and the fades must keep touches from.
inline constexpr const char* kUnderButtonPanel = R"({"name": "UI_Under_Panel", "layer": "UI",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
  "components": [{"type": "Image", "fields": {"color": [0.3, 0.3, 0.3, 1]}},
                 {"type": "Button", "fields": {"targetGraphic": {"ref": "UI_Under_Panel", "component": "Image"}}}]})";

class DialogFixture : public ResourceFixture {
protected:
    void Customize(engine::DeviceProfile& profile) override {
        profile.systemLanguage = engine::SystemLanguage::English;
        // Half the reference size: every frame is drawn, and a small screen draws quickly.
        profile.screenWidth = 667;
        profile.screenHeight = 375;
    }
    void SetUp() override {
        ResourceFixture::SetUp();
        DebugLog::SetEnableState(true, false);
        RegisterUIFrameworkTypes();
        UIDialogs::InstallHooks();
        std::vector<Bundle> bundles;
        for (const char* b : {"ui_netconnecting_panel", "ui_fadeinout_panel", "ui_loading_panel"}) {
            Bundle bundle{b, {}};
            for (auto& file : std::filesystem::directory_iterator(std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / "bundles" / b))
                bundle.assets.emplace_back(file.path().filename().string(), ReadContent(std::filesystem::path("bundles") / b / file.path().filename()));
            bundles.push_back(std::move(bundle));
        }
        bundles.insert(bundles.end(), extraBundles.begin(), extraBundles.end());
        Start(bundles);
        WriteLocal("UIPrefab/UI_MessageBox_Local.prefab", ReadContent("package/Resources/UIPrefab/UI_MessageBox_Local.prefab"));
        ASSERT_NE(UIManager::GetInst(), nullptr);
        StartScripts();
        Step();
    }
    void TearDown() override {
        if (lua) lua->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }
    // A Lua host whose scripts note every global event as "name=value" (comma separated).
    void StartScripts() {
        auto dir = root / "scripts";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Main.lua") << "events = {}\n"
                                           "EventManager = {}\n"
                                           "function EventManager.OnGlobalEvent(name, value) events[#events + 1] = name .. '=' .. tostring(value) end\n"
                                           "function Main() end\n"
                                        << scripts;
        ClientFramework::LuaLoader::SetLooseScriptsFolder(dir.string());
        ClientFramework::LuaManager::StartSetup() = {};
        ClientFramework::LuaManager::StartSetup().dataPath = [this] { return root.string() + "/"; };
        auto* host = engine::GameObject::Create("GameManager");
        lua = host->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua.get());
        lua->InitStart();
    }
    std::string Events() {
        auto out = lua->CallFunction("table.concat", LuaGlobal("events"), std::string(","));
        return out.empty() ? "" : out[0].AsString();
    }
    void ClearEvents() { lua->DoString("events = {}"); }
    engine::lua::LuaValue LuaGlobal(const std::string& name) {
        auto out = lua->CallFunction("load", "return " + name);
        if (out.empty() || !out[0].AsRef()) return {};
        auto got = engine::lua::LuaFunction(*out[0].AsRef()).CallValues();
        return got.empty() ? engine::lua::LuaValue() : got[0];
    }
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) Step(1, dt);
    }
    // The screen point (pixels) at the centre of a UI object.
    glm::vec2 ScreenCentre(engine::GameObject* go) {
        auto* rect = dynamic_cast<engine::RectTransform*>(go->transform());
        auto corners = rect->GetWorldCorners();
        glm::vec3 mid = (corners[0] + corners[2]) * 0.5f;
        return glm::vec2(UIManager::UICamera()->WorldToScreenPoint(mid));
    }
    // A touch down and up at the point, one frame each.
    void Tap(glm::vec2 point) {
        engine::InputQueue::Get().BeginTouch(0, point);
        Step();
        engine::InputQueue::Get().EndTouch(0, point);
        Step();
    }

    std::vector<Bundle> extraBundles;  // set before SetUp
    std::string scripts;               // more script lines for Main.lua, set before SetUp
    engine::Ref<ClientFramework::LuaManager> lua;  // the world may destroy it first (a return to the launcher)
};

}  // namespace testing_support

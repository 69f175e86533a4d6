#pragma once
// The battle fixture with the Lua host over the content's scripts, the UI root, the package's
// local resources, and content bundles and configuration folders packed as the client ships them.
#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle_camera.h"
#include "tests/battle/battle_lua_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/ui_hooks.h"
#include "ui/ui_manager.h"
#include "widgets/widget_types.h"

namespace battle_test {

class ContentFixture : public BattleLuaFixture {
protected:
    void SetUp() override {
        BattleLuaFixture::SetUp();
        RegisterWidgetTypes();
        RegisterBattleCameraTypes();
        UIFramework::InstallHooks();
        std::filesystem::copy(std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / "package" / "Resources",
                              std::filesystem::path(engine::Application::dataPath()) / "Resources",
                              std::filesystem::copy_options::recursive);
        engine::Resources::ClearCache();
        std::vector<Bundle> packed;
        for (const std::string& name : bundles) packed.push_back(Folder("bundles/" + name, name, ""));
        for (const std::string& folder : configs) packed.push_back(Folder("config/" + folder, "lua_config_" + folder, ".bytes"));
        Start(packed);
        for (const std::string& folder : configs)
            AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_" + folder, "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        ASSERT_NE(UIManager::GetInst(), nullptr);
        UIManager::GetInst()->LoadUIConfig();
        log.Clear();
    }

    // Every file of a content folder as an asset of the bundle, named as the packer names it.
    static Bundle Folder(const std::string& folder, const std::string& bundle, const std::string& suffix) {
        Bundle b{bundle, {}};
        for (auto& file : std::filesystem::directory_iterator(std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / folder))
            b.assets.emplace_back(file.path().filename().string() + suffix,
                                  testing_support::ReadContent(std::filesystem::path(folder) / file.path().filename()));
        return b;
    }

    std::vector<std::string> bundles;             // content/bundles/<name>, set before SetUp
    std::vector<std::string> configs = {"ui"};    // content/config/<folder>, set before SetUp
};

}  // namespace battle_test

#pragma once
// The UI root with the dialogs' Lua host (DialogFixture), the bubble templates of content/
// packed as bundles, a small text table, the local materials, and a camera tagged
// "MainCamera" that the camera module hands out.
#include <filesystem>
#include <string>

#include "engine/render/camera.h"
#include "resources/language_service.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/bubble_info.h"
#include "ui/ui_hooks.h"
#include "ui/world_reads.h"

namespace testing_support {

class ToolsFixture : public DialogFixture {
protected:
    void SetUp() override {
        for (const std::string& b : contentBundles) {
            Bundle bundle{b, {}};
            for (auto& file : std::filesystem::directory_iterator(std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / "bundles" / b))
                bundle.assets.emplace_back(file.path().filename().string(),
                                           ReadContent(std::filesystem::path("bundles") / b / file.path().filename()));
            extraBundles.push_back(std::move(bundle));
        }
        extraBundles.push_back({"lua_config_string",
                                {{"StringConfig_Interface.json.bytes",
                                  R"({"id": [0, 7, 16, 17, 18, 19], "string": ["zero", "seven", "s", "m", "h", "d"]})"},
                                 {"StringConfig_Name.json.bytes", R"({"id": [12], "string": ["Twelve"]})"}}});
        DialogFixture::SetUp();
        UIFramework::InstallHooks();
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_string", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        LanguageService::ClearIfAny();
        LanguageService::Languages = {"Chinese"};
        LanguageService::Default = "Chinese";
        for (const char* mat : {"DefaultGray", "MatOverlay", "UI_PSMask"})
            WriteLocal(std::string("Material/") + mat + ".mat", ReadContent(std::string("package/Resources/Material/") + mat + ".mat"));

        auto* camObj = engine::GameObject::Create("Main Camera");
        camObj->SetTag("MainCamera");
        mainCamera = camObj->AddComponent<engine::Camera>();
        mainCamera->SetCullingMask(1);
        UIWorldReads::Get().cameraModuleCamera = [this] { return mainCamera; };
    }
    void TearDown() override {
        LanguageService::ClearIfAny();
        UIWorldReads::Get() = {};
        DialogFixture::TearDown();
    }

    engine::Camera* mainCamera = nullptr;
    // The content bundles packed for the test (more may be added before SetUp).
    std::vector<std::string> contentBundles = {"ui_bubbleinfo_item", "ui_bubbleplayername_item", "ui_bubbleword_item",
                                               "ui_bubbletavrintitle_item", "ui_bubbledrawequip_item"};
};

}  // namespace testing_support

#pragma once
// The update flow of one launcher: a package packed from content (loose or zipped), the update
// component with a recording update screen, recorded message boxes and notices, and helpers that
// put the process-wide state back to a fresh start between tests (or between two runs of one
// "process").
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/client_hooks.h"
#include "core/facade.h"
#include "core/util.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/bundle_load_manager.h"
#include "launch/client.h"
#include "launch/content_signature.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"
#include "resources/resource_manager.h"
#include "tests/support/world_fixture.h"
#include "tools/bundlepack/pack.h"

namespace testing_support {

namespace fs = std::filesystem;

// The update screen as the update steps drive it, recorded.
class RecordingScreen : public ResUpdateScreen {
public:
    void StartConnectServer() override { ++connects; }
    void StartReDownload() override { ++redownloads; }
    void ChangeState(UIResUpdateStateEnum s) override { states.push_back(s); }
    void SetText(const std::string& a, const std::string& b, const std::string&) override { texts.emplace_back(a, b); }
    void SetProcessBar(float v) override { bars.push_back(v); }
    void SetProcessBarShow(bool show, bool force) override { barShown = show && force; }
    void SetLoadingImageState(int32_t, const std::string&, const std::string&, int32_t) override {}
    void SetShowJumpButton(bool) override {}
    void StartPlayLoadingImage(bool) override { pictures = true; }
    void PausePlayLoadingImage() override { pictures = false; }
    void CloseUI() override { closed = true; }

    int connects = 0, redownloads = 0;
    std::vector<UIResUpdateStateEnum> states;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<float> bars;
    bool barShown = false, pictures = true, closed = false;
};

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string ClientJson(const std::string& version) {
    return R"({"id": [1], "version": [")" + version + R"("], "urls": ["http://127.0.0.1:1/"], "loading_group_id": [4]})";
}

// The process-wide state of the update flow as at process start.
inline void FreshProcess() {
    ResourceUpdateModule::DataLoadMode = ResourceUpdateModule::DataLoadModeEnum::None;
    ResourceUpdateModule::isFirst = true;
    ResourceUpdateModule::IsIOSSPMode = false;
    ResourceUpdateModule::unzipFileCnt = 0;
    ResourceUpdateModule::m_NeedRefreshDPathBundleManifestFile = false;
    ResourceUpdateModule::m_ABNameAndMD5List.clear();
    ResourceUpdateModule::m_ABNameAndFileSizeList_Verify.clear();
    ResourceUpdateModule::m_ABNameAndMD5List_Verify.clear();
    ResourceUpdateModule::m_PlatformName.clear();
    ResourceUpdateModule::m_DPath_Url_WithPlatformName.clear();
    ResourceUpdateModule::m_DPath_Url_WithPlatformNameWithBackSlant.clear();
    Client::m_ClientConfig = ClientConfig();
    Client::ChannelToLocateGroup = 0;
    BundleLoadManager::m_IsBundleInitOk = false;
    ClientFramework::ResourceManager::Reset();
    ContentSignature::ForgetPackagedKey();
}

class UpdateFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        FreshProcess();
        engine::SceneManager::Register("Scenes_Login", [](engine::Scene&) { engine::GameObject::Create("LoginRoot"); });
        auto& b = AssetBundleModule::Hooks();
        b = {};
        b.showMessageBoxOK = [this](const std::string& text, std::function<void()> ok) {
            // one box per text, as the box manager keeps it unique
            if (!boxes.empty() && boxes.back() == text && pendingOk) return;
            boxes.push_back(text);
            pendingOk = std::move(ok);
        };
        b.closeMessageBox = [this] { ++closedBoxes; };
        auto& l = LaunchHooks::Get();
        l = {};
        l.showMessageBoxOKCancel = [this](const std::string& text, std::function<void()> ok, std::function<void()> cancel) {
            boxes.push_back(text);
            pendingOk = std::move(ok);
            pendingCancel = std::move(cancel);
        };
        l.showMessageBoxTips = [this](const std::string& text, std::function<void()>) { boxes.push_back(text); };
        l.clearAllMessageBoxes = [this] { ++clearedAll; };
        l.openLocalPanel = [this](const std::string& path, std::function<void(engine::GameObject*)> done) {
            panels.push_back(path);
            auto* panel = engine::GameObject::Create("UI_ResUpdate_Panel");
            screen = panel->AddComponent<RecordingScreen>();
            done(panel);
        };
        l.closeLogoPanel = [this] { ++logoClosed; };
        l.netClose = [this] { ++netClosed; };
        l.versionCode = [this] { return versionCode; };
        ClientHooks::Get().jumpToCheckUpdate = [this] { ++jumps; };
        package = fs::path(engine::Application::streamingAssetsPath());
        cache = fs::path(ResourceUpdateModule::DataPath()) / "assets" / "Android";
    }
    void TearDown() override {
        world.reset();
        AssetBundleModule::Hooks() = {};
        LaunchHooks::Get() = {};
        ClientHooks::Get().jumpToCheckUpdate = nullptr;
        FreshProcess();
        WorldFixture::TearDown();
    }

    // A content folder with a client configuration of that version and the given bundles.
    fs::path MakeContent(const std::string& name, const std::string& version, const std::map<std::string, std::string>& bundles = {}) {
        fs::path dir = root / name;
        Put(dir / "config" / "client" / "client.json", ClientJson(version));
        Put(dir / "lua" / "Main.lua", "-- " + version);
        for (auto& [bundle, text] : bundles) Put(dir / "bundles" / bundle / "a.txt", text);
        return dir;
    }
    // Packs the content into the folder (its platform folder is Android).
    void PackInto(const fs::path& content, const fs::path& out, bool zip = false, bool mini = false) {
        bundlepack::Options o;
        o.contentDir = content.string();
        o.outDir = out.string();
        o.zip = zip;
        o.mini = mini;
        auto r = bundlepack::Pack(o);
        ASSERT_TRUE(r.ok) << r.error;
    }
    // The update component of a new launch cycle, after its start (the frame it starts in).
    ResourceUpdateModule* Launch() {
        update = engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
        Step();
        return update;
    }
    void ConfirmBox() {
        auto ok = std::move(pendingOk);
        pendingOk = nullptr;
        if (ok) ok();
    }
    // Steps frames until the condition holds (downloads need a little real time).
    bool StepUntil(const std::function<bool()>& done, int frames = 4000) {
        for (int i = 0; i < frames && !done(); ++i) {
            Step();
            if (i % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::string Setting(const char* key) { return engine::Settings::Instance().GetString(key); }

    fs::path package, cache;
    ResourceUpdateModule* update = nullptr;
    RecordingScreen* screen = nullptr;
    int32_t versionCode = 7;
    std::vector<std::string> boxes, panels;
    std::function<void()> pendingOk, pendingCancel;
    int closedBoxes = 0, clearedAll = 0, logoClosed = 0, netClosed = 0, jumps = 0;
};

}  // namespace testing_support

#include "launch/bundle_load_manager.h"

#include "engine/application.h"
#include "engine/world.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"

namespace {
engine::Ref<BundleLoadManager> g_instance;
}

BundleLoadManager* BundleLoadManager::GetInst(engine::GameObject* root) {
    if (!g_instance) {
        engine::GameObject* host = root ? root : engine::GameObject::Create("_BundleLoadManager");
        if (!root) engine::DontDestroyOnLoad(host);
        host->AddComponent<BundleLoadManager>();
    }
    return g_instance.get();
}

void BundleLoadManager::Awake() { g_instance = this; }

void BundleLoadManager::OnDestroy() {
    if (g_instance.get() == this) g_instance.reset();
}

engine::Task BundleLoadManager::StartUpSteps() {
    if (auto* update = ResourceUpdateModule::GetInst(); update && !update->patchBaseUrl.empty())
        AssetBundleModule::SetSourceAssetBundleURL(update->patchBaseUrl);
    else
        AssetBundleModule::SetSourceAssetBundleURL(engine::Application::streamingAssetsPath() + "/");
    AssetBundleModule::Initialize();
    auto manifestRead = [] {
        auto* bundles = AssetBundleModule::GetInst();
        return bundles && bundles->AssetBundleManifestObject();
    };
    co_await engine::WaitUntil(manifestRead);
    bool preloaded = false;
    auto onPreloaded = [&preloaded] { preloaded = true; };
    co_await AssetBundleModule::GetInst()->PreloadOnStart(onPreloaded);
    auto isPreloaded = [&preloaded] { return preloaded; };
    co_await engine::WaitUntil(isPreloaded);
}

void BundleLoadManager::ABLoadMgrInit(std::function<void()> callback) { StartCoroutine(RunStartUp(std::move(callback))); }

engine::Task BundleLoadManager::RunStartUp(std::function<void()> callback) {
    co_await StartUpSteps();
    if (callback) callback();
}

std::string BundleLoadManager::FullABNameToShortABName(std::string_view name) {
    size_t slash = name.rfind('/');
    std::string shortName(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (size_t at; (at = shortName.find(".velt3d")) != std::string::npos;) shortName.erase(at, 7);
    return shortName;
}

engine::GameObject* BundleLoadManager::InstantiateObject(const engine::GameObject* templ, const std::string& name,
                                                         engine::Transform* parent) {
    if (!templ) return nullptr;
    engine::GameObject* copy = engine::Instantiate(templ);
    copy->SetName(name);
    if (parent) copy->transform()->SetParent(parent, true);
    copy->transform()->SetLocalScale({1, 1, 1});
    copy->transform()->SetLocalPosition({0, 0, 0});
    copy->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    return copy;
}

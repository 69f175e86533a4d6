// The resources folder's classes as the scripts see them: root types and text types, text
// lookups with the script call stack in the log, resource manager calls into Lua callbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bindings/bindings.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "resources/language_service.h"
#include "resources/resource_manager.h"
#include "tests/support/world_fixture.h"

using ClientFramework::LuaLoader;
using ClientFramework::LuaManager;

namespace {

class ResourcesBindings : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        const char* src = std::getenv("CLIENT_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        LuaLoader::SetLooseScriptsFolder((std::filesystem::path(src) / "content" / "lua").string());
        LuaManager::StartSetup() = {};
        LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        LuaManager::StartSetup().dataPath = [this] { return root.string() + "/"; };
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
        ClientFramework::ResourceManager::Reset();
        LanguageService::ClearIfAny();
    }
    void TearDown() override {
        LanguageService::ClearIfAny();
        ClientFramework::ResourceManager::Reset();
        manager->Close();
        AppFacade::Shutdown();
        LuaLoader::SetLooseScriptsFolder("");
        LuaManager::StartSetup() = {};
        WorldFixture::TearDown();
    }
    std::string Eval(const std::string& expr) {
        auto values = manager->CallFunction("load", "return tostring(" + expr + ")");
        if (values.empty() || !values[0].AsRef()) return "<no chunk>";
        auto out = engine::lua::LuaFunction(*values[0].AsRef()).CallValues();
        return out.empty() ? "<nothing>" : out[0].AsString();
    }
    engine::GameObject* host = nullptr;
    LuaManager* manager = nullptr;
};

TEST_F(ResourcesBindings, EnumerationsAndTexts) {
    EXPECT_EQ(Eval("PoolRootType.ACTOR + PoolRootType.SKILL * 10 + PoolRootType.OTHER * 100"), "210");
    EXPECT_EQ(Eval("PoolRootType.IntToEnum(2) == PoolRootType.OTHER"), "true");
    EXPECT_EQ(Eval("TextType.HINT + TextType.NAME"), "14");
    log.Clear();
    EXPECT_EQ(Eval("LanguageService.Instance:GetFromFile(TextType.DESC, 3)"), "ERROR_TEXT");
    EXPECT_EQ(Eval("LanguageService.Instance:GetFromFile(TextType.HINT, 3, 'fallback')"), "ERROR_TEXT");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Localization Type Not Found : DESC"));
    EXPECT_TRUE(log.Contains("stack traceback"));  // the script call stack follows
    EXPECT_EQ(Eval("LanguageService.Instance:GetFromFileWithParam(TextType.HINT, 3, {1, 'a'})"), "ERROR_TEXT");
    EXPECT_EQ(Eval("LanguageService.Instance.Language"), "Chinese");
}

TEST_F(ResourcesBindings, ResourceManagerFromScripts) {
    EXPECT_EQ(Eval("ClientFramework.ResourceManager.GetResourceSaveLastVersion()"), "0");
    log.Clear();
    Eval("ClientFramework.ResourceManager.ReleaseResource('Nobody')");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[ReleaseResource]not preload this assetbundle:Nobody"));
    EXPECT_TRUE(log.Contains("stack traceback"));
    // no bundle manager yet: the callback hears nothing at once
    EXPECT_EQ(Eval("(function() local got = 'unset'; local id = ClientFramework.ResourceManager.LoadPrefabAsync('Hero', "
                   "function(o) got = tostring(o) end); return id .. ':' .. got end)()"),
              "1:nil");
    EXPECT_EQ(Eval("ClientFramework.ResourceManager.LoadPrefabAsyncAndCreatePool('Hero', nil, PoolRootType.ACTOR, true)"), "2");
    EXPECT_EQ(Eval("ClientFramework.ResourceManager.LoadConfig('ui/LanguageType')"), "");
    EXPECT_EQ(Eval("pcall(ClientFramework.ResourceManager.LoadFile, 'ui/Nothing', '.json')"), "false");
}

}  // namespace

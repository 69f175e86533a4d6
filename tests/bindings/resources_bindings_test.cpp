// The resources folder's classes as the scripts see them: root types and text types, text
// lookups with the script call stack in the log, resource manager calls into Lua callbacks.
#include <gtest/gtest.h>

#include "bindings/bindings.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "resources/language_service.h"
#include "resources/resource_manager.h"
#include "tests/bindings/script_host_fixture.h"

using ClientFramework::LuaManager;

namespace {

class ResourcesBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSampleScripts());
        ClientFramework::ResourceManager::Reset();
        LanguageService::ClearIfAny();
    }
    void TearDown() override {
        LanguageService::ClearIfAny();
        ClientFramework::ResourceManager::Reset();
        CloseScripts();
        WorldFixture::TearDown();
    }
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

    // A root type outside the enumeration's type is a script error naming the entry.
    auto* resources = engine::GameObject::Create("_ResourceManager")->AddComponent<ClientFramework::ResourceManager>();
    engine::lua::PushObject(manager->lua()->L(), resources);
    lua_setglobal(manager->lua()->L(), "resources");
    EXPECT_EQ(Eval("select(2, pcall(resources.PreloadPrefabListAsync, resources, { Hero = 2^40 }, nil))"),
              "ResourceManager.PreloadPrefabListAsync: bad root type of Hero: 1099511627776");
}

}  // namespace

/*
 * Follows resources through ResourceManager from request to release. A request returns an id, its
 * callback runs when the bundle arrives, and two counts are kept: uses per name in PreloadDict and
 * root holds on the bundle. Many tests check that these counts meet again at the end, so that the
 * bundle becomes releasable. Pools and actors build on the same requests, and the later tests
 * cover start-up, version texts, local files and configuration tables. Most state is static; the
 * fixture resets it, while hooks set inside a test are cleared there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/debug_log.h"
#include "core/util.h"
#include "tests/resources/resource_fixture.h"

namespace {

using ClientFramework::ResourceManager;

// Stands in for the battle's actor: a pooled instance that keeps the ids it was given.
struct ActorStandIn : GameBase::PoolCtrl {
    int32_t formationId = 0, forceId = 0;
};

// Installs a maker for actors and a counting callback, which the tests below share.
class ResourceManagerTest : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        ResourceManager::ActorMaker() = [](engine::GameObject* go, GameBase::ReleaseFunc release, int32_t formation, int32_t force) {
            auto* actor = go->GetComponent<ActorStandIn>();
            // Pooled instances come back for reuse, so an existing component is taken over; adding
            // one each time would pile them up on the same object.
            if (!actor) actor = go->AddComponent<ActorStandIn>();
            actor->SetReleaseFunc(std::move(release));
            actor->Initialize(false);
            actor->formationId = formation;
            actor->forceId = force;
            return actor;
        };
    }
    void TearDown() override {
        // The maker is static and would otherwise stay set for later tests.
        ResourceManager::ActorMaker() = nullptr;
        ResourceFixture::TearDown();
    }
    // "hero" and "ui_bag_panel" hold one prefab each under the requested name. "empty" is a
    // loadable bundle with no asset, for the case where the bundle arrives but the template does
    // not.
    AssetBundleModule& StartHeroes() {
        return Start({{"hero", {{"Hero.prefab", Template("Hero")}}},
                      {"ui_bag_panel", {{"UI_Bag_Panel.prefab", Template("UI_Bag_Panel")}}},
                      {"empty", {}}});
    }
    int calls = 0;
    engine::Object* last = nullptr;
    // The callback captures this, so it must not run after the fixture is gone.
    ResourceManager::CallBack Count() {
        return [this](engine::Object* o) {
            ++calls;
            last = o;
        };
    }
};

TEST_F(ResourceManagerTest, IdsStartAtOneAndAgainAfterReset) {
    StartHeroes();
    EXPECT_EQ(ResourceManager::LoadPrefabAsync("Hero", nullptr), 1);
    EXPECT_EQ(ResourceManager::LoadPrefabAsync("Hero", nullptr), 2);
    StepUntilIdle();
    ResourceManager::Reset();
    EXPECT_TRUE(ResourceManager::PreloadDict().empty());
    int32_t actor = ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(1, 2, 0, 0, 0, 0, 1, "Hero", 100, nullptr);
    EXPECT_EQ(actor, 1);  // the pool request behind it took 2
    // The numbering is shared by all requests: after the reset the actor has 1, its pool request
    // 2, and this one 3.
    EXPECT_EQ(ResourceManager::LoadPrefabAsync("Hero", nullptr), 3);
}

// For n requests the use count is n but the bundle has one root hold. Only the release that brings
// the count to zero gives that hold back.
TEST_F(ResourceManagerTest, RepeatedRequestsKeepOneHoldAndTheLastReleaseFreesTheBundle) {
    StartHeroes();
    for (int n : {1, 2, 3}) {
        for (int i = 0; i < n; ++i) ResourceManager::LoadPrefabAsync("Hero", Count());
        StepUntilIdle();
        ASSERT_EQ(ResourceManager::PreloadDict().at("Hero").count, n);
        EXPECT_EQ(RootHolds("hero"), 1) << n;
        for (int i = 0; i < n - 1; ++i) ResourceManager::ReleaseResource("Hero");
        EXPECT_EQ(RootHolds("hero"), 1) << n;  // releases before the last give nothing back
        EXPECT_FALSE(Releasable("hero"));
        ResourceManager::ReleaseResource("Hero");
        EXPECT_FALSE(ResourceManager::PreloadDict().contains("Hero"));
        EXPECT_TRUE(Releasable("hero")) << n;
    }
    // The rounds make 1 + 2 + 3 requests, and each one had its callback run.
    EXPECT_EQ(calls, 6);
    EXPECT_FALSE(log.Contains("root release without a request"));
}

// Releasing does not cancel a request: both callbacks still run, but the arrivals must not leave a
// hold that nobody would give back.
TEST_F(ResourceManagerTest, ReleaseBeforeArrivalLeavesNoHold) {
    StartHeroes();
    ResourceManager::LoadPrefabAsync("Hero", Count());
    ResourceManager::LoadPrefabAsync("Hero", Count());
    ResourceManager::ReleaseResource("Hero");
    ResourceManager::ReleaseResource("Hero");
    StepUntilIdle();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Releasable("hero"));
}

// This name gets no entry in PreloadDict. Each request adds a root hold of its own and each
// release takes one off: 2, 1, then releasable.
TEST_F(ResourceManagerTest, PanelsAreCountedByTheirHoldsAlone) {
    StartHeroes();
    ResourceManager::LoadPrefabAsync("UI_Bag_Panel", Count());
    ResourceManager::LoadPrefabAsync("UI_Bag_Panel", Count());
    StepUntilIdle();
    EXPECT_FALSE(ResourceManager::PreloadDict().contains("UI_Bag_Panel"));
    EXPECT_EQ(RootHolds("ui_bag_panel"), 2);
    ResourceManager::ReleaseResource("UI_Bag_Panel");
    EXPECT_EQ(RootHolds("ui_bag_panel"), 1);
    ResourceManager::ReleaseResource("UI_Bag_Panel");
    EXPECT_TRUE(Releasable("ui_bag_panel"));
}

TEST_F(ResourceManagerTest, ClosedCallbackNeverRunsAndItsHoldGoesBack) {
    StartHeroes();
    int32_t id = ResourceManager::LoadPrefabAsync("Hero", Count());
    // Closing drops the callback, and the arrival gives its hold back, but the use count is
    // untouched. The caller still owes a ReleaseResource.
    ResourceManager::CloseCallBack(id);
    StepUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Releasable("hero"));
    EXPECT_EQ(ResourceManager::PreloadDict().at("Hero").count, 1);  // the use count stays

    // closing an unknown id, or one already served, changes nothing
    int32_t served = ResourceManager::LoadPrefabAsync("Hero", Count());
    StepUntilIdle();
    ResourceManager::CloseCallBack(served);
    ResourceManager::CloseCallBack(999);
    EXPECT_EQ(calls, 1);
    // One use from the closed request and one from the served one, so two releases are due, though
    // the bundle has a single hold.
    EXPECT_EQ(ResourceManager::PreloadDict().at("Hero").count, 2);
    EXPECT_EQ(RootHolds("hero"), 1);
    ResourceManager::ReleaseResource("Hero");
    ResourceManager::ReleaseResource("Hero");
    EXPECT_TRUE(Releasable("hero"));
    EXPECT_FALSE(log.Contains("root release without a request"));
}

TEST_F(ResourceManagerTest, MissingTemplateAndUnknownRelease) {
    StartHeroes();
    ResourceManager::LoadPrefabAsync("Empty", Count());
    StepUntilIdle();
    // A missing template is reported by calling back with null, not by silence. The request still
    // counts as a use and has to be released.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, nullptr);
    ResourceManager::ReleaseResource("Empty");
    EXPECT_TRUE(Releasable("empty"));

    // A name without an entry is logged as an error and otherwise ignored.
    ResourceManager::ReleaseResource("Nobody");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[ReleaseResource]not preload this assetbundle:Nobody"));
}

TEST_F(ResourceManagerTest, LastReleaseOfAPooledNameClearsThePool) {
    StartHeroes();
    GameBase::GameObjectPool* pool = nullptr;
    // Pools arrive through the general callback as engine::Object, so the cast finds out whether a
    // pool came.
    ResourceManager::LoadPrefabAsyncAndCreatePool("Hero", [&](engine::Object* o) { pool = dynamic_cast<GameBase::GameObjectPool*>(o); });
    // A plain prefab request for the same name adds a second use, so the pool must outlive the
    // first release.
    ResourceManager::LoadPrefabAsync("Hero", nullptr);
    StepUntilIdle();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->IsCreateFromAB);
    EXPECT_EQ(pool->Parent(), skillRoot->transform());  // OTHER pools live under the skill root
    EXPECT_TRUE(ResourceManager::PreloadDict().at("Hero").isPool);
    // Spawned and not given back, to show that clearing the pool destroys instances in use too.
    engine::Ref<engine::GameObject> instance(pool->Spawn({}, glm::quat(1, 0, 0, 0)));

    ResourceManager::ReleaseResource("Hero");
    EXPECT_TRUE(pools->CheckPoolExist("Hero"));
    ResourceManager::ReleaseResource("Hero");
    EXPECT_FALSE(pools->CheckPoolExist("Hero"));
    EXPECT_TRUE(instance == nullptr);  // destroyed at once
    EXPECT_TRUE(Releasable("hero"));   // the root hold and the "_Pool" hold both went back
}

// The arguments are formation 7, force 2, position (1, 2, 3), facing x = 1 and z = 0, and a scale
// in percent, so 150 becomes 1.5.
TEST_F(ResourceManagerTest, AsynchronousActorIsPlacedScaledAndInitialised) {
    StartHeroes();
    ActorStandIn* actor = nullptr;
    ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(7, 2, 1, 2, 3, 1, 0, "Hero", 150,
                                                       [&](engine::Object* o) { actor = dynamic_cast<ActorStandIn*>(o); });
    StepUntilIdle();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->formationId, 7);
    EXPECT_EQ(actor->forceId, 2);
    EXPECT_TRUE(actor->IsInitialized());
    EXPECT_FALSE(actor->AllowPause);
    EXPECT_EQ(actor->transform()->localScale(), glm::vec3(1.5f));
    glm::vec3 forward = actor->transform()->forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    EXPECT_NEAR(actor->transform()->position().y, 2.0f, 1e-5f);
    EXPECT_EQ(actor->transform()->parent(), actorRoot->transform());

    actor->Release();  // back into its pool
    // Compares available with all instead of a fixed number, so it holds whatever size the pool
    // was made with.
    EXPECT_EQ(pools->GetPool("Hero")->GetAvailableCount(), pools->GetPool("Hero")->GetAllCount());
}

// The actor's id covers the actor alone. The pool request behind it runs on, so the pool exists
// with nothing spawned, and its one use must be released as usual.
TEST_F(ResourceManagerTest, ClosedActorIdStillMakesThePoolButNoActor) {
    StartHeroes();
    int calledBack = 0;
    int32_t id = ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(1, 1, 0, 0, 0, 0, 1, "Hero", 100,
                                                                    [&](engine::Object*) { ++calledBack; });
    ResourceManager::CloseCallBack(id);
    StepUntilIdle();
    EXPECT_EQ(calledBack, 0);
    ASSERT_TRUE(pools->CheckPoolExist("Hero"));
    EXPECT_EQ(pools->GetPool("Hero")->GetActiveCount(), 0);
    EXPECT_EQ(ResourceManager::PreloadDict().at("Hero").count, 1);
    ResourceManager::ReleaseResource("Hero");
    EXPECT_TRUE(Releasable("hero"));
    EXPECT_FALSE(log.Contains("root release without a request"));
}

TEST_F(ResourceManagerTest, AsynchronousActorWithoutTemplateCallsBackWithNothing) {
    StartHeroes();
    DebugLog::SetEnableState(true, false);
    int calledBack = 0;
    // A non-null start value that is never dereferenced; it shows that the callback really passed
    // null.
    engine::Object* got = reinterpret_cast<engine::Object*>(1);
    ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(1, 1, 0, 0, 0, 0, 1, "Empty", 100, [&](engine::Object* o) {
        ++calledBack;
        got = o;
    });
    StepUntilIdle();
    EXPECT_EQ(calledBack, 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CreateActor:kPool == null"));
    DebugLog::ResetState();
}

TEST_F(ResourceManagerTest, SynchronousActorFromAnExistingPool) {
    StartHeroes();
    // The synchronous call does not load anything. Without a pool it logs that, goes on to the
    // actor step with no pool, which logs again, and returns null.
    EXPECT_EQ(ResourceManager::LoadPrefabSyncAndCreateActorCtrl(1, 1, 0, 0, 0, 0, 1, "Hero", 100), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[LoadPrefabSyncAndCreateActorCtrl]pool not exist:Hero"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CreateActor:kPool == null"));

    ResourceManager::LoadPrefabAsyncAndCreatePool("Hero", nullptr, PoolRootType::ACTOR, false);
    StepUntilIdle();
    log.Clear();
    auto* actor = dynamic_cast<ActorStandIn*>(ResourceManager::LoadPrefabSyncAndCreateActorCtrl(3, 4, 5, 0, 0, 0, 1, "Hero", 50));
    ASSERT_NE(actor, nullptr);
    EXPECT_FALSE(log.Contains("pool not exist"));
    EXPECT_EQ(actor->formationId, 3);
    EXPECT_EQ(actor->transform()->localScale(), glm::vec3(0.5f));
    // The single use comes from the pool request above; the synchronous actor adds none and so
    // needs no release.
    EXPECT_EQ(ResourceManager::PreloadDict().at("Hero").count, 1);  // no use counted
}

TEST_F(ResourceManagerTest, PreloadListAndClearByList) {
    StartHeroes();
    std::vector<engine::Object*> got;
    ResourceManager::GetInst()->PreloadPrefabListAsync({{"Hero", PoolRootType::ACTOR}}, [&](engine::Object* o) { got.push_back(o); });
    StepUntilIdle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(ResourceManager::PreloadDict().at("Hero").cache);
    // Clearing by list releases the pooled name and passes over the other without an error.
    ResourceManager::GetInst()->ClearPoolByList({"Hero", "NotAPool"});
    EXPECT_FALSE(pools->CheckPoolExist("Hero"));
    EXPECT_FALSE(log.Contains("not preload this assetbundle:NotAPool"));  // only pooled names are released
}

TEST_F(ResourceManagerTest, LoadResourceStates) {
    std::function<void()> finish;
    int starts = 0, uiTables = 0, calledBack = 0;
    // Keeps the completion function instead of calling it, so the test can look at the loading
    // state before it finishes.
    ResourceManager::BundleStartUp() = [&](std::function<void()> done) {
        ++starts;
        finish = std::move(done);
    };
    ResourceManager::LoadUIConfig() = [&] { ++uiTables; };
    ResourceManager* r = ResourceManager::GetInst();
    EXPECT_EQ(r->gameObject()->name(), "_ResourceManager");
    EXPECT_EQ(ResourceManager::GetInst(), r);

    r->LoadResource([&] { ++calledBack; });
    EXPECT_TRUE(r->ResourceLoading());
    // Would add 100 if it were called, which could not be mistaken for the single steps of the
    // other callbacks.
    r->LoadResource([&] { calledBack += 100; });  // running: ignored, never called
    EXPECT_EQ(starts, 1);
    finish();
    EXPECT_EQ(calledBack, 1);
    EXPECT_EQ(uiTables, 1);
    EXPECT_TRUE(r->ResourceLoadOk());
    EXPECT_FALSE(r->ResourceLoading());
    // Once loading is done, callbacks run within the call and no second start-up happens: 1 + 2 =
    // 3.
    r->LoadResource([&] { ++calledBack; });
    r->LoadResource([&] { ++calledBack; });
    EXPECT_EQ(calledBack, 3);
    EXPECT_EQ(starts, 1);
    // Both hooks capture locals of this test by reference, so they must be cleared before it
    // returns.
    ResourceManager::BundleStartUp() = nullptr;
    ResourceManager::LoadUIConfig() = nullptr;
}

// The last version is the fourth part, not the final one: "1.2.3.4.5" gives 4, and with three
// parts or no text it is "0". Surrounding whitespace is dropped from the full version.
TEST_F(ResourceManagerTest, ResourceVersionTexts) {
    struct Case {
        const char* text;  // nullptr: no "BundleVer" resource
        const char* version;
        const char* last;
    };
    const Case cases[] = {
        {" 1.2.3.45\n", "1.2.3.45", "45"}, {"1.2.3.4.5", "1.2.3.4.5", "4"}, {"1.2.3", "1.2.3", "0"}, {nullptr, "", "0"}};
    for (const Case& c : cases) {
        // Removes the previous case's file, so that the case without a text finds nothing.
        std::filesystem::remove_all(std::filesystem::path(engine::Application::dataPath()) / "Resources");
        if (c.text) WriteLocal("BundleVer.txt", c.text);
        engine::Resources::ClearCache();
        ResourceManager::ForgetResourceVersion();
        EXPECT_EQ(ResourceManager::GetResourceSaveVersion(), c.version);
        // Forgetting again makes the second getter read the text itself and not rely on what the
        // first one stored.
        ResourceManager::ForgetResourceVersion();
        EXPECT_EQ(ResourceManager::GetResourceSaveLastVersion(), c.last) << (c.text ? c.text : "none");
    }
}

TEST_F(ResourceManagerTest, LocalResourcesByPathAndIndex) {
    WriteLocal("UIPrefab/UI_Logo.prefab", Template("UI_Logo"));
    WriteLocal("Notes.txt", "hello");
    EXPECT_NE(ResourceManager::LoadPrefabFromResource("UIPrefab/UI_Logo"), nullptr);
    EXPECT_EQ(ResourceManager::LoadPrefabFromResource("UIPrefab/Missing"), nullptr);
    EXPECT_NE(ResourceManager::LoadAllFromLocalRes<engine::TextAsset>("Notes", 0), nullptr);
    // The index selects among the assets found under the path. Past the end or negative it gives
    // null, and so does a type that does not match.
    EXPECT_EQ(ResourceManager::LoadAllFromLocalRes<engine::TextAsset>("Notes", 1), nullptr);
    EXPECT_EQ(ResourceManager::LoadAllFromLocalRes<engine::TextAsset>("Notes", -1), nullptr);
    EXPECT_EQ(ResourceManager::LoadAllFromLocalRes<engine::GameObject>("Notes", 0), nullptr);
}

TEST_F(ResourceManagerTest, ConfigurationTablesAndScripts) {
    // before the bundle manager exists
    EXPECT_EQ(ResourceManager::LoadConfig("ui/LanguageType"), std::optional<std::string>(""));
    EXPECT_EQ(ResourceManager::LoadMultiVersionConfigBytes("ui/LanguageType"), std::nullopt);
    EXPECT_EQ(ResourceManager::GetConfigVariantName(), "");

    // The folder part of a path selects the bundle and the rest the asset: "ui/LanguageType" is
    // LanguageType.json.bytes in "lua_config_ui", and "Base/Game_C" is Game_C.lua.bytes in
    // "lua_base".
    auto& m = Start({{"lua_config_ui", {{"LanguageType.json.bytes", R"({"id": [1]})"}}}, {"lua_base", {{"Game_C.lua.bytes", "return 1"}}}});
    for (const char* b : {"lua_config_ui", "lua_base"}) m.LoadAssetBundleAsync(b, "", LoadedABType::RESIDENT, nullptr);
    StepUntilIdle();
    EXPECT_EQ(ResourceManager::LoadConfig("ui/LanguageType"), std::optional<std::string>(R"({"id": [1]})"));
    EXPECT_EQ(ResourceManager::LoadMultiVersionConfig("ui/LanguageType"), std::optional<std::string>(R"({"id": [1]})"));
    // The language variant misses quietly and the version variant logs an error. The quiet one is
    // tried first, because the log is not cleared between them.
    EXPECT_EQ(ResourceManager::LoadMultiLngConfig("ui/Missing"), std::nullopt);
    EXPECT_FALSE(log.Contains("LoadMultiVersionConfigBytes找不到配置：ui/Missing"));
    EXPECT_EQ(ResourceManager::LoadMultiVersionConfig("ui/Missing"), std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "LoadMultiVersionConfigBytes找不到配置：ui/Missing"));
    EXPECT_EQ(ResourceManager::GetConfigFileMD5("ui/LanguageType"), ClientFramework::Util::md5(R"({"id": [1]})"));

    std::string seen;
    ResourceManager::m_ConfigFileClass().LoadConfigWithFunc("ui/LanguageType", [&](const std::string& t) { seen = t; }, ".json");
    EXPECT_EQ(seen, R"({"id": [1]})");

    EXPECT_EQ(ResourceManager::ScriptSource().LoadLuaFile("Base/Game_C"), std::optional<std::string>("return 1"));
    EXPECT_EQ(ResourceManager::ScriptSource().LoadLuaFile("Base/Nothing"), std::nullopt);
}

TEST_F(ResourceManagerTest, SearchPaths) {
    ResourceManager::ConfigFileClass loader;
    EXPECT_TRUE(loader.AddSearchPath("/a", false));
    EXPECT_TRUE(loader.AddSearchPath("/b", true));
    // A path already listed is refused, and asking for the front does not move it: "/b" stays
    // first.
    EXPECT_FALSE(loader.AddSearchPath("/a", true));
    EXPECT_EQ(loader.searchPaths, (std::vector<std::string>{"/b", "/a"}));
    try {
        loader.AddSearchPath("relative/dir", false);
        ADD_FAILURE() << "a relative path was accepted";
    } catch (const std::invalid_argument& ex) {
        EXPECT_STREQ(ex.what(), "relative/dir is not a full path");
    }
}

}  // namespace

namespace {

// Watches the hold a pool has on its bundle, which is separate from the root holds counted above.
class PoolHoldTest : public testing_support::ResourceFixture {};

TEST_F(PoolHoldTest, OnlyPoolsThatLoadedTheirTemplateHoldTheBundle) {
    auto& m = Start({{"hero", {{"Hero.prefab", Template("Hero")}}}});
    m.LoadAssetBundleAsync("hero", "", LoadedABType::UNLOAD_BY_DEPENDENCES, nullptr);
    StepUntilIdle();
    // Looks the bundle up again on each call and counts the pool module's key among its holders;
    // the bundle must still be loaded.
    auto pooled = [&] {
        auto& by = Loaded("hero")->m_kDependenciesBy;
        return std::count(by.begin(), by.end(), std::string(GameBase::PoolModule::ReferenceKey));
    };
    // No template is given, so the pool loads it from the bundle and depends on that bundle until
    // it is cleared.
    GameBase::GameObjectPool* own = pools->CreatePool("Hero", nullptr, 1, false, skillRoot->transform());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsCreateFromAB);
    EXPECT_EQ(pooled(), 1);
    pools->Clear(true, "Hero");
    EXPECT_EQ(pooled(), 0);

    auto* given = engine::GameObject::Create("Given");
    // With a template of its own the pool needs nothing from the bundle and takes no hold,
    // although the names match.
    GameBase::GameObjectPool* pool = pools->CreatePool("Hero", given, 1, false, skillRoot->transform());
    EXPECT_EQ(pooled(), 0);
    // its template gone, the pool reloads it from the bundle and then holds the bundle too
    engine::DestroyImmediate(given);
    EXPECT_EQ(pools->CreatePool("Hero", nullptr, 1, false, nullptr), pool);
    EXPECT_NE(pool->Prefab(), nullptr);
    EXPECT_TRUE(pool->IsCreateFromAB);
    EXPECT_EQ(pooled(), 1);
    pools->Clear(true, "Hero");
    EXPECT_EQ(pooled(), 0);
    // Clearing must remove a hold only where one was taken; an unmatched removal would be logged
    // with this text.
    EXPECT_FALSE(log.Contains("[RemoveDependecciesBy]no this dependencies by"));
}

// Reset restarts the ids, so the new request gets 1, the same as the one still under way. The old
// arrival must not be matched to it by number: the old callback stays silent and the new one runs
// once.
TEST_F(PoolHoldTest, AnArrivalFromBeforeResetServesNoNewId) {
    Start({{"hero", {{"Hero.prefab", Template("Hero")}}}});
    int stale = 0, fresh = 0;
    ResourceManager::LoadPrefabAsync("Hero", [&](engine::Object*) { ++stale; });
    ResourceManager::Reset();
    int32_t id = ResourceManager::LoadPrefabAsync("Hero", [&](engine::Object*) { ++fresh; });
    EXPECT_EQ(id, 1);
    StepUntilIdle();
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(RootHolds("hero"), 1);  // the stale arrival gave its hold back
}

}  // namespace

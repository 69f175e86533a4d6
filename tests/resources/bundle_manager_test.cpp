/*
 * Drives the asset bundle manager over small packed bundles and pins down how names resolve, what
 * keeps a bundle loaded and in which frame callbacks run. A test packs bundles, starts the
 * manager, requests loads and steps frames until it is idle, because opening files and loading
 * assets take frames. Holders are either named keys or counted root requests made with an empty
 * key. When the last holder of an ordinary bundle goes, the bundle joins a waiting list, and
 * CheckDelayRemoveAB unloads it once it is due and gcSwitch is on. The fixture's Loaded() looks up
 * with an empty key, so checking a bundle adds no holder.
 */
#include "tests/resources/bundle_fixture.h"

#include <fstream>
#include <map>

#include "engine/assets/resources.h"
#include "engine/settings.h"

namespace {

using testing_support::BundleSpec;
using LT = LoadedABType;

class BundleNamesTest : public testing_support::BundleFixture {};

// The configuration variant wins over the language variant. When neither matches, names starting
// with "ui" use the default variant, and others take the first listed one and log the error.
TEST_F(BundleNamesTest, RemapChoosesTheVariantByRank) {
    // The packing order matters: "main" stands before "second", and the case without an active
    // variant expects the first one listed.
    Pack({{"lua_config_normal.main", {}, {}}, {"lua_config_normal.second", {}, {}}, {"ui_head.main", {}, {}},
          {"ui_head.oversea", {}, {}}, {"plain", {}, {}}});
    auto& m = Start();
    struct Case {
        // The first three are the active variants set before the call; request is the name passed
        // in and expect the full name that comes back.
        std::string config, language, defaultConfig, request, expect;
        bool ambiguous;
    };
    const Case cases[] = {
        {"second", "", "main", "Lua_Config_Normal", "lua_config_normal.second", false},
        {"", "", "main", "lua_config_normal", "lua_config_normal.main", true},  // first listed, with the error
        {"", "second", "main", "lua_config_normal", "lua_config_normal.second", false},
        {"second", "main", "main", "lua_config_normal", "lua_config_normal.second", false},  // configuration beats language
        {"", "", "main", "ui_head", "ui_head.main", false},  // "ui": the default variants decide
        {"", "", "oversea", "ui_head", "ui_head.oversea", false},
        {"", "", "main", "Plain.X", "plain.x", false},  // not in the variant list: lower-cased only
        {"main", "main", "main", "lua_config_normal.second", "lua_config_normal.main", false},  // rank 0 for both
    };
    // All cases share one manager, so each sets all three variant names and nothing is carried
    // over from the case before.
    for (const Case& c : cases) {
        log.Clear();
        m.SetConfigVariantName(c.config);
        m.SetLanguageVariantName(c.language);
        m.SetDefaultConfigVariantName(c.defaultConfig);
        EXPECT_EQ(m.RemapVariantName(c.request), c.expect) << c.request << " / " << c.config;
        EXPECT_EQ(log.Contains("[RemapVariantName]Ambigious asset bundle variant chosen because there was no matching active variant: "),
                  c.ambiguous)
            << c.request;
    }
}

// Folders of a text path become part of the bundle name, lower-cased and joined by underscores,
// and the last part names the asset. For example "a/b/c" with ".json" reads c.json.bytes from
// lua_config_a_b, and "Base/Game_C" reads Game_C.lua.bytes from lua_base.
TEST_F(BundleNamesTest, TextAssetPathsAndDownloadBase) {
    Pack({{"lua", {}, {{"Main.lua.bytes", "main"}}},
          {"lua_base", {}, {{"Game_C.lua.bytes", "game"}}},
          {"lua_config", {}, {{"Top.json.bytes", "top"}}},
          {"lua_config_normal", {}, {{"DialogueBase.json.bytes", "dialogue"}}},
          {"lua_config_a_b", {}, {{"c.json.bytes", "deep"}}}});
    auto& m = Start();
    // The text loaders are synchronous and do not open bundles themselves, so each bundle has to
    // be loaded before the first read.
    for (const char* b : {"lua", "lua_base", "lua_config", "lua_config_normal", "lua_config_a_b"})
        m.LoadAssetBundleAsync(b, "", LT::RESIDENT, nullptr);
    StepUntilIdle();
    // Gives a missing asset a text of its own, so that it cannot be mistaken for an empty file.
    auto text = [](std::optional<std::vector<uint8_t>> b) { return b ? std::string(b->begin(), b->end()) : std::string("<none>"); };
    EXPECT_EQ(text(m.LoadLua("Base/Game_C")), "game");
    EXPECT_EQ(text(m.LoadLua("Main")), "main");
    EXPECT_EQ(text(m.LoadLua("Main.lua")), "main");  // not extended twice
    EXPECT_EQ(text(m.LoadConfigBytes("normal/DialogueBase", ".json")), "dialogue");
    EXPECT_EQ(text(m.LoadConfigBytes("Top", ".json")), "top");
    EXPECT_EQ(text(m.LoadConfigBytes("a/b/c", ".json")), "deep");
    // The whole path with its leading "Config/" gives the same asset as the short form passed to
    // LoadConfigBytes.
    EXPECT_EQ(text(m.LoadConfigFile("Config/normal/DialogueBase", ".json")), "dialogue");
    // The path maps to lua_missing, which was never loaded: the result is empty and the log names
    // both the bundle and the asset looked for.
    EXPECT_EQ(m.LoadLua("Missing/Thing"), std::nullopt);
    EXPECT_TRUE(log.Contains("[LoadAssetBundleSync]must preload before use this method:lua_missing,Thing.lua.bytes"));

    // A plain path gets the file scheme and the missing slash before the platform folder is added.
    // The second address already ends in a slash, which is not doubled.
    AssetBundleModule::SetSourceAssetBundleURL("/srv/patch");
    EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "file:///srv/patch/Android/");
    AssetBundleModule::SetSourceAssetBundleURL("http://h/assets/");
    EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "http://h/assets/Android/");

    // The development server's address comes from a packaged text, trimmed.
    AssetBundleModule::SetDevelopmentAssetBundleServer();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Development Server URL could not be found."));
    // Without the text file the call only logs, and the address set before stays in use.
    EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "http://h/assets/Android/");
    std::filesystem::path resources = std::filesystem::path(engine::Application::dataPath()) / "Resources";
    std::filesystem::create_directories(resources);
    std::ofstream(resources / "AssetBundleServerURL.txt") << "  http://127.0.0.1:7888/dev\n";
    // Cleared after the file is written, so that the next call looks at the disk again and does
    // not depend on the earlier failed lookup.
    engine::Resources::ClearCache();
    AssetBundleModule::SetDevelopmentAssetBundleServer();
    EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "http://127.0.0.1:7888/dev/Android/");

    // The bundle log keeps nothing.
    AssetBundleLog::add("loaded hero");
    AssetBundleLog::write();
    m.PrintLog();
    EXPECT_TRUE(AssetBundleLog::logList.empty());
}

// The row is found by language name and its variant becomes active. A language not in the table
// takes the first row's variant, so "Korean" gives "cn". An empty table or an empty variant logs
// an error and changes nothing.
TEST_F(BundleNamesTest, LanguageVariantComesFromTheLanguageTable) {
    struct Case {
        std::string table, language, expect;
        bool error;
    };
    const Case cases[] = {
        {R"({"id": [1, 2], "language_name": ["Chinese", "English"], "variant_name": ["cn", "en"]})", "English", "en", false},
        {R"({"id": [1, 2], "language_name": ["Chinese", "English"], "variant_name": ["cn", "en"]})", "Korean", "cn", false},
        {R"({"id": [], "language_name": [], "variant_name": []})", "English", "keep", true},
        // the language's own row without a variant: not the first row's
        {R"({"id": [1, 2], "language_name": ["Chinese", "English"], "variant_name": ["cn", ""]})", "English", "keep", true},
    };
    for (const Case& c : cases) {
        // Each case packs the same bundle with another table and starts the manager again, so the
        // table is read from the new file and not from a bundle loaded before.
        Pack({{"lua_config_ui", {}, {{"LanguageType.json.bytes", c.table}}}});
        language = c.language;
        auto& m = Start();
        m.LoadAssetBundleAsync("lua_config_ui", "", LT::RESIDENT, nullptr);
        StepUntilIdle();
        // A marker that no table contains: finding it afterwards proves that the active variant
        // was left untouched.
        m.SetLanguageVariantName("keep");
        // The log is shared by all cases, so an error from an earlier one must not count here.
        log.Clear();
        m.GetLanguageGameSetting();
        EXPECT_EQ(m.LanguageVariantName(), c.expect) << c.language;
        EXPECT_EQ(log.Contains("Can't find language Variant"), c.error) << c.language;
    }
}

TEST_F(BundleNamesTest, SavedLanguageIsReadFromTheGameSetting) {
    Start();
    EXPECT_EQ(AssetBundleModule::GetSavedLanguageName(), std::nullopt);
    // The setting is JSON inside a JSON string: the outer quotes and backslashes belong to the
    // stored value, which has to be decoded twice to reach LanguageType.
    engine::Settings::Instance().SetString("GameSetting", R"("{\"GraphicLevel\":2,\"LanguageType\":\"English\"}")");
    EXPECT_EQ(AssetBundleModule::GetSavedLanguageName(), "English");
}

// Common ground for the release tests: "hero" depends on "common", "scenes_town" holds a scene,
// and "lua" has neither a dependency nor a scene.
class HolderTest : public testing_support::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        Pack({{"hero", {"common"}, {{"Hero.prefab", R"({"name": "Hero"})"}}},
              {"common", {}, {{"a.txt", "a"}}},
              {"scenes_town", {}, {{"Scenes_Town.scene", R"({"roots": []})"}}},
              {"lua", {}, {{"Main.lua.bytes", "m"}}}});
        m = &Start();
    }
    // Requests and waits until idle. An empty key makes it a root request, which is counted, so
    // loading a loaded bundle again adds another holder.
    void Load(const std::string& name, LT type, const std::string& key = "") {
        m->LoadAssetBundleAsync(name, "", type, nullptr, key);
        StepUntilIdle();
    }
    float Now() { return engine::Time::realtimeSinceStartup(); }
    AssetBundleModule* m = nullptr;
};

TEST_F(HolderTest, RootRequestsCountAndTheLastReleaseWaitsForAGarbageCollectingSwitch) {
    Load("hero", LT::UNLOAD_BY_DEPENDENCES);
    Load("hero", LT::UNLOAD_BY_DEPENDENCES);
    EXPECT_EQ(Loaded("hero")->m_iRootReferenceCount, 2);
    // Two requests for hero still leave one entry, because a dependency records who holds it and
    // not how often.
    EXPECT_EQ(Loaded("common")->m_kDependenciesBy, std::vector<std::string>{"hero"});
    // The count falls from 2 to 1, so the bundle is not put on the waiting list yet.
    m->ReleaseResource("hero", "");
    EXPECT_FALSE(m->CheckInDelayRemoveList(Loaded("hero")));
    m->ReleaseResource("hero", "");
    LoadedAB* hero = Loaded("hero");
    ASSERT_TRUE(hero);
    EXPECT_TRUE(m->CheckInDelayRemoveList(hero));
    EXPECT_FLOAT_EQ(hero->DelayRemoveTime, Now() + 15.0f);
    // 60 s is well past the 15 s wait, which shows that time alone unloads nothing while gcSwitch
    // is off.
    Step(60, 1.0f);
    EXPECT_TRUE(Loaded("hero"));  // no switch: still loaded

    // a garbage-collecting switch on a Medium device: due, unloaded; its dependency loses its holder
    // during the switch and goes at once
    gcSwitch = true;
    m->ReleaseDependenceOnChangeScene();
    m->CheckDelayRemoveAB();
    EXPECT_EQ(Loaded("hero"), nullptr);
    EXPECT_EQ(Loaded("common"), nullptr);
}

// With hero released at second 0 and lua at second 16, they are due at 15 and 31. The first check
// at 16 takes only hero. The second, at about 32, finds lua due but held again and takes it off
// the list.
TEST_F(HolderTest, HighTierWaitsFifteenSecondsAndAReturningHolderKeepsTheBundle) {
    highTier = true;
    // Started again so that the manager begins its cycle with the High device already reported.
    m = &Start();
    AssetBundleModule::ReleaseMode = AssetBundleReleaseMode::DELAY;
    Load("hero", LT::UNLOAD_BY_DEPENDENCES);
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);
    m->ReleaseResource("hero", "");
    // One second more than the wait, so hero is due when lua's own wait starts.
    Step(16, 1.0f);
    m->ReleaseResource("lua", "");  // due 15 s from now
    gcSwitch = true;
    m->CheckDelayRemoveAB();
    EXPECT_EQ(Loaded("hero"), nullptr);
    EXPECT_TRUE(Loaded("common"));  // released during the switch on a High device: waits again
    EXPECT_TRUE(m->CheckInDelayRemoveList(Loaded("common")));
    EXPECT_TRUE(Loaded("lua"));
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);  // a holder comes back while it waits
    Step(16, 1.0f);
    m->CheckDelayRemoveAB();
    ASSERT_TRUE(Loaded("lua"));
    EXPECT_FALSE(m->CheckInDelayRemoveList(Loaded("lua")));
}

// A release while gcSwitch is on does not grant the usual 15 s: the due time of the bundle already
// listed is set to 0, which lies before any current time, and the next check unloads it.
TEST_F(HolderTest, ImmediateModeMakesAWaitingBundleDueInTheSameSwitch) {
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);
    m->ReleaseResource("lua", "");  // waiting, 15 s ahead
    gcSwitch = true;
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);
    m->ReleaseResource("lua", "");  // during the switch: made due, stays listed
    EXPECT_FLOAT_EQ(Loaded("lua")->DelayRemoveTime, 0.0f);
    m->CheckDelayRemoveAB();
    EXPECT_EQ(Loaded("lua"), nullptr);
}

TEST_F(HolderTest, SceneResidentAndReleaseOnSceneChangeBundles) {
    Load("scenes_town", LT::UNLOAD_BY_DEPENDENCES);
    m->ReleaseResource("scenes_town", "");
    EXPECT_EQ(Loaded("scenes_town"), nullptr);  // a scene bundle goes at once

    Load("lua", LT::RESIDENT);
    m->ReleaseResource("lua", "");
    // This key never held the bundle. Neither release may unload a resident bundle or put it on
    // the waiting list.
    m->ReleaseResource("lua", "other");
    EXPECT_TRUE(Loaded("lua"));
    EXPECT_FALSE(m->CheckInDelayRemoveList(Loaded("lua")));
    // Cached assets are keyed by the lower-cased file name with its extensions: Main.lua.bytes
    // becomes main.lua.bytes.
    EXPECT_TRUE(Loaded("lua")->m_kObjects.contains("main.lua.bytes"));  // all assets cached at load

    Load("hero", LT::RELEASE_ROOT_ON_CHANGE_SCENE);
    // For this type the release has no effect until the scene changes. The change drops the root
    // request, turns the bundle into an ordinary one and puts it on the waiting list.
    m->ReleaseResource("hero", "");
    EXPECT_FALSE(m->CheckInDelayRemoveList(Loaded("hero")));
    m->ReleaseDependenceOnChangeScene();
    EXPECT_EQ(Loaded("hero")->Type, LT::UNLOAD_BY_DEPENDENCES);
    EXPECT_TRUE(m->CheckInDelayRemoveList(Loaded("hero")));
}

// Timeline: released at second 0 (due 15), released once too often at 10 (due 25), checked at 20.
// The bundle survives that check only because the second release moved the due time.
TEST_F(HolderTest, ExtraRootReleaseNeverLetsTheCountFallBelowZero) {
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);
    m->ReleaseResource("lua", "");  // waiting, due in 15 s
    Step(10, 1.0f);
    m->ReleaseResource("lua", "");  // one too many: the release check runs again, due 15 s from now
    EXPECT_EQ(Loaded("lua")->m_iRootReferenceCount, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[RemoveDependenciesBy]root release without a request, bundle:lua"));
    Step(10, 1.0f);
    gcSwitch = true;
    m->CheckDelayRemoveAB();
    ASSERT_TRUE(Loaded("lua"));
    gcSwitch = false;
    // A count that had sunk to -1 would be 1 after these two requests and 0 after the release
    // below, and the bundle would go although one holder is left. Held at 0, it runs 2, then 1.
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);  // two new holders
    Load("lua", LT::UNLOAD_BY_DEPENDENCES);
    m->ReleaseResource("lua", "");
    Step(10, 1.0f);
    gcSwitch = true;
    m->CheckDelayRemoveAB();  // the wait is due now
    EXPECT_TRUE(Loaded("lua"));  // one holder is left: it stays
    // Root requests appear in the holder list under this one name, however many are counted.
    EXPECT_EQ(Loaded("lua")->m_kDependenciesBy, std::vector<std::string>{"_VeltRoot"});
}

TEST_F(HolderTest, UsableLookupAddsItsKeyOnlyWhenItHandsTheBundleOut) {
    Load("hero", LT::UNLOAD_BY_DEPENDENCES);
    m->RemoveAssetBundle("common");  // a dependency gone behind its back
    // hero itself is still loaded, but a bundle with a missing dependency is not handed out, and
    // then its key must not be recorded either.
    EXPECT_EQ(m->GetLoadedAssetBundle("hero", "_Pool"), nullptr);
    Load("common", LT::UNLOAD_BY_DEPENDENCES);
    LoadedAB* hero = m->GetLoadedAssetBundle("hero", "");
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->m_kDependenciesBy, std::vector<std::string>{"_VeltRoot"});  // no "_Pool" left behind
    // The prefab name leads to the bundle "hero". The lookup succeeds now, so "_Pool" becomes a
    // holder.
    EXPECT_EQ(m->LoadPrefabSync("Hero", "_Pool")->name(), "Hero");
    EXPECT_EQ(hero->m_kDependenciesBy, (std::vector<std::string>{"_VeltRoot", "_Pool"}));
    EXPECT_TRUE(m->LoadPrefabSync("Hero"));
    EXPECT_EQ(hero->m_kDependenciesBy.size(), 2u);  // empty key adds no holder
}

class QueueTest : public testing_support::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        Pack({{"hero", {"common"}, {{"Hero.prefab", R"({"name": "Hero"})"}}},
              {"common", {}, {{"hit.audio", R"({"length": 2})"}}},
              {"broken", {}, {}},
              {"needs_broken", {"broken"}, {{"x.txt", "x"}}}});
        // Overwritten after packing, so the manifest still lists the bundle and only opening its
        // file fails.
        std::ofstream(platformDir / "broken") << "not a zip";
        m = &Start();
    }
    AssetBundleModule* m = nullptr;
};

// Requests for one bundle join a single load and their callbacks run in request order. common was
// asked for last but completes first, since hero cannot complete without it.
TEST_F(QueueTest, JoinedRequestsMakeOneLoadAndDependenciesCompleteInOnePass) {
    std::vector<std::string> order;
    m->LoadAssetBundle("hero", "first", LT::UNLOAD_BY_DEPENDENCES, [&](LoadedAB* ab) { order.push_back("first " + ab->name); });
    m->LoadAssetBundle("hero", "second", LT::UNLOAD_BY_DEPENDENCES, [&](LoadedAB* ab) { order.push_back("second " + ab->name); });
    m->LoadAssetBundle("common", "third", LT::UNLOAD_BY_DEPENDENCES, [&](LoadedAB* ab) { order.push_back("common"); });
    EXPECT_TRUE(m->IsLoadingAB());
    Step();  // the files open in this frame's task phase
    EXPECT_TRUE(order.empty());
    Step();  // the dependency is earlier in the table: all complete in this pass
    EXPECT_EQ(order, (std::vector<std::string>{"common", "first hero", "second hero"}));
    EXPECT_FALSE(m->IsLoadingAB());
    EXPECT_EQ(Loaded("hero")->m_kDependenciesBy, (std::vector<std::string>{"first", "second"}));
    // hero's load registered itself as a holder of common before the direct request with the key
    // "third" arrived.
    EXPECT_EQ(Loaded("common")->m_kDependenciesBy, (std::vector<std::string>{"hero", "third"}));
    bool now = false;
    m->LoadAssetBundle("hero", "third", LT::UNLOAD_BY_DEPENDENCES, [&](LoadedAB*) { now = true; });
    EXPECT_TRUE(now);  // already loaded: before the request returns
}

TEST_F(QueueTest, SameAssetRequestsShareOneLoadAndGetTheSameObject) {
    engine::Object* a = nullptr;
    engine::Object* b = nullptr;
    int frameA = -1, frameB = -1;
    m->LoadAssetBundleAsync("common", "hit", LT::UNLOAD_BY_DEPENDENCES, [&](engine::Object* o) { a = o; frameA = int(engine::Time::frameCount()); });
    // Opens the bundle and leaves the asset load running, so the second request below joins it
    // halfway.
    Step();
    m->LoadAssetBundleAsync("common", "hit", LT::UNLOAD_BY_DEPENDENCES, [&](engine::Object* o) { b = o; frameB = int(engine::Time::frameCount()); });
    EXPECT_TRUE(m->IsLoadingAB());  // the asset load runs
    Step(2);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // Both callbacks run in the frame in which the shared load ends, although the requests were
    // made one frame apart.
    EXPECT_EQ(frameA, frameB);
    engine::Object* c = nullptr;
    m->LoadAssetBundleAsync("common", "hit", LT::UNLOAD_BY_DEPENDENCES, [&](engine::Object* o) { c = o; });
    EXPECT_EQ(c, a);  // cached: at once
}

TEST_F(QueueTest, LoadsFinishedActionIsStoredOnlyWhileLoadingAndTheLastOneRuns) {
    int first = 0, second = 0;
    // Nothing is loading, so the action is refused and not kept for later; the caller learns this
    // from the false result.
    EXPECT_FALSE(m->CheckAndListenLoadFinish([&] { ++first; }));
    m->LoadAssetBundleAsync("hero", "Hero", LT::UNLOAD_BY_DEPENDENCES, nullptr);
    EXPECT_TRUE(m->CheckAndListenLoadFinish([&] { ++first; }));
    // Replaces the action stored just before, which is why first stays 0 to the end.
    EXPECT_TRUE(m->CheckAndListenLoadFinish([&] { ++second; }));
    Step();
    EXPECT_EQ(second, 0);  // the asset load of the template still runs
    StepUntilIdle();
    // Idle is reached before the action has to have run. The extra frames give it time, and would
    // also show a second run, as the count must be exactly 1.
    Step(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(QueueTest, ABundleThatDoesNotOpenCompletesWithNothingAndFailsItsDependants) {
    std::vector<std::string> got;
    // This bundle's own file is fine; it fails because the one it depends on does not open. The
    // callback still runs, with null.
    m->LoadAssetBundle("needs_broken", "k", LT::UNLOAD_BY_DEPENDENCES, [&](LoadedAB* ab) { got.push_back(ab ? ab->name : "none"); });
    // A non-null marker that is never dereferenced: it turns to null only if the callback really
    // runs with no asset.
    engine::Object* asset = reinterpret_cast<engine::Object*>(1);
    m->LoadAssetBundleAsync("broken", "x", LT::UNLOAD_BY_DEPENDENCES, [&](engine::Object* o) { asset = o; });
    Step(2);
    EXPECT_EQ(got, std::vector<std::string>{"none"});
    EXPECT_EQ(asset, nullptr);
    // Failed loads have to leave the queue as well, or the manager would count as loading for
    // ever.
    EXPECT_FALSE(m->IsLoadingAB());
    EXPECT_TRUE(log.Contains("[AssetBundleLoad]cannot open bundle:broken"));
    EXPECT_TRUE(log.Contains("[AssetBundleLoad]cannot open bundle:needs_broken"));
}

TEST_F(QueueTest, SecondInitializeStartsFromAResetOfTheSameManager) {
    m->LoadAssetBundleAsync("common", "", LT::RESIDENT, nullptr);
    StepUntilIdle();
    ASSERT_TRUE(Loaded("common"));
    AssetBundleModule::Initialize();
    EXPECT_EQ(AssetBundleModule::GetInst(), m);
    EXPECT_EQ(m->LoadedCount(), 0u);
    // The reset drops the loaded bundles but ends with a manifest in place, so loads can be
    // requested straight away.
    EXPECT_TRUE(m->AssetBundleManifestObject());
    m->LoadAssetBundleAsync("common", "", LT::RESIDENT, nullptr);
    StepUntilIdle();
    EXPECT_TRUE(Loaded("common"));  // loaded again from its file
}

// A manifest whose dependencies loop is refused with the loop named; loading a bundle of the
// loop then fails instead of recursing for ever.
TEST_F(BundleNamesTest, AManifestWhoseDependenciesLoopIsRefused) {
    // The first set loops over three bundles, a to b to c and back to a; in the second, a depends
    // on itself.
    for (auto deps : {std::vector<std::vector<std::string>>{{"b"}, {"c"}, {"a"}}, {{"a"}, {}, {}}}) {
        Pack({{"a", deps[0], {{"x.txt", "x"}}}, {"b", deps[1], {}}, {"c", deps[2], {}}});
        auto& m = Start();
        EXPECT_FALSE(m.AssetBundleManifestObject());
        // An empty second list marks the self-loop case. The log is not cleared between the
        // passes, but the two texts differ from their second name on, so neither can stand in for
        // the other.
        EXPECT_TRUE(log.Contains(deps[1].empty() ? "a dependency loop a -> a" : "a dependency loop a -> b -> c -> a"));
        m.LoadAssetBundle("a", "k", LT::UNLOAD_BY_DEPENDENCES, nullptr);
        // Gives up after the fixture's limit of frames, so a load that never ends fails the next
        // check and does not hang the test.
        StepUntilIdle();
        EXPECT_FALSE(m.IsLoadingAB());
    }
}

class PreloadTest : public testing_support::BundleFixture {};

// The string bundle must come last: its variant is known only after the language table in
// lua_config_ui is read. The fixture's language is English, so the table gives "en" and only
// lua_config_string.en is loaded.
TEST_F(PreloadTest, ConfigurationBundlesLoadOneAfterAnotherAndTheStringVariantFollowsTheLanguage) {
    const char* langTable = R"({"id": [1, 2], "language_name": ["Chinese", "English"], "variant_name": ["cn", "en"]})";
    Pack({{"lua", {}, {}}, {"lua_base", {}, {}}, {"lua_config_client", {}, {}}, {"lua_config_normal", {}, {}},
          {"lua_config_proto", {}, {}}, {"lua_config_ui", {}, {{"LanguageType.json.bytes", langTable}}},
          {"lua_config_string.cn", {}, {}}, {"lua_config_string.en", {}, {}}, {"shaders", {}, {}}, {"audiose", {}, {}}});
    auto& m = Start();
    bool done = false;
    m.StartCoroutine(m.PreloadOnStart([&] { done = true; }));
    std::map<std::string, int> firstFrame;
    // Twelve frames are the limit; a preload that needs more leaves done false and fails below.
    for (int i = 0; i < 12 && !done; ++i) {
        Step();
        for (const char* n : {"lua", "lua_base", "shaders", "audiose", "lua_config_client", "lua_config_normal", "lua_config_proto",
                              "lua_config_ui", "lua_config_string.en"})
            if (Loaded(n) && !firstFrame.contains(n)) firstFrame[n] = i;
    }
    EXPECT_TRUE(done);
    ASSERT_EQ(firstFrame.size(), 9u);
    // The bundles outside the configuration chain load side by side and appear in the same frame
    // as the chain's first one.
    for (const char* n : {"lua", "lua_base", "shaders", "audiose"}) EXPECT_EQ(firstFrame[n], firstFrame["lua_config_client"]) << n;
    // each configuration bundle is requested only once the one before it is loaded, and in that
    // same frame: the start waits one frame per bundle, not two
    const char* config[] = {"lua_config_client", "lua_config_normal", "lua_config_proto", "lua_config_ui", "lua_config_string.en"};
    for (size_t i = 1; i < std::size(config); ++i) EXPECT_EQ(firstFrame[config[i]], firstFrame[config[i - 1]] + 1) << config[i];
    EXPECT_EQ(m.LanguageVariantName(), "en");
    EXPECT_EQ(Loaded("lua_config_string.cn"), nullptr);
}

}  // namespace

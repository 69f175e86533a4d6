// The hot update against the loopback file server: the sample content packed into the package,
// the next content (the overlay) on the server, faults on bundles, the list and the manifest,
// signatures, the patch queue, a reset mid-patch, a stopped run and a full disk.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <regex>

#include "engine/assets/asset_bundle.h"
#include "engine/signature.h"
#include "tests/launch/update_fixture.h"
#include "tools/devserver/file_server.h"

namespace {

using namespace testing_support;
using ClientFramework::Util;

class PatchTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        ClientFramework::ResourceManager::BundleStartUp() = [](std::function<void()> done) {
            BundleLoadManager::GetInst()->ABLoadMgrInit(std::move(done));
        };
        source = fs::path(CLIENT_SOURCE_DIR) / "content";
        PackInto(source, package);
        serverRoot = root / "server";
    }
    void TearDown() override {
        if (server) server->Stop();
        ClientFramework::ResourceManager::BundleStartUp() = nullptr;
        UpdateFixture::TearDown();
    }
    // The next content on the server: the overlay, with `extra` patch bundles p0, p1, ... of
    // `size` bytes each; signed when a key file is given.
    void Serve(int extra = 0, size_t size = 40000, const std::string& keyFile = "") {
        fs::path next = root / "next";
        fs::remove_all(next);
        fs::create_directories(next);
        for (const char* part : {"lua", "config", "bundles"}) {
            fs::copy(source / part, next / part, fs::copy_options::recursive);
            if (fs::exists(source / "overlays" / "next" / part))
                fs::copy(source / "overlays" / "next" / part, next / part, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        std::mt19937 random(7);
        for (int i = 0; i < extra; ++i) {
            std::string bytes(size, '\0');
            for (char& c : bytes) c = char(random());
            Put(next / "bundles" / ("p" + std::to_string(i)) / "a.bin", bytes);
        }
        if (editNext) editNext(next);
        bundlepack::Options o;
        o.contentDir = next.string();
        o.outDir = serverRoot.string();
        o.signKeyFile = keyFile;
        ASSERT_TRUE(bundlepack::Pack(o).ok);
        if (!server) {
            server = std::make_unique<devserver::FileServer>(serverRoot.string());
            std::string error;
            ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;
        }
    }
    // A new process on the same device: a fresh world and process-wide state.
    void Restart() {
        world.reset();
        FreshProcess();
        world = std::make_unique<engine::World>();
        world->DriveClock(&clock);
        screen = nullptr;
    }
    // The update run's part that leads to the patch: a launch cycle (with the cached manifest
    // when the cached identity won), the server's client configuration, then the resource load
    // with its bundle start-up.
    void StartPatch() {
        ASSERT_NO_FATAL_FAILURE(BeginRun());
        FetchPatch();
    }
    void BeginRun() {
        Launch();
        ASSERT_TRUE(StepUntil([&] { return screen != nullptr; }, 10));
        if (update->ClientVersionType() == ClientVersionNewType::DPathNew) {
            ASSERT_TRUE(update->LoadDPathABManifestFile());
        }
    }
    void FetchPatch() {
        update->Url = server->BaseUrl();
        update->SaveBundleIdentifierVersionToPlayerPrefs();  // outside zip mode the run does so
        update->ReadFileTxtVerify();
        update->TryDownloadClientVersionFile();
        ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isClientFileDown; }));
        update->StartCheckABFile();
    }
    // The next release after the overlay: version 1.0.2, the scripts and p0 changed.
    static void Release102(const fs::path& next) {
        Put(next / "config" / "client" / "client.json",
            R"({"id": [1], "version": ["1.0.2"], "urls": ["http://127.0.0.1:18080/"], "loading_group_id": [1]})");
        std::ofstream(next / "lua" / "Main.lua", std::ios::app) << "\n-- release 1.0.2\n";
        std::ofstream(next / "bundles" / "p0" / "a.bin", std::ios::app) << "changed";
    }
    // 25 patch bundles served slowly; returns once `finished` of them count as finished.
    void StartSlowPatch(int finished) {
        Serve(25);
        std::string error;
        server->AddFault(*devserver::ParseFileFault("/Android/p*=slow:100000", error));
        StartPatch();
        ASSERT_TRUE(StepUntil([&] { return BundleLoadManager::m_iDownLoadedPatchABNum >= finished; }, 20000));
    }
    void RunPatch() {
        StartPatch();
        ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isDown; })) << Boxes();
    }
    // Confirms any box the run is waiting on (the player pressing OK); always true.
    bool Confirming() {
        if (pendingOk) {
            ++confirmed;
            ConfirmBox();
        }
        return true;
    }
    std::string Boxes() {
        std::string all;
        for (auto& b : boxes) all += b + "; ";
        return all;
    }
    std::map<std::string, std::string> ServerList() {
        std::map<std::string, std::string> md5;
        std::istringstream lines(Slurp(serverRoot / "Android" / "files.txt"));
        for (std::string line; std::getline(lines, line);) {
            auto first = line.find('|'), last = line.rfind('|');
            md5[line.substr(0, first)] = line.substr(last + 1);
        }
        return md5;
    }
    // Nothing damaged is stored: every bundle file and verified line matches the server's list,
    // no staged file is left.
    void ExpectNothingDamaged(const std::string& what) {
        auto listed = ServerList();
        for (auto& e : fs::recursive_directory_iterator(cache)) {
            std::string name = fs::relative(e.path(), cache).generic_string();
            EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with(".download")) << what << ": " << name;
            if (listed.contains(name)) {
                EXPECT_EQ(Util::md5(Slurp(e.path())), listed[name]) << what << ": " << name;
            }
        }
        // the verified list never makes a cache file that differs from the list count as good
        // (a line it took over from the package may be stale, but then it matches no list)
        std::istringstream lines(Slurp(cache / "files_verify.txt"));
        for (std::string line; std::getline(lines, line);) {
            std::string name = line.substr(0, line.find('|')), md5 = line.substr(line.rfind('|') + 1);
            if (fs::exists(cache / name) && md5 == listed[name]) {
                EXPECT_EQ(md5, Util::md5(Slurp(cache / name))) << what << ": " << line;
            }
        }
    }
    std::string LoadedScript() {
        LoadedAB* lua = AssetBundleModule::GetInst()->GetLoadedAssetBundle("lua", "");
        auto* main = lua ? dynamic_cast<engine::TextAsset*>(lua->GetAsset("Main.lua.bytes")) : nullptr;
        return main ? main->text() : "";
    }
    void ExpectPatched(const std::string& what, const std::string& version = "1.0.1") {
        EXPECT_EQ(Client::Version(), version) << what;
        EXPECT_EQ(Slurp(cache / "Android"), Slurp(serverRoot / "Android" / "Android")) << what;
        EXPECT_NE(LoadedScript().find("Main: content"), std::string::npos) << what;
        EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("lua"), ResourceUpdateModule::DPath_Url()) << what;
        ExpectNothingDamaged(what);
    }

    fs::path source, serverRoot;
    // Changes the next content before it is packed for the server.
    std::function<void(const fs::path&)> editNext;
    std::unique_ptr<devserver::FileServer> server;
    int confirmed = 0;
};

TEST_F(PatchTest, APatchFetchesTheChangedBundlesAndTheNextRunChecksWithoutFetching) {
    Serve();
    RunPatch();
    ExpectPatched("patch");
    EXPECT_EQ(update->PatchABFileDiffList(), std::vector<std::string>{});  // moved to the cache list
    EXPECT_EQ(server->Count("/Android/lua"), 1u);
    EXPECT_EQ(server->Count("/Android/lua_config_normal"), 0u);  // unchanged: read from the package
    EXPECT_EQ(screen->texts.back().first, ResourceUpdateModule::LauncherText(205));
    EXPECT_TRUE(boxes.empty()) << Boxes();
    // the identity read as a configuration table of the bundles now in use
    ResourceUpdateModule::ClientValues table;
    ASSERT_TRUE(ResourceUpdateModule::LoadABClientCofig(table));
    EXPECT_EQ(table.version, "1.0.1");

    // the next start finds the cached identity and content intact: no download at all
    Restart();
    server->ClearRequests();
    Launch();
    EXPECT_EQ(update->ClientVersionType(), ClientVersionNewType::DPathNew);
    ASSERT_TRUE(update->LoadDPathABManifestFile());
    update->ReadFileTxtVerify();
    update->StartCheckABFile();
    ASSERT_TRUE(StepUntil([&] { return update->isDown; }));
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_NE(LoadedScript().find("Main: content"), std::string::npos);
    EXPECT_EQ(Client::Version(), "1.0.1");
}

TEST_F(PatchTest, FaultsOnABundleTheListOrTheManifestEndWithNothingDamagedStoredAndThePatchComplete) {
    Serve();
    const char* faults[] = {
        "/Android/lua=corrupt@2",          "/Android/lua=drop:100@2",       "/Android/lua=length:-50@2",
        "/Android/lua=length:+50@1",       "/Android/lua=404@2",            "/Android/files.txt=corrupt@2",
        "/Android/files.txt=length:-9@1",  "/Android/files.md5=drop:5@1",   "/Android/Android=corrupt@2",
        "/Android/Android=length:-100@1",  "/Android/lua_config_client=corrupt@1", "/Android/files.txt=404@1",
        "/Android/files.md5=404@1",
    };
    for (const char* text : faults) {
        Restart();
        fs::remove_all(cache);
        engine::Settings::Instance().DeleteAll();
        server->ClearFaults();
        server->ClearRequests();
        std::string error;
        auto fault = devserver::ParseFileFault(text, error);
        ASSERT_TRUE(fault) << error;
        server->AddFault(*fault);
        RunPatch();
        ExpectPatched(text);
        EXPECT_GE(server->Count(fault->glob), 2u) << text;  // the faulty answers were fetched anew
    }
}

// The lists and the manifest do not wait for the configuration's answer, and the bundle start-up
// takes the ones that came instead of asking again.
TEST_F(PatchTest, TheListsGoOutWithTheConfigurationAndAreFetchedOnce) {
    Serve();
    std::string error;
    server->AddFault(*devserver::ParseFileFault("/Android/lua_config_client=slow:100000@1", error));
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    update->Url = server->BaseUrl();
    update->SaveBundleIdentifierVersionToPlayerPrefs();
    update->TryDownloadClientVersionFile();
    ASSERT_TRUE(StepUntil([&] { return update->isClientFileDown; }));
    for (const char* file : {"/Android/files.txt", "/Android/files.md5", "/Android/Android"}) EXPECT_EQ(server->Count(file), 1u) << file;
    update->StartCheckABFile();
    ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isDown; })) << Boxes();
    ExpectPatched("lists with the configuration");
    for (const char* file : {"/Android/files.txt", "/Android/files.md5", "/Android/Android", "/Android/lua_config_client"})
        EXPECT_EQ(server->Count(file), 1u) << file;
}

TEST_F(PatchTest, AServedConfigurationThatDoesNotReadIsRefusedLikeABadBundle) {
    editNext = [](const fs::path& next) {
        Put(next / "config" / "client" / "client.json", R"({"id": [1], "version": ["1.0.1"], "urls": []})");
    };
    Serve();
    Launch();
    ASSERT_TRUE(StepUntil([&] { return screen != nullptr; }, 10));
    update->Url = server->BaseUrl();
    update->TryDownloadClientVersionFile();
    const std::string box = ResourceUpdateModule::LauncherText(105, std::string("/Android/lua_config_client"));
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); })) << Boxes();
    EXPECT_EQ(boxes.back(), box);
    EXPECT_TRUE(log.Contains("its client.json does not read"));
    EXPECT_FALSE(update->isClientFileDown);
    EXPECT_FALSE(fs::exists(cache / "client.jsonNew"));

    // the release is mended: the confirmed box fetches it anew and the patch goes through
    editNext = nullptr;
    Serve();
    ConfirmBox();
    ASSERT_TRUE(StepUntil([&] { return update->isClientFileDown; }));
    update->SaveBundleIdentifierVersionToPlayerPrefs();
    update->StartCheckABFile();
    ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isDown; })) << Boxes();
    ExpectPatched("mended release");
}

TEST_F(PatchTest, ABundleServedLongerThanItsListedSizeIsCutAtThatSize) {
    Serve();
    const std::string lua = Slurp(serverRoot / "Android" / "lua");
    Put(serverRoot / "Android" / "lua", lua + std::string(3 << 20, 'x'));
    StartPatch();
    const std::string cut = "larger than " + std::to_string(lua.size()) + " bytes";
    ASSERT_TRUE(StepUntil([&] { return log.Contains(cut); }));
    Put(serverRoot / "Android" / "lua", lua);
    ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isDown; })) << Boxes();
    ExpectPatched("cut at the listed size");
}

TEST_F(PatchTest, AListThatDoesNotCheckOutIsFetchedSixTimesThenBox105) {
    std::string error;
    std::string key = bundlepack::GenerateKey((root / "a.key").string(), error);
    std::string otherKey = bundlepack::GenerateKey((root / "b.key").string(), error);
    struct Case {
        const char* name;
        std::string setting;
        const char* packageKey;  // the package signed with it, so it carries the public key
        std::function<void()> spoil;
        bool accepted;
    } cases[] = {
        {"md5 mismatch", "", nullptr, [&] { Put(serverRoot / "Android" / "files.md5", Util::md5("other")); }, false},
        {"signature of another key", otherKey, nullptr, [] {}, false},
        {"no signature", key, nullptr, [&] { fs::remove(serverRoot / "Android" / "files.txt.sig"); }, false},
        {"signed", key, nullptr, [] {}, true},
        {"no key set", "", nullptr, [&] { fs::remove(serverRoot / "Android" / "files.txt.sig"); }, true},
        {"the package's key", "", "b.key", [] {}, false},
        {"the package's key, no signature", "", "b.key", [&] { fs::remove(serverRoot / "Android" / "files.txt.sig"); }, false},
        {"a package key that is not a key", "", "b.key", [&] { Put(package / "Android" / "content.pub", "not hex\n"); }, false},
        {"the setting over the package's key", key, "b.key", [] {}, true},
    };
    for (const Case& c : cases) {
        Restart();
        fs::remove_all(cache);
        fs::remove_all(package);
        bundlepack::Options packed;
        packed.contentDir = source.string();
        packed.outDir = package.string();
        if (c.packageKey) packed.signKeyFile = (root / c.packageKey).string();
        ASSERT_TRUE(bundlepack::Pack(packed).ok);
        engine::Settings::Instance().DeleteAll();
        if (!c.setting.empty()) engine::Settings::Instance().SetString("ContentPublicKey", c.setting);
        Serve(0, 0, (root / "a.key").string());
        c.spoil();
        server->ClearRequests();
        boxes.clear();
        StartPatch();
        std::string box105 = ResourceUpdateModule::LauncherText(105, std::string("CheckFileTxtMD5Ok"));
        ASSERT_TRUE(StepUntil([&] { return update->isDown || (!boxes.empty() && boxes.back() == box105); }, 12000))
            << c.name << ": " << Boxes();
        EXPECT_EQ(update->isDown, c.accepted) << c.name;
        if (c.accepted) {
            ExpectPatched(c.name);
            continue;
        }
        EXPECT_EQ(server->Count("/Android/files.txt"), 6u) << c.name;
        // one plain try for each list's signature where one is checked
        EXPECT_EQ(server->Count("/Android/files.txt.sig"), c.setting.empty() && !c.packageKey ? 0u : 6u) << c.name;
        // a refused list is not stored, nor the manifest asked for with it
        EXPECT_FALSE(fs::exists(cache / "files.txt")) << c.name;
        EXPECT_EQ(server->Count("/Android/Android"), 1u) << c.name;
        for (const char* manifest : {"Android", "AndroidNew"})
            EXPECT_FALSE(fs::exists(cache / manifest)) << c.name << ": " << manifest;
        EXPECT_TRUE(ResourceUpdateModule::m_ABNameAndMD5List.empty()) << c.name;
        // confirming starts a new series
        ConfirmBox();
        ASSERT_TRUE(StepUntil([&] { return server->Count("/Android/files.txt") == 12; }, 12000)) << c.name;
    }
}

// A device patched to 1.0.1 is offered the package's own validly signed list of 1.0.0: refused,
// said once, and nothing of the installed content changes.
TEST_F(PatchTest, ASignedListOlderThanTheInstalledContentIsRefused) {
    std::string error;
    std::string key = bundlepack::GenerateKey((root / "a.key").string(), error);
    engine::Settings::Instance().SetString("ContentPublicKey", key);
    Serve(0, 0, (root / "a.key").string());
    RunPatch();
    ExpectPatched("1.0.1");
    const std::string files = Slurp(cache / "files.txt");

    bundlepack::Options old;
    old.contentDir = source.string();
    old.outDir = serverRoot.string();
    old.signKeyFile = (root / "a.key").string();
    ASSERT_TRUE(bundlepack::Pack(old).ok);
    Restart();
    log.Clear();
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    EXPECT_EQ(Client::Version(), "1.0.1");
    FetchPatch();
    std::string box105 = ResourceUpdateModule::LauncherText(105, std::string("CheckFileTxtMD5Ok"));
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty() && boxes.back() == box105; }, 12000)) << Boxes();
    EXPECT_FALSE(update->isDown);
    EXPECT_EQ(log.Count("a signed files.txt of content 1.0.0 is refused: the installed content is 1.0.1"), 1u);
    EXPECT_EQ(Slurp(cache / "files.txt"), files);
    EXPECT_EQ(Client::Version(), "1.0.1");
}

TEST_F(PatchTest, TwentyFivePatchBundlesRunTenAtATimeAndTheShownSizeOnlyGrows) {
    Serve(25);
    std::string error;
    server->AddFault(*devserver::ParseFileFault("/Android/p*=slow:400000", error));
    StartPatch();
    // requested = running + finished: 10 at once, then one more for each finish (refilled in the
    // frame after the finish was counted), 27 in all with the two changed sample bundles
    int previouslyFinished = 0, frames = 0, mostFinished = 0;
    bool loadingAfterAll = false, loading = false;
    ASSERT_TRUE(StepUntil([&] {
        Confirming();
        int finished = BundleLoadManager::m_iDownLoadedPatchABNum;
        int requested = int(BundleLoadManager::m_ABDownloading.size()) + finished;
        loading = loading || (!screen->states.empty() && screen->states.back() == UIResUpdateStateEnum::LoadResource);
        if (requested > 0 && !loading) {
            EXPECT_EQ(requested, std::min(27, 10 + previouslyFinished)) << "frame " << frames;
            ++frames;
        }
        // the start-up goes on to the resource load only once all count as finished
        if (loading && !loadingAfterAll) loadingAfterAll = mostFinished == 27;
        mostFinished = std::max(mostFinished, finished);
        previouslyFinished = finished;
        return update->isDown;
    }, 20000));
    EXPECT_GT(frames, 3);
    EXPECT_TRUE(loadingAfterAll);
    EXPECT_EQ(server->Count("/Android/p*"), 25u);
    ExpectPatched("25 bundles");
    // "Updating configuration file (x.xxM/y.yyM)": never shrinking, never past the patch
    std::regex sizes(R"(\(([0-9.]+)M/([0-9.]+)M\))");
    double last = 0;
    int shown = 0;
    for (auto& [text, speed] : screen->texts) {
        std::smatch m;
        if (!std::regex_search(text, m, sizes)) continue;
        ++shown;
        double done = std::stod(m[1]), total = std::stod(m[2]);
        EXPECT_GE(done, last) << text;
        EXPECT_LE(done, total) << text;
        EXPECT_TRUE(speed.ends_with("B/s") || speed.ends_with("K/s") || speed.ends_with("M/s")) << speed;
        last = done;
    }
    EXPECT_GE(shown, 2);
}

TEST_F(PatchTest, AResetMidPatchNeverCallsBackFreezesTheTextsAndTheNextRunFetchesAnew) {
    ASSERT_NO_FATAL_FAILURE(StartSlowPatch(2));
    update->DeleteLocalCacheDialog(false);
    ConfirmBox();
    size_t textsAtReset = screen->texts.size();
    for (int i = 0; i < 300; ++i) Step();
    EXPECT_FALSE(update->isDown);
    ASSERT_EQ(screen->texts.size(), textsAtReset + 1);  // text 104, then nothing more
    EXPECT_EQ(screen->texts.back().first, ResourceUpdateModule::LauncherText(104));
    EXPECT_EQ(screen->connects, 2);
    for (auto& e : fs::directory_iterator(cache)) EXPECT_FALSE(e.is_regular_file()) << e.path();
    EXPECT_FALSE(ClientFramework::ResourceManager::GetInst()->ResourceLoadOk());

    // the run the screen starts again downloads the whole patch into the emptied cache
    server->ClearFaults();
    server->ClearRequests();
    update->ReadFileTxtVerify();
    update->TryDownloadClientVersionFile();
    ASSERT_TRUE(StepUntil([&] { return update->isClientFileDown; }));
    update->StartCheckABFile();
    ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isDown; }));
    // (a request of the run before may still reach the server late)
    for (int i = 0; i < 25; ++i) EXPECT_GE(server->Count("/Android/p" + std::to_string(i)), 1u) << i;
    ExpectPatched("after the reset");
}

TEST_F(PatchTest, ARunStoppedMidPatchIsCompletedByTheNextOne) {
    ASSERT_NO_FATAL_FAILURE(StartSlowPatch(12));
    std::vector<std::string> finished;
    for (auto& [name, done] : BundleLoadManager::NeedDownLoadPatchAB_Dic)
        if (done) finished.push_back(name);
    Restart();  // the process stops here
    server->ClearFaults();
    server->ClearRequests();
    RunPatch();
    ExpectPatched("completed");
    for (int i = 0; i < 25; ++i) {
        std::string name = "p" + std::to_string(i);
        bool done = std::find(finished.begin(), finished.end(), name) != finished.end();
        // (a request of the stopped run may still reach the server late: only "none" is exact)
        if (done) {
            EXPECT_EQ(server->Count("/Android/" + name), 0u) << name;
        } else {
            EXPECT_GE(server->Count("/Android/" + name), 1u) << name;
        }
    }
}

// A device on 1.0.1 and a server at 1.0.2: a stop at any point of the patch leaves the device on
// 1.0.1 as it was (its identity, lists, manifest and bundles), and the next start resumes the
// patch without fetching again what was staged.
TEST_F(PatchTest, AStopAtAnyPointOfAPatchLeavesTheLastContentAndTheNextStartResumes) {
    struct Case {
        const char* stop;
        std::vector<const char*> slow;  // held back so the stop comes before them
        std::function<bool()> reached;
        const char* notFetchedAgain;
    } cases[] = {
        {"list stored", {"/Android/Android"}, [&] { return fs::exists(cache / "files.txtNew"); }, nullptr},
        {"manifest waiting", {"/Android/lua", "/Android/p*"}, [&] { return fs::exists(cache / "AndroidNew"); }, nullptr},
        {"one bundle finished", {"/Android/lua"}, [&] { return ResourceUpdateModule::IsStaged("p0"); }, "/Android/p0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        Restart();
        fs::remove_all(cache);
        engine::Settings::Instance().DeleteAll();
        editNext = nullptr;
        Serve(2, 4000);
        RunPatch();
        ExpectPatched("1.0.1");
        const std::string files = Slurp(cache / "files.txt"), manifest = Slurp(cache / "Android"), lua = Slurp(cache / "lua");

        editNext = Release102;
        Serve(2, 4000);
        std::string error;
        for (const char* glob : c.slow) server->AddFault(*devserver::ParseFileFault(std::string(glob) + "=slow:2000", error));
        Restart();
        StartPatch();
        ASSERT_TRUE(StepUntil([&] { return Confirming() && c.reached(); }, 20000));
        Restart();  // the process stops here

        ASSERT_NO_FATAL_FAILURE(BeginRun());
        EXPECT_EQ(update->ClientVersionType(), ClientVersionNewType::DPathNew);
        EXPECT_EQ(Client::Version(), "1.0.1");
        EXPECT_EQ(Slurp(cache / "files.txt"), files);
        EXPECT_EQ(Slurp(cache / "Android"), manifest);
        EXPECT_EQ(Slurp(cache / "lua"), lua);
        EXPECT_FALSE(fs::exists(cache / ResourceUpdateModule::CommitJournalName));

        server->ClearFaults();
        server->ClearRequests();
        FetchPatch();
        ASSERT_TRUE(StepUntil([&] { return Confirming() && update->isDown; })) << Boxes();
        ExpectPatched("resumed", "1.0.2");
        EXPECT_NE(LoadedScript().find("-- release 1.0.2"), std::string::npos);
        if (c.notFetchedAgain) {
            EXPECT_EQ(server->Count(c.notFetchedAgain), 0u);
        }
        for (auto& e : fs::directory_iterator(cache)) EXPECT_FALSE(e.path().filename().string().ends_with("New")) << e.path();
    }
}

// A stop while the patch takes effect: the next start carries out the rest of the journal.
TEST_F(PatchTest, AStopWhileThePatchTakesEffectIsCompletedAtTheNextStart) {
    Serve();
    RunPatch();
    // the renames of a commit, of which the first was made before the stop
    Put(cache / "files.txt", "moved before the stop");
    Put(cache / "files.md5New", Util::md5("moved before the stop"));
    Put(cache / ResourceUpdateModule::CommitJournalName, "files.txtNew|files.txt\nfiles.md5New|files.md5\n");
    Restart();
    Launch();
    EXPECT_EQ(Slurp(cache / "files.md5"), Util::md5("moved before the stop"));
    EXPECT_FALSE(fs::exists(cache / "files.md5New"));
    EXPECT_FALSE(fs::exists(cache / ResourceUpdateModule::CommitJournalName));
    EXPECT_TRUE(log.Contains("[ResumeStagedCommit]"));
}

TEST_F(PatchTest, AFullDiskLeavesNoStagedFileAndNothingDamaged) {
    Serve(4, 40000);
    fs::create_directories(cache);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs " + cache.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    StartPatch();
    bool full = StepUntil([&] { return std::find(boxes.begin(), boxes.end(), "Can't update, try again please?") != boxes.end(); });
    for (int i = 0; i < 20; ++i) Step();
    bool done = update->isDown;
    // the run stops behind its box: the finished downloads it holds back go with it
    Restart();
    ExpectNothingDamaged("disk full");
    std::system(("umount " + cache.string()).c_str());
    EXPECT_TRUE(full) << Boxes();
    EXPECT_FALSE(done);
    EXPECT_TRUE(log.Contains("[SaveBytesToFile]"));
}

}  // namespace

// The update component without a file server: start-up, identity choice, bundle mode, folders,
// file lists, the size prompt, the manifest and configuration refresh, the first-run unzip and
// the cache reset.
#include <gtest/gtest.h>
#include <zip.h>

#include "engine/assets/zip_archive.h"
#include "launch/crash_reporter.h"
#include "launch/zip_helper.h"
#include "tests/launch/update_fixture.h"

namespace {

using namespace testing_support;
using Mode = ResourceUpdateModule::DataLoadModeEnum;
using ClientFramework::Util;

// An archive with names as given (libzip keeps them; the engine's writer would refuse them).
void WriteRawZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(za);
    for (auto& [name, text] : entries) {
        zip_source_t* src = zip_source_buffer(za, text.data(), text.size(), 0);
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);
}

class UpdateModuleTest : public UpdateFixture {
protected:
    // A cache that checks out: files.txt listing the cached manifest, its files.md5, the
    // manifest (a copy of the packaged one) and a cached "client.json" of the version.
    void CacheLists(const std::string& cachedVersion, bool md5Intact = true, bool manifestIntact = true) {
        std::string manifest = Slurp(package / "Android" / "Android");
        Put(cache / "Android", manifest);
        std::string listed = manifestIntact ? Util::md5(manifest) : Util::md5("other");
        std::string files = "Android|" + std::to_string(manifest.size()) + "|" + listed + "\n";
        Put(cache / "files.txt", files);
        Put(cache / "files.md5", md5Intact ? Util::md5(files) : Util::md5("x"));
        Put(cache / "client.json", ClientJson(cachedVersion));
        engine::Settings::Instance().SetString("VersionCodeOrBuildNumber", "7");
    }
};

TEST_F(UpdateModuleTest, ANewVersionCodeDeletesOnlyDirectFilesBeforeTheIdentityReadAndCyclesShowTheScreen) {
    PackInto(MakeContent("pkg", "1.0.0"), package);
    CacheLists("9.9.9");  // would win, were it not deleted first
    Put(cache / "unpacked" / "kept.txt", "sub-folders stay");
    auto& settings = engine::Settings::Instance();
    settings.SetString("VersionCodeOrBuildNumber", "6");
    settings.SetInt("ThisisMiniClient", 1);
    settings.SetString("NoticePrefsKey", "[]");
    settings.SetInt("decrypt_to_dpath_finish", 1);

    Launch();
    EXPECT_FALSE(fs::exists(cache / "client.json"));
    EXPECT_TRUE(fs::exists(cache / "unpacked" / "kept.txt"));
    for (const char* key : {"VersionCodeOrBuildNumber", "ThisisMiniClient", "NoticePrefsKey", "decrypt_to_dpath_finish"})
        EXPECT_FALSE(settings.HasKey(key)) << key;
    EXPECT_EQ(update->NowVersionCodeOrBuildNumber(), "7");
    EXPECT_EQ(update->ClientVersionType(), ClientVersionNewType::SPathNew);
    EXPECT_EQ(Client::Version(), "1.0.0");
    EXPECT_EQ(Client::LoadingGroupID(), 4);
    EXPECT_EQ(ResourceUpdateModule::DataLoadMode, Mode::SPathABMode);
    // loose bundles with the packaged copy: the packaged list is taken over as the verified one
    EXPECT_EQ(Slurp(cache / "files_verify.txt"), Slurp(package / "Android" / "files.txt"));
    EXPECT_EQ(CrashReporter::Instance().config().channel, "chan-0");
    EXPECT_TRUE(CrashReporter::Instance().config().exceptionHandler);
    EXPECT_FALSE(CrashReporter::Instance().config().debugMode);

    // the first cycle loads the login scene asynchronously, then opens the screen
    EXPECT_TRUE(panels.empty());
    ASSERT_TRUE(StepUntil([&] { return !panels.empty(); }, 10));
    EXPECT_EQ(panels, std::vector<std::string>{"UIPrefab/UI_ResUpdate_Panel"});
    EXPECT_EQ(screen->connects, 1);
    EXPECT_EQ(logoClosed, 0);
    Step();
    EXPECT_EQ(logoClosed, 1);

    // a later cycle of the process loads it synchronously, in the frame the component starts
    update->ReleaseModule();
    EXPECT_TRUE(screen->closed);
    Step();
    EXPECT_EQ(ResourceUpdateModule::GetInst(), nullptr);
    Launch();
    EXPECT_EQ(panels.size(), 2u);
    EXPECT_EQ(screen->connects, 1);
}

TEST_F(UpdateModuleTest, TheCachedIdentityWinsOnlyWhenNotOlderOnThreePartsAndItsListsCheckOut) {
    struct Case {
        const char *packaged, *cached;
        bool md5Intact, manifestIntact;
        ClientVersionNewType type;
        const char* version;
    } cases[] = {
        {"1.2.3.9", "1.2.3.1", true, true, ClientVersionNewType::DPathNew, "1.2.3.1"},
        {"1.2.4", "1.2.3", true, true, ClientVersionNewType::SPathNew, "1.2.4"},
        {"1.2.3", "1.2.3", false, true, ClientVersionNewType::SPathNew, "1.2.3"},
        {"1.2.3", "1.2.3", true, false, ClientVersionNewType::SPathNew, "1.2.3"},
    };
    for (const Case& c : cases) {
        fs::remove_all(package);
        fs::remove_all(cache);
        PackInto(MakeContent(std::string("pkg") + c.packaged + c.cached, c.packaged), package);
        CacheLists(c.cached, c.md5Intact, c.manifestIntact);
        Launch();
        EXPECT_EQ(update->ClientVersionType(), c.type) << c.packaged << " / " << c.cached;
        EXPECT_EQ(Client::Version(), c.version) << c.packaged << " / " << c.cached;
        engine::DestroyImmediate(update->gameObject());
    }
}

TEST_F(UpdateModuleTest, ClientConfigRowsAndDefaults) {
    ResourceUpdateModule::ClientValues v;
    EXPECT_FALSE(ResourceUpdateModule::ParseClientConfigFile("", v));
    EXPECT_FALSE(ResourceUpdateModule::ParseClientConfigFile(R"({"id": []})", v));  // fewer rows than the client code
    EXPECT_FALSE(ResourceUpdateModule::ParseClientConfigFile("not json", v));
    ASSERT_TRUE(ResourceUpdateModule::ParseClientConfigFile(R"({"id": [1], "version": ["2.0"], "gameid": [5], "sdkid": [9]})", v));
    EXPECT_EQ(v.version, "2.0");
    EXPECT_EQ(v.gameId, "");  // a value that is not text reads as none
    EXPECT_EQ(v.sdkId, 9);
    EXPECT_EQ(v.loadingGroupId, 1);
    EXPECT_EQ(v.logoId, 0);
    EXPECT_EQ(v.fileServerUrl, "");
    ClientConfig defaults;
    EXPECT_EQ(defaults.ToString(), "ver[1.0.0.1],url[http://127.0.0.1:18080/],tdappid[],sdkid[0],gameid[default],LoadingGroupID[1],LogoID[0]");
    Client::SetClientVersionAndFileServerUrl("1", "http://a/;http://b/", "", 0, "", 1, 0);
    EXPECT_EQ(Client::CheckOnlineUrl(), "http://a/packages/com.standin.client");
}

TEST_F(UpdateModuleTest, ACachedConfigurationThatDoesNotReadFallsBackToThePackagedOne) {
    PackInto(MakeContent("pkg", "1.0.0"), package);
    const std::string bad[] = {
        R"({"id": [1], "version": ["1.0.1"], "urls": [], "loading_group_id": [4]})",  // a short column
        R"({"id": [1], "version": ["1.0.1"], "sdkid": [1e300]})",
        R"({"id": [1], "version": ["1.0.1"], "logo_id": ["x"]})",
    };
    for (const std::string& text : bad) {
        ResourceUpdateModule::ClientValues v;
        EXPECT_FALSE(ResourceUpdateModule::ParseClientConfigFile(text, v)) << text;
        CacheLists("1.0.1");
        Put(cache / "client.json", text);
        log.Clear();
        Launch();
        EXPECT_EQ(update->ClientVersionType(), ClientVersionNewType::SPathNew) << text;
        EXPECT_EQ(Client::Version(), "1.0.0") << text;
        EXPECT_EQ(log.Count("[ParseClientConfigFile]"), 1u) << text;
        engine::DestroyImmediate(update->gameObject());
    }
}

TEST_F(UpdateModuleTest, SavedFilesGoInFlushedPiecesUnderAStagedName) {
    for (auto [size, pieces] : {std::pair{0, 0}, std::pair{4096, 1}, std::pair{4097, 2}, std::pair{8192, 2}}) {
        int written = -1;
        std::vector<uint8_t> bytes(size_t(size), 'p');
        ASSERT_TRUE(ResourceUpdateModule::SaveBytesToFile("sub/piece", bytes, &written)) << size;
        EXPECT_EQ(written, pieces) << size;
        EXPECT_EQ(fs::file_size(cache / "sub" / "piece"), size_t(size));
        EXPECT_FALSE(fs::exists(cache / "sub" / "piece.tmp"));
    }
    // the bundle start-up records when each bundle was written
    EXPECT_TRUE(BundleLoadManager::GetInst()->m_ABNameAndDownLoadTime.contains("sub/piece"));
    for (const char* bad : {"../outside", "/abs", "a\\b", ""}) EXPECT_FALSE(ResourceUpdateModule::SaveBytesToFile(bad, {'x'})) << bad;
    EXPECT_FALSE(fs::exists(fs::path(ResourceUpdateModule::DataPath()) / "assets" / "outside"));
}

TEST_F(UpdateModuleTest, BundleModeFollowsZipInfoOnAndroidAndTheManifestElsewhere) {
    struct Case {
        const char* zipinfo;  // null: no file
        Mode mode;
        bool error;
    } cases[] = {{"0\n123\n", Mode::SPathABMode, false}, {"1\n5\nassets0.zip\n", Mode::ZipMode, false},
                 {"x\n5\n", Mode::SPathABMode, true}, {"", Mode::ZipMode, false}, {nullptr, Mode::ZipMode, false}};
    PackInto(MakeContent("pkg", "1.0.0"), package);
    for (const Case& c : cases) {
        fs::remove(package / "Android" / "zipinfo.txt");
        if (c.zipinfo) Put(package / "Android" / "zipinfo.txt", c.zipinfo);
        log.Clear();
        Launch();
        EXPECT_EQ(ResourceUpdateModule::DataLoadMode, c.mode) << (c.zipinfo ? c.zipinfo : "none");
        EXPECT_EQ(log.Contains("Read zipInfoFile Error 0"), c.error);
        engine::DestroyImmediate(update->gameObject());
    }
    auto info = ResourceUpdateModule::ReadZipInfoFile("3\r\nbig\r\na.zip\r\n\r\nb.zip", 0);
    EXPECT_EQ(info.count, 3);
    EXPECT_EQ(info.archives, (std::vector<std::string>{"a.zip", "b.zip"}));
    EXPECT_TRUE(log.Contains("Read zipInfoFile Error 1"));
    EXPECT_TRUE(ResourceUpdateModule::ReadZipInfoFile("0\nx\na.zip", 0).archives.empty());  // loose: nothing more is read

    auto p = engine::Application::profile();
    p.platform = engine::RuntimePlatform::IPhonePlayer;
    engine::Application::SetProfile(p);
    ResourceUpdateModule::m_PlatformName = "Android";  // the packed folder
    Launch();
    EXPECT_EQ(ResourceUpdateModule::DataLoadMode, Mode::SPathABMode);  // the packaged manifest exists
}

TEST_F(UpdateModuleTest, ReadFoldersFollowTheModeTheCopyInUseAndTheLists) {
    PackInto(MakeContent("pkg", "1.0.0", {{"ui_a", "a"}}), package);
    Launch();
    const std::string spath = ResourceUpdateModule::SPath_Url(), dpath = ResourceUpdateModule::DPath_Url();
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("Android"), spath);
    update->SetClientVersionType(ClientVersionNewType::ServerNew_SPath);
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("AndroidNew"), dpath);
    log.Clear();
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("ui_a"), "");  // no manifest in the bundle manager yet
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[AssetBundleLoad]not load manifest:ui_a"));
    update->SetClientVersionType(ClientVersionNewType::SPathNew);
    AssetBundleModule::Initialize();
    update->CheckLocalPathABFileList();
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("ui_a"), spath);
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("unknown"), spath);
    ResourceUpdateModule::DataLoadMode = Mode::ZipMode;
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("ui_a"), dpath);
    // the bundle manager reads through the process-wide side, also after the release
    update->ReleaseModule();
    Step();
    EXPECT_EQ(ResourceUpdateModule::BundleSide().GetDataReadPath("ui_a"), dpath);
}

TEST_F(UpdateModuleTest, FileListsParseAndAVerifiedLineOfADeletedFileIsNotTrusted) {
    PackInto(MakeContent("pkg", "1.0.0"), package);
    Launch();
    std::string good = Util::md5("GOOD");
    update->ReadFileTxt("a|4|" + good + "\r\nb|12\r\nc|big|" + good + "\r\njunk\r\na|4|" + good + "\r\n");
    EXPECT_EQ(update->ABNameAndFileSizeList(), (std::map<std::string, int64_t>{{"a", 4}, {"b", 12}}));
    EXPECT_EQ(ResourceUpdateModule::m_ABNameAndMD5List, (std::map<std::string, std::string>{{"a", good}, {"c", good}}));
    EXPECT_TRUE(update->DownloadFileTxtOk());

    using S = DPathABFileState;
    EXPECT_EQ(ResourceUpdateModule::CheckDPathABFileState("a", false, false, false), S::FileNotExist);
    Put(cache / "a", "GOOD");
    Put(cache / "b", "whatever");
    Put(cache / "c", "BAD!");
    EXPECT_EQ(ResourceUpdateModule::CheckDPathABFileState("a", false, false, false), S::ExistAndMD5Same);
    EXPECT_EQ(ResourceUpdateModule::CheckDPathABFileState("b", false, false, false), S::MD5NotExit);
    EXPECT_EQ(ResourceUpdateModule::CheckDPathABFileState("c", false, false, false), S::ExistAndMD5Diff);
    Put(cache / "cNew", "GOOD");
    EXPECT_EQ(ResourceUpdateModule::CheckDPathABFileState("c", false, true, false), S::ExistAndMD5Same);

    // the verified list vouches for c, then c is deleted: existence is tested first
    Put(cache / "files_verify.txt", "c|4|" + good + "\nshort|3\n");
    update->ReadFileTxtVerify();
    EXPECT_EQ(ResourceUpdateModule::m_ABNameAndMD5List_Verify.size(), 1u);
    EXPECT_TRUE(ResourceUpdateModule::CheckABFileExistAndMD5("c", true, false, false));
    fs::remove(cache / "c");
    EXPECT_FALSE(ResourceUpdateModule::CheckABFileExistAndMD5("c", true, false, false));
    EXPECT_TRUE(ResourceUpdateModule::CheckABFileExistAndMD5("c", true, false, true));  // the caller's own test stands

    // only a file that matches files.txt gets a verified line, written whole
    log.Clear();
    update->AddToFileTxtVerify("a");
    update->AddToFileTxtVerify("b");
    update->AddToFileTxtVerify("gone");
    update->FlushFileTxtVerify();
    EXPECT_EQ(Slurp(cache / "files_verify.txt"), "a|4|" + good + "\nc|4|" + good + "\n");
    EXPECT_TRUE(log.Contains("AddToFileTxtVerify check file can't  find " + (cache / "gone").string()));
    EXPECT_FALSE(fs::exists(cache / "files_verify.txt.tmp"));
}

TEST_F(UpdateModuleTest, OneMegabyteOrMoreAsksThroughTheUpdateNoticeOrShowsTheUpdatingText) {
    PackInto(MakeContent("pkg", "1.0.0", {{"ui_a", "a"}, {"ui_b", "b"}}), package);
    Launch();
    ASSERT_TRUE(StepUntil([&] { return screen != nullptr; }, 10));
    std::string files = "ui_a|1048000|x\nui_b|576|y\nAndroid|1|z\n";
    Put(cache / "files.txt", files);
    Put(cache / "files.md5", Util::md5(files));
    update->TryCheckFileTxt();
    ASSERT_TRUE(update->CheckFileTxtMD5Ok());
    update->ReadFileTxt();
    AssetBundleModule::Initialize();
    update->SetClientVersionType(ClientVersionNewType::ServerNew_SPath);
    bool published = false, showsIt = true;
    int shown = 0;
    std::function<void()> confirm;
    std::string button, address;
    auto& hooks = LaunchHooks::Get();
    hooks.checkNoticeExist = [&](int32_t type) { return published && type == 2; };
    hooks.showNoticeUI = [&](int32_t type, std::function<void()> ok, const std::string& b, const std::string& a, bool manual) {
        ++shown;
        confirm = ok;
        button = b;
        address = a;
        return showsIt && !manual && type == 2;
    };
    // the server's manifest: both bundles changed
    auto serverManifest = *AssetBundleModule::GetInst()->AssetBundleManifestObject();
    auto entries = serverManifest.entries();
    for (auto& e : entries) e.hash = "changed";
    struct Case {
        int64_t bSize;
        bool notice, shows;
        bool continuesAtOnce, updatingText;
    } cases[] = {
        {576, false, true, true, true},    // 1048576 bytes, no notice: text 201 and the bar
        {575, false, true, true, false},   // one byte less: on at once, nothing shown
        {576, true, true, false, true},    // a notice: waits for the player
        {576, true, false, true, true},    // the notice is held back today: on as confirmed
    };
    for (const Case& c : cases) {
        published = c.notice;
        showsIt = c.shows;
        shown = 0;
        screen->texts.clear();
        screen->barShown = false;
        update->ReadFileTxt("ui_a|1048000|x\nui_b|" + std::to_string(c.bSize) + "|y\n");
        engine::AssetBundleManifest m;
        m.SetEntries(entries);
        AssetBundleModule::GetInst()->SetAssetBundleManifestObject(&m);
        update->CheckPatchABFileDiff();
        EXPECT_EQ(update->PatchABFileDiffList(), (std::vector<std::string>{"lua", "lua_config_client", "ui_a", "ui_b"}));
        EXPECT_EQ(update->NeedDownLoadAllSize(), 1048000 + c.bSize);
        EXPECT_EQ(update->IsContinueDownloadABFile(), c.continuesAtOnce) << c.bSize << c.notice << c.shows;
        EXPECT_EQ(shown, c.notice ? 1 : 0);
        if (c.notice && c.shows) {
            EXPECT_EQ(button, ResourceUpdateModule::LauncherText(202, std::string("1.00")));
            EXPECT_EQ(address, "1.00");
            EXPECT_TRUE(screen->texts.empty());
            confirm();
            EXPECT_TRUE(update->IsContinueDownloadABFile());
        }
        bool updating = !screen->texts.empty() && screen->texts.back().first == ResourceUpdateModule::LauncherText(201);
        EXPECT_EQ(updating, c.updatingText) << c.bSize << c.notice << c.shows;
        EXPECT_EQ(screen->barShown, c.updatingText);
    }
}

TEST_F(UpdateModuleTest, TheNewManifestReplacesTheOldAndTheConfigurationOnlyWhenItsBundleIsTheVerifiedOne) {
    PackInto(MakeContent("pkg", "1.0.0"), package);
    Launch();
    Put(cache / "client.json", ClientJson("1.0.0"));
    Put(cache / "client.jsonNew", ClientJson("2.0.0"));
    EXPECT_FALSE(ResourceUpdateModule::RefreshDPathManifestFileAndClientJson());  // no manifest saved in this run
    EXPECT_EQ(Slurp(cache / "client.json"), ClientJson("1.0.0"));
    EXPECT_TRUE(fs::exists(cache / "client.jsonNew"));

    EXPECT_EQ(ResourceUpdateModule::SaveNetAssetBundleManifestToCache({'m'}), "");  // the packaged copy is in use
    update->SetClientVersionType(ClientVersionNewType::ServerNew_SPath);
    Put(cache / "Android", "old manifest");
    EXPECT_EQ(ResourceUpdateModule::SaveNetAssetBundleManifestToCache({'n', 'e', 'w'}), "AndroidNew");
    // client.jsonNew came from a bundle that files.txt does not vouch for: dropped
    update->ReadFileTxt("lua_config_client|3|" + Util::md5("the verified bundle") + "\n");
    EXPECT_FALSE(ResourceUpdateModule::RefreshDPathManifestFileAndClientJson());
    EXPECT_EQ(Slurp(cache / "Android"), "new");
    EXPECT_FALSE(fs::exists(cache / "AndroidNew"));
    EXPECT_FALSE(fs::exists(cache / "AndroidBack"));
    EXPECT_FALSE(fs::exists(cache / "client.jsonNew"));
    EXPECT_EQ(Slurp(cache / "client.json"), ClientJson("1.0.0"));
    EXPECT_TRUE(log.Contains("client.jsonNew does not match the verified lua_config_client"));
}

TEST_F(UpdateModuleTest, FirstRunUnzipGoesTwentyEntriesAFrameAndMarksTheCacheOnlyWhenWhole) {
    std::vector<engine::ZipEntry> entries;
    for (int i = 0; i < 44; ++i) entries.push_back({"b" + std::to_string(i), std::vector<uint8_t>(5000 + size_t(i), uint8_t(i))});
    entries.push_back({"files.txt", {'l'}});
    fs::create_directories(package / "Android");
    ASSERT_TRUE(engine::WriteZipFile((package / "Android" / "assets0.zip").string(), entries));
    Put(package / "Android" / "zipinfo.txt", "45\n1\nassets0.zip\n");
    Launch();
    ASSERT_EQ(ResourceUpdateModule::DataLoadMode, Mode::ZipMode);
    ASSERT_TRUE(StepUntil([&] { return screen != nullptr; }, 10));
    EXPECT_TRUE(update->CheckIsFirstRun());
    screen->texts.clear();
    update->StartCoroutine(update->UnZipAllFilesToDPath());
    int frames = 0;
    while (!update->UnZipABFilesOk() && frames < 20) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 3);  // the copy out of the package, then 20 + 20, then the last 5
    std::vector<std::string> progress;
    for (auto& [a, b] : screen->texts)
        if (!b.empty()) progress.push_back(b);
    EXPECT_EQ(progress, (std::vector<std::string>{"44.44%", "88.89%"}));
    EXPECT_EQ(screen->states.back(), UIResUpdateStateEnum::FirstRunUnzip);
    EXPECT_EQ(screen->bars.back(), 1.0f);
    EXPECT_EQ(ResourceUpdateModule::unzipFileCnt, 45);
    EXPECT_EQ(fs::file_size(cache / "b43"), 5043u);
    EXPECT_FALSE(fs::exists(cache / "assets0.zip"));  // the copy is gone
    EXPECT_EQ(Setting("VersionCodeOrBuildNumber"), "7");
    EXPECT_EQ(Slurp(cache / "files_verify.txt"), "l");
    EXPECT_FALSE(ResourceUpdateModule::IsMiniClient());
    EXPECT_FALSE(update->CheckIsFirstRun());
    // a first line 1 marks a mini client, whose progress then runs past 100 %
    Put(package / "Android" / "zipinfo.txt", "1\n1\nassets0.zip\n");
    screen->texts.clear();
    bool complete = false;
    update->StartCoroutine(update->UnZipABFilesToDPath(&complete));
    ASSERT_TRUE(StepUntil([&] { return complete; }, 10));
    EXPECT_TRUE(ResourceUpdateModule::IsMiniClient());
    EXPECT_EQ(screen->texts[1].second, "2000.00%");
    // an archive copy left behind makes the next start a first run again
    Put(cache / "left.zip", "");
    EXPECT_TRUE(update->CheckIsFirstRun());
    fs::remove(cache / "left.zip");
    // a changed version code with an intact verified list deletes the cache
    versionCode = 8;
    update->CheckLocalBundleVersion();
    EXPECT_FALSE(fs::exists(cache / "b0"));
}

TEST_F(UpdateModuleTest, AFailedUnzipStaysBehindBox208AndLeavesTheCacheUnmarked) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no zipinfo", [] {}},
        {"missing archive", [&] { Put(package / "Android" / "zipinfo.txt", "45\n1\nassets0.zip\n"); }},
        {"empty archive copy",
         [&] {
             Put(package / "Android" / "zipinfo.txt", "3\n1\nassets0.zip\n");
             Put(package / "Android" / "assets0.zip", "");
         }},
        {"unsafe entry",
         [&] {
             Put(package / "Android" / "zipinfo.txt", "2\n1\nassets0.zip\n");
             WriteRawZip(package / "Android" / "assets0.zip", {{"ok\\inner.txt", "fine"}, {"../evil", "outside"}});
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(package / "Android");
        fs::create_directories(package / "Android");
        fs::remove_all(cache);
        engine::Settings::Instance().DeleteAll();
        c.arrange();
        Launch();
        ASSERT_TRUE(StepUntil([&] { return screen != nullptr; }, 10));
        boxes.clear();  // the tip of the missing packaged configuration
        update->StartCoroutine(update->UnZipAllFilesToDPath());
        ASSERT_TRUE(StepUntil([&] { return update->UnZipABFilesOk(); }, 20)) << c.name;
        EXPECT_EQ(boxes, std::vector<std::string>{ResourceUpdateModule::LauncherText(208)}) << c.name;
        EXPECT_FALSE(engine::Settings::Instance().HasKey("VersionCodeOrBuildNumber")) << c.name;
        EXPECT_FALSE(fs::exists(cache / "files_verify.txt")) << c.name;
        EXPECT_FALSE(fs::exists(cache / ".." / "evil")) << c.name;
        EXPECT_TRUE(update->CheckIsFirstRun()) << c.name;
        engine::DestroyImmediate(update->gameObject());
        screen = nullptr;
    }
    EXPECT_EQ(Slurp(cache / "ok" / "inner.txt"), "fine");  // "\" in entry names reads as "/"
}

TEST_F(UpdateModuleTest, CacheResetConfirmedOnTheScreenRestartsTheRunCancelLeavesAllAsItWas) {
    PackInto(MakeContent("pkg", "1.0.0"), package);
    Launch();
    ASSERT_TRUE(StepUntil([&] { return screen != nullptr; }, 10));
    Put(cache / "bundle", "x");
    Put(cache / "unpacked" / "kept", "x");
    update->DeleteLocalCacheDialog(false);
    EXPECT_EQ(boxes.back(), ResourceUpdateModule::LauncherText(110));
    EXPECT_FALSE(screen->pictures);
    pendingCancel();
    EXPECT_TRUE(screen->pictures);
    EXPECT_TRUE(fs::exists(cache / "bundle"));
    EXPECT_FALSE(update->IsResetting);

    update->DeleteLocalCacheDialog(false);
    ConfirmBox();
    EXPECT_TRUE(update->IsResetting);
    EXPECT_EQ(clearedAll, 1);
    EXPECT_FALSE(fs::exists(cache / "bundle"));
    EXPECT_TRUE(fs::exists(cache / "unpacked" / "kept"));
    // before the bundle start-up: no bundle manager; the connection closes, the run restarts
    EXPECT_EQ(netClosed, 1);
    EXPECT_EQ(screen->texts.back().first, ResourceUpdateModule::LauncherText(104));
    EXPECT_EQ(screen->connects, 2);
    EXPECT_EQ(jumps, 0);

    // with the host object the screen would go with the panels: the login manager's return
    // to the update check takes over
    struct HostStandIn : engine::Behaviour {};
    AppFacade::Instance().AddManager(ManagerName::Game, engine::GameObject::Create("GameManager")->AddComponent<HostStandIn>());
    update->DeleteLocalCacheDialog(false);
    ConfirmBox();
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(screen->connects, 2);
    Step();
    EXPECT_EQ(ResourceUpdateModule::GetInst(), nullptr);
}

TEST_F(UpdateModuleTest, TheIdentityReadersWithoutACaller) {
    PackInto(MakeContent("pkg", "1.2.0"), package);
    Launch();
    Client::SetClientVersionAndFileServerUrl("0", "", "", 0, "", 1, 0);
    update->ReadSPathVersinFile();
    EXPECT_EQ(Client::Version(), "1.2.0");
    std::string text;
    EXPECT_TRUE(ResourceUpdateModule::ReadABFile((package / "Android" / "lua_config_client").string(), text));
    EXPECT_EQ(text, ClientJson("1.2.0"));
    EXPECT_TRUE(ResourceUpdateModule::ReadABFile((package / "Android" / "lua").string(), text));  // a bundle without it
    EXPECT_EQ(text, "");
    EXPECT_TRUE(log.Contains("ReadClientJsonFromABFile_String Error"));
    EXPECT_FALSE(ResourceUpdateModule::ReadABFile((package / "Android" / "files.txt").string(), text));
    EXPECT_EQ(ResourceUpdateModule::LoadAbFromPath((package / "Android" / "files.txt").string()), nullptr);
    EXPECT_EQ(ResourceUpdateModule::GetUrlFromUrls({"https://a/", "https://b/"}), "https://b/");
    EXPECT_EQ(ResourceUpdateModule::GetUrlFromUrls({"https://a/"}), "");
    fs::remove(package / "Android" / "lua_config_client");
    update->ReadSPathVersinFile();
    EXPECT_EQ(boxes.back(), "<color=red>SPath lua_config_client can't find</color>");
    EXPECT_EQ(Client::Version(), "1.2.0");
}

TEST_F(UpdateModuleTest, ZipHelperPacksUnpacksAndEnciphersUnderTheSetKey) {
    Put(root / "in" / "a.txt", "alpha");
    Put(root / "in" / "sub" / "b.txt", "beta");
    ASSERT_TRUE(ZipHelper::ZipFile((root / "in" / "a.txt").string(), (root / "one.zip").string(), 9, 1024));
    ASSERT_TRUE(ZipHelper::ZipFileDirectory((root / "in").string(), (root / "all.zip").string()));
    EXPECT_FALSE(ZipHelper::ZipFile((root / "in" / "none.txt").string(), (root / "x.zip").string()));
    EXPECT_TRUE(log.Contains("指定要压缩的文件: " + (root / "in" / "none.txt").string() + " 不存在!"));
    Put(root / "out" / "a.txt", "kept");
    ASSERT_TRUE(ZipHelper::UnZip((root / "all.zip").string(), (root / "out").string(), false));
    EXPECT_EQ(Slurp(root / "out" / "a.txt"), "kept");
    EXPECT_EQ(Slurp(root / "out" / "sub" / "b.txt"), "beta");
    ASSERT_TRUE(ZipHelper::UnZip((root / "one.zip").string(), (root / "out").string(), true));
    EXPECT_EQ(Slurp(root / "out" / "a.txt"), "alpha");
    // scrambled with the code, by file name; the callback counts the files
    std::vector<int32_t> counted;
    ASSERT_TRUE(ZipHelper::ZipFiles({(root / "in" / "a.txt").string(), (root / "in" / "sub" / "b.txt").string()}, (root / "code.zip").string(),
                                    [&](int32_t n) { counted.push_back(n); }, 1));
    EXPECT_EQ(counted, (std::vector<int32_t>{1, 2}));
    auto entries = engine::ReadZipFile((root / "code.zip").string());
    ASSERT_TRUE(entries && entries->size() == 2);
    EXPECT_EQ((*entries)[0].data, Util::EncryptBuff({'a', 'l', 'p', 'h', 'a'}, 1));
    // a name that would leave the folder is refused
    WriteRawZip(root / "evil.zip", {{"../escaped.txt", "x"}});
    EXPECT_FALSE(ZipHelper::UnZip((root / "evil.zip").string(), (root / "out").string(), true));
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));
    EXPECT_EQ(ZipHelper::GetMD5HashFromFile({'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");

    // no key ships: nothing is enciphered until one is set
    EXPECT_EQ(ZipHelper::EncryptString("x"), "");
    EXPECT_TRUE(log.Contains("[ZipHelper]no cipher key"));
    engine::Settings::Instance().SetString(ZipHelper::kKeySetting, "AQIDBAUGBwg=");
    engine::Settings::Instance().SetString(ZipHelper::kIvSetting, "AQIDBAUGBwgAAAAAAAAAAAAA");
    EXPECT_EQ(ZipHelper::EncryptString("\n"), "8lGfpkhQuoo=");  // DES-CBC, PKCS #7, the first 8 bytes of the vector
    EXPECT_EQ(ZipHelper::DecryptString(ZipHelper::EncryptString("账号 account")), "账号 account");
    EXPECT_EQ(ZipHelper::DecryptString("not base64!"), "");
    engine::Settings::Instance().SetString(ZipHelper::kKeySetting, "CAcGBQQDAgE=");
    EXPECT_EQ(ZipHelper::DecryptString("8lGfpkhQuoo="), "");  // another key: the padding does not check out
}

TEST_F(UpdateModuleTest, PackagedFilesTheCacheLacksAreCopiedScrambledOneAFrame) {
    PackInto(MakeContent("pkg", "1.0.0"), package);
    Launch();
    Put(cache / "lua", "already here");
    const std::string listed = Slurp(package / "Android" / "files.txt");
    bool done = false;
    auto run = [](ResourceUpdateModule* u, bool* flag) -> engine::Task {
        co_await u->DecryptAllFilesToDPath();
        *flag = true;
    };
    update->StartCoroutine(run(update, &done));
    int frames = 0;
    while (!done && frames < 100) Step(), ++frames;
    EXPECT_TRUE(done);
    size_t files = 0;
    for (auto& e : fs::directory_iterator(package / "Android")) files += e.is_regular_file();
    EXPECT_GE(frames, int(files) - 1);
    EXPECT_EQ(Slurp(cache / "lua"), "already here");
    auto scrambled = Slurp(cache / "files.txt");
    EXPECT_EQ(std::vector<uint8_t>(scrambled.begin(), scrambled.end()), Util::EncryptBuff({listed.begin(), listed.end()}, Util::ClientCode));
    EXPECT_EQ(engine::Settings::Instance().GetInt("decrypt_to_dpath_finish"), 1);
}

TEST_F(UpdateModuleTest, SpeedTexts) {
    EXPECT_EQ(BundleLoadManager::SpeedText(1024), "1024 B/s");
    EXPECT_EQ(BundleLoadManager::SpeedText(1025), "1.00 K/s");
    EXPECT_EQ(BundleLoadManager::SpeedText(1048576), "1024.00 K/s");
    EXPECT_EQ(BundleLoadManager::SpeedText(1048577 * 2), "2.00 M/s");
    EXPECT_EQ(BundleLoadManager::SpeedText(0), "0 B/s");
}

}  // namespace

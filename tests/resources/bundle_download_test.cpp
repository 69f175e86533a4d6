/*
 * Runs bundle downloads over real HTTP against a server on the loopback address and checks what
 * gets stored, retried and reported. The server answers on its own thread while the test thread
 * steps frames, so the tests poll for a result instead of counting frames. Requests go through the
 * bundle manager, and each outcome is read back from its finished list, the captured log, the
 * recorded message boxes and the files on disk. A failing download ends in an error box, and
 * calling boxOk plays the user who confirms it.
 */
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/util.h"

#include "tests/resources/bundle_fixture.h"

namespace {

class DownloadTest : public testing_support::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        Pack({{"patch", {}, {{"a.txt", "a"}}}});
        server.Get("/Android/patch", [](const httplib::Request&, httplib::Response& res) { res.set_content("PATCHBYTES", "application/octet-stream"); });
        // Same length as the listed bytes, last letter changed: a check of the size alone would
        // accept this answer, so only the digest can refuse it.
        server.Get("/Android/wrong", [](const httplib::Request&, httplib::Response& res) { res.set_content("PATCHBYTEZ", "application/octet-stream"); });
        server.Get("/Android/flaky", [this](const httplib::Request&, httplib::Response& res) {
            // The post-increment makes just the first answer bad: the counter reads 0 then, and 1
            // or more on later requests.
            res.set_content(flakyAnswers++ == 0 ? "PATCHBYTEZ" : "PATCHBYTES", "application/octet-stream");
        });
        server.Get("/Android/drop", [](const httplib::Request&, httplib::Response& res) {
            // Announces 5000 bytes but sends 7. The provider is then called again with offset 7
            // and returns false, which cuts the transfer, so the client sees a body shorter than
            // promised.
            res.set_content_provider(5000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                sink.write("partial", 7);
                return true;
            });
        });
        // one request per connection: the client keeps idle connections open, which would hold
        // stop() for the keep-alive time
        server.set_keep_alive_max_count(1);
        // Binding comes before the thread starts, so the port the system picked is already known
        // when the download URL is built.
        port = server.bind_to_any_port("127.0.0.1");
        // The wait that follows makes sure the server is accepting before a test sends a request
        // or tear-down calls stop().
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Start() also creates the update component, so it has to run before the list is handed to
        // update.
        m = &Start();
        // the list downloads are checked against: "wrong" arrives with other bytes than listed
        std::string md5 = ClientFramework::Util::md5("PATCHBYTES");
        // Each line holds name, size and digest. No route serves "missing", so its requests are
        // answered with an HTTP error.
        update->ReadFileTxt("patch|10|" + md5 + "\nwrong|10|" + md5 + "\nflaky|10|" + md5 + "\ndrop|5000|" + md5 + "\nmissing|1|" + md5 + "\n");
        // The manager appends the platform folder to this base, which is why the routes above
        // begin with /Android/.
        AssetBundleModule::SetSourceAssetBundleURL("http://127.0.0.1:" + std::to_string(port) + "/");
    }
    void TearDown() override {
        // stop() makes the listening call return; without it join() would wait for ever. Both come
        // before the base tear-down, so no handler is running while the world goes away.
        server.stop();
        thread.join();
        BundleFixture::TearDown();
    }
    // Real transfers: frames are stepped until the condition holds.
    bool StepUntil(const std::function<bool()>& cond) {
        // Gives up after 5000 frames of at least 1 ms each, so a stuck download fails the test
        // after some seconds instead of hanging it.
        for (int i = 0; i < 5000; ++i) {
            if (cond()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last step may have fulfilled the condition, so it is checked once more.
        return cond();
    }
    httplib::Server server;
    std::thread thread;
    // Atomic because the handlers that change it run on the server's threads. GoogleTest builds a
    // new fixture for each test, so it starts at 0 every time.
    std::atomic<int> flakyAnswers{0};
    int port = 0;
    AssetBundleModule* m = nullptr;
};

TEST_F(DownloadTest, FinishedPatchIsStoredAndCallsNoCallback) {
    bool called = false;
    m->DownLoadAssetBundle("patch", [&](LoadedAB*) { called = true; });
    m->DownLoadAssetBundle("patch", [&](LoadedAB*) { called = true; });  // joins
    // The list names collected downloads, not running ones, so a name just requested is not in it.
    EXPECT_FALSE(m->IsInDownLoadList("patch"));
    ASSERT_TRUE(StepUntil([&] { return m->IsInDownLoadList("patch"); }));
    EXPECT_FALSE(called);
    // a patch bundle waits under its staged name until the whole patch takes effect
    EXPECT_FALSE(std::filesystem::exists(ResourceUpdateModule::DataPath() + "assets/Android/patch"));
    std::ifstream in(ResourceUpdateModule::DataPath() + "assets/Android/patchNew");
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(body, "PATCHBYTES");
}

TEST_F(DownloadTest, SixTriesThenTheErrorBoxUntilConfirmedThenAFreshBudget) {
    for (const char* name : {"missing", "drop", "wrong"}) {
        log.Clear();
        boxes.clear();
        m->DownLoadAssetBundle(name, nullptr);
        ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); })) << name;
        // Tries are numbered from 0, so six tries log retry 0 to 5 once each and retry 6 must not
        // appear.
        for (int i = 0; i <= 5; ++i) EXPECT_EQ(log.Count(",retry:" + std::to_string(i)), 1u) << name << " try " << i;
        EXPECT_EQ(log.Count(",retry:6"), 0u);
        EXPECT_EQ(boxes.front(), "Can't update, try again please?");
        // One box was shown when the wait ended; three more frames ask three more times, which
        // makes the 4 expected below.
        Step(3);
        EXPECT_EQ(boxes.size(), 4u);  // asked again every frame; the box manager refuses duplicates
        EXPECT_FALSE(m->IsInDownLoadList(name));
        log.Clear();
        boxOk();
        ASSERT_TRUE(StepUntil([&] { return log.Contains(",retry:1"); })) << name;
        EXPECT_EQ(log.Count(",retry:0"), 1u);  // counted again from 0
        // More than 4 boxes means the second budget is used up too and the error box is back.
        ASSERT_TRUE(StepUntil([&] { return boxes.size() > 4; }));
        boxOk();  // the error state outlives a reset
        AssetBundleModule::GetInst()->AssetBundleModuleReset();
    }
}

// Each try is judged by its own bytes: a refused answer names the digest of what arrived, and the
// try after it is judged afresh.
TEST_F(DownloadTest, EachTryIsCheckedAgainstTheListByTheBytesThatArrived) {
    const std::string good = ClientFramework::Util::md5("PATCHBYTES"), bad = ClientFramework::Util::md5("PATCHBYTEZ");
    // The expected log text holds the digest of the received bytes first and the listed one
    // second; the try number is appended in the loop.
    const std::string refused = ": md5 " + bad + " differs from files.txt " + good + ",retry:";
    struct Case {
        const char* name;
        size_t refusals;  // tries refused before the download ends
        bool stored;
    } cases[] = {{"patch", 0, true}, {"flaky", 1, true}, {"wrong", 6, false}};
    for (const Case& c : cases) {
        log.Clear();
        boxes.clear();
        m->DownLoadAssetBundle(c.name, nullptr);
        // Ends on either outcome, stored or error box, so a wrong result is reported by the checks
        // below and not by a timeout.
        ASSERT_TRUE(StepUntil([&] { return m->IsInDownLoadList(c.name) || !boxes.empty(); })) << c.name;
        // Looks one try past the budget. For "flaky" only retry 0 may be logged; for "wrong"
        // retries 0 to 5 are, and 6 is not.
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(log.Count(std::string("[AssetBundleLoad]") + c.name + refused + std::to_string(i)), i < c.refusals ? 1u : 0u)
                << c.name << " try " << i;
        EXPECT_EQ(boxes.empty(), c.stored) << c.name;
        std::string path = ResourceUpdateModule::DataPath() + "assets/Android/" + c.name + "New";
        EXPECT_EQ(std::filesystem::exists(path), c.stored) << c.name;
        if (c.stored) {
            std::ifstream in(path);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "PATCHBYTES") << c.name;
        }
    }
}

TEST_F(DownloadTest, ErrorBoxHoldsBackEvenFinishedDownloads) {
    m->DownLoadAssetBundle("missing", nullptr);
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
    m->DownLoadAssetBundle("patch", nullptr);
    // 200 frames of at least 1 ms leave the local transfer ample time to finish, so its absence
    // from the list comes from the open box.
    for (int i = 0; i < 200; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(m->IsInDownLoadList("patch"));  // finished, not collected
    boxOk();
    EXPECT_TRUE(StepUntil([&] { return m->IsInDownLoadList("patch"); }));
}

TEST_F(DownloadTest, StoringFailureFailsTheDownloadAndKeepsTheOldFile) {
    std::string folder = ResourceUpdateModule::DataPath() + "assets/Android/";
    // the temporary names cannot be written, the transfer's nor the store's
    std::filesystem::create_directories(folder + "patch.tmp");
    std::filesystem::create_directories(folder + "patchNew.tmp");
    std::filesystem::create_directories(folder + "patchNew.download");
    // An older bundle under the final name; a failed store must leave its content as it is.
    std::ofstream(folder + "patch") << "OLD";
    EXPECT_FALSE(update->SaveBytesToFile("patch", {'N', 'E', 'W'}));
    EXPECT_TRUE(log.Contains("[SaveBytesToFile]patch: cannot open"));
    m->DownLoadAssetBundle("patch", nullptr);
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
    std::ifstream in(folder + "patch");
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(body, "OLD");
    // A name with a parent folder in it is turned down for the name itself, with its own log text.
    EXPECT_FALSE(update->SaveBytesToFile("../outside", {'x'}));
    EXPECT_TRUE(log.Contains("[SaveBytesToFile]refused bundle name:../outside"));
}

TEST_F(DownloadTest, DiskFullLeavesNoFileUnderTheFinalName) {
    std::string folder = ResourceUpdateModule::DataPath() + "assets/Android";
    std::filesystem::create_directories(folder);
    // Mounting needs rights that many machines do not give, so a failing command skips the test.
    // The 64 KiB file system cannot hold the 512 KiB written next.
    if (std::system(("mount -t tmpfs -o size=64k tmpfs " + folder + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    std::vector<uint8_t> big(512 * 1024, 'b');
    bool ok = update->SaveBytesToFile("big", big);
    // Both files are looked up before the unmount, because the mounted content disappears with it.
    // The expectations follow after it, so the folder is an ordinary one again when the fixture
    // cleans up.
    bool finalExists = std::filesystem::exists(folder + "/big");
    bool tempExists = std::filesystem::exists(folder + "/big.tmp");
    std::system(("umount " + folder).c_str());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(finalExists);
    EXPECT_FALSE(tempExists);
}

}  // namespace

/*
 * Runs real HTTP transfers against a server inside the test process and checks what a WebRequest
 * reports and leaves behind. A test sets the options on a request, calls Send(), then steps frames
 * through StepUntilDone until the transfer, which runs on another thread, is seen as done. The
 * server's paths each play one behaviour: a good body, a cut connection, a stall, an endless body
 * or a redirect. Handlers that stall watch the shared `stopping` flag, which has to be set before
 * the server can shut down promptly.
 */
#include <httplib.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/net_request.h"
#include "engine/settings.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace engine;

// A loopback HTTP server on a free port, served from a thread of its own.
class LoopbackServer {
public:
    // Handlers are registered before the server starts to listen. Those that call Url() do so per
    // request, when `port` has long been set.
    LoopbackServer() {
        server.Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "application/octet-stream");
        });
        server.Get("/varied", [](const httplib::Request&, httplib::Response& res) { res.set_content(Varied(), "application/octet-stream"); });
        server.Get("/large", [](const httplib::Request&, httplib::Response& res) { res.set_content(Large(), "application/octet-stream"); });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "application/octet-stream"); });
        server.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
            // announces 100000 bytes, sends 1000, then drops the connection
            res.set_content_provider(100000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call, at offset 0, sends 1000 bytes; the
                                         // second sees offset 1000 and returns false, which ends
                                         // the response 99000 bytes short. The client has its 200
                                         // status by then.
                                         if (offset > 0) return false;
                                         std::string part(1000, 'y');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waits about 3 s (300 x 10 ms) in short naps, so that a change of `stopping` is
            // noticed within one nap.
            for (int i = 0; i < 300 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        // accepts and never answers (until the server stops)
        server.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            // About 20 s, far longer than the stall and low-speed tests need, so the answer cannot
            // arrive before they have made their point.
            for (int i = 0; i < 2000 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        // a body much longer than its file list would say, sent without a declared length
        server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                std::string part(65536, 'z');
                sink.write(part.data(), part.size());
                // Ends a little past 64 MiB (64u << 20 = 67108864 bytes), so that even a client
                // that ignores its limit gets to an end.
                if (offset > (64u << 20)) sink.done();
                return true;
            });
        });
        // The rest of the path is the redirect target. "loop" and "local" are short names for
        // addresses that contain the port, which is known only at run time; "loop" leads back to
        // itself.
        server.Get(R"(/redirect/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string to = req.matches[1];
            if (to == "loop") to = Url("/redirect/loop");
            if (to == "local") to = Url("/file.bin");
            res.set_redirect(to);
        });
        server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("userId") + "|" + req.get_param_value("appId"), "text/plain");
        });
        // one request per connection: the client keeps idle connections open, which would hold
        // stop() for the keep-alive time
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until stop(), hence the thread. The loop that follows holds
        // the constructor until the server is running, so no test can send a request too early.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // The order matters: the flag lets sleeping handlers return, stop() ends the listening,
        // and join() waits for it. With the flag set later, a /silent handler could hold the join
        // for up to 20 s; without the join, destroying the running thread would end the process.
        stopping = true;
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Several transfer chunks of bytes that never repeat a chunk.
    static std::string Varied(size_t size = 100000) {
        std::string bytes(size, '\0');
        // The i / 251 term breaks the period of 256 that i * 131 has on its own: byte 0 is 0, but
        // byte 256 is (33536 + 1) & 0xff = 1. A chunk lost, doubled or swapped therefore changes
        // the digest.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131 + i / 251) & 0xff);
        return bytes;
    }
    // Past the size hashed on the main thread: the worker takes the digest over mid-transfer.
    static std::string Large() { return Varied(WebRequest::kMainThreadHashBytes * 3 + 17); }

    httplib::Server server;
    std::thread thread;
    // Written by the test's thread and read by the handlers on the server's threads, so it must be
    // atomic.
    std::atomic<bool> stopping{false};
    int port = 0;
};

class WebRequestTest : public testing_support::WorldFixture {
protected:
    // Real transfers finish on their own threads; frames are stepped until the request is done.
    void StepUntilDone(const std::shared_ptr<WebRequest>& r) {
        // Gives up after 5000 rounds of at least 1 ms each, so a request that hangs fails the test
        // instead of blocking it. Time limits under test have to stay well below these 5 s.
        for (int i = 0; i < 5000 && !r->isDone(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // ASSERT leaves only this helper; the calling test goes on after a failure here.
        ASSERT_TRUE(r->isDone()) << r->url();
    }
    // GoogleTest makes a new fixture for each test, so each has its own server and port, and a
    // `stopping` set by one test does not reach the next.
    LoopbackServer server;
};

TEST_F(WebRequestTest, GetToMemoryAndToFileCompleteOnTheMainThread) {
    auto r = WebRequest::Get(server.Url("/file.bin"))->Send();
    bool continued = false;
    std::thread::id mainThread = std::this_thread::get_id();
    // Added after Send() and still expected to run, on the thread that steps the frames.
    r->OnCompleted([&] { continued = std::this_thread::get_id() == mainThread; });
    StepUntilDone(r);
    EXPECT_TRUE(continued);
    EXPECT_EQ(r->result(), WebRequest::Result::Success);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->data().size(), 100000u);
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);

    // The test does not create the "dl" folder itself; the request has to cope with that.
    std::string target = (root / "dl" / "file.bin").string();
    auto f = WebRequest::GetFile(server.Url("/file.bin"), target)->Send();
    StepUntilDone(f);
    EXPECT_EQ(f->result(), WebRequest::Result::Success);
    // This overload of file_size throws when the file is missing, which fails the test as well.
    EXPECT_EQ(std::filesystem::file_size(target), 100000u);
    EXPECT_FALSE(std::filesystem::exists(target + ".download"));
}

TEST_F(WebRequestTest, FailuresAreReportedAndLeaveNoFile) {
    struct Case {
        std::string path;
        WebRequest::Result result;
        long status;
    };
    for (const Case& c : {Case{"/missing", WebRequest::Result::ProtocolError, 404},
                          Case{"/drop", WebRequest::Result::ConnectionError, 200}}) {
        // The status is part of the name (out404, out200), so the two cases never look at each
        // other's file.
        std::string target = (root / ("out" + std::to_string(c.status))).string();
        auto f = WebRequest::GetFile(server.Url(c.path), target)->Send();
        StepUntilDone(f);
        EXPECT_EQ(f->result(), c.result) << c.path;
        EXPECT_EQ(f->responseCode(), c.status) << c.path;
        EXPECT_FALSE(f->error().empty()) << c.path;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.path;
        EXPECT_FALSE(std::filesystem::exists(target + ".download")) << c.path;
    }
    // Nothing is expected to listen on port 1, so the connection itself fails and no response
    // exists.
    auto refused = WebRequest::Get("http://127.0.0.1:1/nothing")->Send();
    StepUntilDone(refused);
    EXPECT_TRUE(refused->isNetworkError());
}

// Gives lowercase hex, high half of each byte first: 0x3f becomes "3f". MD5 fills 16 bytes, so the
// result has 32 characters, also for an empty input; that keeps the digest of an empty body apart
// from "", which stands for no digest.
std::string Md5Hex(const std::vector<uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// The digest, made on the main thread for a short body and taken over by the worker mid-transfer
// for a long one, must describe exactly the bytes received, and exist only for a body that
// arrived whole.
TEST_F(WebRequestTest, TheBodyDigestDescribesExactlyTheBytesOfASuccessfulTransfer) {
    struct Case {
        const char* path;
        bool hash;
        bool digest;
    } cases[] = {
        {"/varied", true, true}, {"/large", true, true},     {"/empty", true, true},
        {"/varied", false, false}, {"/missing", true, false}, {"/drop", true, false},
    };
    for (const Case& c : cases) {
        auto r = WebRequest::Get(server.Url(c.path));
        // Set before Send(), like the other options in these tests, so that it holds from the
        // first byte.
        r->hashBody = c.hash;
        r->Send();
        StepUntilDone(r);
        if (c.digest) {
            EXPECT_EQ(r->result(), WebRequest::Result::Success) << c.path;
            EXPECT_EQ(r->bodyMd5(), Md5Hex(r->data())) << c.path;
        } else {
            EXPECT_EQ(r->bodyMd5(), "") << c.path << " hashed " << c.hash;
        }
    }
    // The loop compares the digest with the bytes received, which would agree even if both lacked
    // a chunk. This compares it with the bytes the server sent.
    auto varied = WebRequest::Get(server.Url("/varied"));
    varied->hashBody = true;
    varied->Send();
    StepUntilDone(varied);
    std::string expected = LoopbackServer::Varied();
    EXPECT_EQ(varied->bodyMd5(), Md5Hex(std::vector<uint8_t>(expected.begin(), expected.end())));
    varied->Dispose();  // the digest goes with the bytes
    EXPECT_EQ(varied->bodyMd5(), "");
}

// A body the worker stores at the path: whole and the caller's once taken from a successful
// transfer; gone with a failure, or with a request dropped or disposed before it was taken; in
// memory when it cannot be written.
TEST_F(WebRequestTest, AStoredBodyIsTheCallersOnlyWhenTakenFromASuccessfulTransfer) {
    namespace fs = std::filesystem;
    // Returns a finished request whose stored file has not been taken yet, so that each case can
    // decide what happens to it next.
    auto send = [&](const char* path, const fs::path& to) {
        auto r = WebRequest::Get(server.Url(path));
        r->hashBody = true;
        r->storeTo = to.string();
        r->Send();
        StepUntilDone(r);
        return r;
    };
    const std::string expected = LoopbackServer::Varied();
    const fs::path kept = root / "kept.bin";
    auto r = send("/varied", kept);
    ASSERT_EQ(r->result(), WebRequest::Result::Success) << r->error();
    EXPECT_TRUE(r->data().empty());  // on disk, not in memory
    EXPECT_EQ(r->downloadedBytes(), expected.size());
    EXPECT_EQ(r->bodyMd5(), Md5Hex(std::vector<uint8_t>(expected.begin(), expected.end())));
    EXPECT_EQ(r->TakeStoredFile(), kept.string());
    // The path is handed over once; a second call gets an empty string.
    EXPECT_EQ(r->TakeStoredFile(), "");
    // The request goes before the file is read, to prove that a taken file outlives it.
    r.reset();
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    const std::string large = LoopbackServer::Large();
    // Stores over the file left by the first transfer, this time with a body long enough for the
    // worker to take over the digest.
    auto stored = send("/large", kept);
    EXPECT_TRUE(stored->data().empty());
    EXPECT_EQ(stored->bodyMd5(), Md5Hex(std::vector<uint8_t>(large.begin(), large.end())));
    EXPECT_EQ(stored->TakeStoredFile(), kept.string());

    const fs::path untaken = root / "untaken.bin";
    // The next cases share one path. Each ends with the file gone, so a leftover from one cannot
    // pass for the result of another.
    auto dropped = send("/varied", untaken);
    EXPECT_TRUE(fs::exists(untaken));
    dropped.reset();
    EXPECT_FALSE(fs::exists(untaken));
    auto disposed = send("/varied", untaken);
    disposed->Dispose();
    EXPECT_FALSE(fs::exists(untaken));
    EXPECT_EQ(disposed->TakeStoredFile(), "");

    // One response is complete but carries an error status, the other has a good status but a
    // short body; neither may leave a file.
    for (const char* failing : {"/missing", "/drop"}) {
        auto f = send(failing, untaken);
        EXPECT_NE(f->result(), WebRequest::Result::Success) << failing;
        EXPECT_EQ(f->TakeStoredFile(), "") << failing;
        EXPECT_FALSE(fs::exists(untaken)) << failing;
    }
    // a store that fails hands the body over in memory
    const fs::path nowhere = root / "no-such-folder" / "x.bin";
    // Being unable to write is not a failed transfer: the result stays Success, no path is
    // offered, and the complete body is in memory.
    auto unwritable = send("/varied", nowhere);
    EXPECT_EQ(unwritable->result(), WebRequest::Result::Success);
    EXPECT_EQ(unwritable->TakeStoredFile(), "");
    EXPECT_EQ(unwritable->text(), expected);
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(WebRequestTest, HeadGivesTheStatusAndPostSendsTheForm) {
    auto head = WebRequest::Head(server.Url("/missing"))->Send();
    auto ok = WebRequest::Head(server.Url("/file.bin"))->Send();
    // The space and the & must be escaped in the form. Sent raw, the & would end the field and the
    // server would echo "u 1|77".
    auto post = WebRequest::Post(server.Url("/form"), {{"userId", "u 1&2"}, {"appId", "77"}})->Send();
    StepUntilDone(head);
    // The three requests are under way together; stepping for one moves the others along too.
    StepUntilDone(ok);
    StepUntilDone(post);
    EXPECT_EQ(head->responseCode(), 404);
    EXPECT_EQ(ok->responseCode(), 200);
    // The same path gives 100000 bytes to a GET, so an empty body shows that HEAD fetched only the
    // headers.
    EXPECT_TRUE(ok->data().empty());
    EXPECT_EQ(post->text(), "u 1&2|77");
}

TEST_F(WebRequestTest, TimeOutAndAbortEndTheRequest) {
    auto timed = WebRequest::Get(server.Url("/slow"));
    // The handler answers after about 3 s, so this limit is reached first.
    timed->timeout = 1;
    timed->Send();
    auto aborted = WebRequest::Get(server.Url("/slow"))->Send();
    // One frame passes before the abort, so it meets a request that is already under way.
    Step();
    aborted->Abort();
    StepUntilDone(aborted);
    EXPECT_EQ(aborted->error(), "Request aborted");
    StepUntilDone(timed);
    EXPECT_TRUE(timed->isNetworkError());
    EXPECT_NE(timed->error().find("timed out"), std::string::npos) << timed->error();
    // Lets the handlers return now. They do not notice that their clients have gone and would
    // otherwise sleep on until the server's destructor sets the flag.
    server.stopping = true;
}

// Requests one after another to a server that keeps connections open go over one connection,
// and a transfer that stalls holds back none of the others.
TEST_F(WebRequestTest, RequestsReuseTheirConnectionAndAStalledOneHoldsNoneBack) {
    // A second server is needed because LoopbackServer closes each connection after one request.
    httplib::Server keeping;
    keeping.set_keep_alive_timeout(1);  // its stop waits for an idle connection that long
    // Answers with the client's port. A new connection would normally come from a new port, so
    // equal answers mean the same connection.
    keeping.Get("/port", [](const httplib::Request& req, httplib::Response& res) { res.set_content(std::to_string(req.remote_port), "text/plain"); });
    int port = keeping.bind_to_any_port("127.0.0.1");
    // Must be joined before the test returns, since destroying a running std::thread ends the
    // process. The checks below are therefore EXPECT, which carries on, and not ASSERT, which
    // would skip the join.
    std::thread serving([&] { keeping.listen_after_bind(); });
    while (!keeping.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Started first, so it is already stalled while the three short requests run one after
    // another.
    auto stalled = WebRequest::Get(server.Url("/silent"))->Send();
    std::vector<std::string> ports;
    for (int i = 0; i < 3; ++i) {
        auto r = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/port")->Send();
        StepUntilDone(r);
        EXPECT_EQ(r->result(), WebRequest::Result::Success) << r->error();
        ports.push_back(r->text());
    }
    EXPECT_FALSE(stalled->isDone());
    // Compares all three ports with the first.
    EXPECT_EQ(ports, std::vector<std::string>(3, ports[0]));
    stalled->Abort();
    StepUntilDone(stalled);
    EXPECT_EQ(stalled->error(), "Request aborted");
    server.stopping = true;
    keeping.stop();
    serving.join();
}

TEST_F(WebRequestTest, ABodyStopsAtItsLimitAsSoonAsItPassesIt) {
    auto limited = WebRequest::Get(server.Url("/endless"));
    // The length is not declared here, so only counting can stop it: one 65536-byte chunk fits,
    // and the second would bring the total to 131072.
    limited->maxBytes = 100000;
    limited->Send();
    auto declared = WebRequest::Get(server.Url("/file.bin"));  // 100000 bytes, declared up front
    declared->maxBytes = 99999;
    declared->Send();
    // The limit for requests that set none of their own, such as byDefault. `exact` is made after
    // it and must still go by its own 100000.
    engine::Settings::Instance().SetString(WebRequest::kMaxBytesKey, "5000");
    auto byDefault = WebRequest::GetFile(server.Url("/file.bin"), (root / "big").string())->Send();
    auto exact = WebRequest::Get(server.Url("/file.bin"));
    // The limit is inclusive: a body of exactly 100000 bytes passes, while `declared`, with a
    // limit one lower, fails.
    exact->maxBytes = 100000;
    exact->Send();
    for (auto* r : {&limited, &declared, &byDefault, &exact}) StepUntilDone(*r);
    for (auto* r : {&limited, &declared, &byDefault}) {
        EXPECT_TRUE((*r)->isNetworkError()) << (*r)->url();
        EXPECT_NE((*r)->error().find("larger than"), std::string::npos) << (*r)->error();
        // Bytes beyond the limit must not be counted as downloaded, even if the chunk that crossed
        // it had arrived.
        EXPECT_LE((*r)->downloadedBytes(), 100000u) << (*r)->url();
    }
    EXPECT_FALSE(std::filesystem::exists(root / "big"));
    EXPECT_EQ(exact->data().size(), 100000u);
}

TEST_F(WebRequestTest, AServerThatSendsNothingFailsAfterTheLowSpeedTime) {
    // The request sets no timeout of its own, so it is this setting that has to end it. The word
    // "slow" in the error tells it from the "timed out" of an ordinary timeout.
    engine::Settings::Instance().SetString(WebRequest::kLowSpeedTimeKey, "1");
    auto r = WebRequest::Get(server.Url("/silent"))->Send();
    StepUntilDone(r);
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_NE(r->error().find("slow"), std::string::npos) << r->error();
    server.stopping = true;
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyWhereTheAddressRuleAllows) {
    // `followed` means that the request ended without an error and with the whole of /file.bin;
    // otherwise an error and no bytes at all are expected. The last case starts at a file address,
    // so the rule has to cover the first address as well as redirect targets, and the loop has to
    // be given up at some point.
    struct Case {
        std::string url;
        bool followed;
    } cases[] = {
        {server.Url("/redirect/local"), true},
        {server.Url("/redirect/http://192.0.2.1/server_list.json"), false},  // plain http off loopback
        {server.Url("/redirect/file:///etc/passwd"), false},
        {server.Url("/redirect/loop"), false},
        {"file:///etc/passwd", false},
    };
    for (const Case& c : cases) {
        auto r = WebRequest::Get(c.url)->Send();
        StepUntilDone(r);
        EXPECT_EQ(r->error().empty(), c.followed) << c.url << ": " << r->error();
        EXPECT_EQ(r->data().size(), c.followed ? 100000u : 0u) << c.url;
    }
}

}  // namespace

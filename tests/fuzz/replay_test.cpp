#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/zip_archive.h"
#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::vector<uint8_t> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool RunTarget(const std::string& target, const std::vector<uint8_t>& bytes) {
    fuzz::Target t = fuzz::Find(target);
    if (!t) {
        ADD_FAILURE() << "no fuzz target " << target;
        return false;
    }
    return t(bytes.data(), bytes.size());
}

std::vector<uint8_t> Text(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Every input that once broke a reader (tests/fuzz/inputs, named "<target>-<what broke>") is
// refused: nothing made, no crash, and in the sanitizer build no report.
TEST(FuzzReplay, InputsThatBrokeAReaderAreRefused) {
    fs::path dir = fs::path(CLIENT_SOURCE_DIR) / "tests" / "fuzz" / "inputs";
    ASSERT_TRUE(fs::is_directory(dir));
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == "README.md") continue;
        EXPECT_FALSE(RunTarget(name.substr(0, name.find('-')), Slurp(entry.path()))) << name;
    }
}

// The harnesses take well-formed input, so a fuzzer run explores past the first check.
TEST(FuzzReplay, WellFormedInputsAreTaken) {
    auto dir = fs::temp_directory_path() / ("fuzz-replay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto zipOf = [&dir](std::vector<engine::ZipEntry> entries) {
        EXPECT_TRUE(engine::WriteZipFile((dir / "b").string(), entries));
        return Slurp(dir / "b");
    };
    std::vector<uint8_t> zip = zipOf({{".bundle", Text(R"({"name":"b"})")}, {"hit.audio", Text("{}")}});
    // The sample content's client configuration, alone (after a 1) and in its bundle (after a 0).
    std::vector<uint8_t> clientJson = Slurp(fs::path(CLIENT_SOURCE_DIR) / "content" / "config" / "client" / "client.json");
    std::vector<uint8_t> clientBundle = zipOf({{".bundle", Text(R"({"name":"lua_config_client"})")}, {"client.json.bytes", clientJson}});
    fs::remove_all(dir);
    ASSERT_FALSE(clientJson.empty());
    clientJson.insert(clientJson.begin(), 1);
    clientBundle.insert(clientBundle.begin(), 0);
    // A frame: length word 8, head (id 1, seq 2, ack 3), a two-byte body.
    std::vector<uint8_t> frame = {8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0x08, 0x01};
    struct Case {
        const char* target;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"frame", frame},
        {"config", Text(R"({"id": [1, 2], "name": ["a", "b"]})")},
        {"typed", Text(R"({"functionNodeList": [{"Name": "n", "Index": 2}]})")},
        {"asset", Text("\x06{\"frequency\": 22050}")},
        {"asset", Text("\0{\"name\": \"Root\", \"children\": [{\"name\": \"Child\"}]}"s)},
        {"bundle", zip},
        {"format", Text("{0} {1:X} {3:F2} {9,-6}|{10:yyyy-MM-dd}")},
        {"join", Text("base\0a/b.txt"s)},
        {"pb", Text("\x0a\x01s\x18\x05\x4a\x02\x58\x01")},        // s "s", i -3 (zig-zag 5), child { ok true }
        {"sproto", Text("\x02\x00\x0c\x00\x04\x00"s)},           // n 5, ok true
        {"protobuf", Text("\x0a\x01s\x42\x04\x08\x07\x12\x00"s)},  // s "s", map { 7: "" }
    };
    for (const auto& c : cases) EXPECT_TRUE(RunTarget(c.target, c.bytes)) << c.target;
    EXPECT_FALSE(RunTarget("join", Text("base\0../up"s)));

    // The sample content's launch files, each behind the byte that picks its reader.
    const char* launchFiles[] = {"package.json", "group.json", "server_list.json", "notice.json", "debug.json"};
    for (uint8_t pick = 0; pick < std::size(launchFiles); ++pick) {
        std::vector<uint8_t> bytes = Slurp(fs::path(CLIENT_SOURCE_DIR) / "content" / "launch" / launchFiles[pick]);
        ASSERT_FALSE(bytes.empty()) << launchFiles[pick];
        bytes.insert(bytes.begin(), pick);
        EXPECT_TRUE(RunTarget("launch", bytes)) << launchFiles[pick];
    }
    const Case client[] = {
        {"client", clientJson},
        {"client", clientBundle},
        {"files", Text("\x01version 1.0.1\nlua|843|0123456789abcdef0123456789abcdef\n")},  // signed by the harness
        {"chat", Text("\xEF\xBB\xBFhello")},
        {"chat", Text("\xFF\xFEh\0i\0\x3D\xD8\x00\xDE"s)},  // "hi" and U+1F600 in UTF-16
        {"markup", Text("[System] visit <a href=guild:7>the hall</a> <quad name=gem size=24 width=1 />")},
        {"words", Text("bad\nworse\0a BAD word"s)},
        {"login", {0}},
    };
    for (const auto& c : client) EXPECT_TRUE(RunTarget(c.target, c.bytes)) << c.target;
    // Unsigned, and not the signature of the list: refused.
    EXPECT_FALSE(RunTarget("files", Text("\x00lua|843|x\0not a signature"s)));
    EXPECT_FALSE(RunTarget("words", Text("bad\0good text"s)));
    EXPECT_FALSE(RunTarget("client", Text("\0not a bundle"s)));
}

}  // namespace

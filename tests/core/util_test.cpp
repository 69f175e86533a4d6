/*
 * Checks the core helpers through the values they return, the exceptions they throw and the files
 * or scene objects they leave behind. Conversions, version comparison, text helpers and the string
 * joiner are pure calls, so those tests use plain tables and need no setup. Tests built on the
 * world fixture also touch shared state: the engine's application profile, the scene tree, the
 * platform profiler and a temporary folder. Within them order matters, because a changed profile
 * counts only once it is set, and destroyed objects go away only when a frame is stepped.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/profiler.h"
#include "core/string_joiner.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/lua/binding.h"
#include "engine/profiler.h"
#include "tests/support/world_fixture.h"

namespace {

using ClientFramework::Util;
using Value = Util::Value;

TEST(UtilConversion, IntegerTable) {
    struct Case {
        Value in;
        int32_t out;
    };
    const Case cases[] = {
        {Value{}, 0},           {Value{true}, 1},          {Value{2.5}, 2},          {Value{3.5}, 4},
        {Value{-2.5}, -2},      {Value{-3.5}, -4},         {Value{2.4999}, 2},       {Value{int64_t(-7)}, -7},
        {Value{"42"}, 42},      {Value{std::string(" -17 ")}, -17}, {Value{std::string("+8")}, 8},
        {Value{2147483647.4}, 2147483647}, {Value{-2147483648.5}, -2147483648},
        {Value{std::string("-2147483648")}, std::numeric_limits<int32_t>::min()},
    };
    // The index printed on failure is that of the variant's alternative, not the row of the table.
    for (const auto& c : cases) EXPECT_EQ(Util::Int(c.in), c.out) << c.in.index();
    // The largest 64-bit value is passed as text because a double cannot hold it exactly.
    EXPECT_EQ(Util::Long(Value{std::string("9223372036854775807")}), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Util::Long(Value{5e9}), 5000000000LL);
}

TEST(UtilConversion, IntegerErrors) {
    // Text must be a whole decimal integer: blank strings, fractions, hex prefixes, doubled signs
    // and a lone sign count as format errors, not as 0.
    for (const char* bad : {"", "  ", "1.5", "12a", "0x10", "--1", "+"})
        EXPECT_THROW(Util::Int(Value{std::string(bad)}), std::invalid_argument) << bad;
    // Well-formed input that does not fit has its own exception type. 2147483647.5 is a tie that
    // rounds up to the even 2147483648, one past the maximum, while 2147483647.4 in the table
    // above still fits. NaN is treated as an overflow too.
    for (Value v : {Value{std::string("2147483648")}, Value{std::string("-2147483649")}, Value{2147483647.5},
                    Value{-2147483648.6}, Value{int64_t(1) << 40}, Value{std::nan("")}})
        EXPECT_THROW(Util::Int(v), std::overflow_error);
    // The 64-bit limit is about 9.223e18, so 9.3e18 is just beyond it.
    EXPECT_THROW(Util::Long(Value{9.3e18}), std::overflow_error);
    try {
        Util::Int(Value{std::string("x")});
    } catch (const std::invalid_argument& e) {
        // The message is compared in full, so rewording it breaks this test.
        EXPECT_STREQ(e.what(), "Input string was not in a correct format.");
    }
}

TEST(UtilConversion, FloatRoundsToTwoPlacesAfterNarrowing) {
    // 0.125 and 0.375 are exact in binary, so they are true ties at two places: 12.5 goes to the
    // even 12 and 37.5 to the even 38.
    EXPECT_FLOAT_EQ(Util::Float(Value{0.125}), 0.12f);
    EXPECT_FLOAT_EQ(Util::Float(Value{0.375}), 0.38f);
    // The float nearest to 1.005 lies slightly below it, so this is no tie and it rounds down to
    // 1.0.
    EXPECT_FLOAT_EQ(Util::Float(Value{1.005}), 1.0f);
    EXPECT_FLOAT_EQ(Util::Float(Value{std::string("3.14159")}), 3.14f);
    EXPECT_FLOAT_EQ(Util::Float(Value{int64_t(3)}), 3.0f);
    EXPECT_THROW(Util::Float(Value{std::string("abc")}), std::invalid_argument);
}

// The count limits how many leading parts are compared, as numbers: 3 is less than 10, and "010"
// equals "10". When one version runs out of parts within the count, the shorter is the lesser, so
// "1.2" sorts before "1.2.0"; when both run out together they are equal. With a count of 0 no part
// is parsed, which is why "a" and "b" give 0 instead of an exception.
TEST(UtilVersion, CompareTable) {
    struct Case {
        const char* a;
        const char* b;
        int count;
        int result;
    };
    const Case cases[] = {
        {"1.2.3", "1.2.10", 3, -1}, {"1.2", "1.2.0", 3, -1}, {"1.2.0", "1.2", 3, 1}, {"1.2", "1.3.0", 3, -1},
        {"1.2.3", "1.2.3", 3, 0},   {"2.0", "1.9.9", 2, 1},  {"1.2.9", "1.2.1", 2, 0}, {"a", "b", 0, 0},
        {"1.2", "1.2", 3, 0},       {"010.1", "10.1", 2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::VersionCompare(c.a, c.b, c.count), c.result) << c.a << " " << c.b;
    // The first parts are equal, so the comparison reaches "x" and fails to parse it.
    EXPECT_THROW(Util::VersionCompare("1.x", "1.2", 3), std::invalid_argument);
}

TEST(UtilTexts, SmallHelpers) {
    // The id is what follows the last underscore, or the whole text when there is none; a file
    // extension without a dot is empty instead.
    EXPECT_EQ(Util::Uid("role_12_345"), "345");
    EXPECT_EQ(Util::Uid("345"), "345");
    EXPECT_EQ(Util::GetFileExtName("a.b.txt"), "txt");
    EXPECT_EQ(Util::GetFileExtName("noext"), "");
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::md5("中"), "aed1dfbc31703955e64806b799b67645");
    // Only the low byte of the key counts: 0x1A5 acts as 0xA5, so 0x00, 0xFF and 0x10 become 0xA5,
    // 0x5A and 0xB5. The operation is an XOR, so a second pass with the same low byte restores the
    // input.
    auto scrambled = Util::EncryptBuff({0x00, 0xFF, 0x10}, 0x1A5);
    EXPECT_EQ(scrambled, (std::vector<uint8_t>{0xA5, 0x5A, 0xB5}));
    EXPECT_EQ(Util::EncryptBuff(scrambled, 0xA5), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
}

// Positive durations show at most their two largest units: 3725 s is 1 h 2 min 5 s and the seconds
// are dropped. Zero and negative values use the clock form instead. Days are padded to two digits
// but may grow wider, as with 120.
TEST(UtilTexts, SecondsAsText) {
    EXPECT_EQ(Util::ConvertSecondToString(3725, false), "01H02M");
    EXPECT_EQ(Util::ConvertSecondToString(59, false), "59S");
    EXPECT_EQ(Util::ConvertSecondToString(0, false), "00:00:00");
    EXPECT_EQ(Util::ConvertSecondToString(-5, false), "-00:00:05");
    EXPECT_EQ(Util::ConvertSecondToString(90061, false), "01D01H");
    EXPECT_EQ(Util::ConvertSecondToString(120 * 86400 + 3 * 3600, false), "120D03H");
    EXPECT_EQ(Util::ConvertSecondToFormatString("{0:HH:mm:ss}", 3725), "01:02:05");
    // The format shows the time of day, so whole days fall away: 86405 is one day plus 5 seconds
    // and reads like 5.
    EXPECT_EQ(Util::ConvertSecondToFormatString("{0:HH:mm:ss}", 86405), Util::ConvertSecondToFormatString("{0:HH:mm:ss}", 5));
    EXPECT_THROW(Util::ConvertSecondToFormatString("{0:HH}", -1), std::out_of_range);
}

class UtilWorld : public testing_support::WorldFixture {};

TEST_F(UtilWorld, DataFolderFollowsTheLowerCasedAppName) {
    EXPECT_EQ(Util::DataPath(), DevicePath() + "/reded/");
    EXPECT_EQ(Util::AppContentPath(), "jar:file://" + engine::Application::dataPath() + "!/assets/");
    EXPECT_EQ(Util::GetRelativePath(), "file:///" + DevicePath() + "/reded/");
    // The profile is edited as a local copy, so each change takes effect only through SetProfile.
    engine::DeviceProfile p = engine::Application::profile();
    p.platform = engine::RuntimePlatform::OSXEditor;
    p.dataPath = "/Users/dev/proj/Assets";
    engine::Application::SetProfile(p);
    // In the editor the data folder lies beside Assets, not inside it.
    EXPECT_EQ(Util::DataPath(), "/Users/dev/proj/reded/");
    // The same copy is reused, so the data path set for the editor still applies to the asset
    // paths expected below.
    p.platform = engine::RuntimePlatform::WindowsPlayer;
    engine::Application::SetProfile(p);
    EXPECT_EQ(Util::DataPath(), "c:/reded/");
    EXPECT_EQ(Util::AppContentPath(), "/Users/dev/proj/Assets/StreamingAssets/");
    p.platform = engine::RuntimePlatform::IPhonePlayer;
    engine::Application::SetProfile(p);
    EXPECT_EQ(Util::AppContentPath(), "/Users/dev/proj/Assets/Raw/");
}

// In the editor: -1 without the packaged file list, -2 without the binding layer's generated
// sources, else 0; a player always 0.
TEST_F(UtilWorld, RuntimeFileCheckLooksForThePackageAndTheGeneratedBindings) {
    namespace fs = std::filesystem;
    engine::DeviceProfile p = engine::Application::profile();
    p.platform = engine::RuntimePlatform::WindowsEditor;
    engine::Application::SetProfile(p);
    fs::path streaming = fs::path(p.dataPath) / "StreamingAssets";
    fs::create_directories(streaming);
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next check.
    std::ofstream(streaming / "files.txt") << "lua|1|x\n";
    EXPECT_EQ(Util::CheckRuntimeFile(), -2);
    fs::path framework = ClientFramework::AppConst::FrameworkRoot();
    fs::create_directories(framework / "ToLua/Source/Generate");
    std::ofstream(framework / "ToLua/Source/Generate/x.cs") << "x";
    EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // not this binding layer's folder
    fs::create_directories(framework / engine::lua::kGeneratedSourceFolder);
    EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // empty
    std::ofstream(framework / engine::lua::kGeneratedSourceFolder / "bindings.cpp") << "x";
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);
    p.platform = engine::RuntimePlatform::Android;
    engine::Application::SetProfile(p);
    // Without the package an editor would report -1 again; the player's 0 shows that the check is
    // skipped there.
    fs::remove_all(streaming);
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);
}

TEST_F(UtilWorld, FileHelpers) {
    const std::string file = (root / "f.bin").string();
    std::ofstream(file, std::ios::binary) << "abc";
    // Starts at a value no file can have, so the 3 below proves that the call wrote the size.
    int64_t size = -1;
    EXPECT_EQ(Util::md5file(file, size), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(size, 3);
    try {
        Util::md5file((root / "missing").string(), size);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("md5file() fail, error:"));
    }
    std::filesystem::create_directories(root / "dir" / "sub");
    std::ofstream(root / "dir" / "a.txt") << "a";
    std::ofstream(root / "dir" / "sub" / "b.txt") << "b";
    // Only files directly in the folder are deleted; subfolders keep their contents, and a folder
    // that does not exist is accepted quietly.
    Util::CheckAndDeleteAllFilesInDir((root / "dir").string());
    EXPECT_FALSE(std::filesystem::exists(root / "dir" / "a.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "dir" / "sub" / "b.txt"));
    Util::CheckAndDeleteAllFilesInDir((root / "nothing").string());

    Util::ListToJsonFile(std::vector<int>{1, 2}, (root / "list.json").string());
    // The layout is compared byte for byte, including the leading space, the indentation and the
    // final newline.
    EXPECT_EQ(Util::GetFileText((root / "list.json").string()), " [\n        1,\n        2\n    ]\n");
    EXPECT_THROW(Util::GetFileText((root / "missing").string()), std::runtime_error);
}

TEST_F(UtilWorld, SceneTreeHelpers) {
    using engine::GameObject;
    // The tree is A with children B and X, and B has an X of its own; the two equal names tell the
    // search orders apart.
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    b->transform()->SetParent(a->transform());
    GameObject* deep = GameObject::Create("X");
    deep->transform()->SetParent(b->transform());
    GameObject* shallow = GameObject::Create("X");
    shallow->transform()->SetParent(a->transform());
    // Depth first: B's subtree is searched before the later sibling.
    EXPECT_EQ(Util::FindObjectInChildren(a->transform(), "X"), deep);
    // The search covers descendants only, so the starting node does not match its own name.
    EXPECT_EQ(Util::FindInChildren(a->transform(), "A"), nullptr);
    EXPECT_EQ(Util::FindInChildren(nullptr, "A"), nullptr);
    EXPECT_EQ(Util::Child(a, "B/X"), deep);
    // A peer is looked up among the children of the parent, which gives the X directly under A. A
    // root object has no parent, so the call on A below throws.
    EXPECT_EQ(Util::Peer(b, "X"), shallow);
    EXPECT_THROW(Util::Peer(a, "B"), std::invalid_argument);
    EXPECT_THROW(Util::Child(static_cast<GameObject*>(nullptr), "B"), std::invalid_argument);
    EXPECT_EQ(Util::GetGameObjectNodePath(deep), "A/B/X");
    EXPECT_EQ(Util::GetGameObjectNodePath(nullptr), "");
    Util::SetLayer(a, 5);
    EXPECT_EQ(deep->layer(), 5);

    GameObject* c = Util::GetOrCreateObjByPath("R/S/T");
    // An unchanged object count proves that the second call found the whole path and created
    // nothing.
    size_t count = world->objectCount();
    EXPECT_EQ(Util::GetOrCreateObjByPath("R/S/T"), c);
    EXPECT_EQ(world->objectCount(), count);
    EXPECT_EQ(Util::GetGameObjectNodePath(c), "R/S/T");

    Util::ClearChild(a->transform());
    EXPECT_EQ(a->transform()->childCount(), 2);  // destruction waits for the end of the frame
    Step();
    EXPECT_EQ(a->transform()->childCount(), 0);
}

TEST_F(UtilWorld, ProfilerFrameRateOverTheInterval) {
    ZQProfiler p;
    int refreshed = 0;
    p.RefreshAction = [&] { ++refreshed; };
    int frames = 0;
    // Frames of 0.02 s mean 50 per second. The limit of 100 frames ends the loop even if the
    // refresh action is not called.
    while (refreshed == 0 && frames < 100) {
        p.Sample(0.02f);
        ++frames;
    }
    EXPECT_EQ(refreshed, 1);
    EXPECT_NEAR(p.FPS(), 50.0f, 0.5f);
    EXPECT_GE(frames, 50);
    p.Sample(1.5f);  // longer than the interval: measured at once
    EXPECT_NEAR(p.FPS(), 0.6667f, 0.001f);
    EXPECT_EQ(refreshed, 2);
    // With a zero interval a single sample is enough for a new figure: 1 / 0.1 s is 10.
    p.RefreshInterval = 0;
    p.Sample(0.1f);
    EXPECT_NEAR(p.FPS(), 10.0f, 0.001f);

    // The ids live in static state, so it is cleared before counting from 0. A repeated name still
    // gets a new id, here 2 for the second "a".
    LuaProfiler::Clear();
    EXPECT_EQ(LuaProfiler::GetID("a"), 0);
    EXPECT_EQ(LuaProfiler::GetID("b"), 1);
    EXPECT_EQ(LuaProfiler::GetID("a"), 2);
    LuaProfiler::Clear();
    EXPECT_EQ(LuaProfiler::GetID("c"), 0);
    // Only id 0 has been given out since the clear, so 3 is unknown.
    EXPECT_THROW(LuaProfiler::BeginSample(3), std::out_of_range);
}

// The platform profiler is on exactly while a sampler is enabled.
TEST_F(UtilWorld, ProfilerIsOnWhileTheSamplerIsEnabled) {
    EXPECT_FALSE(engine::Profiler::enabled());
    engine::GameObject* go = engine::GameObject::Create("Sampler");
    auto* sampler = go->AddComponent<ZQProfiler>();
    EXPECT_TRUE(engine::Profiler::enabled());
    sampler->SetEnabled(false);
    EXPECT_FALSE(engine::Profiler::enabled());
    sampler->SetEnabled(true);
    EXPECT_TRUE(engine::Profiler::enabled());
    go->SetActive(false);
    EXPECT_FALSE(engine::Profiler::enabled());
    go->SetActive(true);
    EXPECT_TRUE(engine::Profiler::enabled());
    // Destruction is deferred, so the profiler is checked after a step.
    engine::Destroy(go);
    Step();
    EXPECT_FALSE(engine::Profiler::enabled());
}

void* volatile g_kept = nullptr;  // keeps a block the compiler would otherwise leave out

// The memory figures are megabytes: a 64 MiB block adds 64 to the native ones.
TEST_F(UtilWorld, ProfilerMemoryFiguresAreMegabytes) {
    const float reserved = ZQProfiler::TotalAllocMemory(), used = ZQProfiler::TotalUsedMemory();
    EXPECT_GT(used, 0.0f);
    EXPECT_GE(reserved, used);
    // 64 << 20 is 67108864 bytes, which is 64 when divided by 1048576.
    g_kept = std::malloc(64 << 20);
    ASSERT_NE(g_kept, nullptr);
    EXPECT_NEAR(ZQProfiler::TotalUsedMemory() - used, 64.0f, 1.0f);
    EXPECT_GE(ZQProfiler::TotalAllocMemory() - reserved, 63.0f);
    std::free(g_kept);
    g_kept = nullptr;
    EXPECT_NEAR(ZQProfiler::TotalUsedMemory(), used, 1.0f);
}

TEST(StringJoinerTest, AppendReplaceAndLower) {
    StringJoiner j = "Lua";
    // Appending changes the joiner itself and returns a reference to it, so the chain leaves j
    // holding the full text; ToLower below returns a new joiner and leaves j alone.
    StringJoiner& same = j + "_" + std::string("a/b") + 3;
    EXPECT_EQ(&same, &j);
    EXPECT_EQ(j.ToString(), "Lua_a/b3");
    j.Replace('/', '_');
    EXPECT_EQ(std::string(j), "Lua_a_b3");
    StringJoiner lower = j.ToLower();
    EXPECT_EQ(lower.ToString(), "lua_a_b3");
    EXPECT_EQ(j.ToString(), "Lua_a_b3");
    EXPECT_EQ(StringJoiner("").Length(), 0);
    StringJoiner k = "中a中a";
    // Length and ranges count characters, not UTF-8 bytes: this text has 4 characters in 8 bytes.
    EXPECT_EQ(k.Length(), 4);
    k.Replace("a", "b", 2, 2);  // only the second "a" lies in the range
    EXPECT_EQ(k.ToString(), "中a中b");
    // Start 3 plus count 2 reaches 5, past the length of 4, and is refused rather than shortened.
    EXPECT_THROW(k.Replace("a", "b", 3, 2), std::out_of_range);
}

}  // namespace

/*
 * Checks the engine's small services one by one: memory counters, the settings store, path
 * joining, log capture, random numbers and language names. The log level and the random generator
 * are static state shared by the whole process, so the tests that use them set them to a known
 * value or put them back. The settings test works on a file in its own temporary folder, which it
 * removes at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/profiler.h"
#include "engine/settings.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

void* volatile g_kept = nullptr;  // keeps a block the compiler would otherwise leave out

// The native counters are the allocator's bytes: a 64 MiB block shows in both and leaves the
// allocated one when it is freed.
TEST(ProfilerTest, NativeCountersCountTheAllocatorsBytes) {
    // The slack of 1 MiB leaves room for other allocations made between two readings, and is small
    // against the 64 MiB block.
    constexpr double kBlock = 64 << 20, kSlack = 1 << 20;
    const double reserved = Profiler::GetTotalReservedMemory(), allocated = Profiler::GetTotalAllocatedMemory();
    EXPECT_GT(allocated, 0);
    EXPECT_GE(reserved, allocated);
    g_kept = std::malloc(size_t(kBlock));
    ASSERT_NE(g_kept, nullptr);
    EXPECT_NEAR(Profiler::GetTotalAllocatedMemory() - allocated, kBlock, kSlack);
    // Just a lower bound, since an allocator may reserve more than was asked for. After the free
    // below, the reserved figure is not checked because the allocator may keep the memory.
    EXPECT_GE(Profiler::GetTotalReservedMemory() - reserved, kBlock - kSlack);
    std::free(g_kept);
    g_kept = nullptr;
    EXPECT_NEAR(Profiler::GetTotalAllocatedMemory(), allocated, kSlack);
}

TEST(SettingsStore, ValuesAreTypedAndSurviveReopening) {
    auto dir = testing_support::MakeTempDir();
    std::string path = (dir / "prefs.db").string();
    {
        // The inner scope destroys the first store before the file is opened again, so the values
        // read below come from disk and not from memory.
        Settings s;
        ASSERT_TRUE(s.Open(path));
        s.SetString("name", "é文");
        s.SetInt("level", 7);
        s.SetFloat("volume", 0.25f);
        s.SetInt("gone", 1);
        s.DeleteKey("gone");
    }
    Settings s;
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(s.GetString("name"), "é文");
    EXPECT_EQ(s.GetInt("level"), 7);
    EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_EQ(s.GetInt("name", -1), -1);  // another type reads as the default
    EXPECT_EQ(s.GetString("missing", "fallback"), "fallback");
    std::filesystem::remove_all(dir);
}

TEST(SafeJoin, RefusesNamesThatLeaveTheFolder) {
    // Dots are refused as a whole path component and not inside a name, so "a..b" passes. "a/.."
    // is refused although it would end up in the base folder itself. Both functions have to agree
    // on each name.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"a/b.txt", true}, {"a..b", true},    {"../x", false},  {"a/../../x", false}, {"/etc/passwd", false},
                 {"C:/x", false},   {"a\\b", false},   {"", false},      {"..", false},        {"a/..", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeRelativeName(c.name), c.ok) << c.name;
        EXPECT_EQ(SafeJoin("/base/", c.name).has_value(), c.ok) << c.name;
    }
    // The base already ends in a slash, and no second one is added.
    EXPECT_EQ(*SafeJoin("/base/", "a/b"), "/base/a/b");
}

TEST(LogCaptureTest, CapturesFromAnyThreadAndFiltersByLevel) {
    LogCapture capture;
    std::thread t([] { Log::Warning("from thread"); });
    // Joined first, so the message is in the capture before it is searched.
    t.join();
    Log::Info("hello");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "from thread"));
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "hello"));
    Log::SetMinLevel(LogLevel::Error);
    Log::Info("dropped");
    // The minimum level is global; left at Error it would swallow the Info messages of later
    // tests.
    Log::SetMinLevel(LogLevel::Info);
    EXPECT_FALSE(capture.Contains("dropped"));
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
    Random::InitState(42);
    std::vector<int> a;
    for (int i = 0; i < 100; ++i) a.push_back(Random::Range(0, 10));
    // The same seed restarts the sequence, so the second hundred draws must equal the first.
    Random::InitState(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(0, 10), a[size_t(i)]);
    for (int v : a) EXPECT_TRUE(v >= 0 && v < 10);
    // The upper bound is exclusive, yet an empty range gives its lower bound instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(ApplicationTest, LanguageNamesRoundTrip) {
    EXPECT_EQ(ParseSystemLanguage("ChineseSimplified"), SystemLanguage::ChineseSimplified);
    EXPECT_EQ(SystemLanguageName(SystemLanguage::Korean), "Korean");
    EXPECT_EQ(ParseSystemLanguage("Klingon"), SystemLanguage::Unknown);
}

}  // namespace

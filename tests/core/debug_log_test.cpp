/*
 * Checks which messages reach the engine log, the log file and the on-screen text under each
 * switch. SetEnableState governs the ordinary log calls, while SetIsEditorState chooses the folder
 * for files and has to come before the first write of a file kind. Both classes keep static state,
 * so the fixture resets them around each test, and some tests call ResetState midway to play a new
 * process. The label test also counts pixels on the rendered screen. The byte dumps need no world
 * and run without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/debug_log.h"
#include "engine/input/gui.h"
#include "engine/render/render_pipeline.h"
#include "tests/support/world_fixture.h"

namespace {

class DebugLogTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        DebugLog::ResetState();
        FileLogDebug::ResetState();
    }
    void TearDown() override {
        // Both resets come before the world is torn down, while its folders and log are still
        // there.
        DebugLog::ResetState();
        FileLogDebug::ResetState();
        WorldFixture::TearDown();
    }
    // Reads the phone-side file in binary, so line ends are compared as written. A file that does
    // not exist gives an empty text.
    std::string SysLog() const {
        std::ifstream in(DevicePath() + "/log/SysLog.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(DebugLogTest, SwitchedOffOnlyFileLogWrites) {
    FileLogDebug::SetIsEditorState(false, true);
    // Logging was never switched on after the reset, so this ordinary call is dropped, while the
    // direct file write below goes through.
    DebugLog::LogErrorFormat("hidden {0}", 1);
    DebugLog::FileLog(FLTEnum::SysLog, "direct {0}", {});
    EXPECT_FALSE(log.Contains("hidden"));
    EXPECT_EQ(SysLog(), "direct {0}\n");  // a format with no argument: the text unchanged, logged
}

TEST_F(DebugLogTest, LineFormAndPlatformLevel) {
    DebugLog::SetEnableState(true, false);
    FileLogDebug::SetIsEditorState(false, true);
    // The clock is moved to a known value because it appears in each line of the file.
    clock.Advance(1234);
    DebugLog::LogFormat("a{0}", 1);
    DebugLog::LogWarningFormat("w");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "a1"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "w"));
    // The file gets the type and the clock in front of each message. The engine log has its own
    // levels, so the type is checked there through the level.
    EXPECT_EQ(SysLog(), "[Normal:1234]a1\n[Warning:1234]w\n");
}

// A log file that cannot take more (a full disk) says so once with the reason, then stays quiet.
TEST_F(DebugLogTest, AFullDiskIsReportedOnceWithItsReason) {
    std::string folder = DevicePath() + "/log";
    // The folder has to exist before a file system can be mounted on it. Mounting needs
    // privileges, and without them the test is skipped rather than failed.
    std::filesystem::create_directories(folder);
    if (std::system(("mount -t tmpfs -o size=16k tmpfs " + folder + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    FileLogDebug::SetIsEditorState(false, true);
    std::string line(1000, 'x');
    // A hundred lines of 1000 characters come to about 100 KB, far beyond the 16 KB available, so
    // many writes come after the first one that fails.
    for (int i = 0; i < 100; ++i) DebugLog::FileLog(FLTEnum::SysLog, line);
    // The file system is removed before the check, which needs only the captured engine log and
    // not the file.
    std::system(("umount " + folder).c_str());
    EXPECT_EQ(log.Count("[FileLogDebug] cannot write log file SysLog.log: No space left on device; file logging stops"), 1u);
}

TEST_F(DebugLogTest, OnScreenTextRestartsAfterElevenMessages) {
    DebugLog::SetEnableState(true, false);
    // The messages are numbered 0 to 10, so all eleven are still held when the text is checked.
    // The twelfth clears them and starts again at number 0.
    for (int i = 0; i < 11; ++i) DebugLog::LogFormat("m{0}", i);
    EXPECT_NE(DebugLog::OutStr().find("<=========10=========>\nm10\n"), std::string::npos);
    DebugLog::LogFormat("twelfth");
    EXPECT_EQ(DebugLog::OutStr(), "<=========0=========>\ntwelfth\n");
}

// Green pixels of the screen: inside the on-screen text's rectangle (x 0 to 400, 30 to 730 from
// the top), and elsewhere.
std::pair<int, int> GreenPixels() {
    engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
    int inside = 0, outside = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const engine::Color32 c = screen.colorBuffer()[size_t(y) * size_t(screen.width()) + size_t(x)];
            // Row 0 of the colour buffer is the bottom of the screen while the label's rectangle
            // counts from the top, so row 0 becomes height - 1.
            const int fromTop = screen.height() - 1 - y;
            // Red and blue must be zero, but green only has to pass 100, which lets in the dimmer
            // edges of the letters. The conditional picks the counter that is then increased.
            if (c.g > 100 && c.r == 0 && c.b == 0) (x < 400 && fromTop >= 30 && fromTop < 730 ? inside : outside) += 1;
        }
    return {inside, outside};
}

// The on-screen text is one green label, drawn over the screen, while logging is on and the
// component shows it.
TEST_F(DebugLogTest, TheOnScreenTextIsAGreenLabelWhileShown) {
    auto* screenLog = engine::GameObject::Create("ScreenLog")->AddComponent<DebugLog>();
    auto& gui = engine::ImmediateGui::Get();
    // Logging is on but the component has not been told to show anything, so the message is
    // collected without being drawn.
    DebugLog::SetEnableState(true, false);
    DebugLog::LogFormat("first");
    Step();
    EXPECT_TRUE(gui.labels().empty());  // not shown until asked
    EXPECT_EQ(GreenPixels(), std::make_pair(0, 0));

    screenLog->SetShowMsgOnScreen(true);
    DebugLog::LogWarningFormat("second {0}", 2);
    Step();
    ASSERT_EQ(gui.labels().size(), 1u);
    EXPECT_EQ(gui.labels()[0].rect, engine::Rect(0, 30, 400, 700));
    EXPECT_EQ(gui.labels()[0].text, DebugLog::OutStr());
    // "first" was logged before the text was shown and is still in it, since showing affects only
    // the drawing.
    EXPECT_EQ(gui.labels()[0].text, "<=========0=========>\nfirst\n<=========1=========>\nsecond 2\n");
    EXPECT_EQ(gui.labels()[0].color, engine::Color::green());
    EXPECT_EQ(engine::GUI::color, engine::Color::white());  // the pass leaves the colour as it found it
    auto [inside, outside] = GreenPixels();
    EXPECT_GT(inside, 150);  // four short lines of 14-pixel letters
    EXPECT_EQ(outside, 0);

    // The component is still set to show the text. Switching logging off is enough to remove the
    // label.
    DebugLog::SetEnableState(false, false);
    Step();
    EXPECT_TRUE(gui.labels().empty());
    EXPECT_EQ(GreenPixels(), std::make_pair(0, 0));  // the screen under it is drawn again
}

TEST_F(DebugLogTest, ColourOverloadRestoresAndBadLevelsAreIgnored) {
    DebugLog::SetEnableState(true, true);
    engine::text::FormatArg args[] = {engine::text::FormatArg(5)};
    // The colour applies to this call alone: the message is wrapped in blue, and the error level
    // still has its red afterwards.
    DebugLog::LogErrorFormat(ColorEnum::blue, "e{0}", args);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "<color=blue>e5</color>"));
    EXPECT_EQ(DebugLog::GetLogColor(DebugLog::LogType::Error), ColorEnum::red);
    // 5 is not a valid level. The call changes nothing, and the normal level keeps its silver.
    DebugLog::SetLogTypeColor(5, ColorEnum::lime);
    EXPECT_EQ(DebugLog::GetLogColor(DebugLog::LogType::Normal), ColorEnum::silver);
}

TEST_F(DebugLogTest, ShowTypeBeforeFirstMessageIsUndoneByInit) {
    DebugLog::SetEnableState(true, false);
    FileLogDebug::SetIsEditorState(false, true);
    // Hiding warnings here has no lasting effect, because the first message sets up the show flags
    // again and is itself shown. The same call made after that message holds.
    DebugLog::SetShowType(1, false);
    DebugLog::LogWarningFormat("first");
    DebugLog::SetShowType(1, false);
    DebugLog::LogWarningFormat("second");
    EXPECT_TRUE(log.Contains("first"));
    EXPECT_FALSE(log.Contains("second"));
    // A hidden type is kept out of the file as well as out of the engine log.
    EXPECT_EQ(SysLog().find("second"), std::string::npos);
}

TEST_F(DebugLogTest, FileKindWrittenBeforeAFolderIsChosenStaysLost) {
    // No folder has been chosen yet, so this write fails and the kind is given up. Choosing a
    // folder afterwards does not revive it, and the file is never made.
    DebugLog::FileLog(FLTEnum::SysLog, "lost");
    FileLogDebug::SetIsEditorState(false, true);
    DebugLog::FileLog(FLTEnum::SysLog, "also lost");
    EXPECT_FALSE(std::filesystem::exists(DevicePath() + "/log/SysLog.log"));
}

TEST_F(DebugLogTest, NewProcessEmptiesThePhoneFileAndTheEditorKeepsTheOldOne) {
    FileLogDebug::SetIsEditorState(false, true);
    DebugLog::FileLog(FLTEnum::SysLog, "run one");
    // The reset plays a new process. Its first write empties the phone's file, so only "run two"
    // is left.
    FileLogDebug::ResetState();
    FileLogDebug::SetIsEditorState(false, true);
    DebugLog::FileLog(FLTEnum::SysLog, "run two");
    EXPECT_EQ(SysLog(), "run two\n");

    namespace fs = std::filesystem;
    fs::path editorLog = fs::path(engine::Application::dataPath()) / ".." / "log";
    FileLogDebug::ResetState();
    FileLogDebug::SetIsEditorState(true, false);
    DebugLog::FileLog(FLTEnum::SysLog, "editor one");
    FileLogDebug::ResetState();
    FileLogDebug::SetIsEditorState(true, false);
    DebugLog::FileLog(FLTEnum::SysLog, "editor two");
    int kept = 0;
    for (auto& e : fs::directory_iterator(editorLog))
        if (e.path().filename().string().starts_with("SysLog_")) ++kept;
    // After two editor runs one file carries the SysLog_ prefix: the second run put the first
    // run's log aside instead of emptying it.
    EXPECT_EQ(kept, 1);
}

TEST(DebugLogBytes, HexForms) {
    // Seventeen bytes are one more than a row of 16, so the last byte starts a second row with its
    // own arrow. Digits are upper case, and each byte is followed by a space, even at the end of a
    // row.
    std::string bytes(17, '\x0f');
    bytes[16] = '\xab';
    std::string expected = "==>";
    for (int i = 0; i < 16; ++i) expected += "0F ";
    expected += "\n==>AB ";
    EXPECT_EQ(DebugLog::Bytes2Hex(bytes), expected);
    EXPECT_EQ(DebugLog::Bytes2HexStr("\x01\x02"), "0x01, 0x02, ");
    // 0xff must print as 255. Where char is signed, it would come out as -1 unless taken as an
    // unsigned byte first. The separator also follows the last byte.
    EXPECT_EQ(DebugLog::Bytes2DecStr("\x01\xff"), "1, 255, ");
}

}  // namespace

// Chat history files: folders and files made on demand, text read back as written, the whole
// cache deleted, and names or paths that would leave the chat cache refused without effect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "tests/support/world_fixture.h"
#include "widgets/friend_chat_tools.h"

namespace {

namespace fs = std::filesystem;

// Works on real files under the persistent data path. The name getters return a path and also
// create the folders and the empty file behind it, so a test calls one first and then hands the
// path to the read and write functions. What really happened is checked on disk through
// std::filesystem, and paths are compared as fs::path, so the text of their separators need not
// match.
class FriendChatToolsTest : public testing_support::WorldFixture {
protected:
    std::string P() const { return engine::Application::persistentDataPath(); }
};

TEST_F(FriendChatToolsTest, NewFoldersGetAnEmptyFileAndTextReadsBackAsWritten) {
    std::string file = FriendChatTools::GetChatFileName("42.txt", "friend_7", "player_1");
    EXPECT_EQ(fs::path(file), fs::path(P() + "/chatcache/player_1/friend_7/42.txt"));
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(FriendChatTools::ReadChatHistory(file), "");
    std::string list = FriendChatTools::GetListFileName("player_1");
    EXPECT_EQ(fs::path(list), fs::path(P() + "/chatcache/player_1/listcache.txt"));
    EXPECT_TRUE(fs::is_regular_file(list));

    // Multi-byte characters and both kinds of line ending: the text must come back byte for byte,
    // with no newline translation either way.
    const std::string text = "first line\nsecond \xE4\xBD\xA0\xE5\xA5\xBD\r\nthird";
    FriendChatTools::WriteChatHistory(file, text);
    EXPECT_EQ(FriendChatTools::ReadChatHistory(file), text);
    // A shorter text over a longer one shows that a write replaces the file, with no tail of the
    // old text left.
    FriendChatTools::WriteChatHistory(file, "short");
    EXPECT_EQ(FriendChatTools::ReadChatHistory(file), "short");
    // A byte-order mark is not part of the text.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFmarked";
    EXPECT_EQ(FriendChatTools::ReadChatHistory(file), "marked");
    // UTF-16 little-endian with its mark. The length of 6 is given because the text holds zero
    // bytes, at which a plain << would stop.
    std::ofstream(file, std::ios::binary).write("\xFF\xFEh\0i\0", 6);
    EXPECT_EQ(FriendChatTools::ReadChatHistory(file), "hi");
    // A missing file fails the call.
    EXPECT_THROW(FriendChatTools::ReadChatHistory(P() + "/chatcache/player_1/none.txt"), std::exception);
}

TEST_F(FriendChatToolsTest, FoldersAreListedAndAllDeletesTheWholeCache) {
    // No cache folder exists yet, which is reported as no value, not as an empty list.
    EXPECT_FALSE(FriendChatTools::GetAllChatFolder().has_value());
    FriendChatTools::GetChatFileName("a.txt", "c", "p1");
    FriendChatTools::GetListFileName("p2");
    auto folders = FriendChatTools::GetAllChatFolder();
    ASSERT_TRUE(folders);
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(folders->begin(), folders->end());
    EXPECT_EQ(*folders, (std::vector<std::string>{"p1", "p2"}));
    FriendChatTools::DeleteFolderByName("p1");
    EXPECT_EQ(FriendChatTools::GetAllChatFolder(), std::vector<std::string>{"p2"});
    // An unknown name is a quiet no-op, while "all" is a reserved word that removes the chatcache
    // folder itself.
    FriendChatTools::DeleteFolderByName("nobody");
    FriendChatTools::DeleteFolderByName("all");
    EXPECT_FALSE(fs::exists(P() + "/chatcache"));
    EXPECT_FALSE(FriendChatTools::GetAllChatFolder().has_value());
}

TEST_F(FriendChatToolsTest, NamesAndPathsOutsideTheChatCacheAreRefusedTouchingNothing) {
    fs::create_directories(P() + "/keep");
    std::ofstream(P() + "/keep/save.dat") << "progress";
    FriendChatTools::GetListFileName("p1");
    // Parent steps, an absolute path, a backslash, a drive prefix and an empty name, each tried in
    // every name position.
    for (const char* bad : {"..", "../keep", "/tmp", "a\\b", "C:evil", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FriendChatTools::DeleteFolderByName(bad), std::exception);
        EXPECT_THROW(FriendChatTools::GetChatFileName("f.txt", "c", bad), std::exception);
        EXPECT_THROW(FriendChatTools::GetChatFileName("f.txt", bad, "p1"), std::exception);
        EXPECT_THROW(FriendChatTools::GetChatFileName(bad, "c", "p1"), std::exception);
        EXPECT_THROW(FriendChatTools::GetListFileName(bad), std::exception);
        EXPECT_THROW(FriendChatTools::GetGmFilePath(bad), std::exception);
    }
    // The calls with a bad file name had a valid player and folder, so this shows names are
    // checked before any folder is made.
    EXPECT_FALSE(fs::exists(P() + "/chatcache/p1/c"));
    // In turn: a file outside, the same file reached through "..", the cache root itself, and a
    // sibling that merely shares the prefix "chatcache".
    for (std::string path : {P() + "/keep/save.dat", P() + "/chatcache/../keep/save.dat", P() + "/chatcache", P() + "/chatcacheX/a.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(FriendChatTools::WriteChatHistory(path, "x"), std::exception);
        EXPECT_THROW(FriendChatTools::ReadChatHistory(path), std::exception);
        EXPECT_THROW(FriendChatTools::CreateFolderAndFile(path, path + "/f"), std::exception);
    }
    std::ifstream in(P() + "/keep/save.dat");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "progress");
    EXPECT_TRUE(fs::exists(P() + "/chatcache/p1/listcache.txt"));
    // The gm configuration file is a path the readers accept.
    std::string gm = FriendChatTools::GetGmFilePath("server.txt");
    EXPECT_EQ(fs::path(gm), fs::path(P() + "/gm/Config/server.txt"));
    FriendChatTools::WriteChatHistory(gm, "addr");
    EXPECT_EQ(FriendChatTools::ReadChatHistory(gm), "addr");
}

}  // namespace

/*
 * Exercises a file cache rooted at the device path, on real files in a temporary folder. A path
 * handed out by GetFilePath is the key for the content calls, while the folder and delete calls
 * take names relative to the root. The second test feeds names and paths that leave the root
 * through the same calls, and checks both the log and the files outside.
 */
#include <filesystem>
#include <fstream>

#include "core/file_cache_manager.h"
#include "tests/support/world_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileCacheTest : public testing_support::WorldFixture {
protected:
    FileCacheManager& cache = FileCacheManager::Instance();
};

TEST_F(FileCacheTest, PathsContentAndFolders) {
    // GetFilePath also creates the file, which is why an empty one exists before any write. The
    // double slash before the name is part of the compared string.
    const std::string path = cache.GetFilePath("chat", "123");
    EXPECT_EQ(path, DevicePath() + "/chat//123.txt");
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);

    cache.WriteContent(path, "first line\nsecond line");
    // Line breaks do not survive the round trip: 10 and 11 characters come back as 21, with
    // nothing between them.
    EXPECT_EQ(cache.GetContent(path), "first linesecond line");
    // Asking again for an existing file must not truncate it.
    EXPECT_EQ(cache.GetFilePath("chat", "123"), path);
    EXPECT_EQ(cache.GetContent(path), "first linesecond line");
    cache.WriteContent(path, "short");
    EXPECT_EQ(cache.GetContent(path), "short");

    cache.GetFilePath("chat/p1/c1", "x");
    cache.GetFilePath("chat/p2", "y");
    auto folders = cache.GetChildFolders("chat");
    ASSERT_TRUE(folders);
    // Directory iteration has no guaranteed order, so the names are sorted before comparing.
    std::sort(folders->begin(), folders->end());
    EXPECT_EQ(*folders, (std::vector<std::string>{"p1", "p2"}));
    // An existing folder without children gives an empty list, a missing one gives no list.
    EXPECT_EQ(cache.GetChildFolders("chat/p2")->size(), 0u);
    EXPECT_FALSE(cache.GetChildFolders("nothing"));

    cache.DeleteFile("chat", "123");
    EXPECT_FALSE(fs::exists(path));
    cache.DeleteFile("chat", "123");
    cache.DeleteFolder("chat/p1");
    EXPECT_FALSE(fs::exists(DevicePath() + "/chat/p1"));
    EXPECT_TRUE(fs::exists(DevicePath() + "/chat/p2"));
    cache.DeleteFolder("never");
    EXPECT_THROW(cache.GetContent(DevicePath() + "/chat/none.txt"), std::runtime_error);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "refused"));
}

TEST_F(FileCacheTest, NamesThatLeaveTheDataFolderAreRefused) {
    // A file beside the data folder that no call may touch.
    const fs::path outside = root / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_directories(root / "victim");
    std::ofstream(root / "victim" / "v.txt") << "keep";

    for (const char* folder : {"../victim", "/etc", "a/../../victim", "a\\b", "c:/x", "", ".", "chat/.."}) {
        log.Clear();
        EXPECT_EQ(cache.GetFilePath(folder, "f"), "") << folder;
        cache.DeleteFolder(folder);
        cache.DeleteFile(folder, "v");
        EXPECT_FALSE(cache.GetChildFolders(folder)) << folder;
        // Four calls were made since the log was cleared, and each must leave its own refusal
        // line.
        EXPECT_EQ(log.Count("refused folder name"), 4u) << folder;
    }
    for (const char* file : {"../outside", "a/b", "..", "x\\y"}) {
        EXPECT_EQ(cache.GetFilePath("chat", file), "") << file;
        cache.DeleteFile("chat", file);
    }
    const std::string outsidePath = outside.string();
    for (const std::string& p : {outsidePath, DevicePath() + "/../outside.txt", DevicePath() + "/chat/../../outside.txt",
                                 std::string("relative.txt"), DevicePath()}) {
        log.Clear();
        EXPECT_EQ(cache.GetContent(p), "") << p;
        cache.WriteContent(p, "overwritten");
        EXPECT_EQ(log.Count("refused path"), 2u) << p;
    }
    // A link inside the data folder that points out of it does not let a delete or write escape.
    fs::create_symlink(root / "victim", DevicePath() + "/link");
    cache.DeleteFolder("link");
    cache.WriteContent(DevicePath() + "/link/v.txt", "overwritten");
    EXPECT_EQ(cache.GetFilePath("link", "new"), "");

    std::ifstream in(outside);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    std::ifstream victim(root / "victim" / "v.txt");
    victim >> text;
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(fs::exists(DevicePath()));
}

}  // namespace

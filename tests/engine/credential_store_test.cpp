// Protected credential storage: sealed entries in a folder only the user can open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/credential_store.h"
#include "tests/support/world_fixture.h"

using engine::CredentialStore;

namespace {

class CredentialStoreTest : public testing_support::WorldFixture {
protected:
    static std::string Bytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static mode_t Mode(const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
    std::filesystem::path Folder() const { return CredentialStore::Folder(); }
};

TEST_F(CredentialStoreTest, StoresReplacesReadsAndDeletesWithPrivateFiles) {
    EXPECT_FALSE(CredentialStore::Read("login.password"));
    ASSERT_TRUE(CredentialStore::Store("login.password", "first secret"));
    ASSERT_TRUE(CredentialStore::Store("login.password", "p@ss wörd"));
    EXPECT_EQ(CredentialStore::Read("login.password"), "p@ss wörd");
    ASSERT_TRUE(CredentialStore::Store("other", ""));
    EXPECT_EQ(CredentialStore::Read("other"), "");

    EXPECT_EQ(Mode(Folder()), 0700u);
    for (auto& file : std::filesystem::directory_iterator(Folder())) {
        EXPECT_EQ(Mode(file.path()), 0600u) << file.path();
        EXPECT_EQ(Bytes(file.path()).find("p@ss"), std::string::npos) << "sealed, never in the clear";
    }

    EXPECT_TRUE(CredentialStore::Delete("login.password"));
    EXPECT_FALSE(CredentialStore::Read("login.password"));
    EXPECT_TRUE(CredentialStore::Delete("login.password"));  // nothing left is success
    EXPECT_EQ(CredentialStore::Read("other"), "");
    // Read as absent twice, then stored: the next read finds it.
    EXPECT_FALSE(CredentialStore::Read("login.password"));
    ASSERT_TRUE(CredentialStore::Store("login.password", "again"));
    EXPECT_EQ(CredentialStore::Read("login.password"), "again");
}

TEST_F(CredentialStoreTest, AlteredMovedOrForeignEntriesReadAsAbsent) {
    ASSERT_TRUE(CredentialStore::Store("a", "alpha"));
    ASSERT_TRUE(CredentialStore::Store("b", "beta"));
    std::string sealedA = Bytes(Folder() / "a");

    // One flipped bit of the sealed text.
    std::string altered = sealedA;
    altered.back() ^= 1;
    std::ofstream(Folder() / "a", std::ios::binary | std::ios::trunc) << altered;
    EXPECT_FALSE(CredentialStore::Read("a"));
    // A's sealed bytes put under B's name: the entry name is bound in.
    std::ofstream(Folder() / "b", std::ios::binary | std::ios::trunc) << sealedA;
    EXPECT_FALSE(CredentialStore::Read("b"));
    // A plain file under an entry name.
    std::ofstream(Folder() / "c") << "hello";
    EXPECT_FALSE(CredentialStore::Read("c"));

    // Another device key: what the old key sealed no longer opens.
    ASSERT_TRUE(CredentialStore::Store("d", "delta"));
    std::filesystem::remove(Folder() / ".key");
    EXPECT_FALSE(CredentialStore::Read("d"));
    ASSERT_TRUE(CredentialStore::Store("d", "delta 2"));
    EXPECT_EQ(CredentialStore::Read("d"), "delta 2");
}

TEST_F(CredentialStoreTest, EntryNamesNeverBecomePaths) {
    for (const char* name : {"", "../escape", "a/b", ".key", "x\\y", "/abs"}) {
        EXPECT_FALSE(CredentialStore::Store(name, "s")) << name;
        EXPECT_FALSE(CredentialStore::Read(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DevicePath()) / "escape"));
}

}  // namespace

/*
 * Packs a small content tree, written anew under the fixture's temporary root for each test, and
 * checks the result as raw bytes and through the engine's own bundle, zip and signature code.
 * SetUp writes a tree that packs without error; a test then changes files with Put, packs through
 * Run or with Options of its own, and reads the Android platform folder with Slurp. The tree lives
 * on disk, so edits within one test add up and the order of its steps matters. The last test packs
 * the source tree's sample content instead.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/zip_archive.h"
#include "engine/signature.h"
#include "tests/support/world_fixture.h"
#include "tools/bundlepack/pack.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison with the expected text.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // Replaces a file already there. The stream is a temporary, closed at the end of the
    // statement, so the text is on disk before the next pack reads it.
    std::ofstream(p, std::ios::binary) << text;
}

class BundlePackTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first: it creates root, under which the content tree is
        // written.
        WorldFixture::SetUp();
        content = root / "content";
        Put(content / "lua" / "Main.lua", "function Main() end");
        // The folder path becomes the bundle name in lower case, lua/Base giving lua_base, and the
        // script becomes the asset game_c.lua.bytes inside it.
        Put(content / "lua" / "Base" / "Game_C.lua", "Game = {}");
        Put(content / "lua" / "Logic" / "Battle" / "Skill.lua", "Skill = {}");
        Put(content / "lua" / "readme.md", "not a script");
        Put(content / "config" / "client" / "client.json", R"({"id": [1], "version": ["1.0.0"]})");
        // The dot in the folder name marks a variant: this bundle is lua_config_string.en, listed
        // among the manifest's bundles with a variant.
        Put(content / "config" / "string.en" / "Text.json", R"({"id": [1], "text": ["OK"]})");
        Put(content / "config" / "string.cn" / "Text.json", R"({"id": [1], "text": ["确定"]})");
        Put(content / "config" / "Top.json", R"({"id": [1]})");
        Put(content / "bundles" / "UI_Common" / "common.tex", R"({"width": 8, "height": 8})");
        Put(content / "bundles" / "ui_login_panel" / "ui_login_panel.prefab", R"({"name": "ui_login_panel"})");
        // Mixed case, a Windows line end and a blank line on purpose: the manifest must still give
        // exactly one dependency, ui_common.
        Put(content / "bundles" / "ui_login_panel" / ".dependencies", "UI_Common\r\n\n");
    }
    // Returns the result unchecked, so that tests of refused content can look at its error.
    bundlepack::Result Run(const fs::path& out, bool zip = false) {
        bundlepack::Options o;
        o.contentDir = content.string();
        o.outDir = out.string();
        o.zip = zip;
        return bundlepack::Pack(o);
    }
    fs::path content;
};

TEST_F(BundlePackTest, ScriptsTablesAndBundlesGetTheirNamesVariantsAndDependencies) {
    auto r = Run(root / "out");
    ASSERT_TRUE(r.ok) << r.error;
    // Folders map to bundles only where they hold files of their own: lua/Logic has just a
    // subfolder, so there is lua_logic_battle but no lua_logic.
    EXPECT_EQ(r.bundles, (std::vector<std::string>{"lua", "lua_base", "lua_config", "lua_config_client", "lua_config_string.cn",
                                                   "lua_config_string.en", "lua_logic_battle", "ui_common", "ui_login_panel"}));
    fs::path platform = root / "out" / "Android";
    auto base = engine::AssetBundle::LoadFromFile((platform / "lua_base").string());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetAllAssetNames(), std::vector<std::string>{"game_c.lua.bytes"});
    // Asset names are listed in lower case, yet loading by the mixed-case name finds the same
    // asset.
    EXPECT_EQ(base->LoadAsset<engine::TextAsset>("Game_C.lua.bytes")->text(), "Game = {}");
    base->Unload(true);
    auto en = engine::AssetBundle::LoadFromFile((platform / "lua_config_string.en").string());
    ASSERT_TRUE(en);
    EXPECT_EQ(en->name(), "lua_config_string.en");
    EXPECT_TRUE(en->Contains("Text.json.bytes"));
    en->Unload(true);

    auto manifestBundle = engine::AssetBundle::LoadFromFile((platform / "Android").string());
    ASSERT_TRUE(manifestBundle);
    EXPECT_EQ(manifestBundle->name(), "Android");
    auto* manifest = manifestBundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(manifest);
    // The manifest's own bundle, Android, is not among the bundles it lists.
    EXPECT_EQ(manifest->GetAllAssetBundles(), r.bundles);
    EXPECT_EQ(manifest->GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"lua_config_string.cn", "lua_config_string.en"}));
    EXPECT_EQ(manifest->GetDirectDependencies("ui_login_panel"), std::vector<std::string>{"ui_common"});
    // The hash is the MD5 of the bundle file as written. The lambda holds the file in one string,
    // so that both iterators belong to the same object.
    EXPECT_EQ(manifest->GetAssetBundleHash("ui_common"), bundlepack::Md5Hex([&] {
                  std::string s = Slurp(platform / "ui_common");
                  return std::vector<unsigned char>(s.begin(), s.end());
              }()));
    manifestBundle->Unload(true);

    // files.txt: one sorted line per bundle file, manifest included; files.md5 its MD5
    std::string files = Slurp(platform / "files.txt");
    std::istringstream lines(files);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        std::string name = line.substr(0, line.find('|'));
        names.push_back(name);
        std::string body = Slurp(platform / name);
        EXPECT_EQ(line, name + "|" + std::to_string(body.size()) + "|" + bundlepack::Md5Hex({body.begin(), body.end()}));
    }
    // Nine content bundles and the manifest bundle make ten lines; files.txt, files.md5 and
    // zipinfo.txt are not listed.
    EXPECT_EQ(names.size(), r.bundles.size() + 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(Slurp(platform / "files.md5"), bundlepack::Md5Hex({files.begin(), files.end()}));
    // Without zip mode the first line is 0, there being no archive entries to count.
    EXPECT_EQ(Slurp(platform / "zipinfo.txt").substr(0, 2), "0\n");
}

TEST_F(BundlePackTest, SameContentGivesTheSameBytesAndZipModeHoldsTheSameFiles) {
    ASSERT_TRUE(Run(root / "a").ok);
    ASSERT_TRUE(Run(root / "b").ok);
    size_t compared = 0;
    for (auto& de : fs::directory_iterator(root / "a" / "Android")) {
        EXPECT_EQ(Slurp(de.path()), Slurp(root / "b" / "Android" / de.path().filename())) << de.path();
        ++compared;
    }
    // Pins the number of files as well, since the loop above would pass on an empty folder.
    EXPECT_EQ(compared, 13u);  // 9 bundles, manifest, files.txt, files.md5, zipinfo.txt

    ASSERT_TRUE(Run(root / "z", true).ok);
    fs::path zdir = root / "z" / "Android";
    std::string zipSize = std::to_string(fs::file_size(zdir / "assets0.zip"));
    // the count is the archive's entries (a zipped package is no mini client unless asked)
    EXPECT_EQ(Slurp(zdir / "zipinfo.txt"), "12\n" + zipSize + "\nassets0.zip\n");
    // In zip mode the bundles go into the archive and are not left loose beside it, apart from the
    // one checked next.
    EXPECT_FALSE(fs::exists(zdir / "lua"));
    EXPECT_EQ(Slurp(zdir / "lua_config_client"), Slurp(root / "a" / "Android" / "lua_config_client"));  // the identity stays readable
    auto entries = engine::ReadZipFile((zdir / "assets0.zip").string());
    ASSERT_TRUE(entries);
    // The 13 files of the plain output less zipinfo.txt, which describes the archive and stays
    // outside it.
    ASSERT_EQ(entries->size(), 12u);
    for (auto& e : *entries) EXPECT_EQ(std::string(e.data.begin(), e.data.end()), Slurp(root / "a" / "Android" / e.name)) << e.name;
}

TEST_F(BundlePackTest, MiniOverlayAndSignatureOptions) {
    Put(root / "next" / "lua" / "Main.lua", "function Main() return 2 end");
    Put(root / "next" / "lua" / "Extra.lua", "Extra = {}");
    // The order of the declarators matters: error must be constructed before GenerateKey receives
    // it.
    std::string error, publicKey = bundlepack::GenerateKey((root / "key").string(), error);
    ASSERT_EQ(publicKey.size(), 64u) << error;
    // The mask drops the set-id and sticky bits, leaving the permission bits to compare: the
    // private key file must be readable and writable by its owner alone (0600).
    EXPECT_EQ(fs::status(root / "key").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    bundlepack::Options o;
    o.contentDir = content.string();
    o.outDir = (root / "out").string();
    o.zip = true;
    o.mini = true;
    o.overlayDir = (root / "next").string();
    o.signKeyFile = (root / "key").string();
    ASSERT_TRUE(bundlepack::Pack(o).ok);
    fs::path zdir = root / "out" / "Android";
    // With mini set, the first line is 1 instead of the number of entries.
    EXPECT_EQ(Slurp(zdir / "zipinfo.txt").substr(0, 2), "1\n");
    // The folder in which content and overlay are merged must be gone once the pack is done.
    EXPECT_FALSE(fs::exists(root / "out" / ".bundlepack-merged"));
    std::map<std::string, std::string> entries;
    auto archive = engine::ReadZipFile((zdir / "assets0.zip").string());
    ASSERT_TRUE(archive);
    for (auto& e : *archive) entries[e.name] = std::string(e.data.begin(), e.data.end());
    // the overlay replaced one script, added one, and left the rest of the content
    auto lua = engine::ReadZipMemory(std::span(reinterpret_cast<const uint8_t*>(entries["lua"].data()), entries["lua"].size()));
    // The lua bundle is itself a zip, so it is opened from memory out of the outer archive.
    std::map<std::string, std::string> scripts;
    for (auto& e : *lua) scripts[e.name] = std::string(e.data.begin(), e.data.end());
    EXPECT_EQ(scripts["Main.lua.bytes"], "function Main() return 2 end");
    EXPECT_EQ(scripts["Extra.lua.bytes"], "Extra = {}");
    EXPECT_TRUE(entries.contains("lua_base"));
    // References into a std::map stay valid when the next lookup inserts an element.
    const std::string& list = entries["files.txt"];
    const std::string& sig = entries["files.txt.sig"];
    // The span does not own its bytes. A temporary such as list + "x" lives until the end of the
    // full expression, which covers the Verify call.
    auto bytes = [](const std::string& t) { return std::span(reinterpret_cast<const uint8_t*>(t.data()), t.size()); };
    EXPECT_TRUE(engine::signature::Verify(bytes(list), bytes(sig), publicKey));
    EXPECT_FALSE(engine::signature::Verify(bytes(list + "x"), bytes(sig), publicKey));
    // the signed list names its content's version; the package carries the public key
    EXPECT_TRUE(list.starts_with("version 1.0.0\n")) << list;
    EXPECT_EQ(Slurp(zdir / "content.pub"), publicKey + "\n");
    // a launch file signed the same way
    Put(root / "server_list.json", R"({"id": 1})");
    std::string signError;
    ASSERT_TRUE(bundlepack::SignFile((root / "server_list.json").string(), (root / "key").string(), signError)) << signError;
    std::string launchFile = Slurp(root / "server_list.json"), launchSig = Slurp(root / "server_list.json.sig");
    EXPECT_TRUE(engine::signature::Verify(bytes(launchFile), bytes(launchSig), publicKey));
    // A file that does not exist gives false.
    EXPECT_FALSE(bundlepack::SignFile((root / "absent.json").string(), (root / "key").string(), signError));
    // no version to state: a signed list is refused
    Put(content / "config" / "client" / "client.json", R"({"id": [1]})");
    // The overlay has no client.json of its own, so the version would have to come from the table
    // just rewritten without one.
    EXPECT_EQ(bundlepack::Pack(o).error, "a signed list needs the content's version (config/client/client.json)");
    o.signKeyFile = (root / "missing-key").string();
    // The content still lacks a version here, so this error also shows that the key is looked at
    // before the version.
    EXPECT_EQ(bundlepack::Pack(o).error, "no signing key (hex) in " + o.signKeyFile);
}

// Each step breaks one thing and mends it before the next, so that the expected error has a single
// cause.
TEST_F(BundlePackTest, BrokenContentIsRefusedWithAReason) {
    Put(content / "bundles" / "ui_login_panel" / ".dependencies", "ui_missing\n");
    auto r = Run(root / "out");
    EXPECT_FALSE(r.ok);
    // The message uses the packed, lower-case bundle names.
    EXPECT_EQ(r.error, "bundle ui_login_panel depends on the unknown bundle ui_missing");
    Put(content / "bundles" / "ui_login_panel" / ".dependencies", "UI_Common\n");
    // A loop through two bundles, and a bundle depending on itself: refused with the loop named.
    Put(content / "bundles" / "UI_Common" / ".dependencies", "ui_login_panel\n");
    EXPECT_EQ(Run(root / "out").error, "a dependency loop: ui_common -> ui_login_panel -> ui_common");
    Put(content / "bundles" / "UI_Common" / ".dependencies", "ui_common\n");
    // ui_login_panel still depends on ui_common but is not part of the loop, so it is not named.
    EXPECT_EQ(Run(root / "out").error, "a dependency loop: ui_common -> ui_common");
    // Without this file the graph has no loop again, and the next refusal can come from the name
    // alone.
    fs::remove(content / "bundles" / "UI_Common" / ".dependencies");
    // The clash is found regardless of case: the folder is android, the platform folder Android.
    Put(content / "bundles" / "android" / "x.txt", "clash");
    EXPECT_EQ(Run(root / "out").error, "a bundle is named like the platform folder: Android");
    fs::remove_all(content / "bundles" / "android");
    // Project settings the client would refuse do not ship.
    const fs::path settings = content / "package" / "Resources" / "ProjectSettings.json";
    Put(settings, R"({"layers": {"5": "Overlay"}})");
    EXPECT_EQ(Run(root / "out").error, settings.string() + ": layer 5 (\"UI\") is built in; user layers are 8 to 31");
    // Layer 9 lies within 8 to 31, so the same tree now packs; this also shows that the earlier
    // faults were all undone.
    Put(settings, R"({"layers": {"9": "Overlay"}})");
    EXPECT_TRUE(Run(root / "out").ok);
}

// The shipped sample content packs, and the tables the core reads are where it looks.
TEST_F(BundlePackTest, SampleContentPacks) {
    const char* src = CLIENT_SOURCE_DIR;
    bundlepack::Options o;
    o.contentDir = (fs::path(src) / "content").string();
    // The output goes to the temporary root, not beside the content in the source tree.
    o.outDir = (root / "sample").string();
    auto r = bundlepack::Pack(o);
    ASSERT_TRUE(r.ok) << r.error;
    for (const char* b : {"lua_config_client", "lua_config_normal", "lua_config_proto", "lua_config_ui", "lua_config_string.en",
                          "shaders", "audiose"})
        EXPECT_NE(std::find(r.bundles.begin(), r.bundles.end(), b), r.bundles.end()) << b;
    auto ui = engine::AssetBundle::LoadFromFile((root / "sample" / "Android" / "lua_config_ui").string());
    ASSERT_TRUE(ui);
    EXPECT_TRUE(ui->Contains("LanguageType.json.bytes"));
    ui->Unload(true);
}

}  // namespace

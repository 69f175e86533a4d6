/*
 * Checks how assets get from files to live objects, through zip bundles, through single asset
 * files and through a local Resources folder. Most bundle tests open a small bundle written afresh
 * by SetUp(), load from it by name and type, then unload it so that its name is free again. A test
 * component logs its lifecycle hooks to a shared list, which shows when objects really come alive.
 * The remaining tests cover what must be refused: bad entry names, oversized or misdeclared
 * entries, numbers out of range, deep nesting and paths that leave the folder.
 */
#include <zip.h>

#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/object_store.h"
#include "engine/assets/resources.h"
#include "engine/assets/zip_archive.h"
#include "engine/json_read.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace engine;
using testing_support::Bytes;
using testing_support::WriteBundle;

// Global because the engine creates the components that write to it. AssetBundleTest::SetUp()
// empties it, so a test there sees only its own events.
std::vector<std::string> g_events;

class Probe : public Behaviour {
public:
    int hp = 0;
    std::string label;
    void Awake() override { g_events.push_back("Awake " + gameObject()->name()); }
    void OnEnable() override { g_events.push_back("OnEnable " + gameObject()->name()); }
    // Absent fields fall back to 0 and an empty string, so a component entry without "fields" can
    // be read too.
    void Deserialize(const nlohmann::json& f) override {
        hp = f.value("hp", 0);
        label = f.value("label", std::string());
    }
};

// Runs during static initialization, before any test, because the JSON forms refer to the
// component by the name "Probe". The variable exists only to make the call happen.
const bool registered = [] {
    ComponentTypes::Register<Probe>("Probe");
    return true;
}();

// Binary mode keeps the bytes as they are on disk, which the archive comparisons depend on. A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds an active root, an active child and an inactive child, each with a Probe, so the event
// list can show both the order of the hooks and that the inactive one gets none.
const char* kTemplate = R"({"name": "Hero", "layer": 5, "tag": "Player",
  "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]},
  "components": [{"type": "Probe", "fields": {"hp": 7, "label": "root"}}],
  "children": [
    {"name": "Weapon", "components": [{"type": "Probe", "fields": {"hp": 3}}]},
    {"name": "Hidden", "active": false, "components": [{"type": "Probe"}]}
  ]})";

class AssetBundleTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_events.clear();
        path = (root / "hero").string();
        // "icon" is used as the stem of two files, and the sprite and the atlas both refer to the
        // texture by that name. The second atlas sprite leaves out its rectangle.
        WriteBundle(path, "hero", {{"Hero.prefab", kTemplate},
                                   {"Main.lua.bytes", "\xEF\xBB\xBFprint('hi')"},
                                   {"icon.tex", R"({"width": 64, "height": 32})"},
                                   {"icon.sprite", R"({"texture": "icon", "rect": [0, 0, 16, 16], "pivot": [0, 1]})"},
                                   {"items.atlas", R"({"texture": "icon", "sprites": [{"name": "sword", "rect": [0,0,8,8]}, {"name": "shield"}]})"},
                                   {"hit.audio", R"({"length": 1.25, "frequency": 22050, "channels": 1})"},
                                   {"run.anim", R"({"length": 0.5, "events": [{"time": 0.25, "function": "Step"}]})"},
                                   {"skin.mat", R"({"shader": "Unlit", "floats": {"_Cutoff": 0.5}, "colors": {"_Color": [1, 0, 0, 1]}})"}});
    }
    std::string path;
};

TEST_F(AssetBundleTest, AssetsLoadByFileNameOrStemInAnyCaseAndByType) {
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "hero");
    EXPECT_FALSE(bundle->isStreamedSceneAssetBundle());

    auto* text = bundle->LoadAsset<TextAsset>("main.lua.BYTES");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "print('hi')");  // byte-order mark dropped
    // The stem drops only the last extension, so "Main.lua.bytes" is found as "Main.lua".
    EXPECT_EQ(bundle->LoadAsset("Main.lua"), text);  // the same object again

    // "icon" is both a texture and a sprite: the type picks
    auto* tex = bundle->LoadAsset<Texture2D>("icon");
    auto* sprite = bundle->LoadAsset<Sprite>("icon");
    ASSERT_TRUE(tex && sprite);
    EXPECT_EQ(tex->width(), 64);
    // The name in the sprite's JSON resolves to the same texture object that a direct load
    // returns, not to a second copy.
    EXPECT_EQ(sprite->texture.get(), tex);
    EXPECT_EQ(sprite->pivot, glm::vec2(0, 1));
    // No file is called "sword": sprites inside an atlas can be loaded by their own names.
    auto* sword = bundle->LoadAsset<Sprite>("sword");
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->atlasName, "items");
    EXPECT_EQ(bundle->LoadAsset<SpriteAtlas>("items")->spriteCount(), 2);

    EXPECT_FLOAT_EQ(bundle->LoadAsset<AudioClip>("hit")->length, 1.25f);
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("hit")->channels, 1);
    auto* anim = bundle->LoadAsset<AnimationClip>("run");
    ASSERT_EQ(anim->events.size(), 1u);
    EXPECT_EQ(anim->events[0].functionName, "Step");
    EXPECT_EQ(bundle->LoadAsset<Material>("skin")->GetColor("_Color"), Color(1, 0, 0, 1));
    // The name exists but not as an audio clip, so a typed load gives null just as an absent name
    // does.
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Main.lua"), nullptr);
    EXPECT_EQ(bundle->LoadAsset("absent"), nullptr);
    // atlas + 2 sprites + texture + sprite + text + template + clip + anim + material
    EXPECT_EQ(bundle->LoadAllAssets().size(), 10u);
    // One sprite comes from its own file and two from the atlas.
    EXPECT_EQ(bundle->LoadAllAssets(AssetType::Of<Sprite>()).size(), 3u);
    bundle->Unload(true);
}

TEST_F(AssetBundleTest, TemplateIsInertAndInstantiateRunsHooksInsideTheCall) {
    auto bundle = AssetBundle::LoadFromFile(path);
    auto* tmpl = bundle->LoadAsset<GameObject>("Hero");
    ASSERT_TRUE(tmpl);
    // Loading builds the whole object tree without running a hook. Searches do not find it either,
    // yet its component fields are already filled in.
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(tmpl->GetComponent<Probe>()->hp, 7);

    GameObject* hero = Instantiate(tmpl);
    // Each object gets Awake and then OnEnable before its child's turn comes. Only the root's name
    // gains "(Clone)", and "Hidden" is missing because it is inactive.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Awake Hero(Clone)", "OnEnable Hero(Clone)", "Awake Weapon", "OnEnable Weapon"}));
    EXPECT_TRUE(hero->activeInHierarchy());
    EXPECT_EQ(hero->layer(), 5);
    EXPECT_EQ(hero->tag(), "Player");
    EXPECT_EQ(hero->transform()->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(hero->GetComponent<Probe>()->label, "root");
    EXPECT_EQ(hero->transform()->Find("Weapon")->GetComponent<Probe>()->hp, 3);
    EXPECT_FALSE(hero->transform()->Find("Hidden")->gameObject()->activeSelf());

    // Unload with objects: the template goes, the clone stays
    Ref<GameObject> tref(tmpl);
    bundle->Unload(true);
    // A Ref turns false once its object is destroyed, so it can be tested here, while the plain
    // tmpl pointer can no longer be used.
    EXPECT_FALSE(tref);
    EXPECT_TRUE(hero->activeInHierarchy());
}

TEST_F(AssetBundleTest, UnloadKeepsOrDestroysLoadedObjectsAndFreesTheName) {
    auto bundle = AssetBundle::LoadFromFile(path);
    Ref<TextAsset> text(bundle->LoadAsset<TextAsset>("Main.lua.bytes"));
    // Opening a bundle that is already loaded gives null and a log message, not a second handle to
    // it.
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);  // same name already loaded
    EXPECT_TRUE(log.Contains("another AssetBundle with the same name"));
    bundle->Unload(false);
    EXPECT_TRUE(text);
    // The text asset is still alive, but a closed bundle no longer hands out anything, not even
    // what it loaded earlier.
    EXPECT_EQ(bundle->LoadAsset("Main.lua"), nullptr);

    // The same name opens again because Unload() released it, and this time from bytes in memory.
    auto again = AssetBundle::LoadFromMemory(ReadFile(path));
    ASSERT_TRUE(again);
    Ref<TextAsset> text2(again->LoadAsset<TextAsset>("Main.lua.bytes"));
    again->Unload(true);
    EXPECT_FALSE(text2);
}

TEST_F(AssetBundleTest, AKeptBundleIsTakenByTheNextOpenOfItsFileAndClosedByAnythingElse) {
    // what follows the keep, whether the next open of the file takes the kept bundle, and
    // whether the objects loaded from it live on
    struct Case {
        const char* next;
        // Passed to UnloadKeepingOpen(): whether the loaded objects are to be destroyed when the
        // kept bundle closes without being taken.
        bool destroyObjects;
        std::function<std::shared_ptr<AssetBundle>(const std::string&)> then;
        bool taken;
    };
    // The only case that takes the kept bundle opens the same, unchanged file. A rewritten file,
    // the same bundle name from memory and an explicit close each end the keep.
    const std::vector<Case> cases = {
        {"the same file", true, [](const std::string& p) { return AssetBundle::LoadFromFile(p); }, true},
        {"the same file, changed", false,
         [](const std::string& p) {
             WriteBundle(p, "hero", {{"Main.lua.bytes", "print('changed')"}});
             return AssetBundle::LoadFromFile(p);
         },
         false},
        {"another copy of its name", true, [](const std::string& p) { return AssetBundle::LoadFromMemory(ReadFile(p)); }, false},
        {"the keep closed", false,
         [](const std::string&) {
             AssetBundle::CloseKept();
             return std::shared_ptr<AssetBundle>();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // A file of its own for each case, because one of them rewrites it and the original has to
        // stay as it is for the copies that follow.
        std::string file = (root / ("kept-" + std::string(c.next))).string();
        std::filesystem::copy_file(path, file, std::filesystem::copy_options::overwrite_existing);
        auto bundle = AssetBundle::LoadFromFile(file);
        ASSERT_TRUE(bundle);
        Ref<TextAsset> text(bundle->LoadAsset<TextAsset>("Main.lua"));
        bundle->UnloadKeepingOpen(file, c.destroyObjects);
        // After the reset the test holds no strong reference, so a successful lock() below means
        // that something else kept the bundle alive.
        std::weak_ptr<AssetBundle> kept = bundle;
        bundle.reset();
        EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());  // closed, for every caller

        auto next = c.then(file);
        if (c.taken) {
            ASSERT_EQ(next, kept.lock());
            // The case asks for destruction, yet the object survives: that request takes effect
            // only if the keep ends without the bundle being taken.
            EXPECT_EQ(next->LoadAsset<TextAsset>("Main.lua"), text.get());
            EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
        } else {
            auto closed = kept.lock();
            // Either the bundle object is gone, or somebody still holds it and it reports itself
            // as unloaded.
            EXPECT_TRUE(!closed || closed->isUnloaded());
            EXPECT_EQ(bool(text), !c.destroyObjects);
            EXPECT_TRUE(!next || !next->isUnloaded());
            // A bundle opened in its place is the only one listed. If nothing was opened, the list
            // is empty.
            EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), next ? 1u : 0u);
        }
        if (next) next->Unload(true);
        // Empties the keep so that nothing carries over into the next case.
        AssetBundle::CloseKept();
    }
}

TEST_F(AssetBundleTest, DestroyReleasesAnAssetAndWhatOutlivesItsBundleEndsWithTheWorld) {
    auto bundle = AssetBundle::LoadFromFile(path);
    Ref<Material> material(bundle->LoadAsset<Material>("skin"));
    Ref<TextAsset> text(bundle->LoadAsset<TextAsset>("Main.lua"));
    // Counted with both assets loaded, so the two removals below must lower it by exactly two.
    size_t owned = ObjectStore::Get().size();
    Destroy(material.get());
    EXPECT_TRUE(material);  // until the end of the frame
    Step();
    EXPECT_FALSE(material);
    // Unlike Destroy(), which waits for the end of the frame, this takes effect within the call.
    DestroyImmediate(text.get());
    EXPECT_FALSE(text);
    EXPECT_EQ(ObjectStore::Get().size(), owned - 2);

    Ref<Material> again(bundle->LoadAsset<Material>("skin"));  // made afresh from the bundle's bytes
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetFloat("_Cutoff"), 0.5f);
    // Leaves the material alive with no bundle behind it, so only the end of the world can still
    // remove it.
    bundle->Unload(false);
    bundle.reset();
    EXPECT_TRUE(again);
    NextWorld();
    EXPECT_FALSE(again);
}

TEST_F(AssetBundleTest, AsyncOpenAndAssetLoadCompleteInTheNextFrame) {
    auto open = AssetBundle::LoadFromFileAsync(path);
    auto bad = AssetBundle::LoadFromFileAsync((root / "missing").string());
    EXPECT_FALSE(open->isDone());
    Step();
    // A failed open completes as well. It is told apart by its null bundle and the logged error,
    // so callers have to check the bundle and not just isDone().
    ASSERT_TRUE(open->isDone() && bad->isDone());
    ASSERT_TRUE(open->assetBundle);
    EXPECT_FALSE(bad->assetBundle);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot open"));
    auto req = open->assetBundle->LoadAssetAsync("hit", AssetType::Of<AudioClip>());
    bool called = false;
    // The callback is added before the frame in which the load completes, and has run by the time
    // Step() returns.
    req->OnCompleted([&] { called = true; });
    EXPECT_FALSE(req->isDone());
    Step();
    EXPECT_TRUE(called);
    ASSERT_TRUE(req->asset());
    EXPECT_EQ(req->asset()->name(), "hit");
    open->assetBundle->Unload(true);
}

TEST_F(AssetBundleTest, SceneBundleBuildsItsSceneThroughTheSceneManager) {
    std::string scenePath = (root / "scenes_town").string();
    WriteBundle(scenePath, "scenes_town",
                {{"Scenes_Town.scene", R"({"roots": [{"name": "Ground", "components": [{"type": "Probe", "fields": {"hp": 1}}]},
                                                      {"name": "Sky"}]})"}});
    auto bundle = AssetBundle::LoadFromFile(scenePath);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Scenes_Town.scene"});
    // The scene is asked for by name without its extension, although the bundle lists it as
    // "Scenes_Town.scene".
    Scene* scene = SceneManager::LoadScene("Scenes_Town");
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->rootCount(), 2);
    EXPECT_EQ(scene->GetRootGameObjects()[0]->name(), "Ground");
    // Only "Ground" carries a Probe, so "Sky" leaves no trace in the list.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Awake Ground", "OnEnable Ground"}));
    bundle->Unload(true);
}

TEST(ZipArchive, SameEntriesGiveTheSameBytesInAnyOrder) {
    auto dir = testing_support::MakeTempDir();
    std::vector<ZipEntry> a{{"b.txt", Bytes("two")}, {"a/x.txt", Bytes("one")}};
    std::vector<ZipEntry> b{{"a/x.txt", Bytes("one")}, {"b.txt", Bytes("two")}};
    // The two lists hold the same entries in opposite order. Equal files mean that the writer
    // settles the order itself, and reading back shows "a/x.txt" first. Nothing that differs from
    // one write to the next may enter the file.
    ASSERT_TRUE(WriteZipFile((dir / "1").string(), a));
    ASSERT_TRUE(WriteZipFile((dir / "2").string(), b));
    EXPECT_EQ(ReadFile(dir / "1"), ReadFile(dir / "2"));
    auto back = ReadZipFile((dir / "1").string());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].name, "a/x.txt");
    EXPECT_EQ((*back)[1].data, Bytes("two"));
    std::filesystem::remove_all(dir);
}

TEST(ZipArchive, RefusesUnsafeAndDuplicateEntryNames) {
    auto dir = testing_support::MakeTempDir();
    // Written with libzip directly: the checked writer would refuse these names.
    auto writeRaw = [&](const std::string& file, std::vector<std::string> names) {
        int code = 0;
        zip_t* za = zip_open((dir / file).string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // The last argument of 0 tells libzip not to free the buffer, which is a string literal.
        // The raw flag stores the name bytes just as given.
        for (auto& n : names) zip_file_add(za, n.c_str(), zip_source_buffer(za, "x", 1, 0), ZIP_FL_ENC_RAW);
        zip_close(za);
        return (dir / file).string();
    };
    // Covers a parent step, an absolute path, a backslash, a drive letter and a path that climbs
    // out from the middle: "a/../../x" ends one level above the start. The good "ok.txt" beside
    // each shows that one bad name refuses the whole archive.
    for (std::string bad : {"../escape.txt", "/abs.txt", "a\\b.txt", "c:/x.txt", "a/../../x"}) {
        std::string error;
        EXPECT_FALSE(ReadZipFile(writeRaw("bad", {"ok.txt", bad}), &error)) << bad;
        EXPECT_NE(error.find("unsafe"), std::string::npos) << error;
    }
    // libzip refuses to add a duplicate, so the second name is overwritten in the file bytes
    std::string dupPath = writeRaw("dup", {"aaaa.txt", "bbbb.txt"});
    auto bytes = ReadFile(dupPath);
    std::string s(bytes.begin(), bytes.end());
    // A zip file stores each name in the local header and again in the central directory, so every
    // occurrence is replaced. Both names are 8 bytes long, which keeps the offsets in the file
    // right.
    for (size_t at = s.find("bbbb.txt"); at != std::string::npos; at = s.find("bbbb.txt")) s.replace(at, 8, "aaaa.txt");
    std::ofstream(dupPath, std::ios::binary).write(s.data(), std::streamsize(s.size()));
    std::string error;
    EXPECT_FALSE(ReadZipFile(dupPath, &error));
    EXPECT_NE(error.find("duplicate"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// Numbers a file form cannot hold make the asset unreadable instead of being cast blindly;
// numbers that fit still read (a fraction dropped for an integer field).
TEST_F(AssetBundleTest, OutOfRangeNumbersMakeTheAssetUnreadable) {
    // The file extension picks the reader and the JSON holds the bad value. Some values break a
    // 32-bit integer (4294967296 is 2^32 and would wrap to 0 in a plain cast), others exceed what
    // a float can hold, about 3.4e38, and one is text where a number belongs.
    struct Case {
        const char* file;
        const char* json;
    } refused[] = {
        {"a.audio", R"({"frequency": 1e41})"},           {"a.audio", R"({"channels": 4294967296})"},
        {"a.audio", R"({"length": 1e300})"},             {"a.tex", R"({"width": -1e41})"},
        {"a.tex", R"({"width": 100000, "height": 1})"},  {"a.prefab", R"({"layer": 4294967296})"},
        {"a.prefab", R"({"transform": {"position": [1e39, 0, 0]}})"},
        {"a.anim", R"({"events": [{"time": -1e300}]})"}, {"a.mat", R"({"queue": 9.3e18})"},
        {"a.mat", R"({"floats": {"_X": 1e39}})"},        {"a.sprite", R"({"pixelsPerUnit": 1e39})"},
        {"a.audio", R"({"frequency": "high"})"},
    };
    for (const auto& c : refused) {
        AssetStore store;
        // Cleared for each case, so that a message left by an earlier one cannot satisfy the
        // check.
        log.Clear();
        std::string_view text(c.json);
        EXPECT_TRUE(MaterializeAsset(c.file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), store, {}).empty())
            << c.json;
        // Either message will do: the general one that names the file, or the template reader's
        // own with the JSON library's out-of-range code.
        EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("unreadable asset ") + c.file) ||
                    log.Contains(LogLevel::Error, "[Template] unreadable template: [json.exception.out_of_range.406]"))
            << c.json;
    }
    AssetStore store;
    // Values at the edge of what fits: the lowest 32-bit integer and a length just under the
    // largest float. The frequency loses its fraction and becomes 22050.
    std::string_view fits = R"({"frequency": 22050.75, "channels": -2147483648, "length": 3.4e38})";
    auto made = MaterializeAsset("a.audio", std::span(reinterpret_cast<const uint8_t*>(fits.data()), fits.size()), store, {});
    ASSERT_EQ(made.size(), 1u);
    auto* clip = static_cast<AudioClip*>(made[0]);
    EXPECT_EQ(clip->frequency, 22050);
    EXPECT_EQ(clip->channels, -2147483648);
    EXPECT_FLOAT_EQ(clip->length, 3.4e38f);
}

// Trees nested deeper than the limit are refused before anything recurses over them.
TEST_F(AssetBundleTest, DeeplyNestedAssetsAreRefused) {
    auto nested = [](const std::string& open, const std::string& close, int levels, const std::string& leaf) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += open;
        s += leaf;
        for (int i = 0; i < levels; ++i) s += close;
        return s;
    };
    // A template nests two levels per object (its object and its "children" array).
    std::string shallow = nested(R"({"children":[)", "]}", kMaxJsonDepth / 2 - 1, "{}");
    // Two levels for each wrapped object plus one for the innermost "{}". If the limit were 64,
    // the shallow tree would have 31 * 2 + 1 = 63 levels and this one 33 * 2 + 1 = 67.
    std::string deep = nested(R"({"children":[)", "]}", kMaxJsonDepth / 2 + 1, "{}");
    auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    AssetStore store;
    EXPECT_EQ(MaterializeAsset("ok.prefab", bytes(shallow), store, {}).size(), 1u);
    EXPECT_TRUE(MaterializeAsset("deep.prefab", bytes(deep), store, {}).empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "unreadable asset deep.prefab: nested deeper than"));
    // The outer object adds one level to the arrays, which puts the text just one over the limit.
    std::string roots = R"({"roots":)" + nested("[", "]", kMaxJsonDepth, "") + "}";
    EXPECT_TRUE(MaterializeAsset("deep.scene", bytes(roots), store, {}).empty());
    std::string sprites = R"({"sprites":)" + nested("[", "]", kMaxJsonDepth, "") + "}";
    EXPECT_TRUE(MaterializeAsset("deep.atlas", bytes(sprites), store, {}).empty());
    // Called with JSON that is already parsed, so the check made when reading an asset file is not
    // in the way and the builder has to refuse by itself.
    EXPECT_EQ(BuildTemplate(nlohmann::json::parse(deep)), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Template] refused: a template nested deeper than"));
    store.DestroyAll();
}

// Entry sizes are checked against the limit before anything is reserved, and the bytes against
// what the header declares: a zip bomb and a forged size both fail the read.
TEST(ZipArchive, RefusesEntriesOverTheLimitOrOverTheirDeclaredSize) {
    auto dir = testing_support::MakeTempDir();
    std::string path = (dir / "big").string();
    ASSERT_TRUE(WriteZipFile(path, {{"zeros.bin", std::vector<uint8_t>(100000, 0)}}));
    std::string error;
    // The limit is inclusive: 100000 bytes pass at 100000 and fail at 99999.
    EXPECT_TRUE(ReadZipFile(path, &error, 100000)) << error;
    EXPECT_FALSE(ReadZipFile(path, &error, 99999));
    EXPECT_EQ(error, "entry zeros.bin declares 100000 bytes, more than the limit of 99999");
    // The same archive with both size fields claiming 1000 bytes (local header and directory).
    auto bytes = ReadFile(path);
    auto patch = [&](size_t at) {
        uint32_t claimed = 1000;
        std::memcpy(&bytes[at], &claimed, 4);
    };
    // In the zip format the uncompressed size is at byte 22 of a local header, and the first of
    // these starts the file. In a central directory record it is at byte 24. Both are changed so
    // that they agree, and only the unpacked data, still 100000 bytes long, can contradict them.
    patch(22);
    size_t central = std::string(bytes.begin(), bytes.end()).find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    patch(central + 24);
    EXPECT_FALSE(ReadZipMemory(bytes, &error));
    EXPECT_NE(error.find("zeros.bin"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

class BundleLimitTest : public testing_support::WorldFixture {};

// The limit is a setting; a bundle over it fails its own open and nothing else.
TEST_F(BundleLimitTest, TheEntrySizeLimitIsASetting) {
    std::string small = (root / "small").string(), large = (root / "large").string();
    WriteBundle(small, "small", {{"a.txt", std::string(1000, 'a')}});
    WriteBundle(large, "large", {{"b.txt", std::string(3000, 'b')}});
    // Lies between the two entry sizes, so the bundle with 3000 bytes is refused while the one
    // with 1000 opens.
    Settings::Instance().SetInt(AssetBundle::MAX_ENTRY_BYTES_SETTING, 2000);
    EXPECT_FALSE(AssetBundle::LoadFromFile(large));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[AssetBundle] cannot open " + large + ": entry b.txt declares 3000 bytes"));
    auto ok = AssetBundle::LoadFromFile(small);
    ASSERT_TRUE(ok);
    ok->Unload(true);
    // Brings the default limit back, under which the large bundle opens. It also keeps the low
    // limit from affecting later tests.
    Settings::Instance().DeleteKey(AssetBundle::MAX_ENTRY_BYTES_SETTING);
    auto back = AssetBundle::LoadFromFile(large);
    ASSERT_TRUE(back);
    back->Unload(true);
}

class LocalResourcesTest : public testing_support::WorldFixture {};

TEST_F(LocalResourcesTest, LoadsFilesByPathWithoutExtensionAndRefusesEscapes) {
    auto folder = root / "package" / "Resources" / "UIPrefab";
    std::filesystem::create_directories(folder);
    // The JSON has no name, so the object is called after the file's stem.
    std::ofstream(folder / "UI_Logo_Panel.prefab") << R"({"components": [{"type": "Probe", "fields": {"hp": 9}}]})";
    std::ofstream(root / "package" / "Resources" / "AssetBundleServerURL.txt") << " http://x/ \n";
    // Sits one level above the Resources folder. The file really exists, so the null for
    // "../secret" below comes from refusing the path and not from a failed search.
    std::ofstream(root / "package" / "secret.txt") << "no";
    auto* panel = Resources::Load<GameObject>("UIPrefab/UI_Logo_Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "UI_Logo_Panel");
    EXPECT_EQ(panel->GetComponent<Probe>()->hp, 9);
    EXPECT_EQ(Resources::Load("UIPrefab/UI_Logo_Panel"), panel);  // cached
    // The text comes back with its spaces and line break untouched, so any trimming is up to the
    // caller.
    EXPECT_EQ(Resources::Load<TextAsset>("AssetBundleServerURL")->text(), " http://x/ \n");
    EXPECT_EQ(Resources::Load("../secret"), nullptr);
    EXPECT_TRUE(log.Contains("[Resources] refused path: ../secret"));
    EXPECT_EQ(Resources::Load<AudioClip>("UIPrefab/UI_Logo_Panel"), nullptr);
    // Loaded objects are cached by Resources itself and not by the fixture, so they are dropped
    // here before another test runs.
    Resources::ClearCache();
}

// A missing file is looked for again at each load: one added later (to a folder listed before,
// or to a folder that did not exist yet) is found, one removed is no longer found.
TEST_F(LocalResourcesTest, FilesAddedOrRemovedLaterAreSeenAtTheNextLoad) {
    const auto resources = root / "package" / "Resources";
    EXPECT_EQ(Resources::Load<TextAsset>("Late/Note"), nullptr);
    std::filesystem::create_directories(resources / "Late");
    std::ofstream(resources / "Late" / "Other.txt") << "other";
    // The folder exists now and has been listed, but without this file. The failed load must not
    // be remembered as final.
    EXPECT_EQ(Resources::Load<TextAsset>("Late/Note"), nullptr);
    // A folder last changed long ago keeps its listing until it changes again.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Sets the folder's change time back by an hour, so that the additions and removals below show
    // up as a clear change from it.
    std::filesystem::last_write_time(resources / "Late", past);
    EXPECT_EQ(Resources::Load<TextAsset>("Late/Note"), nullptr);
    ASSERT_TRUE(Resources::Load<TextAsset>("Late/Other"));

    // Creating a file updates the folder's change time, which makes the earlier listing outdated.
    std::ofstream(resources / "Late" / "Note.txt") << "late";
    auto* note = Resources::Load<TextAsset>("Late/Note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), "late");
    EXPECT_EQ(Resources::LoadAll("Late").size(), 2u);

    // Ages the folder again, so that the removal below is noticed by a new change time as well.
    std::filesystem::last_write_time(resources / "Late", past);
    EXPECT_EQ(Resources::Load<TextAsset>("Late/Other")->text(), "other");
    std::filesystem::remove(resources / "Late" / "Other.txt");
    // This asset was loaded successfully a moment ago, so a cached object must not be returned
    // once its file is gone.
    EXPECT_EQ(Resources::Load<TextAsset>("Late/Other"), nullptr);
    Resources::ClearCache();
}

}  // namespace

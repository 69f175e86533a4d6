/*
 * Turns a content folder into zip bundles, a manifest bundle and the lists that describe them, and
 * makes keys and signatures for those lists. Pack drives it: it checks the options, lays an
 * overlay over the content if there is one, collects bundle specifications from the three content
 * trees, checks their dependencies, and only then replaces the output folder. Bundles are written
 * first because the manifest needs their hashes, the lists need the manifest's hash too, and the
 * signature covers the finished list. Sorted containers and sorted directory listings keep the
 * order of everything written independent of the file system.
 */
#include "tools/bundlepack/pack.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/zip_archive.h"
#include "engine/path.h"
#include "engine/project_settings.h"
#include "engine/signature.h"

namespace fs = std::filesystem;

namespace bundlepack {

// The naming, variant and output rules coded below are restated in this text, so a change to them
// has to be made here as well.
const char* LayoutHelp() {
    return R"(usage: bundlepack <content folder> <output folder> [--platform NAME] [--zip] [--mini]
                 [--overlay DIR] [--sign-key FILE]
       bundlepack --gen-key FILE   (secret key into FILE, public key printed, both hex)
       bundlepack --sign-key FILE --sign FILE...   (each FILE's signature into FILE.sig)

Content folder:
  lua/                 scripts; lua/<folders>/<name>.lua becomes the asset "<name>.lua.bytes" of
                       bundle "lua_<folders>" (lower case, folders joined with "_"); scripts
                       without folder go to bundle "lua"
  config/              configuration tables; config/<folders>/<name>.json becomes the asset
                       "<name>.json.bytes" of bundle "lua_config_<folders>" ("lua_config" without
                       folder)
  bundles/<name>/      any other bundle: every file is an asset named by its file name
                       (*.prefab templates, *.scene scenes, *.sprite, *.atlas, *.png, *.tex,
                       *.audio, *.anim, *.mat, anything else text or bytes)
  package/             the application package's own files, copied beside its streaming
                       assets as they are (Resources/: its local resources); bundlepack checks
  package/Resources/ProjectSettings.json
                       the project settings, which the client reads at start-up for every world:
                       a JSON object of "layers" (user layer number 8 to 31 -> name), "tags"
                       (names) and "sortingLayers" (names in draw order; "Default" comes first
                       unless the list places it), each optional, e.g.
                         {"layers": {"8": "Bubble3DUI", "9": "Character"},
                          "tags": ["GUIRoot"], "sortingLayers": ["Default", "Panel", "Top"]}
                       Layers 0 to 7 and the tags Untagged, Respawn, Finish, EditorOnly,
                       MainCamera, Player and GameController are the engine's own. A file that
                       is no such object, names a layer outside 8 to 31, gives a name twice or
                       to a built-in layer or tag, or has another key is refused, here and by
                       the client (exit code 4); without the file only the built-in names exist
  A first folder named "<base>.<variant>" (in lua/, config/ or bundles/) makes that variant of
  the bundle, e.g. config/string.en/ is bundle "lua_config_string.en" of variant "en".
  A file ".dependencies" in a bundle folder lists the bundles it depends on, one per line;
  dependencies that loop (a -> b -> a) are refused.

Output folder, laid out like the patch base and the package's streaming assets:
  <platform>/<bundle>  each bundle, a zip file named by its lower-case name
  <platform>/<platform>  the manifest bundle, holding the asset "AssetBundleManifest": every
                       bundle with its direct dependencies, hash (MD5 of the file) and variant
  <platform>/files.txt "name|size|md5" per bundle file, sorted by name
  <platform>/files.md5 the MD5 text of files.txt
  <platform>/files.txt.sig  with --sign-key: the Ed25519 signature of files.txt, whose first
                       line then names the content's version ("version 1.0.1")
  <platform>/content.pub  with --sign-key: the public key (hex) the client checks the content
                       and the launch files with
  <platform>/zipinfo.txt  file count (0: loose bundles), total size, then the zip names;
                       with --zip the files above go into <platform>/assets0.zip instead
                       (lua_config_client, the client's identity, also stays beside it) and
                       the count is its number of entries (1 with --mini: a mini client)
  --overlay DIR        files of DIR replace or join those of the content folder (same layout)
The same content always gives the same bytes.
)";
}

std::string Md5Hex(const std::vector<unsigned char>& bytes) {
    return ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// Only source paths are kept here; file contents are read when the bundle is written. The map and
// the set are sorted, which fixes the order of zip entries and dependencies.
struct BundleSpec {
    std::string name;  // lower case, with ".variant"
    std::string variant;
    std::map<std::string, fs::path> assets;  // asset name -> source file
    std::set<std::string> dependencies;
};

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    // A file that cannot be opened gives an empty vector, not an error, so callers that care test
    // for the file first.
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteBytes(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
    // A failed open or write leaves the stream in a failed state, so testing once after the flush
    // covers both.
    return bool(out.flush());
}

// Splits "base.variant" of a folder name.
std::pair<std::string, std::string> SplitVariant(const std::string& folder) {
    // The split is at the first dot: "string.en.us" gives base "string" and variant "en.us".
    size_t dot = folder.find('.');
    if (dot == std::string::npos) return {folder, ""};
    return {folder.substr(0, dot), folder.substr(dot + 1)};
}

std::vector<fs::path> SortedFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing folder counts as an empty one, which makes lua/ and config/ optional.
    if (!fs::is_directory(dir, ec)) return files;
    for (auto& de : fs::recursive_directory_iterator(dir, ec))
        if (de.is_regular_file()) files.push_back(de.path());
    // Directory iteration has no defined order; without the sort, the file named in a clash could
    // change from machine to machine.
    std::sort(files.begin(), files.end());
    return files;
}

// Adds the tree under `dir` by the script/table rule: prefix + "_" + folders, asset name + suffix.
bool AddTree(std::map<std::string, BundleSpec>& bundles, const fs::path& dir, const std::string& prefix,
             const std::string& ext, std::string& error) {
    for (const fs::path& file : SortedFiles(dir)) {
        if (file.extension() != ext) continue;
        fs::path rel = fs::relative(file, dir);
        std::vector<std::string> folders;
        // For lua/UI.en/Shop/Main.lua the parts are "UI.en", "Shop" and "Main.lua". The last is
        // taken off as the file name, the first splits into "UI" and "en", and the result is asset
        // "Main.lua.bytes" in bundle "lua_ui_shop.en".
        for (auto it = rel.begin(); it != rel.end(); ++it) folders.push_back(it->string());
        std::string fileName = folders.back();
        folders.pop_back();
        std::string variant;
        // Only the first folder can carry a variant; a dot in a deeper folder stays part of the
        // bundle name.
        if (!folders.empty()) std::tie(folders[0], variant) = SplitVariant(folders[0]);
        std::string name = prefix;
        for (auto& f : folders) name += "_" + f;
        name = engine::ToLowerAscii(name);
        if (!variant.empty()) name += "." + engine::ToLowerAscii(variant);
        // Several files usually share a bundle, so the entry is created by the first and reused by
        // the others, which set the same name and variant again.
        BundleSpec& b = bundles[name];
        b.name = name;
        b.variant = engine::ToLowerAscii(variant);
        std::string asset = fileName + ".bytes";
        // Different paths can lead to one bundle: lua/a_b/x.lua and lua/a/b/x.lua both give
        // "x.lua.bytes" in "lua_a_b", and so do folders that differ only in case. The second file
        // is refused rather than dropped.
        if (!b.assets.emplace(asset, file).second) {
            error = "two files give the asset " + asset + " of bundle " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string GenerateKey(const std::string& secretKeyFile, std::string& error) {
    engine::signature::KeyPair pair = engine::signature::Generate();
    std::error_code ec;
    // An existing file is removed first so that the key goes into a newly created one and not into
    // whatever the old name referred to.
    fs::remove(secretKeyFile, ec);
    std::ofstream out(secretKeyFile, std::ios::binary);
    // The rights are narrowed while the file is still empty; the key is written only after that. A
    // failure here stays in ec and is tested together with the write.
    fs::permissions(secretKeyFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    out << pair.secretKeyHex << "\n";
    if (!out.flush() || ec) {
        error = "cannot write the key file " + secretKeyFile;
        return "";
    }
    return pair.publicKeyHex;
}

namespace {

// The content folder with the overlay laid over it, in a temporary folder that goes with it.
struct MergedContent {
    fs::path dir;
    // Stays false when dir is the user's own content folder. The destructor deletes dir
    // recursively, so this may be set only for the folder made by MergeOverlay.
    bool temporary = false;
    ~MergedContent() {
        std::error_code ec;
        if (temporary) fs::remove_all(dir, ec);
    }
};

bool MergeOverlay(const Options& options, MergedContent& merged, std::string& error) {
    // Without an overlay the content folder is used in place and nothing is copied.
    merged.dir = options.contentDir;
    if (options.overlayDir.empty()) return true;
    if (!fs::is_directory(options.overlayDir)) {
        error = "no overlay folder: " + options.overlayDir;
        return false;
    }
    std::error_code ec;
    merged.dir = fs::path(options.outDir) / ".bundlepack-merged";
    // Remains of an interrupted run would otherwise be packed along with the new content.
    fs::remove_all(merged.dir, ec);
    // Set before the copying starts, so a merge that fails halfway is cleaned up as well.
    merged.temporary = true;
    // Just the three trees that become bundles are merged; package/ is not among them. The content
    // folder is copied before the overlay, and with overwrite_existing the later copy wins: if
    // both have lua/a.lua, the overlay's file is packed.
    for (const char* part : {"lua", "config", "bundles"}) {
        for (const fs::path& from : {fs::path(options.contentDir) / part, fs::path(options.overlayDir) / part}) {
            if (!fs::is_directory(from, ec)) continue;
            fs::create_directories(merged.dir / part, ec);
            fs::copy(from, merged.dir / part, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error = "cannot lay " + from.string() + " into the content: " + ec.message();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// The secret key (hex) of the file, empty when it holds none.
std::string ReadSecretKey(const std::string& file) {
    std::string key;
    std::ifstream in(file);
    // Only the first line counts, which matches the file GenerateKey writes: the key and a line
    // break.
    std::getline(in, key);
    // Signing an empty message is the test of the key: if that gives no signature, the text is not
    // a usable key. Callers can then sign without testing the result again.
    return engine::signature::Sign({}, key) ? key : std::string();
}

// The version of the content's client configuration (its first row), empty when it has none.
std::string ContentVersion(const fs::path& content) {
    // A missing file, broken JSON, a missing "version" or an empty column all throw and end in the
    // empty result. For {"version": ["1.0.1", "1.0.2"]} the result is "1.0.1".
    try {
        std::ifstream in(content / "config" / "client" / "client.json", std::ios::binary);
        auto table = nlohmann::json::parse(in);
        const auto& version = table.at("version").at(0);
        return version.is_string() ? version.get<std::string>() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

bool SignFile(const std::string& file, const std::string& secretKeyFile, std::string& error) {
    std::string secretKey = ReadSecretKey(secretKeyFile);
    if (secretKey.empty()) {
        error = "no signing key (hex) in " + secretKeyFile;
        return false;
    }
    std::error_code ec;
    // Tested before reading because ReadBytes gives no error for a missing file, and an empty
    // message would be signed in its place.
    if (!fs::is_regular_file(file, ec)) {
        error = "no file to sign: " + file;
        return false;
    }
    std::vector<uint8_t> bytes = ReadBytes(file);
    auto sig = engine::signature::Sign(bytes, secretKey);
    if (!WriteBytes(file + ".sig", std::string(sig->begin(), sig->end()))) {
        error = "cannot write " + file + ".sig";
        return false;
    }
    return true;
}

// Each early return leaves ok false, with the reason in result.error. The order of the steps
// matters: what can be refused from the options and the content's structure is refused before the
// previous output is deleted.
Result Pack(const Options& options) {
    Result result;
    if (!fs::is_directory(options.contentDir)) {
        result.error = "no content folder: " + options.contentDir;
        return result;
    }
    // Read before anything is written, so that a wrong key file ends the run at once. An empty
    // secretKey means an unsigned build from here on.
    std::string secretKey;
    if (!options.signKeyFile.empty()) {
        secretKey = ReadSecretKey(options.signKeyFile);
        if (secretKey.empty()) {
            result.error = "no signing key (hex) in " + options.signKeyFile;
            return result;
        }
    }
    // The package's project settings ship with the client as they are: a file the client would
    // refuse is refused here.
    if (fs::path settings = fs::path(options.contentDir) / "package/Resources" / engine::ProjectSettings::kFileName;
        fs::exists(settings) && !engine::ProjectSettings::Load(settings.string(), result.error))
        return result;
    // The bundle specifications hold paths into this folder, so it has to live until the last
    // asset is read. Its destructor removes a temporary merge on every way out of the function.
    MergedContent merged;
    if (!MergeOverlay(options, merged, result.error)) return result;
    fs::path content = merged.dir;
    // The name becomes a folder directly under the output folder, which is deleted recursively
    // further down, and also the file name of the manifest. It therefore has to be a single path
    // component, tested before either use.
    if (!engine::IsSafeRelativeName(options.platform) || options.platform.find('/') != std::string::npos) {
        result.error = "bad platform name: " + options.platform;
        return result;
    }
    std::map<std::string, BundleSpec> bundles;
    // Both trees fill the same map: lua/config/x.lua and config/x.json both land in bundle
    // "lua_config", as "x.lua.bytes" and "x.json.bytes".
    if (!AddTree(bundles, content / "lua", "lua", ".lua", result.error)) return result;
    if (!AddTree(bundles, content / "config", "lua_config", ".json", result.error)) return result;
    std::error_code ec;
    if (fs::is_directory(content / "bundles")) {
        std::vector<fs::path> dirs;
        for (auto& de : fs::directory_iterator(content / "bundles", ec))
            if (de.is_directory()) dirs.push_back(de.path());
        std::sort(dirs.begin(), dirs.end());
        for (auto& dir : dirs) {
            auto [base, variant] = SplitVariant(dir.filename().string());
            // The variant stays in the name, so "Icons.en" is the bundle "icons.en" with variant
            // "en".
            std::string name = engine::ToLowerAscii(dir.filename().string());
            // The name can be taken by a script or table bundle, such as a folder
            // bundles/lua_config beside config/, or by a folder that differs only in case.
            if (bundles.contains(name)) {
                result.error = "bundle " + name + " is made twice";
                return result;
            }
            BundleSpec& b = bundles[name];
            b.name = name;
            b.variant = engine::ToLowerAscii(variant);
            for (const fs::path& file : SortedFiles(dir)) {
                // Subfolders are searched but do not enter the asset name, so a/icon.png and
                // b/icon.png of one bundle clash below.
                std::string fileName = file.filename().string();
                if (fileName == ".dependencies") {
                    std::ifstream in(file);
                    // Trailing carriage returns and spaces are cut so that lists with Windows line
                    // ends work. Empty lines are skipped, and the set drops repeated names.
                    for (std::string line; std::getline(in, line);) {
                        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                        if (!line.empty()) b.dependencies.insert(engine::ToLowerAscii(line));
                    }
                    continue;
                }
                // Dot files are left out, which also keeps the name ".bundle" free for the entry
                // writeBundle adds.
                if (!fileName.empty() && fileName[0] == '.') continue;
                if (!b.assets.emplace(fileName, file).second) {
                    result.error = "two files give the asset " + fileName + " of bundle " + name;
                    return result;
                }
            }
        }
    }
    // The manifest is written next to the bundles under the platform's name. Bundle names are
    // lower case, so for "Android" a bundle "android" is refused; where the file system ignores
    // case, the two would be one file.
    std::string manifestName = options.platform;
    if (bundles.contains(engine::ToLowerAscii(manifestName))) {
        result.error = "a bundle is named like the platform folder: " + manifestName;
        return result;
    }
    // Hash and variant stay empty here because the loop search needs just names and dependencies,
    // and no bundle has been written yet.
    std::vector<engine::AssetBundleManifest::Entry> graph;
    for (auto& [name, b] : bundles) {
        for (auto& d : b.dependencies)
            if (!bundles.contains(d)) {
                result.error = "bundle " + name + " depends on the unknown bundle " + d;
                return result;
            }
        graph.push_back({name, {b.dependencies.begin(), b.dependencies.end()}, "", ""});
    }
    if (std::string loop = engine::AssetBundleManifest::FindDependencyLoop(graph); !loop.empty()) {
        result.error = "a dependency loop: " + loop;
        return result;
    }

    fs::path out = fs::path(options.outDir) / options.platform;
    // Bundles that the content no longer makes must not survive from an earlier run. Refusals
    // above this point leave the old output as it was; failures below do not.
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) {
        result.error = "cannot create " + out.string() + ": " + ec.message();
        return result;
    }
    std::vector<engine::AssetBundleManifest::Entry> entries;
    // Filled by writeBundle with the bundles and the manifest; the file lists, the size total and
    // the archive are all made from it.
    std::map<std::string, std::vector<uint8_t>> files;  // relative name -> bytes
    auto writeBundle = [&](const std::string& fileName, const std::string& bundleName,
                           std::vector<engine::ZipEntry> zipEntries) -> bool {
        // Stores the bundle's own name inside the zip, so it can be known without the file name.
        zipEntries.push_back({".bundle", [&] {
                                  std::string j = nlohmann::json{{"name", bundleName}}.dump();
                                  return std::vector<uint8_t>(j.begin(), j.end());
                              }()});
        if (!engine::WriteZipFile((out / fileName).string(), std::move(zipEntries), &result.error)) return false;
        // Read back from disk, so sizes and hashes describe the file as it was really written.
        files[fileName] = ReadBytes(out / fileName);
        return true;
    };
    for (auto& [name, b] : bundles) {
        std::vector<engine::ZipEntry> zipEntries;
        for (auto& [asset, src] : b.assets) zipEntries.push_back({asset, ReadBytes(src)});
        if (!writeBundle(name, name, std::move(zipEntries))) return result;
        // Has to follow writeBundle, which puts the bytes to be hashed into files.
        entries.push_back({name, std::vector<std::string>(b.dependencies.begin(), b.dependencies.end()), Md5Hex(files[name]), b.variant});
        result.bundles.push_back(name);
    }
    // the manifest is made inside a world-free object: its JSON form is all a bundle holds
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The manifest lists the bundles but not itself, as its own hash cannot be part of its
    // content. The ordered JSON type keeps the keys in the order given here.
    for (auto& e : entries) list.push_back({{"name", e.name}, {"dependencies", e.dependencies}, {"hash", e.hash}, {"variant", e.variant}});
    std::string manifestJson = nlohmann::ordered_json{{"bundles", list}}.dump(1);
    if (!writeBundle(manifestName, manifestName, {{"AssetBundleManifest.manifest", std::vector<uint8_t>(manifestJson.begin(), manifestJson.end())}}))
        return result;

    std::string filesTxt;
    if (!secretKey.empty()) {
        // a signed list states the content it lists, so that no older one can stand in for it
        std::string version = ContentVersion(content);
        // Only signed builds need a version; unsigned ones leave out the line and start with the
        // first file.
        if (version.empty()) {
            result.error = "a signed list needs the content's version (config/client/client.json)";
            return result;
        }
        filesTxt = "version " + version + "\n";
    }
    // The manifest is included, since writeBundle has added it to files by now. The order is by
    // byte value, so "Android" comes before "lua_ui".
    for (auto& [name, bytes] : files) filesTxt += name + "|" + std::to_string(bytes.size()) + "|" + Md5Hex(bytes) + "\n";
    std::string filesMd5 = ClientFramework::Util::md5(filesTxt);
    std::map<std::string, std::string> lists = {{"files.txt", filesTxt}, {"files.md5", filesMd5}};
    // The signature covers the complete text, version line included, so filesTxt must not change
    // after this. A libsodium secret key is 128 hex digits, of which the last 64 are the public
    // key that goes into content.pub.
    if (!secretKey.empty()) {
        auto sig = engine::signature::Sign(std::span(reinterpret_cast<const uint8_t*>(filesTxt.data()), filesTxt.size()), secretKey);
        lists["files.txt.sig"] = std::string(sig->begin(), sig->end());
        // the package carries the key its content is checked with (libsodium's secret key ends
        // with the public one)
        if (!WriteBytes(out / "content.pub", secretKey.substr(64) + "\n")) {
            result.error = "cannot write content.pub";
            return result;
        }
    }
    std::string zipinfo;
    if (!options.zip) {
        // The total covers the bundles and the manifest, not the list files.
        uint64_t total = 0;
        for (auto& [n, bytes] : files) total += bytes.size();
        for (auto& [name, text] : lists)
            if (!WriteBytes(out / name, text)) {
                result.error = "cannot write the file lists";
                return result;
            }
        zipinfo = "0\n" + std::to_string(total) + "\n";
    } else {
        std::vector<engine::ZipEntry> zipEntries;
        for (auto& [name, bytes] : files) zipEntries.push_back({name, bytes});
        for (auto& [name, text] : lists) zipEntries.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
        // Counted before the entries are moved away. Three bundles, the manifest and the two lists
        // make 6, and a signature makes it 7; content.pub is not in the archive and stays loose.
        size_t entries = zipEntries.size();
        // The loose bundles are deleted only after the archive has been written.
        if (!engine::WriteZipFile((out / "assets0.zip").string(), std::move(zipEntries), &result.error)) return result;
        // the client configuration stays beside the archive: the client reads its identity from
        // the package before anything is unpacked
        for (auto& [name, bytes] : files)
            if (name != "lua_config_client") fs::remove(out / name, ec);
        // The size is that of the finished archive, not the sum of its contents. With --mini the
        // count is 1, whatever the archive holds.
        zipinfo = std::to_string(options.mini ? 1 : entries) + "\n" + std::to_string(fs::file_size(out / "assets0.zip")) +
                  "\nassets0.zip\n";
    }
    if (!WriteBytes(out / "zipinfo.txt", zipinfo)) {
        result.error = "cannot write zipinfo.txt";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace bundlepack

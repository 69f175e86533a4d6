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

namespace fs = std::filesystem;

namespace bundlepack {

const char* LayoutHelp() {
    return R"(usage: bundlepack <content folder> <output folder> [--platform NAME] [--zip]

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
  A first folder named "<base>.<variant>" (in lua/, config/ or bundles/) makes that variant of
  the bundle, e.g. config/string.en/ is bundle "lua_config_string.en" of variant "en".
  A file ".dependencies" in a bundle folder lists the bundles it depends on, one per line.

Output folder, laid out like the patch base and the package's streaming assets:
  <platform>/<bundle>  each bundle, a zip file named by its lower-case name
  <platform>/<platform>  the manifest bundle, holding the asset "AssetBundleManifest": every
                       bundle with its direct dependencies, hash (MD5 of the file) and variant
  <platform>/files.txt "name|size|md5" per bundle file, sorted by name
  <platform>/files.md5 the MD5 text of files.txt
  <platform>/zipinfo.txt  file count (0: loose bundles), total size, then the zip names;
                       with --zip the files above go into <platform>/assets0.zip instead
The same content always gives the same bytes.
)";
}

std::string Md5Hex(const std::vector<unsigned char>& bytes) {
    return ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

struct BundleSpec {
    std::string name;  // lower case, with ".variant"
    std::string variant;
    std::map<std::string, fs::path> assets;  // asset name -> source file
    std::set<std::string> dependencies;
};

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteBytes(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
    return bool(out.flush());
}

// Splits "base.variant" of a folder name.
std::pair<std::string, std::string> SplitVariant(const std::string& folder) {
    size_t dot = folder.find('.');
    if (dot == std::string::npos) return {folder, ""};
    return {folder.substr(0, dot), folder.substr(dot + 1)};
}

std::vector<fs::path> SortedFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (auto& de : fs::recursive_directory_iterator(dir, ec))
        if (de.is_regular_file()) files.push_back(de.path());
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
        for (auto it = rel.begin(); it != rel.end(); ++it) folders.push_back(it->string());
        std::string fileName = folders.back();
        folders.pop_back();
        std::string variant;
        if (!folders.empty()) std::tie(folders[0], variant) = SplitVariant(folders[0]);
        std::string name = prefix;
        for (auto& f : folders) name += "_" + f;
        name = engine::ToLowerAscii(name);
        if (!variant.empty()) name += "." + engine::ToLowerAscii(variant);
        BundleSpec& b = bundles[name];
        b.name = name;
        b.variant = engine::ToLowerAscii(variant);
        std::string asset = fileName + ".bytes";
        if (!b.assets.emplace(asset, file).second) {
            error = "two files give the asset " + asset + " of bundle " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

Result Pack(const Options& options) {
    Result result;
    fs::path content(options.contentDir);
    if (!fs::is_directory(content)) {
        result.error = "no content folder: " + options.contentDir;
        return result;
    }
    if (!engine::IsSafeRelativeName(options.platform) || options.platform.find('/') != std::string::npos) {
        result.error = "bad platform name: " + options.platform;
        return result;
    }
    std::map<std::string, BundleSpec> bundles;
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
            std::string name = engine::ToLowerAscii(dir.filename().string());
            if (bundles.contains(name)) {
                result.error = "bundle " + name + " is made twice";
                return result;
            }
            BundleSpec& b = bundles[name];
            b.name = name;
            b.variant = engine::ToLowerAscii(variant);
            for (const fs::path& file : SortedFiles(dir)) {
                std::string fileName = file.filename().string();
                if (fileName == ".dependencies") {
                    std::ifstream in(file);
                    for (std::string line; std::getline(in, line);) {
                        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                        if (!line.empty()) b.dependencies.insert(engine::ToLowerAscii(line));
                    }
                    continue;
                }
                if (!fileName.empty() && fileName[0] == '.') continue;
                if (!b.assets.emplace(fileName, file).second) {
                    result.error = "two files give the asset " + fileName + " of bundle " + name;
                    return result;
                }
            }
        }
    }
    std::string manifestName = options.platform;
    if (bundles.contains(engine::ToLowerAscii(manifestName))) {
        result.error = "a bundle is named like the platform folder: " + manifestName;
        return result;
    }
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
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) {
        result.error = "cannot create " + out.string() + ": " + ec.message();
        return result;
    }
    std::vector<engine::AssetBundleManifest::Entry> entries;
    std::map<std::string, std::vector<uint8_t>> files;  // relative name -> bytes
    auto writeBundle = [&](const std::string& fileName, const std::string& bundleName,
                           std::vector<engine::ZipEntry> zipEntries) -> bool {
        zipEntries.push_back({".bundle", [&] {
                                  std::string j = nlohmann::json{{"name", bundleName}}.dump();
                                  return std::vector<uint8_t>(j.begin(), j.end());
                              }()});
        if (!engine::WriteZipFile((out / fileName).string(), std::move(zipEntries), &result.error)) return false;
        files[fileName] = ReadBytes(out / fileName);
        return true;
    };
    for (auto& [name, b] : bundles) {
        std::vector<engine::ZipEntry> zipEntries;
        for (auto& [asset, src] : b.assets) zipEntries.push_back({asset, ReadBytes(src)});
        if (!writeBundle(name, name, std::move(zipEntries))) return result;
        entries.push_back({name, std::vector<std::string>(b.dependencies.begin(), b.dependencies.end()), Md5Hex(files[name]), b.variant});
        result.bundles.push_back(name);
    }
    // the manifest is made inside a world-free object: its JSON form is all a bundle holds
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (auto& e : entries) list.push_back({{"name", e.name}, {"dependencies", e.dependencies}, {"hash", e.hash}, {"variant", e.variant}});
    std::string manifestJson = nlohmann::ordered_json{{"bundles", list}}.dump(1);
    if (!writeBundle(manifestName, manifestName, {{"AssetBundleManifest.manifest", std::vector<uint8_t>(manifestJson.begin(), manifestJson.end())}}))
        return result;

    std::string filesTxt;
    for (auto& [name, bytes] : files) filesTxt += name + "|" + std::to_string(bytes.size()) + "|" + Md5Hex(bytes) + "\n";
    std::string filesMd5 = ClientFramework::Util::md5(filesTxt);
    std::string zipinfo;
    if (!options.zip) {
        uint64_t total = 0;
        for (auto& [n, bytes] : files) total += bytes.size();
        if (!WriteBytes(out / "files.txt", filesTxt) || !WriteBytes(out / "files.md5", filesMd5)) {
            result.error = "cannot write the file lists";
            return result;
        }
        zipinfo = "0\n" + std::to_string(total) + "\n";
    } else {
        std::vector<engine::ZipEntry> zipEntries;
        for (auto& [name, bytes] : files) zipEntries.push_back({name, bytes});
        zipEntries.push_back({"files.txt", std::vector<uint8_t>(filesTxt.begin(), filesTxt.end())});
        zipEntries.push_back({"files.md5", std::vector<uint8_t>(filesMd5.begin(), filesMd5.end())});
        if (!engine::WriteZipFile((out / "assets0.zip").string(), std::move(zipEntries), &result.error)) return result;
        for (auto& [name, bytes] : files) fs::remove(out / name, ec);
        zipinfo = "1\n" + std::to_string(fs::file_size(out / "assets0.zip")) + "\nassets0.zip\n";
    }
    if (!WriteBytes(out / "zipinfo.txt", zipinfo)) {
        result.error = "cannot write zipinfo.txt";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace bundlepack

/*
 * Finds scripts for the Lua state, either through the installed IScriptSource in bundle mode or as
 * loose files on the search path. The mode is chosen when a LuaLoader is constructed, from the
 * loose-scripts folder held at that moment, so a later change of folder waits for the next loader.
 * ReadFile turns refused names away before taking either route.
 */
#include "core/lua_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/util.h"
#include "engine/path.h"

namespace ClientFramework {

namespace {
// Borrowed and not deleted here: whoever installs a source must keep it alive until it is replaced
// or set to null.
IScriptSource* g_source = nullptr;

std::string& LooseFolder() {
    static std::string folder;
    return folder;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw, and the test keeps directories from being opened as
    // files. An empty file yields an empty string, which is distinct from nothing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
}  // namespace

IScriptSource* IScriptSource::Instance() { return g_source; }
void IScriptSource::SetInstance(IScriptSource* source) { g_source = source; }

std::optional<std::string> FolderScriptSource::LoadLuaFile(std::string_view name) {
    std::string file(engine::lua::StripLuaExtension(name));
    file += ".lua";
    std::optional<std::string> path = engine::SafeJoin(m_folder, file);
    if (!path) return std::nullopt;
    return ReadWhole(*path);
}

LuaLoader::LuaLoader() {
    engine::lua::FileReader::SetInstance(this);
    const std::string& loose = LooseFolder();
    SetBundleMode(loose.empty());
    if (!loose.empty()) AddSearchPath(loose);
}

LuaLoader::~LuaLoader() = default;  // the base stops being the current reader

void LuaLoader::SetLooseScriptsFolder(std::string folder) { LooseFolder() = std::move(folder); }
const std::string& LuaLoader::LooseScriptsFolder() { return LooseFolder(); }

bool LuaLoader::IsRefusedName(std::string_view fileName) {
    std::string_view name = engine::lua::StripLuaExtension(fileName);
    // The match is case-sensitive. "_LS" and "_C2S" need entries of their own because neither ends
    // with "_S".
    for (std::string_view suffix : {"_GS", "_GC", "_LS", "_C2S", "_S"})
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return true;
    return false;
}

std::optional<std::string> LuaLoader::ReadFile(std::string_view fileName) {
    if (IsRefusedName(fileName))
        throw engine::lua::LuaError("can't read " + std::string(fileName) + ": invalid client file");
    if (bundleMode()) {
        IScriptSource* source = IScriptSource::Instance();
        if (!source) return std::nullopt;
        return source->LoadLuaFile(engine::lua::StripLuaExtension(fileName));
    }
    return FindFile(fileName);
}

// "Lua/Base.velt3d" is read from "lua/base.velt3d" and listed as "base". A refused path, an
// unreadable file or a failed open leaves the list unchanged without a message; a bundle that
// opens twice is listed twice.
void LuaLoader::AddBundle(const std::string& bundleName) {
    std::string lower = Lower(bundleName);
    std::optional<std::string> path = engine::SafeJoin(Util::DataPath(), lower);
    if (!path) return;
    std::optional<std::string> bytes = ReadWhole(*path);
    if (!bytes) return;
    std::string searchName = lower;
    if (searchName.rfind("lua/", 0) == 0) searchName.erase(0, 4);
    if (size_t at = searchName.find(".velt3d"); at != std::string::npos) searchName.erase(at, 7);
    IScriptSource* source = IScriptSource::Instance();
    if (source && source->OpenBundle(searchName, *bytes)) m_searchBundles.push_back(searchName);
}

}  // namespace ClientFramework

#pragma once
// The script file reader of the Lua host: in bundle mode scripts come from the script bundles
// through the resource manager's Lua file load; names of non-client scripts are refused.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/state.h"

namespace ClientFramework {

// Where bundle-mode scripts come from. The resource manager implements it at start-up; until
// then (or without it) no script is found in bundle mode.
class IScriptSource {
public:
    virtual ~IScriptSource() = default;
    // The bytes of the script (name without ".lua", e.g. "Base/Game_C"), or nothing.
    virtual std::optional<std::string> LoadLuaFile(std::string_view name) = 0;
    // Opens a bundle from memory and answers whether it worked (LuaLoader::AddBundle).
    virtual bool OpenBundle(const std::string& searchName, const std::string& bytes) { return false; }

    static IScriptSource* Instance();
    static void SetInstance(IScriptSource* source);
};

// Scripts as loose files under a folder ("Base/Game_C" is folder/Base/Game_C.lua).
class FolderScriptSource : public IScriptSource {
public:
    explicit FolderScriptSource(std::string folder) : m_folder(std::move(folder)) {}
    std::optional<std::string> LoadLuaFile(std::string_view name) override;

private:
    std::string m_folder;
};

class LuaLoader : public engine::lua::FileReader {
public:
    // Becomes the binding layer's file reader, in bundle mode unless a loose-scripts folder is
    // set (development), in which case scripts are read from that folder.
    LuaLoader();
    ~LuaLoader() override;

    // Raises "can't read {0}: invalid client file" (as LuaError) for names ending with "_GS",
    // "_GC", "_LS", "_C2S" or "_S".
    std::optional<std::string> ReadFile(std::string_view fileName) override;
    // Bundles were checked against the file list when they came and scripts cannot change
    // them: their scripts may be bytecode. Loose files are text only.
    const char* ChunkMode() const override { return bundleMode() ? "bt" : "t"; }

    // Reads data folder + the lower-cased name; when it opens as a bundle, adds it to the
    // search bundles under the name without "lua/" and ".velt3d", lower-cased.
    void AddBundle(const std::string& bundleName);
    const std::vector<std::string>& searchBundles() const { return m_searchBundles; }

    // The client's development option: scripts from a folder, outside bundle mode. Empty turns
    // it off.
    static void SetLooseScriptsFolder(std::string folder);
    static const std::string& LooseScriptsFolder();

    static bool IsRefusedName(std::string_view fileName);

private:
    std::vector<std::string> m_searchBundles;
};

}  // namespace ClientFramework

#pragma once
// The framework's constants and its general helper class. Util holds no state; the script
// call into Lua (Util.CallMethod) lives with the Lua host.
//
// Misuse (a null node, a malformed number, a missing file) raises: the binding layer turns it
// into a Lua error for scripts, native callers catch it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/object.h"

namespace ClientFramework {

// The error texts the scripts see for misuse.
inline constexpr const char* kNullReference = "Object reference not set to an instance of an object.";
inline constexpr const char* kBadFormat = "Input string was not in a correct format.";

struct AppConst {
    static constexpr bool DebugMode = false;
    static constexpr bool LuaByteMode = true;
    static constexpr bool LuaBundleMode = true;
    static constexpr int32_t TimerInterval = 1;
    static constexpr int32_t GameFrameRate = 60;
    static constexpr const char* AppName = "REDed";
    static constexpr const char* LuaTempDir = "Lua/";
    static constexpr const char* AppPrefix = "REDed_";
    static constexpr const char* ExtName = ".velt3d";
    static constexpr const char* AssetDir = "StreamingAssets";
    static constexpr const char* ABZipFileName = "/ABFiles.zip";
    static constexpr const char* ClientVersionName = "/client.json";
    static constexpr const char* FilesSizeName = "files.txt";
    static constexpr const char* FilesTextVerifyName = "files_verify.txt";
    static constexpr const char* FilesMD5Name = "files.md5";
    static constexpr const char* VersionCodeOrBuildNumber = "VersionCodeOrBuildNumber";
    static constexpr const char* ZipInfoFileName = "/zipinfo.txt";
    static constexpr const char* IsMiniClient = "ThisisMiniClient";
    static constexpr const char* DecryptKey = "decrypt_to_dpath_finish";
    static constexpr int32_t Online = 1;
    static constexpr int32_t Offline = 2;

    // The development web server: a setting (key below) with a loopback default.
    static constexpr const char* WebUrlKey = "AppConst.WebUrl";
    static constexpr const char* WebUrlDefault = "http://127.0.0.1:6688/";
    static std::string WebUrl();

    static bool SceneBundleMode;
    static std::string UserId;
    static int32_t SocketPort;
    static std::string SocketAddress;

    // Application data folder + "/ClientFramework".
    static std::string FrameworkRoot();
};

// Every piece between the separators, empty ones included ("a,,b" gives three).
std::vector<std::string_view> SplitText(std::string_view text, char sep);
// The text without leading and trailing blanks (space, tab, line breaks, vertical tab, form feed).
std::string_view TrimBlanks(std::string_view text);

class Util {
public:
    // A script value as the conversions see it: nothing, a flag, an integer, a number, a text.
    using Value = std::variant<std::monostate, bool, int64_t, double, std::string>;

    // Built into the client: the row of the client configuration and the scrambling code.
    static constexpr int32_t ClientCode = 1;

    // Numbers round half to even; texts parse as decimal integers (blanks and a sign allowed).
    // Raise std::invalid_argument (format) or std::overflow_error (out of range).
    static int32_t Int(const Value& value);
    static float Float(const Value& value);
    static int64_t Long(const Value& value);
    static int32_t Random(int32_t min, int32_t max);  // [min, max)
    static float Random(float min, float max);        // [min, max]
    static std::string Uid(std::string_view text);
    static int64_t GetTime();

    // Scene tree. Null nodes raise, except where a null result is documented.
    static engine::GameObject* Child(engine::GameObject* go, std::string_view subnode);
    static engine::GameObject* Child(engine::Transform* node, std::string_view subnode);
    static engine::GameObject* Peer(engine::GameObject* go, std::string_view subnode);
    static engine::GameObject* Peer(engine::Transform* node, std::string_view subnode);
    static engine::Transform* FindInChildren(engine::Transform* node, std::string_view name);
    static engine::GameObject* FindObjectInChildren(engine::Transform* node, std::string_view name);
    static void ClearChild(engine::Transform* node);
    static void SetLayer(engine::GameObject* go, int32_t layer);
    // Behaviours of the registered type name on the root and its active descendants.
    static void SetAllSubNodeComponentsState(engine::GameObject* root, bool enabled, std::string_view typeName);
    static std::string GetGameObjectNodePath(engine::GameObject* go);
    static engine::GameObject* GetOrCreateObjByPath(std::string_view path);
    static engine::Component* GetOrAddComponent(std::string_view path, std::string_view typeName);
    static engine::Component* GetOrAddComponent(engine::GameObject* go, std::string_view typeName);
    template <class T>
    static T* GetOrAddComponent(engine::GameObject* go) {
        if (!go) return nullptr;
        if (T* c = go->GetComponent<T>()) return c;
        return go->AddComponent<T>();
    }
    static bool TouchObjectbyName(float x, float y, const std::string& name);
    static engine::Component* GetUICamera();
    template <class T>
    static T* Get(engine::Transform* node, std::string_view subnode) {
        if (!node) throw std::invalid_argument(kNullReference);
        engine::Transform* t = node->Find(subnode);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* Get(engine::GameObject* go, std::string_view subnode) {
        if (!go) throw std::invalid_argument(kNullReference);
        return Get<T>(go->transform(), subnode);
    }
    template <class T>
    static T* Add(engine::GameObject* go) {
        if (!go) return nullptr;
        for (T* old : go->GetComponents<T>()) engine::DestroyImmediate(old);
        return go->AddComponent<T>();
    }

    // Hashes: 32 lower-case hexadecimal characters. md5file raises "md5file() fail, error:...".
    static std::string md5(std::string_view text);
    static std::string md5file(const std::string& path, int64_t& size);

    // Paths and files.
    static std::string DataPath();
    static std::string GetRelativePath();
    static std::string AppContentPath();
    static std::string GetFileText(const std::string& path);
    static void CheckAndDeleteAllFilesInDir(const std::string& folder);
    static std::string GetFileExtName(std::string_view fileName);
    static int32_t CheckRuntimeFile();
    template <class T>
    static void ListToJsonFile(const std::vector<T>& list, const std::string& path) {
        nlohmann::ordered_json holder;
        holder["list"] = list;
        WriteJsonArrayText(holder.dump(4), path);
    }

    static bool NetAvailable();
    static bool IsWifi();
    static bool CheckEnvironment() { return true; }

    // 1, -1 or 0, comparing `count` dot-separated parts as decimal integers.
    static int32_t VersionCompare(std::string_view first, std::string_view second, int32_t count);

    static std::string ConvertSecondToString(int32_t seconds, bool inLanguage);
    static std::string ConvertSecondToFormatString(std::string_view format, int32_t seconds);

    static void ClearMemory();
    static std::vector<uint8_t> EncryptBuff(const std::vector<uint8_t>& bytes, int32_t code);

    // C#-style integer parsing shared by the helpers (blanks, a sign, decimal digits).
    static int32_t ParseInt32(std::string_view text);
    static int64_t ParseInt64(std::string_view text);

private:
    static void WriteJsonArrayText(const std::string& holderText, const std::string& path);
};

}  // namespace ClientFramework

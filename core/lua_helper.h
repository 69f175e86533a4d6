#pragma once
// The scripts' front door to the host: static operations that hand out the managers and other
// singletons, the session records and scene controllers, the server clock and list, script time
// points, requests to the host SDK layer, the bad-word filter and the launcher languages. Most
// are forwards. Targets in the folders above this one are reached through the registry, the
// hooks below and small interfaces those folders implement; each answers the stated fallback
// while it is not installed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "engine/lua/class.h"
#include "engine/lua/refs.h"
#include "engine/object.h"

namespace ClientFramework {

class GameManager;
class LuaManager;
class InputManager;

// A native object as the scripts receive it, made where its class is known: the bindings push it
// without knowing that class.
class ScriptObject {
public:
    ScriptObject() = default;
    template <class T>
    static ScriptObject Of(T* object) {
        ScriptObject s;
        if (!object) return s;
        s.m_object = object;
        s.m_push = [](lua_State* L, void* p) { engine::lua::PushObject(L, static_cast<T*>(p)); };
        return s;
    }
    void* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Pushes the object, or nil.
    void Push(lua_State* L) const;

private:
    void* m_object = nullptr;
    void (*m_push)(lua_State*, void*) = nullptr;
};

// ---- what later parts of the client implement ----

// The server clock of the session (login): milliseconds since 1970-01-01. Not installed: the
// device's clocks.
class IServerClock {
public:
    virtual ~IServerClock() = default;
    virtual uint64_t GetCurTime() = 0;
    virtual uint64_t GetCurLocalTime() = 0;
};

// The launch files (launch): the group's server list and its downloaded switch file. Not
// installed: no server ("Error") and no switch file.
class ILaunchFiles {
public:
    virtual ~ILaunchFiles() = default;
    virtual std::string GetServerNameByID(int32_t id) = 0;
    // The local path of the switch file; raises while the launch files are not loaded.
    virtual std::string DebugFilePath() = 0;
};

// The session records' script proxies (login). Not installed: nil.
class ISessionRecords {
public:
    virtual ~ISessionRecords() = default;
    virtual ScriptObject GetMe() = 0;
    virtual ScriptObject GetMyGuild() = 0;
};

// The current scene controllers (world), none while none of the kind exists. Not installed: none.
class ISceneControllers {
public:
    virtual ~ISceneControllers() = default;
    virtual engine::Object* GetGameTownSceneControl() = 0;
    virtual engine::Object* GetGameTownShaderControl() = 0;
    virtual engine::Object* GetHomeSceneControl() = 0;
    virtual engine::Object* GetGuildSceneControl() = 0;
};

// The dialogue stage and the two model presenters (battle), made on first use. Not installed: nil.
class IPresenters {
public:
    virtual ~IPresenters() = default;
    virtual ScriptObject GetDialogueMgr() = 0;
    virtual ScriptObject GetShowUIModel() = 0;
    virtual ScriptObject GetShowCharacterModel() = 0;
};

// The host SDK layer (device). Not installed: requests do nothing, options are off.
class ISdkServices {
public:
    virtual ~ISdkServices() = default;
    virtual void Pay(const std::string& itemJson, std::function<void(int32_t)> callback) = 0;
    virtual void LogEvents(const std::string& eventId, const std::string& content) = 0;
    virtual void ShowToolBar(bool personalCentre) = 0;
    virtual void OnTutorialComplete() = 0;
    virtual bool SupportThirdPay() = 0;
    virtual bool SupportWebActivity() = 0;
};

// What the client installs at start-up.
struct LuaHelperTargets {
    IServerClock* serverClock = nullptr;
    ILaunchFiles* launchFiles = nullptr;
    ISessionRecords* session = nullptr;
    ISceneControllers* scenes = nullptr;
    IPresenters* presenters = nullptr;
    ISdkServices* sdk = nullptr;

    // UI and resources: the singletons, made on first use (nil when not installed).
    std::function<engine::Object*()> panelManager, resManager, fadeControl, netConnectingControl;
    // The share manager added to the host object when absent (nil when not installed).
    std::function<engine::Object*()> shareManager;
    // The waiting overlay's silent switch (nothing when not installed); the forced one and the
    // update component's special silent mode are the Lua start's hooks.
    std::function<void(bool)> setReconnectSilent;
    // The bad-word filter (nothing found, nothing masked when not installed).
    std::function<bool(std::string_view)> hasFilterWord, hasNontext;
    std::function<std::string(std::string_view, char32_t)> filterWord;
    // The on-screen log viewer, where the platform has one.
    std::function<void()> showLogViewer;

    static LuaHelperTargets& Get();
};

class LuaHelper {
public:
    // ---- managers and singletons ----
    static GameManager* GetGameManager();
    static LuaManager* GetLuaManager();
    static engine::Object* GetAudioManager();
    static engine::Object* GetPushManager();
    static engine::Object* GetLoginManager();
    static engine::Object* GetDownloadManager();
    static InputManager* GetInputManager();
    static engine::Object* GetVoskShareManager();
    static engine::Object* GetPanelManager();
    static engine::Object* GetResManager();
    static engine::Object* GetFadeInOutControl();
    static engine::Object* GetNetConnectingControl();
    static ScriptObject GetDialogueMgr();
    static ScriptObject GetShowUIModel();
    static ScriptObject GetShowCharacterModel();
    static engine::Object* GetGameTownSceneControl();
    static engine::Object* GetGameTownShaderControl();
    static engine::Object* GetHomeSceneControl();
    static engine::Object* GetGuildSceneControl();
    static ScriptObject GetMe();
    static ScriptObject GetMyGuild();

    // ---- server list, switch file and clock ----
    static std::string GetServerNameByID(int32_t id);
    // The switch file's text; any failure is logged as an error and gives the empty text.
    static std::string GetServerDebugFileContent();
    static uint64_t GetTickCount();
    // Whole seconds, truncated.
    static uint64_t GetCurTime();
    static uint64_t GetCurLocalTime();

    // ---- script time points ----
    // The current logic frame (battle logic frame) plus the delay, added in 64 bits: a sum below
    // 0 registers 0, due at once, where the 32-bit sum would wrap to a point that never comes.
    static uint64_t RegisterNormalTimePoint(int32_t time_delay);
    static uint64_t RegisterScalableTimePoint(int32_t time_delay);
    // The one callback of both script timers: (time point, scalable).
    static void RegesiterTimerCallBack(const engine::lua::LuaFunction& call_back);

    // ---- payload calls, from scripts: (buffer, function or nil) ----
    // Calls the function with the buffer, then warns "OnCallLuaFunc length:>>" with its length;
    // an error of the function is raised again to the calling script, without the warning.
    static int OnCallLuaFunc(lua_State* L);
    // Calls the function with the text.
    static int OnJsonCallFunc(lua_State* L);

    // ---- waiting overlay ----
    static void SetReconnectSilentModel(bool silent);
    static void SetReconnectForceSilentModel(bool silent);

    // ---- host SDK layer ----
    static void PayItem(const std::string& itemData, std::function<void(int32_t)> payCallback);
    static void SetAutoDefineEvent(const std::string& eventId, const std::string& content);
    static void ShowPersonalCenter();
    static void ShowCustomService();
    static void CompleteTutorial();
    static bool IsSupporThirdPay();
    static bool IsSupportWebActivity();
    static bool IsIOSSPMode();
    static int32_t GetPlatformFlag() { return 2; }
    static void SetGameData(const std::string& name, int32_t state, const std::string& reason) {}
    static void SetEconomy(const std::string& itemName, int32_t count, float totalPrice) {}

    // ---- words and languages ----
    static bool HasFilterWord(std::string_view text);
    static std::string FilterWord(std::string_view text, char32_t mask = U'*');
    // A text with a character that is not text is invalid whatever it says; otherwise it is
    // valid when it holds no bad word.
    static bool IsValidName(std::string_view text);
    static std::string GetSystemLanguageName();
    static std::string GetNowCSLanguage();
    // The launcher languages held now; nothing before the first choice.
    static std::optional<std::vector<std::string>> GetCSLangTypeList();

    // ---- others ----
    static void ShowLogForGM();

    static constexpr const char* kLaunchFilesMissing = "启动文件未加载，当前可能是测试环境。";
};

}  // namespace ClientFramework

#pragma once
// What the core calls in the folders above it (resources, UI, launch, login, device, world,
// widgets) and in the Lua host. Each folder installs its part at start-up; a part that is not
// installed is skipped, as the launch cycle expects of a missing piece.
#include <functional>
#include <string>

#include "engine/task.h"

struct ClientHooks {
    static ClientHooks& Get();

    // Lua host.
    std::function<void()> luaInitStart;                 // create the state and run "Main.lua"
    std::function<void(const std::string&)> luaDoFile;  // raises on a script error
    std::function<void(const std::string&, const std::string&)> callMethod;  // table, function
    std::function<bool()> luaAlive;
    std::function<void()> luaClose;
    // The Lua start raised (a script missing, unloadable or failing), with the reason; the
    // client ends its run on it. Without it the start stays armed for its next trigger.
    std::function<void(const std::string&)> luaStartFailed;
    // Resources.
    std::function<bool()> resourcesLoaded;
    std::function<void(std::function<void()>)> loadResources;
    std::function<bool()> isLoadingAB;
    std::function<void()> resetBundleModule;
    std::function<void()> resetResourceManager;
    std::function<void()> clearTextTables;
    // UI.
    std::function<void()> createWaitingOverlay;
    std::function<void(bool)> setWaitingOverlayForceSilent;
    std::function<void()> closeFadeIfExists;
    std::function<void()> clearPanels;
    std::function<void()> releaseSwitchScreen;
    std::function<void()> setTweenDefaults;
    // Launch.
    std::function<bool()> isIOSSPMode;
    // The online check as a task; it calls the action when the check has an answer.
    std::function<engine::Task(std::function<void()>)> checkAppState;
    // Login and SDK.
    std::function<bool()> sdkLogoutSucc;
    std::function<void()> sdkInitialize;
    std::function<bool()> sdkSwitchAcc;
    std::function<void()> sdkClearSwitchAcc;
    std::function<bool()> isInGame;
    std::function<void()> logout;
    std::function<void()> jumpToCheckUpdate;
    // Device and world.
    std::function<void()> keepResolution;
    std::function<void()> resetCameraModule;
    // Widgets and texts.
    std::function<bool()> initWordFilter;
    std::function<void()> releaseWordFilter;
    std::function<void()> forgetLauncherLanguage;
};

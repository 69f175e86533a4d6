#pragma once
// What the core helpers call in folders above this one (UI root, bundle manager, text tables,
// Lua host, device reachability). Each folder installs its part at start-up; a part
// that is not installed answers with the stated fallback.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Component;
}

enum class NetworkReachability : int32_t { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

struct CoreServiceHooks {
    static CoreServiceHooks& Get();

    // UI root: its camera, building the root on first use (null when not installed).
    std::function<engine::Component*()> getUICamera;
    // Text tables: the text of a type and id (nothing when not installed or missing).
    std::function<std::optional<std::string>(int32_t type, int32_t id)> tableText;
    // Bundle manager: the saved language ("LanguageType" of "GameSetting"); when not installed
    // the setting is read directly.
    std::function<std::string()> savedLanguage;
    // Lua host: a full garbage collection.
    std::function<void()> luaFullGC;
    // Device: internet reachability (the desktop host answers local-area network).
    std::function<NetworkReachability()> reachability;
};

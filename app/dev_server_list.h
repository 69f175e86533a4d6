#pragma once
// The login screen's server list from the client setting "DevServerList" (a JSON array of
// {"id", "name", "state", "login": [addresses], "game": [addresses]}), for a client pointed at a
// local server before the group's own list reaches it. Installed only when the setting is set.
#include <memory>
#include <string>
#include <vector>

#include "login/login_hooks.h"

namespace ClientWiring {

inline constexpr const char* kDevServerListKey = "DevServerList";

// The servers of the text; an entry that cannot be read is logged and left out.
std::shared_ptr<const std::vector<LoginServer>> ParseDevServerList(const std::string& text);
// Installs the login hooks' server list and server state from the setting, when it is set.
void InstallDevServerList();

}  // namespace ClientWiring

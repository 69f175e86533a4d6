#pragma once
// The update flow's state that outlives one update component: what the bundle manager reads
// through it (copy in use, package and cache lists) and what one launch cycle carries from the
// configuration download to the end of the patch.
#include <string>
#include <vector>

#include "launch/resource_update_module.h"

namespace launch_detail {

struct ReadState {
    ClientVersionNewType clientVersionType = ClientVersionNewType::None;
    std::vector<std::string> fromSPath, fromDPath;
    std::string clientBundleMd5;  // of the downloaded "lua_config_client" behind "client.jsonNew"
};
ReadState& Read();

}  // namespace launch_detail

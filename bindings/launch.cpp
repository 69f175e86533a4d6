// The launch folder's script-facing class: the client identity as the static table "Client".
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "launch/client.h"

namespace Bindings {

namespace lua = engine::lua;

void RegisterLaunch(lua_State* L) {
    lua::Class<Client>(L, "Client")
        .StaticVar<&Client::OnlineState>("OnlineState")
        .StaticVar<&Client::groupSuffix>("groupSuffix")
        .StaticProperty("Version", [] { return Client::Version(); }, [](std::string v) { Client::SetVersion(std::move(v)); })
        .StaticVar<&Client::ChannelToLocateGroup>("ChannelToLocateGroup")
        .StaticProperty("Channel", [] { return Client::Channel(); })
        .StaticProperty("SDKChannel", [] { return Client::SDKChannel(); })
        .StaticVar<&Client::Zone>("Zone")
        .StaticVar<&Client::ZoneName>("ZoneName")
        .StaticProperty("FileServerUrl", [] { return Client::FileServerUrl(); })
        .StaticProperty("AnalyticsAppID", [] { return Client::AnalyticsAppID(); })
        .StaticProperty("sdkid", [] { return Client::sdkid(); })
        .StaticProperty("GameID", [] { return Client::GameID(); })
        .StaticProperty("LoadingGroupID", [] { return Client::LoadingGroupID(); })
        .StaticProperty("LogoID", [] { return Client::LogoID(); })
        .StaticVar<&Client::LoginUrls>("LoginUrls")
        .StaticVar<&Client::GameUrls>("GameUrls");
}

}  // namespace Bindings

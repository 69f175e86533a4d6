// The launch folder's script-facing classes: the client identity as the static table "Client" and
// the downloaded switches "DebugConfig" (every public member).
#include <string>
#include <tuple>

#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "engine/lua/script_files.h"
#include "launch/client.h"
#include "launch/debug_config.h"

namespace Bindings {

namespace lua = engine::lua;

// Registers both classes in one pass. StaticVar binds the static member itself, while
// StaticProperty goes through functions; Version is the one property here with a setter, so the
// others offer scripts no way to write. DebugConfig is reached through Instance, which hands out
// the address of the single native object and copies nothing. Its Load does not take the script's
// path as given: ScriptPath resolves it for read access first, and a change to Load has to keep
// that step.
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

    // GetResLoadingShowBtnState answers (present, button type, address 1, address 2).
    lua::Class<DebugConfig>(L, "DebugConfig")
        .StaticProperty("Instance", [] { return &DebugConfig::Instance(); })
        .Method("Load", [](DebugConfig& d, std::string_view path) { return d.Load(lua::ScriptPath(path, lua::FileAccess::Read)); })
        .Method<&DebugConfig::Clear>("Clear")
        .Method<&DebugConfig::LoginSceneType>("LoginSceneType")
        .Method<&DebugConfig::IsResLoadingShow>("IsResLoadingShow")
        .Method("GetResLoadingShowBtnState",
                [](const DebugConfig& d) {
                    // These start as 0 and empty text, so scripts still receive defined values if
                    // the call reports false without writing its outputs.
                    int32_t type = 0;
                    std::string url1, url2;
                    // The call has its own statement so that the three outputs are filled before
                    // the tuple copies them.
                    bool present = d.GetResLoadingShowBtnState(type, url1, url2);
                    // The tuple becomes four Lua results, in this order: local present, type,
                    // url1, url2 = config:GetResLoadingShowBtnState(). All four come back even
                    // when present is false, so a script has to test the first one and not count
                    // results. The strings are copied into the tuple, which therefore outlives the
                    // locals.
                    return std::tuple{present, type, url1, url2};
                })
        .Method<&DebugConfig::GetResLoadingShowNextImgTime>("GetResLoadingShowNextImgTime")
        .Method<&DebugConfig::LogViewFlag>("LogViewFlag")
        .Method<&DebugConfig::GMViewFlag>("GMViewFlag")
        .Method<&DebugConfig::PayDebugFlag>("PayDebugFlag")
        .Method<&DebugConfig::GetPayDebugValue>("GetPayDebugValue")
        .Method<&DebugConfig::BattleErrorUploadIP>("BattleErrorUploadIP")
        .Method<&DebugConfig::BattleReplayIP>("BattleReplayIP")
        .Method<&DebugConfig::GetConfigType>("GetConfigType")
        .Method<&DebugConfig::GetDefaultUIConfigType>("GetDefaultUIConfigType")
        .Method<&DebugConfig::HasLanguageType>("HasLanguageType")
        .Method<&DebugConfig::GetPayCallbackUrl>("GetPayCallbackUrl")
        .Method<&DebugConfig::GetCWRequestUrl>("GetCWRequestUrl")
        .Method<&DebugConfig::IsThirdPayOpen>("IsThirdPayOpen")
        .Method<&DebugConfig::IsWebActivityOpen>("IsWebActivityOpen")
        .Method<&DebugConfig::IsOpenInternalPay>("IsOpenInternalPay");
}

}  // namespace Bindings

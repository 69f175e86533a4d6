#include "launch/client.h"

#include "engine/application.h"
#include "engine/settings.h"
#include "engine/text/format.h"
#include "launch/launch_hooks.h"

ClientConfig::ClientConfig()
    : FileServerUrl(engine::Settings::Instance().GetString(FileServerUrlKey, FileServerUrlDefault)) {}

std::string ClientConfig::ToString() const {
    return engine::text::Format("ver[{0}],url[{1}],tdappid[{2}],sdkid[{3}],gameid[{4}],LoadingGroupID[{5}],LogoID[{6}]", Version,
                                FileServerUrl, AnalyticsAppID, Sdkid, GameID, LoadingGroupID, LogoID);
}

ClientConfig Client::m_ClientConfig;
int32_t Client::OnlineState = 1;
int32_t Client::groupSuffix = 2;
int32_t Client::ChannelToLocateGroup = 0;
int32_t Client::Zone = 0;
std::string Client::ZoneName;
std::vector<std::string> Client::LoginUrls;
std::vector<std::string> Client::GameUrls;

void Client::SetClientVersionAndFileServerUrl(const std::string& version, const std::string& fileServerUrl,
                                              const std::string& analyticsAppId, int32_t sdkId, const std::string& gameId,
                                              int32_t loadingGroupId, int32_t logoId) {
    m_ClientConfig.Version = version;
    m_ClientConfig.FileServerUrl = fileServerUrl;
    m_ClientConfig.AnalyticsAppID = analyticsAppId;
    m_ClientConfig.Sdkid = sdkId;
    m_ClientConfig.GameID = gameId;
    m_ClientConfig.LoadingGroupID = loadingGroupId;
    m_ClientConfig.LogoID = logoId;
}

void Client::SetClientVersionAndFileServerUrl(const ClientConfig& c) {
    SetClientVersionAndFileServerUrl(c.Version, c.FileServerUrl, c.AnalyticsAppID, c.Sdkid, c.GameID, c.LoadingGroupID, c.LogoID);
}

std::string Client::CheckOnlineUrl() {
    // several addresses: the first one answers for the package
    const std::string& urls = m_ClientConfig.FileServerUrl;
    return engine::text::Format("{0}packages/{1}", urls.substr(0, urls.find(';')), engine::Application::identifier());
}

int32_t Client::Channel() {
    auto& hook = LaunchHooks::Get().groupChannel;
    return hook ? hook() : 0;
}

std::string Client::SDKChannel() {
    auto& hook = LaunchHooks::Get().sdkChannelId;
    return hook ? hook() : std::string();
}

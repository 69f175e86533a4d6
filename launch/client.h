#pragma once
// The client's identity: the values of its client configuration ("client.json"), the channel
// numbers, the game server chosen on the login screen and the package's online state. The
// scripts see it as the table "Client".
#include <cstdint>
#include <string>
#include <vector>

struct ClientConfig {
    // Where the default file-server address can be changed.
    static constexpr const char* FileServerUrlKey = "ClientConfig.FileServerUrl";
    static constexpr const char* FileServerUrlDefault = "http://127.0.0.1:18080/";

    ClientConfig();
    std::string Version = "1.0.0.1";
    std::string FileServerUrl;  // addresses separated by ";"
    std::string AnalyticsAppID;
    int32_t Sdkid = 0;
    std::string GameID = "default";
    int32_t LoadingGroupID = 1;
    int32_t LogoID = 0;
    std::string ToString() const;
};

class Client {
public:
    static ClientConfig m_ClientConfig;
    static int32_t OnlineState;  // 1 online, 2 when the file server answers 404 for the package
    static int32_t groupSuffix;
    static int32_t ChannelToLocateGroup;
    static int32_t Zone;
    static std::string ZoneName;
    static std::vector<std::string> LoginUrls;
    static std::vector<std::string> GameUrls;

    static void SetClientVersionAndFileServerUrl(const std::string& version, const std::string& fileServerUrl,
                                                 const std::string& analyticsAppId, int32_t sdkId, const std::string& gameId,
                                                 int32_t loadingGroupId, int32_t logoId);
    static void SetClientVersionAndFileServerUrl(const ClientConfig& config);

    static const std::string& Version() { return m_ClientConfig.Version; }
    static void SetVersion(std::string version) { m_ClientConfig.Version = std::move(version); }
    static const std::string& FileServerUrl() { return m_ClientConfig.FileServerUrl; }
    // "{0}packages/{1}" of the first file-server address and the package identifier.
    static std::string CheckOnlineUrl();
    static const std::string& AnalyticsAppID() { return m_ClientConfig.AnalyticsAppID; }
    static int32_t sdkid() { return m_ClientConfig.Sdkid; }
    static const std::string& GameID() { return m_ClientConfig.GameID; }
    static int32_t LoadingGroupID() { return m_ClientConfig.LoadingGroupID; }
    static int32_t LogoID() { return m_ClientConfig.LogoID; }
    // The SDK layer's group channel and channel id (0 and empty until it is installed).
    static int32_t Channel();
    static std::string SDKChannel();
};

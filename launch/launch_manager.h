#pragma once
// The launch sequence of every launch cycle: the network check, the launch files from the file
// server into the data folder (package, group, then the group's server list, notices and
// switches), the client's group, and the version decision between the whole-application
// update, the file check and the patch. Also the online check of the package for the scripts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/task.h"
#include "launch/client.h"
#include "launch/launch_config.h"

namespace VoskGame::Network {
class HttpDownloader;
}

class LaunchManager {
public:
    using WebRespFinish = std::function<void()>;
    static constexpr const char* kPackageFile = "package.json";
    static constexpr const char* kGroupFile = "group.json";
    static constexpr const char* kServerListFile = "server_list.json";
    static constexpr const char* kNoticeFile = "notice.json";
    static constexpr const char* kDebugFile = "debug.json";
    static constexpr const char* kPatchRelativePath = "assets";
    // How many HEAD requests the online check sends at most while the server cannot answer.
    static constexpr const char* kOnlineCheckTriesKey = "LaunchManager.OnlineCheckTries";
    static constexpr int kOnlineCheckTriesDefault = 8;
    static constexpr double kOnlineCheckFirstWait = 1.0, kOnlineCheckLongestWait = 30.0;

    static LaunchManager& Instance();

    engine::Task Connect();
    // The version decision and what follows; never ends on the whole-application path.
    engine::Task Download();
    engine::Task CheckAppState(WebRespFinish finish);

    engine::Task CheckNetState();
    engine::Task DownloadAndWriteToFile(std::string path);
    engine::Task DownloadGroupFiles(std::string group);
    void SetPatchDownloadUrl(const std::string& group);
    engine::Task CheckAbFiles(std::string group);
    engine::Task DownloadPatchFiles(std::string group);
    engine::Task DownloadTotalBinary(std::string address);
    // Creates the folder, replaces the file (a plain file with these very bytes is left as it
    // is); false (logged) when it cannot be written.
    static bool CreateFile(const std::string& path, const std::vector<uint8_t>& bytes);

    // The file-server addresses of "client.json" ("urls", split at ";").
    static std::vector<std::string> FileServerUrls();
    // A file of the data folder by a relative path from the file server; none (logged) when
    // the path is refused.
    std::optional<std::string> LocalPath(const std::string& relative) const;

    bool IsGetGroupOk = false;
    std::string kDataPath;
    const GroupConfig::Group* group() const { return _group ? &*_group : nullptr; }
    VoskGame::Network::HttpDownloader* downloader() const { return _downloader.get(); }

    // Which way the decision took, for the logs and the tests.
    enum class Way { None, WholeApplication, FileCheck, Patch };
    Way lastWay = Way::None;

private:
    std::optional<GroupConfig::Group> _group;
    std::shared_ptr<VoskGame::Network::HttpDownloader> _downloader;
};

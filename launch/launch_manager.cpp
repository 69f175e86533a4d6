/*
 * Runs the launch as a chain of coroutines: Connect loads the launch files and picks the group,
 * then Download compares versions and hands over to the update component. The two share _group and
 * ChannelToLocateGroup, so Connect has to come first. Files come through one shared downloader,
 * and a failed fetch is retried after a box is confirmed. CheckAppState stands apart and needs
 * neither the group nor the data folder.
 */
#include "launch/launch_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/debug_log.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/net_request.h"
#include "engine/path.h"
#include "engine/settings.h"
#include "launch/content_signature.h"
#include "launch/debug_config.h"
#include "launch/http_downloader.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

std::string Launcher(int32_t id) { return StringConst::GetText(id).value_or(""); }

ResourceUpdateModule* Update() { return ResourceUpdateModule::GetInst(); }

// An OK box of the launch sequence; the task ends when it is confirmed.
engine::Task ConfirmBox(std::string text, bool resumePictures) {
    // Shared between this coroutine and the box callback, so the flag lives as long as either
    // still holds it.
    auto confirmed = std::make_shared<bool>(false);
    LaunchUi::ShowOK(text, [confirmed, resumePictures] {
        if (resumePictures)
            if (ResourceUpdateModule* update = Update()) update->StartPlayLoadingImage(false);
        LaunchUi::CloseBox();
        *confirmed = true;
    });
    auto answered = [confirmed] { return *confirmed; };
    co_await engine::WaitUntil(answered);
}

// The update component's completion flag; a released component is never done.
engine::Task WaitForUpdateFlag(bool ResourceUpdateModule::*flag) {
    engine::Ref<ResourceUpdateModule> update(Update());
    auto done = [update, flag] { return update && (*update).*flag; };
    co_await engine::WaitUntil(done);
}

}  // namespace

LaunchManager& LaunchManager::Instance() {
    static LaunchManager instance;
    return instance;
}

std::vector<std::string> LaunchManager::FileServerUrls() {
    const std::string& text = Client::FileServerUrl();
    std::vector<std::string> urls;
    if (text.find(';') == std::string::npos) return {text};
    size_t from = 0;
    for (;;) {
        size_t sep = text.find(';', from);
        // For "a;b" the first pass takes 1 character from 0, then from becomes 2. On the last pass
        // sep is npos, and substr clamps the huge length to the rest. Empty pieces are kept, so
        // "a;" gives "a" and "".
        urls.push_back(text.substr(from, sep - from));
        if (sep == std::string::npos) break;
        from = sep + 1;
    }
    return urls;
}

std::optional<std::string> LaunchManager::LocalPath(const std::string& relative) const {
    std::optional<std::string> path = engine::SafeJoin(kDataPath, relative);
    if (!path) Log::Error("[LaunchManager]refused launch file path: " + relative);
    return path;
}

namespace {

// Whether the path is a plain file holding exactly these bytes (one open, not a symbolic link).
bool HoldsBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The checks
    // through fd then concern the very file that is read, even if the path is replaced meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size();
    std::vector<uint8_t> held(same ? bytes.size() : 0);
    for (size_t at = 0; same && at < held.size();) {
        // read may return fewer bytes than asked, hence the loop; 0 (the file became shorter) or
        // -1 counts as different.
        ssize_t n = ::read(fd, held.data() + at, held.size() - at);
        same = n > 0;
        at += same ? size_t(n) : 0;
    }
    ::close(fd);
    return same && held == bytes;
}

}  // namespace

bool LaunchManager::CreateFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The launch files seldom change between starts: a copy that holds the bytes already is
    // kept, instead of a delete and a new file each time.
    if (HoldsBytes(path, bytes)) return true;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Removing first means a symbolic link at this path is itself deleted instead of being written
    // through. The errors in ec are not examined, because a path that stays unusable makes the
    // stream below fail.
    fs::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out.flush()) return true;
    Log::Error("[CreateFile]cannot write " + path);
    return false;
}

// ---------------- Connect ----------------

engine::Task LaunchManager::CheckNetState() {
    while (!engine::Application::internetReachable) {
        if (ResourceUpdateModule* update = Update()) update->PausePlayLoadingImage();
        co_await ConfirmBox(Launcher(102), true);
    }
}

engine::Task LaunchManager::DownloadAndWriteToFile(std::string path) {
    // The local copy keeps this downloader alive across the waits, even when another Connect
    // replaces _downloader.
    std::shared_ptr<VoskGame::Network::HttpDownloader> downloader = _downloader;
    for (;;) {
        co_await downloader->Download(path);
        std::string error = downloader->error();
        // With no public key set, the download's own result decides. With one, a failed signature
        // check becomes the error and leads to the same box and retry as a failed download.
        if (error.empty() && !ContentSignature::PublicKey().empty()) {
            // signed like the content: from the address that just served the file
            std::optional<std::vector<uint8_t>> signature;
            co_await ContentSignature::Fetch(downloader->urls().front() + path, &signature);
            error = ContentSignature::Check(downloader->bytes(), signature);
            if (!error.empty()) error = path + ": " + error;
        }
        if (error.empty()) break;
        Log::Error("[DownloadAndWriteToFile]" + error);
        if (ResourceUpdateModule* update = Update()) update->PausePlayLoadingImage();
        co_await ConfirmBox(Launcher(103), false);
    }
    // Reached only after an error-free download, so a failed try leaves the earlier local copy
    // untouched.
    if (std::optional<std::string> local = LocalPath(path)) CreateFile(*local, downloader->bytes());
}

engine::Task LaunchManager::DownloadGroupFiles(std::string group) {
    // One after another, because all three use the same downloader and its bytes are read after
    // each download.
    for (const char* name : {kServerListFile, kNoticeFile, kDebugFile}) co_await DownloadAndWriteToFile(group + "/" + name);
}

engine::Task LaunchManager::Connect() {
    kDataPath = ResourceUpdateModule::DataPath();
    _downloader = std::make_shared<VoskGame::Network::HttpDownloader>(FileServerUrls());
    co_await CheckNetState();

    co_await DownloadAndWriteToFile(kPackageFile);
    PackageConfig packages;
    if (!packages.Load(kDataPath + kPackageFile)) {
        Log::Error("Failed to load package config!");
        co_return;
    }
    const PackageConfig::Group* sub = packages.FindPackage(engine::Application::identifier());
    // With client channel 100 and a package entry of id 3 the group is sought under 103; without
    // an entry it stays 100. Download uses the same sum to find the store address.
    int32_t channel = Client::Channel() + (sub ? sub->id : 0);
    Client::ChannelToLocateGroup = channel;

    co_await DownloadAndWriteToFile(kGroupFile);
    GroupConfig groups;
    if (!groups.Load(kDataPath + kGroupFile)) {
        Log::Error("Failed to load group config!");
        co_return;
    }
    const std::string& url = Client::FileServerUrl();
    const std::string& version = Client::Version();
    DebugLog::LogFormat("FindGroup:Url[{0}],Version[{1}],Channel[{2}]", url, version, channel);
    const GroupConfig::Group* found = groups.FindGroup(version, channel);
    if (!found) {
        _group.reset();
        LaunchUi::ShowOK(ResourceUpdateModule::LauncherText(101, url, version, channel), [] { LaunchUi::CloseBox(); });
        Log::Error(engine::text::Format("Failed to location group! Url[{0}],Client.version[{1}],Channel[{2}]", url, version, channel));
        IsGetGroupOk = false;
        co_return;
    }
    // Copied, because found points into groups, which dies with this coroutine.
    _group = *found;
    const std::string folder = _group->group;
    // All three paths are resolved before the group's files are requested, so a folder that
    // LocalPath refuses downloads none of them.
    std::optional<std::string> serverList = LocalPath(folder + "/" + kServerListFile);
    std::optional<std::string> notices = LocalPath(folder + "/" + kNoticeFile);
    std::optional<std::string> switches = LocalPath(folder + "/" + kDebugFile);
    if (!serverList || !notices || !switches) {
        Log::Error("Failed to load group config!");
        co_return;
    }

    co_await DownloadGroupFiles(folder);
    if (!ServerListConfig::Instance().Load(*serverList)) {
        Log::Error("Failed to load serverlist config!");
        co_return;
    }
    auto& loadNotices = LaunchHooks::Get().loadNotices;
    // An uninstalled hook counts as success; an installed one that returns false ends Connect
    // here.
    if (loadNotices && !loadNotices(*notices)) {
        DebugLog::LogErrorFormat("Failed to load server notice list config!");
        co_return;
    }
    if (!DebugConfig::Instance().Load(*switches)) {
        DebugLog::LogErrorFormat("Failed to load server debug config!");
        co_return;
    }
    IsGetGroupOk = true;
}

// ---------------- Download ----------------

void LaunchManager::SetPatchDownloadUrl(const std::string& group) {
    ResourceUpdateModule* update = Update();
    if (!update) return;
    std::string patch = ServerListConfig::Instance().GetPatchServerUrl();
    if (!patch.empty() && !VoskGame::Network::HttpDownloader::IsAllowedDownloadUrl(patch)) {
        Log::Error("[SetPatchDownloadUrl]refused patch address (https, or http to loopback only): " + patch);
        patch.clear();
    }
    // A refused address falls back like a missing one. For group "g1" the fallback ends in
    // "g1/assets"; no slash is put before the group, so the file-server address has to end with
    // one.
    update->Url = patch.empty() ? Client::FileServerUrl() + group + "/" + kPatchRelativePath : patch;
}

engine::Task LaunchManager::CheckAbFiles(std::string group) {
    SetPatchDownloadUrl(group);
    if (ResourceUpdateModule* update = Update()) update->StartCheckABFile();
    co_await WaitForUpdateFlag(&ResourceUpdateModule::isDown);
}

engine::Task LaunchManager::DownloadPatchFiles(std::string group) {
    SetPatchDownloadUrl(group);
    if (ResourceUpdateModule* update = Update()) update->TryDownloadClientVersionFile();
    // The version file has to be finished before the file check starts; each step has its own
    // flag.
    co_await WaitForUpdateFlag(&ResourceUpdateModule::isClientFileDown);
    if (ResourceUpdateModule* update = Update()) update->StartCheckABFile();
    co_await WaitForUpdateFlag(&ResourceUpdateModule::isDown);
}

engine::Task LaunchManager::DownloadTotalBinary(std::string address) {
    if (ResourceUpdateModule* update = Update()) update->ChangeUIState(UIResUpdateStateEnum::ForceUpdate);
    auto& hooks = LaunchHooks::Get();
    constexpr int32_t kForceUpdateNotice = 4;
    // The notice is requested only when both hooks are installed and one of this type is
    // published. Otherwise the ForceUpdate state is all that is set.
    if (hooks.checkNoticeExist && hooks.checkNoticeExist(kForceUpdateNotice) && hooks.showNoticeUI) {
        if (ResourceUpdateModule* update = Update()) update->PausePlayLoadingImage();
        auto open = [address] {
            if (ResourceUpdateModule* update = Update()) update->StartPlayLoadingImage(false);
            LaunchUi::OpenUrl(address);
        };
        // not manual: the notice's once-a-day rule decides whether it shows
        hooks.showNoticeUI(kForceUpdateNotice, open, "", address, false);
    }
    // This function starts no file check, unlike the other two ways; the wait holds the launch
    // here.
    co_await WaitForUpdateFlag(&ResourceUpdateModule::isDown);
}

engine::Task LaunchManager::Download() {
    ServerListConfig& list = ServerListConfig::Instance();
    const std::string version = Client::Version();
    ResourceUpdateModule* update = Update();
    ClientVersionNewType copy = update ? update->ClientVersionType() : ClientVersionNewType::None;
    // Indexed by the enum's value, so the entries must keep the order of ClientVersionNewType.
    static constexpr const char* kCopies[] = {"None", "SPathNew", "DPathNew", "ServerNew_SPath", "ServerNew_DPath"};
    DebugLog::LogFormat("ClientVer({0})[{1}],ServerMinVer[{2}],ServerMaxVer[{3}],FileServerUrl[{4}]", kCopies[int(copy)], version,
                        list.GetServerMinVersoin(), list.GetServerMaxVersoin(), Client::FileServerUrl());
    const bool mini = ResourceUpdateModule::IsMiniClient();
    const std::string folder = _group ? _group->group : std::string();
    // A version newer than the server's needs the whole application, mini client or not. One that
    // is neither latest nor in range needs it too, except on a mini client, which falls through to
    // Patch. The latest version on a full client gets the file check; one in range but not latest
    // gets Patch.
    if (list.ClientVersionNewThenServer(version) || (!list.IsLatestVersion(version) && !list.InVersion(version) && !mini)) {
        lastWay = Way::WholeApplication;
        // Stays empty without a group, a channel entry or an address; OpenUrl then does nothing.
        std::string address;
        if (_group)
            if (auto it = _group->channels.find(Client::ChannelToLocateGroup); it != _group->channels.end() && !it->second.urls.empty())
                address = it->second.urls.front();
        co_await DownloadTotalBinary(address);
    } else if (list.IsLatestVersion(version) && !mini) {
        lastWay = Way::FileCheck;
        co_await CheckAbFiles(folder);
    } else {
        lastWay = Way::Patch;
        co_await DownloadPatchFiles(folder);
    }
}

// ---------------- online check ----------------

engine::Task LaunchManager::CheckAppState(WebRespFinish finish) {
    std::string url = Client::CheckOnlineUrl();
    if (!VoskGame::Network::HttpDownloader::IsAllowedDownloadUrl(url)) {
        DebugLog::LogErrorFormat("[CheckAppState Error:url is invalid ]{0}", url);
        co_return;
    }
    const int tries = std::max<int64_t>(1, engine::Settings::Instance().GetInt(kOnlineCheckTriesKey, kOnlineCheckTriesDefault));
    double wait = kOnlineCheckFirstWait;
    for (int tried = 1;; ++tried) {
        auto request = engine::WebRequest::Head(url);
        request->Send();
        co_await engine::WaitFor(request);
        long code = request->responseCode();
        DebugLog::LogFormat("[CheckAppState responseCode:]{0}", int64_t(code));
        // An answer is 200, 404, or another code without a request error; only the rest is
        // retried.
        if (code != 200 && code != 404 && !request->error().empty()) {
            // An unreachable server is asked again less and less often, then given up.
            if (tried >= tries) {
                DebugLog::LogErrorFormat("[CheckAppState]no answer after {0} tries, given up: {1}", tries, url);
                // Giving up leaves OnlineState as it was and does not call finish.
                co_return;
            }
            co_await engine::WaitForSecondsRealtime(wait);
            // With the defaults the waits are 1, 2, 4, 8, 16, 30 and 30 seconds: 91 in all before
            // the eighth and last try.
            wait = std::min(wait * 2, kOnlineCheckLongestWait);
            continue;
        }
        Client::OnlineState = code == 404 ? 2 : 1;
        if (finish) finish();
        co_return;
    }
}

// The file lists of the cache ("files.txt", "files.md5", "files_verify.txt"): their download and
// check, the per-bundle check, the local check and the patch diff.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "core/util.h"
#include "engine/log.h"
#include "engine/path.h"
#include "launch/client.h"
#include "launch/content_signature.h"
#include "launch/launch_config.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"
#include "launch/update_state.h"
#include "resources/download_manager.h"

using engine::Log;
namespace fs = std::filesystem;
using ClientFramework::AppConst;

namespace {

using VerifyEntries = std::map<std::string, std::pair<int64_t, std::string>>;

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TextOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Md5Of(const std::vector<uint8_t>& bytes) {
    return ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string FirstLine(const std::string& text) {
    return std::string(TrimEnd(std::string_view(text).substr(0, text.find('\n'))));
}

std::optional<int64_t> ParseSize(std::string_view text) {
    try {
        return ClientFramework::Util::ParseInt32(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Visits the lines of a list: (name, size or none, MD5 or empty, field count).
template <class F>
void ForEachListLine(const std::string& text, F&& visit) {
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line = TrimEnd(std::string_view(text).substr(at, end - at));
        at = end + 1;
        auto fields = ClientFramework::SplitText(line, '|');
        if (fields.size() == 2 || fields.size() == 3)
            visit(std::string(fields[0]), ParseSize(fields[1]), fields.size() == 3 ? std::string(fields[2]) : std::string(), fields.size());
        if (end == text.size()) break;
    }
}

VerifyEntries ParseVerifyText(const std::string& text) {
    VerifyEntries entries;
    ForEachListLine(text, [&](const std::string& name, std::optional<int64_t> size, const std::string& md5, size_t fields) {
        if (fields != 3) return;
        auto& e = entries[name];
        if (size) e.first = *size;
        e.second = md5;
    });
    return entries;
}

VerifyEntries ReadVerifyFile() {
    auto path = ResourceUpdateModule::CacheFile(AppConst::FilesTextVerifyName);
    auto bytes = path ? ReadBytes(*path) : std::nullopt;
    return bytes ? ParseVerifyText(TextOf(*bytes)) : VerifyEntries{};
}

// The line's name: the cache folder removed wherever it occurs, "\" turned into "/".
std::string VerifyName(std::string name) {
    const std::string cache = ResourceUpdateModule::DPath_Url();
    for (size_t at; !cache.empty() && (at = name.find(cache)) != std::string::npos;) name.erase(at, cache.size());
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The regular files under a cache folder by their names there ("/"-separated): one pass over
// the folder instead of a look-up per bundle, each of which costs more as the folder grows.
std::unordered_set<std::string> FilesIn(const std::string& folder) {
    std::unordered_set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        std::string path = it->path().generic_string();
        if (path.starts_with(folder)) names.insert(path.substr(folder.size()));
    }
    return names;
}

// A cache file of the scan that matches the verified list or, unlisted there, "files.txt".
bool CachedAndListed(const std::unordered_set<std::string>& present, const std::string& name) {
    return present.contains(name) && ResourceUpdateModule::CheckABFileExistAndMD5(name, true, false, true);
}

}  // namespace

// ---------------- reading and checking ----------------

void ResourceUpdateModule::ReadFileTxt(const std::string& text) {
    std::string content = text;
    if (content.empty()) {
        auto path = CacheFile(AppConst::FilesSizeName);
        auto bytes = path ? ReadBytes(*path) : std::nullopt;
        if (bytes) content = TextOf(*bytes);
    }
    m_ABNameAndFileSizeList.clear();
    m_ABNameAndMD5List.clear();
    ForEachListLine(content, [this](const std::string& name, std::optional<int64_t> size, const std::string& md5, size_t fields) {
        if (size) m_ABNameAndFileSizeList[name] = *size;
        if (fields == 3) m_ABNameAndMD5List[name] = md5;
    });
    m_DownloadFileTxtOk = true;
}

void ResourceUpdateModule::ReadFileTxtMD5AndCheck(const std::string& text) {
    std::string line;
    if (!text.empty()) {
        line = FirstLine(text);
    } else {
        auto path = CacheFile(AppConst::FilesMD5Name);
        auto bytes = path ? ReadBytes(*path) : std::nullopt;
        if (!bytes || bytes->empty()) return;
        line = FirstLine(TextOf(*bytes));
    }
    auto listPath = CacheFile(AppConst::FilesSizeName);
    if (!listPath) return;
    try {
        int64_t size = 0;
        if (ClientFramework::Util::md5file(*listPath, size) == line) m_CheckFileTxtMD5Ok = true;
    } catch (const std::exception& ex) {
        Log::Warning(std::string("[ReadFileTxtMD5AndCheck]") + ex.what());
    }
}

bool ResourceUpdateModule::CheckFileTxtSignature(const PendingLists& lists) {
    if (std::string refused = ContentSignature::Check(lists.filesTxt, lists.signature); !refused.empty()) {
        Log::Error("[TryCheckFileTxt]files.txt: " + refused);
        return false;
    }
    if (ContentSignature::PublicKey().empty()) return true;
    // a list signed for older content would roll the installed content back
    const std::string installed = Client::Version();
    std::optional<std::string> version = ContentSignature::ListVersion(TextOf(lists.filesTxt));
    std::optional<int32_t> order = version ? LaunchVersions::Compare(*version, installed, 3) : std::nullopt;
    if (order && *order >= 0) return true;
    static std::string s_refused;  // said once per list
    std::string what = version.value_or("no version");
    if (s_refused != what + "/" + installed) {
        s_refused = what + "/" + installed;
        Log::Error("[TryCheckFileTxt]a signed files.txt of content " + what + " is refused: the installed content is " + installed);
    }
    return false;
}

void ResourceUpdateModule::TryCheckFileTxt() {
    if (m_pendingLists) {
        // a downloaded pair: checked in memory, stored only when it passes
        PendingLists lists = std::move(*m_pendingLists);
        m_pendingLists.reset();
        bool match = Md5Of(lists.filesTxt) == FirstLine(TextOf(lists.filesMd5)) && CheckFileTxtSignature(lists);
        if (match) {
            // staged: the lists in use stay until the whole patch takes effect
            bool stored = WriteCacheFile(std::string(AppConst::FilesMD5Name) + StagedSuffix, lists.filesMd5) &&
                          WriteCacheFile(std::string(AppConst::FilesSizeName) + StagedSuffix, lists.filesTxt);
            if (stored) {
                m_listsStaged = true;
                m_CheckFileTxtMD5Ok = true;
                return;
            }
        } else {
            Log::Error("[TryCheckFileTxt]files.txt does not match files.md5 or its signature: not stored");
        }
        ReadFileTxt();  // the lists in use stay those of the cached file
    } else if (CheckDPathABFileExist(AppConst::FilesSizeName) && CheckDPathABFileExist(AppConst::FilesMD5Name)) {
        ReadFileTxtMD5AndCheck();
        if (m_CheckFileTxtMD5Ok) return;
    }
    if (!_downloader) return;  // start-up: no file server known yet
    if (m_TryCheckFileTxt_ErrorCount++ < 5) {
        m_DownloadFileTxtOk = m_CheckFileTxtMD5Ok = false;
        StartCoroutine(DoDownloadFileTxt());
        return;
    }
    PausePlayLoadingImage();
    engine::Ref<ResourceUpdateModule> self(this);
    LaunchUi::ShowOK(LauncherText(105, std::string("CheckFileTxtMD5Ok")), [self] {
        if (!self) return;
        self->StartPlayLoadingImage(false);
        self->m_DownloadFileTxtOk = self->m_CheckFileTxtMD5Ok = false;
        self->m_TryCheckFileTxt_ErrorCount = 0;
        self->StartCoroutine(self->DoDownloadFileTxt());
        LaunchUi::CloseBox();
    });
}

void ResourceUpdateModule::TryDownloadFileTxt(bool resetErrorCount) {
    m_DownloadFileTxtOk = m_CheckFileTxtMD5Ok = false;
    if (resetErrorCount) m_TryCheckFileTxt_ErrorCount = 0;
    StartCoroutine(DoDownloadFileTxt());
}

engine::Task ResourceUpdateModule::RetryBox(std::string file) {
    auto again = std::make_shared<bool>(false);
    PausePlayLoadingImage();
    engine::Ref<ResourceUpdateModule> self(this);
    LaunchUi::ShowOK(LauncherText(105, file), [self, again] {
        if (self) self->StartPlayLoadingImage(false);
        LaunchUi::CloseBox();
        *again = true;
    });
    auto answered = [again] { return *again; };
    co_await engine::WaitUntil(answered);
    ++m_retryBoxes;
}

std::unique_ptr<ClientFramework::IHttpDownloader> ResourceUpdateModule::MakeDownloader() const {
    auto& maker = ClientFramework::DownloadManager::Downloaders();
    std::vector<std::string> mirrors{Url};
    auto downloader = maker ? maker(mirrors) : nullptr;
    return downloader ? std::move(downloader) : std::make_unique<ClientFramework::WebHttpDownloader>(mirrors);
}

void ResourceUpdateModule::PrefetchLists() {
    m_prefetches.clear();
    // only a run that downloads the lists (the bundle start-up's test) asks for them early
    const ClientVersionNewType type = ClientVersionType();
    if (type != ClientVersionNewType::ServerNew_SPath && type != ClientVersionNewType::ServerNew_DPath && !IsMiniClient()) return;
    const std::string base = "/" + m_PlatformName + "/";
    const std::string filesTxt = base + AppConst::FilesSizeName;
    auto start = [this](const std::string& key, std::string file, bool signature) {
        auto prefetch = std::make_shared<Prefetch>();
        m_prefetches[key] = prefetch;
        StartCoroutine(RunPrefetch(prefetch, std::move(file), signature));
    };
    start(filesTxt, filesTxt, false);
    start(base + AppConst::FilesMD5Name, base + AppConst::FilesMD5Name, false);
    if (!ContentSignature::PublicKey().empty()) start(filesTxt + ContentSignature::kSuffix, filesTxt, true);
    start(base + m_PlatformName, base + m_PlatformName, false);
}

std::shared_ptr<const EarlyDownload> ResourceUpdateModule::TakeEarlyDownload(const std::string& bundleName) {
    // only the manifest goes out early, and the configuration's bundle is kept from its check
    if (bundleName != m_PlatformName && bundleName != "lua_config_client") return nullptr;
    auto found = m_prefetches.find("/" + m_PlatformName + "/" + bundleName);
    if (found == m_prefetches.end()) return nullptr;
    std::shared_ptr<const EarlyDownload> early = std::move(found->second);
    m_prefetches.erase(found);
    return early;
}

engine::Task ResourceUpdateModule::RunPrefetch(std::shared_ptr<Prefetch> prefetch, std::string file, bool signature) {
    struct Ended {
        Prefetch& p;
        ~Ended() { p.done = true; }
    } ended{*prefetch};
    if (signature) {
        std::optional<std::vector<uint8_t>> bytes;
        co_await ContentSignature::Fetch(Url + file, &bytes);
        if (bytes)
            prefetch->bytes = std::move(*bytes);
        else
            prefetch->error = "no signature";
    } else {
        auto downloader = MakeDownloader();
        co_await downloader->Download(file);
        prefetch->error = downloader->error();
        prefetch->bytes = downloader->bytes();
    }
    prefetch->stopped = false;
}

engine::Task ResourceUpdateModule::TakePrefetch(std::string file, std::shared_ptr<Prefetch>* out) {
    out->reset();
    auto found = m_prefetches.find(file);
    if (found == m_prefetches.end()) co_return;
    std::shared_ptr<Prefetch> prefetch = std::move(found->second);
    m_prefetches.erase(found);
    auto ended = [prefetch] { return prefetch->done; };
    if (!ended()) co_await engine::WaitUntil(ended);
    if (!prefetch->stopped) *out = std::move(prefetch);
}

engine::Task ResourceUpdateModule::DownloadAndWriteToFile(std::string file, std::function<void(const std::vector<uint8_t>&)> callback) {
    std::shared_ptr<Prefetch> early;
    co_await TakePrefetch(file, &early);
    for (;;) {
        std::string error = "no file server address";
        const std::vector<uint8_t>* bytes = nullptr;
        if (early) {
            error = early->error;
            bytes = &early->bytes;
        } else if (_downloader) {
            co_await _downloader->Download(file);
            error = _downloader->error();
            bytes = &_downloader->bytes();
        }
        if (error.empty()) {
            if (callback) callback(*bytes);
            co_return;
        }
        early.reset();
        Log::Error(engine::text::Format("[DownloadAndWriteToFile]{0},{1}", file, error));
        co_await RetryBox(file);
    }
}

engine::Task ResourceUpdateModule::DoDownloadFileTxt() {
    const std::string base = "/" + m_PlatformName + "/";
    PendingLists lists;
    const std::string filesTxt = base + AppConst::FilesSizeName, filesMd5 = base + AppConst::FilesMD5Name;
    auto takeList = [&](const std::vector<uint8_t>& bytes) {
        lists.filesTxt = bytes;
        ReadFileTxt(TextOf(bytes));
    };
    co_await DownloadAndWriteToFile(filesTxt, takeList);
    auto listRead = [this] { return m_DownloadFileTxtOk; };
    if (!listRead()) co_await engine::WaitUntil(listRead);
    auto takeMd5 = [&](const std::vector<uint8_t>& bytes) { lists.filesMd5 = bytes; };
    co_await DownloadAndWriteToFile(filesMd5, takeMd5);
    // one plain try: a missing signature fails the check like a wrong one
    if (!ContentSignature::PublicKey().empty()) {
        std::shared_ptr<Prefetch> early;
        co_await TakePrefetch(filesTxt + ContentSignature::kSuffix, &early);
        if (!early)
            co_await ContentSignature::Fetch(Url + filesTxt, &lists.signature);
        else if (early->error.empty())
            lists.signature = std::move(early->bytes);
    }
    m_pendingLists = std::move(lists);
    co_await engine::NextFrame();
    TryCheckFileTxt();
}

// ---------------- verified list ----------------

void ResourceUpdateModule::ReadFileTxtVerify() {
    auto path = CacheFile(AppConst::FilesTextVerifyName);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return;
    m_ABNameAndFileSizeList_Verify.clear();
    m_ABNameAndMD5List_Verify.clear();
    for (auto& [name, entry] : ReadVerifyFile()) {
        m_ABNameAndFileSizeList_Verify[name] = entry.first;
        m_ABNameAndMD5List_Verify[name] = entry.second;
    }
}

void ResourceUpdateModule::WriteVerifyList(const std::map<std::string, std::pair<int64_t, std::string>>& entries) {
    std::string text;
    for (auto& [name, entry] : entries) text += name + "|" + std::to_string(entry.first) + "|" + entry.second + "\n";
    WriteCacheFile(AppConst::FilesTextVerifyName, std::vector<uint8_t>(text.begin(), text.end()));
}

void ResourceUpdateModule::AddToFileTxtVerify(const std::string& name) {
    // a staged bundle is vouched for when the patch takes effect, not before
    if (IsStaged(name)) return;
    auto path = CacheFile(name);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) {
        Log::Error(engine::text::Format("AddToFileTxtVerify check file can't  find {0}", path.value_or(name)));
        return;
    }
    int64_t size = 0;
    std::string md5;
    try {
        md5 = ClientFramework::Util::md5file(*path, size);
    } catch (const std::exception& ex) {
        Log::Error(std::string("[AddToFileTxtVerify]") + ex.what());
        return;
    }
    // only a file that matches the verified "files.txt" is vouched for
    auto listed = m_ABNameAndMD5List.find(name);
    if (listed == m_ABNameAndMD5List.end() || listed->second != md5) {
        Log::Error("[AddToFileTxtVerify]" + name + " does not match files.txt; not listed");
        return;
    }
    std::string lineName = VerifyName(name);
    m_pendingVerified[lineName] = {size, md5};
    m_ABNameAndFileSizeList_Verify[lineName] = size;
    m_ABNameAndMD5List_Verify[lineName] = md5;
}

std::map<std::string, std::pair<int64_t, std::string>> ResourceUpdateModule::TakeVerifiedEntries() {
    VerifyEntries entries = ReadVerifyFile();
    for (auto& [name, entry] : m_pendingVerified) entries[name] = std::move(entry);
    m_pendingVerified.clear();
    return entries;
}

void ResourceUpdateModule::FlushFileTxtVerify() {
    if (!m_pendingVerified.empty()) WriteVerifyList(TakeVerifiedEntries());
}

void ResourceUpdateModule::CopyFilsTextToFilesTextVerity(bool overwrite, bool fromPackage) {
    if (!overwrite && CheckDPathABFileExist(AppConst::FilesTextVerifyName)) return;
    std::string source = fromPackage ? PackagedPlatformFolder() + "/" + AppConst::FilesSizeName
                                     : m_DPath_Url_WithPlatformNameWithBackSlant + AppConst::FilesSizeName;
    auto bytes = ReadBytes(source);
    if (!bytes) return;
    if (engine::Application::platform() == engine::RuntimePlatform::Android && fromPackage && bytes->empty()) return;
    WriteCacheFile(AppConst::FilesTextVerifyName, *bytes);
}

void ResourceUpdateModule::WriteCheckedFilesTextVerify() {
    VerifyEntries vouched = TakeVerifiedEntries(), checked;
    const std::unordered_set<std::string> present = FilesIn(m_DPath_Url_WithPlatformNameWithBackSlant);
    for (auto& [name, md5] : m_ABNameAndMD5List) {
        auto path = present.contains(name) ? CacheFile(name) : std::nullopt;
        if (!path) continue;
        if (auto v = vouched.find(name); v != vouched.end() && v->second.second == md5) {
            checked[name] = v->second;
            continue;
        }
        try {
            int64_t size = 0;
            if (ClientFramework::Util::md5file(*path, size) == md5) checked[name] = {size, md5};
        } catch (const std::exception& ex) {
            Log::Warning(std::string("[WriteCheckedFilesTextVerify]") + ex.what());
        }
    }
    WriteVerifyList(checked);
    m_ABNameAndFileSizeList_Verify.clear();
    m_ABNameAndMD5List_Verify.clear();
    for (auto& [name, entry] : checked) {
        m_ABNameAndFileSizeList_Verify[name] = entry.first;
        m_ABNameAndMD5List_Verify[name] = entry.second;
    }
}

// ---------------- one bundle against the lists ----------------

DPathABFileState ResourceUpdateModule::CheckDPathABFileState(const std::string& name, bool useVerify, bool withNewSuffix, bool existTested) {
    auto path = CacheFile(name);
    if (!path) return DPathABFileState::FileNotExist;
    std::error_code ec;
    if (!existTested && !fs::is_regular_file(*path, ec)) return DPathABFileState::FileNotExist;
    std::string md5;
    if (auto v = m_ABNameAndMD5List_Verify.find(name); useVerify && v != m_ABNameAndMD5List_Verify.end()) {
        md5 = v->second;
    } else {
        try {
            int64_t size = 0;
            md5 = ClientFramework::Util::md5file(*path + (withNewSuffix ? "New" : ""), size);
        } catch (const std::exception&) {
            return DPathABFileState::FileNotExist;
        }
    }
    auto listed = m_ABNameAndMD5List.find(name);
    if (listed == m_ABNameAndMD5List.end()) return DPathABFileState::MD5NotExit;
    return listed->second == md5 ? DPathABFileState::ExistAndMD5Same : DPathABFileState::ExistAndMD5Diff;
}

bool ResourceUpdateModule::CheckABFileExistAndMD5(const std::string& name, bool useVerify, bool withNewSuffix, bool existTested) {
    return CheckDPathABFileState(name, useVerify, withNewSuffix, existTested) == DPathABFileState::ExistAndMD5Same;
}

bool ResourceUpdateModule::CheckAssetBundleManifestFileMD5() { return CheckABFileExistAndMD5(m_PlatformName, false, false, false); }

// ---------------- local check and patch diff ----------------

std::vector<std::string>& ResourceUpdateModule::NewestAllAssetPath() {
    if (!m_NewestAllAssetPath) {
        AssetBundleModule* m = AssetBundleModule::GetInst();
        m_NewestAllAssetPath = m && m->AssetBundleManifestObject() ? m->AssetBundleManifestObject()->GetAllAssetBundles()
                                                                    : std::vector<std::string>{};
    }
    return *m_NewestAllAssetPath;
}

std::string ResourceUpdateModule::ManifestHash(const std::map<std::string, std::string>& table, const std::string& name) const {
    auto it = table.find(name);
    return it == table.end() ? std::string() : it->second;
}

void ResourceUpdateModule::AddToCannotFindABPath(const std::string& name) {
    if (!CheckCannotFindABPath(name)) m_CannotFindABFileList.push_back(name);
}

bool ResourceUpdateModule::CheckCannotFindABPath(const std::string& name) const {
    return std::find(m_CannotFindABFileList.begin(), m_CannotFindABFileList.end(), name) != m_CannotFindABFileList.end();
}

void ResourceUpdateModule::CheckLocalPathABFileList() {
    auto& read = launch_detail::Read();
    read.fromSPath.clear();
    read.fromDPath.clear();
    m_CannotFindABFileList.clear();
    (ClientVersionType() == ClientVersionNewType::SPathNew ? read.fromSPath : read.fromDPath).push_back(m_PlatformName);
    AssetBundleModule* m = AssetBundleModule::GetInst();
    engine::AssetBundleManifest* inUse = m ? m->AssetBundleManifestObject() : nullptr;
    if (!inUse) return;
    const std::unordered_set<std::string> present = FilesIn(m_DPath_Url_WithPlatformNameWithBackSlant);
    for (const std::string& name : NewestAllAssetPath()) {
        std::string hash = inUse->GetAssetBundleHash(name);
        if (auto s = m_SPathABFileHashDic.find(name); s != m_SPathABFileHashDic.end() && s->second == hash) {
            read.fromSPath.push_back(name);
        } else if (auto d = m_DPathABFileHashDic.find(name); d != m_DPathABFileHashDic.end() && d->second == hash) {
            if (CachedAndListed(present, name))
                read.fromDPath.push_back(name);
            else
                AddToCannotFindABPath(name);
        } else if (m_CheckFileTxtMD5Ok && CachedAndListed(present, name)) {
            // fetched by an earlier run that stopped before the end: the cache copy is the one
            // the checked list names
            read.fromDPath.push_back(name);
        }
    }
}

void ResourceUpdateModule::CheckPatchABFileDiff() {
    IsResetting = false;
    AssetBundleModule* m = AssetBundleModule::GetInst();
    if (!m || !m->AssetBundleManifestObject()) {
        Log::Error("AssetBundles.AssetBundleManager.AssetBundleManifestObject == null");
        return;
    }
    if (!m_CheckFileTxtMD5Ok) {
        Log::Error("CheckFileTxtMD5Ok == false, Error!");
        return;
    }
    m_PatchABFileDiffList.clear();
    m_stagedBundles.clear();
    NeedDownloadSize = 0;
    m_IsContinueDownloadABFile = false;
    if (DataLoadMode == DataLoadModeEnum::ZipMode)
        CalculateDownloadSizeAndPatchABFileDiffList_ZipMode();
    else
        CalculateDownloadSizeAndPatchABFileDiffList_SPathABMode();
    double megabytes = double(NeedDownloadSize) / 1024 / 1024;
    if (megabytes < 1) {
        m_IsContinueDownloadABFile = true;
        return;
    }
    engine::Ref<ResourceUpdateModule> self(this);
    auto proceed = [self] {
        if (!self) return;
        self->m_IsContinueDownloadABFile = true;
        self->ChangeUIState(UIResUpdateStateEnum::ResUpdating);
        self->SetUIText(LauncherText(201), "", "");
        self->SetUIProcessBarShow(true, true);
    };
    auto& hooks = LaunchHooks::Get();
    if (!hooks.checkNoticeExist || !hooks.checkNoticeExist(UpdateNoticeType)) {
        proceed();
        return;
    }
    PausePlayLoadingImage();
    std::string size = engine::text::Format("{0:0.00}", megabytes);
    bool shown = hooks.showNoticeUI &&
                 hooks.showNoticeUI(UpdateNoticeType, [self, proceed] {
                     if (self) self->StartPlayLoadingImage(false);
                     proceed();
                 }, LauncherText(202, size), size, false);
    if (!shown) {
        // the notice was held back (once a day): nobody can confirm, so go on as confirmed
        StartPlayLoadingImage(false);
        proceed();
    }
}

void ResourceUpdateModule::CalculateDownloadSizeAndPatchABFileDiffList_SPathABMode() {
    const std::map<std::string, std::string>* reference = nullptr;
    switch (ClientVersionType()) {
        case ClientVersionNewType::ServerNew_DPath: reference = &m_DPathABFileHashDic; break;
        case ClientVersionNewType::ServerNew_SPath: reference = &m_SPathABFileHashDic; break;
        default:
            if (!m_CannotFindABFileList.empty()) reference = &m_DPathABFileHashDic;
    }
    if (!reference) {
        Log::Error(engine::text::Format("CheckLocalABFileDiff Error: ClientVersionType=[{0}]", int32_t(ClientVersionType())));
        return;
    }
    engine::AssetBundleManifest* inUse = AssetBundleModule::GetInst()->AssetBundleManifestObject();
    const std::unordered_set<std::string> present = FilesIn(m_DPath_Url_WithPlatformNameWithBackSlant);
    for (const std::string& name : NewestAllAssetPath()) {
        auto ref = reference->find(name);
        bool download;
        if (CheckCannotFindABPath(name) || ref == reference->end())
            download = !CachedAndListed(present, name);
        else
            download = ref->second != inUse->GetAssetBundleHash(name) && !CachedAndListed(present, name);
        if (!download || (present.contains(name + StagedSuffix) && TakeStagedBundle(name))) continue;
        m_PatchABFileDiffList.push_back(name);
        if (auto size = m_ABNameAndFileSizeList.find(name); size != m_ABNameAndFileSizeList.end())
            NeedDownloadSize += size->second;
        else
            Log::Error(engine::text::Format("m_ABNameAndSizeList Dic Error:[{0}] can't find", name));
    }
}

void ResourceUpdateModule::CalculateDownloadSizeAndPatchABFileDiffList_ZipMode() {
    const std::unordered_set<std::string> present = FilesIn(m_DPath_Url_WithPlatformNameWithBackSlant);
    bool mini = IsMiniClient();
    engine::AssetBundleManifest* inUse = AssetBundleModule::GetInst()->AssetBundleManifestObject();
    for (const std::string& name : NewestAllAssetPath()) {
        bool download;
        auto cached = m_DPathABFileHashDic.find(name);
        if (present.contains(name) && cached != m_DPathABFileHashDic.end()) {
            if (mini)
                download = !CheckABFileExistAndMD5(name, true, false, true);
            else
                download = cached->second != inUse->GetAssetBundleHash(name) && !CheckABFileExistAndMD5(name, false, false, true);
        } else {
            download = mini || !present.contains(name) || !CheckABFileExistAndMD5(name, true, false, true);
        }
        if (!download || (present.contains(name + StagedSuffix) && TakeStagedBundle(name))) continue;
        m_PatchABFileDiffList.push_back(name);
        if (auto size = m_ABNameAndFileSizeList.find(name); size != m_ABNameAndFileSizeList.end()) NeedDownloadSize += size->second;
    }
}

void ResourceUpdateModule::SetPatchFileListToDPath() {
    auto& fromDPath = launch_detail::Read().fromDPath;
    // a set beside the list: a patch of thousands of bundles is not searched name by name
    std::unordered_set<std::string_view> listed(fromDPath.begin(), fromDPath.end());
    std::vector<std::string> added;
    auto add = [&](const std::string& name) {
        if (listed.insert(name).second) added.push_back(name);
    };
    // the staged bundles a stopped patch left, taken over by this one, are read from the cache too
    for (const auto& entry : m_stagedBundles) add(entry.first);
    for (const std::string& name : m_PatchABFileDiffList) add(name);
    fromDPath.insert(fromDPath.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    m_PatchABFileDiffList.clear();
}

void ResourceUpdateModule::ClearFileSizeDic() {
    m_ABNameAndFileSizeList.clear();
    m_ABNameAndMD5List.clear();
}

std::string ResourceUpdateModule::filsTextPath() const { return Url + "/" + m_PlatformName + "/files.txt"; }
std::string ResourceUpdateModule::filsTextMD5Path() const { return Url + "/" + m_PlatformName + "/files.md5"; }

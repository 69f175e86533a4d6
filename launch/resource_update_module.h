#pragma once
// The update component of the launcher: crash reporter and SDK start, build check, client
// identity, bundle mode, the login scene and the update screen; the folders, file lists,
// first-run unzip, patch list, manifests and cache reset of the hot update. The bundle
// start-up, the launch sequence and the update screen drive it through its members; the
// bundle manager reads its folders and stores its downloads through BundleSide().
//
// Folders and file names come from downloads: every one goes through the checked join.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/string_const.h"
#include "engine/assets/asset_types.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/text/format.h"
#include "launch/update_screen.h"
#include "resources/asset_bundle_module.h"
#include "resources/download_manager.h"

enum class ClientVersionNewType : int32_t { None = 0, SPathNew = 1, DPathNew = 2, ServerNew_SPath = 3, ServerNew_DPath = 4 };

// The state of one bundle file in the cache against "files.txt".
enum class DPathABFileState : int32_t {
    None = 0,
    DirectoryNotExist = 1,
    ExistAndMD5Same = 2,
    ExistAndMD5Diff = 3,
    FileNotExist = 4,
    MD5NotExit = 5,
};

class ResourceUpdateModule : public engine::Behaviour {
public:
    enum class DataLoadModeEnum : int32_t { None = 0, SPathABMode = 1, ZipMode = 2 };

    // The crash reporter's application id.
    static constexpr const char* CrashReportAppIdKey = "CrashReportAppId";
    static constexpr const char* CrashReportAppIdDefault = "standin-crash-app";
    static constexpr const char* NoticePrefsKey = "NoticePrefsKey";
    static constexpr int32_t UpdateNoticeType = 2;
    static constexpr size_t FilePieceSize = 4096;

    static ResourceUpdateModule* GetInst();

    // ---- process-wide state ----
    static std::string m_PlatformName;
    static std::string m_DPath_Url_WithPlatformName;
    static std::string m_DPath_Url_WithPlatformNameWithBackSlant;
    static DataLoadModeEnum DataLoadMode;
    static bool IsIOSSPMode;
    static bool isFirst;
    static std::string m_ClientJsonName;
    static int32_t unzipFileCnt;
    static bool m_NeedRefreshDPathBundleManifestFile;
    static std::map<std::string, std::string> m_ABNameAndMD5List;
    static std::map<std::string, int64_t> m_ABNameAndFileSizeList_Verify;
    static std::map<std::string, std::string> m_ABNameAndMD5List_Verify;

    // ---- folders ----
    // The data folder (persistent data folder + "/reded/"), the cache folder (+ "assets/") and
    // the package's folder (streaming assets + "/").
    static std::string DataPath();
    static std::string DPath_Url() { return DataPath() + "assets/"; }
    static std::string SPath_Url();
    static std::string PackagedPlatformFolder() { return SPath_Url() + m_PlatformName; }
    // A file of the cache platform folder by a downloaded name; nothing (logged) when refused.
    static std::optional<std::string> CacheFile(const std::string& name);

    // ---- bundle manager side ----
    // The bundle manager's view of the update flow; it answers for the process, so bundles keep
    // their folders after the component is released.
    static IResourceUpdateModule& BundleSide();
    // The manifest asked for with the lists, or the configuration's bundle kept from its check,
    // for the bundle manager's download of it.
    std::shared_ptr<const EarlyDownload> TakeEarlyDownload(const std::string& bundleName);
    static std::string GetDataReadPath(const std::string& bundleName);
    engine::AssetBundleManifest* GetMainBundleManifest();
    // Writes the bytes into the cache platform folder in pieces of 4096 bytes, each flushed,
    // under a staged name renamed once complete. False (logged) on a refused name or a write error;
    // the old file stays. `pieces` receives the number of pieces written.
    static bool SaveBytesToFile(const std::string& name, const std::vector<uint8_t>& bytes, int* pieces = nullptr);
    // The same without recording a bundle's write time (the update flow's own files).
    static bool WriteCacheFile(const std::string& name, const std::vector<uint8_t>& bytes, int* pieces = nullptr);
    // The name saved under ("<platform>New"), or empty when nothing newer is fetched in this run.
    static std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>& bytes);
    // ---- the staged patch ----
    // A patch waits in the cache under staged names (name + "New": its bundles, "files.txt",
    // "files.md5", the manifest, "client.json") and takes effect as one, once every bundle it
    // names is in: RefreshDPathManifestFileAndClientJson writes the renames into a journal,
    // carries them out and drops the journal; a start-up finds a journal left by a stop and
    // carries it out first. A stop before that leaves the content in use as it was, and the
    // next patch takes over the staged bundles that still match its list.
    static constexpr const char* StagedSuffix = "New";
    static constexpr const char* CommitJournalName = "PatchCommit.txt";
    // Stores a downloaded bundle under its staged name. False (logged) on a write error.
    static bool StageBundle(const std::string& name, const std::vector<uint8_t>& bytes);
    // The same for a checked bundle its transfer stored at the path (moved, or removed when it
    // cannot be kept).
    static bool StageDownloadedFile(const std::string& name, const std::string& path, int64_t size, const std::string& md5);
    // Whether a staged copy of the bundle lies in the cache and matches "files.txt"; such a copy
    // joins this patch, one that does not match is deleted.
    static bool TakeStagedBundle(const std::string& name);
    static bool IsStaged(const std::string& name) { return m_stagedBundles.contains(name); }
    // The commit: every staged file of this run replaces the one in use (the manifest and the
    // configuration only when a new manifest was saved, the configuration only when its bundle
    // is the listed one). True when "client.jsonNew" replaced "client.json".
    static bool RefreshDPathManifestFileAndClientJson();
    // Carries out a journal a stop left behind.
    static void ResumeStagedCommit();
    // Empty when the downloaded bundle matches "files.txt"; otherwise why it does not. `md5` is
    // the bytes' digest when the transfer worked it out already.
    static std::string VerifyDownloadedBundle(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& md5 = "");
    static bool CheckDPathABFileExist(const std::string& name);

    // ---- manifests ----
    static std::unique_ptr<engine::AssetBundleManifest> LoadLocalBundleManifestFile(const std::string& path);
    bool LoadSPathABManifestFile();
    bool LoadDPathABManifestFile();

    // ---- start-up and screen ----
    void CheckLocalBundleVersion();
    void InternalStart();
    bool CheckIsSPathAB();
    void LoadUIAndCntServer();
    engine::Task ShowLogin();
    void ShowUpdate();
    void StartCheckABFile();
    void ChangeUIState(UIResUpdateStateEnum state);
    void SetUIText(const std::string& text1, const std::string& text2, const std::string& buttonText);
    void SetUIProcessBar(float value);
    void SetUIProcessBarShow(bool show, bool force);
    void StartPlayLoadingImage(bool immediately);
    void PausePlayLoadingImage();
    void SetLoadingImageState(int32_t type, const std::string& address1, const std::string& address2, int32_t interval);
    void SetShowJumpButton(bool show);
    void SaveBundleIdentifierVersionToPlayerPrefs();
    static bool IsMiniClient();
    static void SetIsMiniClient(bool mini);
    void ReleaseModule();
    void TryDownload();
    void ReDownload();
    void ReConnectServerAndDownload();
    ResUpdateScreen* UICtrl() const { return m_UI_Ctrl.get(); }
    // The launcher text of the id in the current language, formatted with the arguments.
    template <class... A>
    static std::string LauncherText(int32_t id, const A&... args) {
        std::string text = StringConst::GetText(id).value_or("");
        if constexpr (sizeof...(A) > 0) return engine::text::Format(text, args...);
        return text;
    }

    // ---- client identity ----
    struct ClientValues {
        std::string version, fileServerUrl, analyticsAppId, gameId;
        int32_t sdkId = 0, loadingGroupId = 1, logoId = 0;
    };
    static bool ParseClientConfigFile(const std::string& text, ClientValues& out);
    static bool LoadVersionFileFromLocalABFile(ClientValues& out);
    static bool LoadVersionFileFromCacheJsonFile(ClientValues& out);
    static bool LoadVersionFileFromCacheABFile(ClientValues& out);
    static bool ReadClientJsonFromABFile_String(engine::AssetBundle& bundle, std::string& text);
    static bool ReadClientJsonFromABFile(engine::AssetBundle& bundle, std::vector<uint8_t>& bytes);
    void ReadLocalVersinFile();
    void ReadDPathVersinFile();
    // The identity from the configuration table "client/client" of the bundles in use.
    static bool LoadABClientCofig(ClientValues& out);
    // The packaged copy into Client; when it does not read, the tip box.
    void ReadSPathVersinFile();
    // The text of "client.json.bytes" in the bundle file at the path (logged when it lacks one);
    // false only when the file does not open as a bundle.
    static bool ReadABFile(const std::string& path, std::string& text);
    static std::shared_ptr<engine::AssetBundle> LoadAbFromPath(const std::string& path);
    // The second address of the list, empty when it has none.
    static std::string GetUrlFromUrls(const std::vector<std::string>& urls);
    void TryDownloadClientVersionFile();
    static void SaveClientVersionFileToDPathCache(const std::vector<uint8_t>& bytes);
    // Reads the cached "client.json" into Client; false when it does not parse.
    static bool ReadCacheClientJsonIntoClient();

    // ---- file lists ----
    void ReadFileTxt(const std::string& text = {});
    void ReadFileTxtMD5AndCheck(const std::string& text = {});
    void TryCheckFileTxt();
    void TryDownloadFileTxt(bool resetErrorCount);
    engine::Task DoDownloadFileTxt();
    engine::Task DownloadAndWriteToFile(std::string file, std::function<void(const std::vector<uint8_t>&)> callback);
    void ReadFileTxtVerify();
    // Vouches for a downloaded bundle that matches "files.txt"; the lines reach
    // "files_verify.txt" (written whole) at the next flush.
    void AddToFileTxtVerify(const std::string& name);
    void FlushFileTxtVerify();
    void CopyFilsTextToFilesTextVerity(bool overwrite, bool fromPackage);
    // Writes "files_verify.txt" from the cache files that match the cached "files.txt": those
    // the verified list already vouches for, the others after hashing them.
    void WriteCheckedFilesTextVerify();
    static DPathABFileState CheckDPathABFileState(const std::string& name, bool useVerify, bool withNewSuffix, bool existTested);
    static bool CheckABFileExistAndMD5(const std::string& name, bool useVerify, bool withNewSuffix, bool existTested);
    bool CheckAssetBundleManifestFileMD5();
    void CheckLocalPathABFileList();
    void CheckPatchABFileDiff();
    void CalculateDownloadSizeAndPatchABFileDiffList_SPathABMode();
    void CalculateDownloadSizeAndPatchABFileDiffList_ZipMode();
    void SetPatchFileListToDPath();
    void AddToCannotFindABPath(const std::string& name);
    static bool CheckCanLoadFromSPath(const std::string& name);
    static bool CheckCanLoadFromDPath(const std::string& name);
    bool CheckCannotFindABPath(const std::string& name) const;
    void ClearFileSizeDic();
    std::string filsTextPath() const;
    std::string filsTextMD5Path() const;

    // ---- first-run unzip ----
    bool CheckIsFirstRun();
    engine::Task UnZipAllFilesToDPath();
    // True when every listed archive was unpacked whole.
    engine::Task UnZipABFilesToDPath(bool* complete);
    struct ZipInfo {
        int32_t count = 0;
        int32_t totalSize = 0;
        std::vector<std::string> archives;
    };
    // Parses "zipinfo.txt"; the count starts at `startCount` and reading stops after a 0.
    static ZipInfo ReadZipInfoFile(const std::string& text, int32_t startCount);
    // Whether the package's "zipinfo.txt" names zipped bundles.
    static bool ZippedPackage();
    // Zip mode without an update run (a start from the package): the first-run unzip when the
    // cache needs it, the cached identity and manifest, then `then`.
    engine::Task PrepareZippedContent(std::function<void()> then);
    // Copies each file of the packaged platform folder that the cache lacks, scrambled with the
    // client code, one a frame; then stores 1 under "decrypt_to_dpath_finish".
    engine::Task DecryptAllFilesToDPath();

    // ---- cache deletion and reset ----
    static void DeleteLocalCache();
    void DeleteLocalCacheDialog(bool fromLogin);
    engine::Task Reset();

    // ---- state ----
    ClientVersionNewType ClientVersionType() const;
    void SetClientVersionType(ClientVersionNewType type);
    const std::string& NowVersionCodeOrBuildNumber() const { return m_NowVersionCodeOrBuildNumber; }
    bool UnZipABFilesOk() const { return m_UnZipABFilesOk; }
    int64_t NeedDownLoadAllSize() const { return NeedDownloadSize; }
    bool IsContinueDownloadABFile() const { return m_IsContinueDownloadABFile; }
    const std::vector<std::string>& PatchABFileDiffList() const { return m_PatchABFileDiffList; }
    const std::vector<std::string>& CannotFindABFileList() const { return m_CannotFindABFileList; }
    const std::map<std::string, int64_t>& ABNameAndFileSizeList() const { return m_ABNameAndFileSizeList; }
    bool DownloadFileTxtOk() const { return m_DownloadFileTxtOk; }
    bool CheckFileTxtMD5Ok() const { return m_CheckFileTxtMD5Ok; }
    engine::AssetBundleManifest* SPathABManifest() const { return m_SPathABManifest.get(); }
    engine::AssetBundleManifest* DPathABManifest() const { return m_DPathABManifest.get(); }
    static const std::vector<std::string>& LoadFromSPathABFileList();
    static const std::vector<std::string>& LoadFromDPathABFileList();

    bool isDown = false;
    bool isClientFileDown = false;
    std::string Url;  // the patch base, set by the launch sequence
    bool IsResetting = false;
    int32_t m_OneFrameZipNum = 20;
    int32_t m_TryCheckFileTxt_ErrorCount = 0;
    // False for a start from the package, which has no update screen: the login scene comes
    // without asking for one.
    bool withUpdateScreen = true;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void SetClientValues(const ClientValues& v);
    std::vector<std::string>& NewestAllAssetPath();
    std::string ManifestHash(const std::map<std::string, std::string>& table, const std::string& name) const;
    void WriteVerifyList(const std::map<std::string, std::pair<int64_t, std::string>>& entries);
    // "files_verify.txt" as read, with the lines not yet written over it; those are taken.
    std::map<std::string, std::pair<int64_t, std::string>> TakeVerifiedEntries();
    // The OK box of text 105 for the file; ends when the player confirms.
    engine::Task RetryBox(std::string file);
    engine::Task UnzipArchive(std::string path, int32_t total, bool* ok);
    void ShowUnzipFailure();

    engine::Ref<ResUpdateScreen> m_UI_Ctrl;
    std::unique_ptr<engine::AssetBundleManifest> m_SPathABManifest;
    std::unique_ptr<engine::AssetBundleManifest> m_DPathABManifest;
    std::map<std::string, std::string> m_SPathABFileHashDic;
    std::map<std::string, std::string> m_DPathABFileHashDic;
    std::unique_ptr<engine::AssetBundleManifest> m_mainManifest;
    std::vector<std::string> m_PatchABFileDiffList;
    std::vector<std::string> m_CannotFindABFileList;
    std::optional<std::vector<std::string>> m_NewestAllAssetPath;
    std::string m_NowVersionCodeOrBuildNumber;
    std::map<std::string, int64_t> m_ABNameAndFileSizeList;
    bool m_DownloadFileTxtOk = false;
    // A downloaded "files.txt" with its "files.md5" (and signature) waiting for the check;
    // only a list that passes reaches the cache.
    struct PendingLists {
        std::vector<uint8_t> filesTxt, filesMd5;
        std::optional<std::vector<uint8_t>> signature;
    };
    std::optional<PendingLists> m_pendingLists;
    // A launch file asked for ahead of its turn, on a downloader of its own: the lists (and their
    // signature) and the manifest go out with the configuration, whose answer their addresses do
    // not depend on. Its answer is the turn's first try, held in memory until then (the manifest
    // is stored only once the lists passed, by its download); a task stopped before the answer
    // leaves the turn to ask for the file itself.
    using Prefetch = EarlyDownload;
    std::map<std::string, std::shared_ptr<Prefetch>> m_prefetches;
    int32_t m_retryBoxes = 0;  // retry boxes confirmed
    std::unique_ptr<ClientFramework::IHttpDownloader> MakeDownloader() const;
    void PrefetchLists();
    engine::Task RunPrefetch(std::shared_ptr<Prefetch> prefetch, std::string file, bool signature);
    // The prefetch of the file once it ended, or none when there was none or it was stopped.
    engine::Task TakePrefetch(std::string file, std::shared_ptr<Prefetch>* out);
    // Verified lines not yet written (a lost one only costs hashing the file again).
    static std::map<std::string, std::pair<int64_t, std::string>> m_pendingVerified;
    // The staged bundles of this patch with the size and MD5 they were checked with, vouched for
    // once the patch takes effect.
    using CheckedFile = std::pair<int64_t, std::string>;
    static std::map<std::string, CheckedFile> m_stagedBundles;
    // A bundle now waiting under its staged name joins this patch.
    static void RecordStaged(const std::string& name, CheckedFile checked);
    // "files.txt" and "files.md5" of this run wait under their staged names.
    static bool m_listsStaged;
    static bool CarryOutJournal(const std::vector<std::pair<std::string, std::string>>& moves);
    static bool CheckFileTxtSignature(const PendingLists& lists);
    bool m_CheckFileTxtMD5Ok = false;
    std::unique_ptr<ClientFramework::IHttpDownloader> _downloader;
    int64_t NeedDownloadSize = 0;
    bool m_IsContinueDownloadABFile = false;
    bool m_UnZipABFilesOk = false;
};

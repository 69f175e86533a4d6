#pragma once
// The bundle start-up, registered as "BundleManager": fetches and checks the file list when the
// server has newer content, brings up the bundle manager with its manifest, decides what to
// read from the package and what to download, downloads the patch ten bundles at a time with
// speed and progress on the update screen, runs the start-up preloads, lets the downloaded
// manifest and client configuration replace the old ones and reports the bundles ready.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "engine/task.h"

class BundleLoadManager : public Manager {
public:
    struct DownLoadingInfo {
        std::string ABName;
        bool IsLuaFile = false;
        float StartTime = 0;
    };

    // Created on first use on an object "_BundleLoadManager" kept across scene loads.
    static BundleLoadManager* GetInst(engine::GameObject* root = nullptr);
    // Runs the start-up as a task; the callback runs once the bundles are ready. A new start-up
    // ends one still running.
    void ABLoadMgrInit(std::function<void()> callback);
    engine::Task Initialize(std::function<void()> callback);
    engine::Task TryDownLoadPatchAB();
    void SetABNameAndDownLoadTime(const std::string& name, float time) { m_ABNameAndDownLoadTime[name] = time; }
    void ResetDownload();
    // True once the bundle manager has collected the requested patch bundle.
    bool CheckNeedDownLoadPatchAB(const std::string& name);
    bool CheckIsDownloadPatchABFile(const std::string& name) const;
    void PreLoadAllAb();
    // The per-frame download progress: speed and size texts at most once a second.
    void DownloadingUpdate();

    // "1024 B/s", "1.00 K/s", "1.00 M/s".
    static std::string SpeedText(float bytesPerSecond);
    static float LoadedProcess() { return m_fLoadedProcess; }
    static bool IsBundleInitOk() { return m_IsBundleInitOk; }
    static const std::vector<std::string>& PatchABPaths() { return m_patchABPaths; }
    static std::string FullABNameToShortABName(std::string_view name);
    static std::string FullAssetNameToShortAssetName(std::string_view name);
    static engine::GameObject* InstantiateObject(const engine::GameObject* templ, const std::string& name,
                                                 engine::Transform* parent);

    static bool m_IsBundleInitOk;
    static float m_DownLoadPatchStartTime;
    static std::map<std::string, bool> NeedDownLoadPatchAB_Dic;
    static int32_t m_AllABFileCount;
    static std::vector<std::string> m_patchABPaths;
    static int32_t m_iDownLoadedPatchABNum;
    static float m_fLoadedProcess;
    static std::vector<DownLoadingInfo> m_ABDownloading;
    static int32_t m_iLoadedLuaABNum;
    static int32_t m_iLoadedOtherABNum;

    int32_t m_MaxDownloadNum = 10;
    std::map<std::string, float> m_ABNameAndDownLoadTime;
    float m_LastUpdateProgressTime = 0;
    int64_t allDownloaded_size = 0;
    int64_t downloaded_size = 0;
    float downloaded_time = 0;
    float downloaded_speed = -1;
    int64_t lastDownloadAllSize = 0;
    int64_t downloading_size = 0;
    std::map<std::string, int64_t> m_DownLoadingFileDownLoadingSize;
    bool canUpdateSpeed = false;

    void Awake() override;
    void LateUpdate() override { DownloadingUpdate(); }
    void OnDestroy() override;

private:
    uint64_t m_startUp = 0;  // the running start-up; a newer one ends the older
};

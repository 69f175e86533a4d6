#pragma once
// The scene-set scheduler (manager "SceneScheduler") and the camera module.
#include "core/base.h"
#include "core/game_module.h"
#include "engine/object.h"

class SceneSchedulerNative : public Manager {
public:
    static SceneSchedulerNative* Instance();
    // Whether a scene-set switch runs, and whether it collects garbage; false with no scheduler.
    static bool IsInLoading();
    static bool IsGCInThisLoading();

    void Awake() override;
    void OnDestroy() override;

private:
    bool m_loading = false;
    bool m_gcInThisLoading = false;
};

class CameraModule : public ClientFramework::GameModule {
public:
    void OnStart() override;
    void OnLateUpdate() override;
    // Forgets the saved culling mask.
    void ResetModule() { m_savedCullingMask = 0; }
    int savedCullingMask() const { return m_savedCullingMask; }

private:
    int m_savedCullingMask = 0;
};

#pragma once
// Timeline commands that change the stage and the clock while a skill plays: hiding actors
// (whole forces through the scripts' "Battle.ShowZorblin", single actors directly), fading the
// overlay camera's black plane in and switching the active scene's own objects off, and easing
// the game's time scale down (or up) and back.
#include <cstdint>
#include <vector>

#include "battle/velt_cmt_base.h"
#include "engine/render/shader.h"

class CameraModule;
namespace engine {
class Renderer;
}

class VeltCmtHideZorblins : public VeltCmtBase {
public:
    enum class HideZorblinType : int32_t {
        SELF_OTHER = 0,
        TARGET_FORCE = 1,
        BOTH = 2,
        TARGET_OTHER = 3,
        SELF = 4,
        TARGET = 5,
        TARGET_OTHER_ROW = 6,
        TARGET_OTHER_COL = 7,
    };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Stop(bool bForceStop = false) override;
    // Pausing shows everything, resuming hides it again.
    void OnPause(bool bIsPause) override;
    void Deserialize(const nlohmann::json& fields) override;
    void Hide(bool hide);

    HideZorblinType HideType = HideZorblinType::SELF_OTHER;

private:
    // The camera is skipped and only the other actors of the owner's side would go.
    bool Skipped() const;
};

class VeltCmtHideScene : public VeltCmtBase {
public:
    static constexpr const char* kPlanePath = "BlackCamera/Screen_Black/Plane001";

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // Shows again exactly what this command switched off, also when forced.
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void Hide(bool hide);
    void SetAlpha(float alpha);
    const std::vector<engine::Ref<engine::GameObject>>& HiddenObjects() const { return _sceneGos; }

    float FadeTime = 0;

private:
    CameraModule* m_kCammodule = nullptr;
    float m_fCurTime = 0;
    engine::MaterialPropertyBlock m_kMatPropBlock;
    engine::Ref<engine::Renderer> m_kRenderer;
    std::vector<engine::Ref<engine::GameObject>> _sceneGos;
    bool m_bIsHidden = false;
    static std::vector<engine::GameObject*> _TmpGoList;
};

class VeltCmtTimeScale : public VeltCmtBase {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // The game's own time scale back, whatever was there before.
    void Stop(bool bForceStop = false) override;
    // A pause runs at time scale 1 and resumes at the scale it interrupted.
    void OnPause(bool bIsPause) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

    float TimeScaleRate = 0;
    float FirstTime = 0;
    float ThirdTime = 0;

private:
    float m_fCurTime = 0;
    float PauseTimeScale = 0;
};

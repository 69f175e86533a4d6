#pragma once
// Timeline commands that put particle effects into a skill: at a node of an actor, at a point of
// the formation, inside the battle UI, and a projectile or beam from the acting actor towards the
// target. Each spawns from a one-instance pool of its own (made in PreloadSync, cleared when the
// command's object goes) and gives its effect back through the effect's PoolCtrl.
#include <cstdint>

#include "battle/velt_actor_ctrl.h"
#include "battle/velt_cmt_base.h"
#include "core/timer_mgr.h"

// What the four effect commands share: the template, its pool and the pool's lifetime.
class VeltCmtEffectBase : public VeltCmtBase {
public:
    void PreloadSync() override;
    std::string GetPrefabName() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;

    engine::Ref<engine::GameObject> Prefab;

protected:
    // The pool's name; the pool is made first when PreloadSync has not run.
    std::string PoolName();
    // Particle systems under the effect stop emitting.
    static void StopEmitting(engine::GameObject* effect);
    // Released at once when forced (or without a delay), else after the delay; false when it
    // was released at once.
    static bool ReleaseEffect(GameBase::PoolCtrl* effect, bool force, float delay);
    // The acting actor's local scale, one without an actor.
    glm::vec3 ActorScale() const;
    // Records a changed pause flag and freezes or resumes the effect.
    void PauseEffect(engine::GameObject* effect, bool pause);

    engine::Ref<GameBase::GameObjectPool> m_kPrefabPool;
};

class VeltCmtEffectOnNode : public VeltCmtEffectBase {
public:
    enum class eEffectTarget : int32_t { SELF = 0, TARGET = 1 };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Stop(bool bForceStop = false) override;
    void Show(bool bIsShow) override;
    void OnPause(bool bIsPause) override;
    void Deserialize(const nlohmann::json& fields) override;
    GameBase::PoolCtrl* Effect() const { return m_kEffectPoolCtrl.get(); }

    eEffectTarget EffectTarget = eEffectTarget::SELF;
    RootType EffectNode = RootType::ROOT;
    bool IsFollow = false;
    bool IsResetRot = false;
    float DelayReleaseTime = 0;

private:
    engine::Ref<GameBase::PoolCtrl> m_kEffectPoolCtrl;
};

class VeltCmtEffectOnPos : public VeltCmtEffectBase {
public:
    enum class EffectPosType : int32_t {
        SELF_COLUMN = 0,
        SELF_ROW_CENTER = 1,
        SELF_FORMATION_CENTER = 2,
        TARGET_COLUMN = 3,
        TARGET_ROW_CENTER = 4,
        TARGET_FORMATION_CENTER = 5,
        SCENE_CENTER = 6,
    };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
    void Deserialize(const nlohmann::json& fields) override;
    GameBase::PoolCtrl* Effect() const { return m_kEffectPoolCtrl.get(); }
    // Where the effect goes; a missing formation slot throws std::out_of_range.
    glm::vec3 Position() const;

    EffectPosType PosType = EffectPosType::TARGET_FORMATION_CENTER;
    float DelayReleaseTime = 0;
    bool IsScale = true;

private:
    engine::Ref<GameBase::PoolCtrl> m_kEffectPoolCtrl;
};

class VeltCmtUIEffect : public VeltCmtEffectBase {
public:
    static constexpr const char* kUINodePath = "UICanvas/GUIRoot/UI_Battle_Effects_Panel/Node_EffectsParent";

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // Always released at once.
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
    GameBase::PoolCtrl* Effect() const { return m_kEffect.get(); }

private:
    engine::Ref<GameBase::PoolCtrl> m_kEffect;
    engine::Ref<engine::Transform> m_kOrgParent;
};

class VeltCmtTrack : public VeltCmtEffectBase {
public:
    enum class TrackMode : int32_t {
        FLY_TO_TARGET = 0,
        FLY_TO_TARGET_ROW_CENTER = 1,
        FLY_TO_TARGET_FORMATION_CENTER = 2,
        POINT_TO_POINT = 3,
        POINT_TO_TARGET_FORMATION_CENTER = 4,
    };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // The projectile vanishes at once; its flight goes on until its hold time ends.
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    engine::GameObject* Projectile() const { return m_kEffectObj.get(); }

    TrackMode Mode = TrackMode::FLY_TO_TARGET;
    RootType SelfNode = RootType::ROOT;
    RootType TargetNode = RootType::ROOT;
    float DelayReleaseTime = 0;
    float Acceleration = 0;

private:
    engine::Ref<engine::GameObject> m_kEffectObj;
    GameBase::TimerMgr m_kTimerMgr;
};

#pragma once
// Skill timelines and the base of their commands. A timeline template is one object carrying a
// VeltCmtTimeLineCtrl and, on it or below it, its commands (components derived from
// VeltCmtBase, each with a start and an end time in seconds). A play advances one frame per
// action of the timeline module (30 per second of scaled game time): commands whose end frame is
// reached stop, commands whose interval [start, end) holds the frame start; a loop range repeats
// until StopLoop; at Length the timeline stops and goes back to its pool.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "battle/velt_battle_engine.h"
#include "core/timeline_module.h"
#include "engine/object.h"
#include "resources/pool_module.h"

class VeltActorCtrl;
class VeltCmtTimeLineCtrl;

// The base of every timeline command. A command that overrides Play or Stop still sets or
// clears m_bIsStart itself; a Stop that restores values saved by Play restores them only when
// m_bIsStart is set, since Stop also reaches commands that never started.
class VeltCmtBase : public engine::Behaviour {
public:
    // Makes the command type known to templates under its name.
    template <class T>
    static void RegisterCommand(const char* name) {
        engine::ComponentTypes::Register<T>(name);
    }

    // Resets the command and resolves the owner's (and the target's) actor.
    virtual void Init(VeltCmtTimeLineCtrl* timeline);
    // Commands that spawn templates create their pools here.
    virtual void PreloadSync() {}
    // The template a command spawns; empty for none.
    virtual std::string GetPrefabName() { return {}; }
    virtual void Play() { m_bIsStart = true; }
    // Force: end now, without lingering effects.
    virtual void Stop(bool bForceStop = false);
    virtual void Show(bool bIsShow) { (void)bIsShow; }
    virtual void OnPause(bool bIsPause) { m_bIsPause = bIsPause; }

    bool IsPlaying() const { return m_bIsStart; }
    bool IsPause() const { return m_bIsPause; }

    // The command's own pool of the template: named by the template name and this command's
    // instance id, one instance, under the actor root (ACTOR) or the skill root.
    GameBase::GameObjectPool* CreatePoolByPrefab(const std::string& name, PoolRootType root, engine::GameObject* prefab);
    // Clears the pool at once; none is ignored.
    static void ClearPrefabPool(GameBase::GameObjectPool* pool);
    // Freezes (or sets back to speed 1) every clip, animator and particle system in the effect
    // and its active children; trails keep their length while frozen.
    void PasuseEffect(engine::GameObject* effect, bool pause);

    // Frame numbers at the shared frame rate, halves to even.
    int32_t StartFrame() const;
    int32_t EndFrame() const;

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

    float Start = 0;
    float End = 1;
    bool m_bIsSelect = false;

protected:
    engine::Ref<VeltActorCtrl> m_kActor;
    engine::Ref<VeltActorCtrl> m_kTarget;
    engine::Ref<VeltCmtTimeLineCtrl> m_kTimeLineCtrl;
    bool m_bIsStart = false;
    bool m_bIsPause = false;
    std::map<int32_t, float> m_kPauseTrailMap;

    friend class VeltCmtTimeLineCtrl;
};

class VeltCmtTimeLineCtrl : public GameBase::PoolCtrl {
public:
    VeltCmtTimeLineCtrl() = default;
    VeltCmtTimeLineCtrl(const VeltCmtTimeLineCtrl& other);

    using GameBase::PoolCtrl::Initialize;
    // Starts a play; unless in DUNGEON_MODE the first frame runs at once.
    void Initialize(engine::GameObject* owner, engine::GameObject* target, PlayTimeLineMode mode, bool playFromLoopStart,
                    CameraAnimMode cameraMode);
    // One step: the current frame's stops and starts, then the next frame.
    void UpdateFrame();
    void Stop() { Stop(false); }
    void Stop(bool force);
    void Show(bool show);
    void StopLoop() { IsLoopActive = false; }
    bool IsStopLoop() const { return !IsLoopActive; }
    bool IsPlaying() const { return m_bIsPlaying; }
    bool IsPaused() const { return m_bIsPause; }
    int32_t GetCurrentFrame() const { return m_iCurrentFrame; }
    float PersistTime() const { return float(Length) / DEFAULT_FRAME_RATE; }
    CameraAnimMode CameraMode() const { return m_eCameraMode; }
    PlayTimeLineMode PlayMode() const { return m_ePlayMode; }
    void PreloadSync();
    std::vector<std::string> GetTimelineSubPrefabList();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

    static float FRAME_RATE;
    static float DEFAULT_FRAME_RATE;
    // A frame whose commands fail on this many steps in a row ends the play.
    static constexpr int kMaxFailedSteps = 3;
    // The draw of a RANDOM camera mode, uniform over 1..99; above 20 the camera commands skip.
    static std::function<int32_t()> CameraDraw;

    int32_t Length = 30;
    bool IsCanPause = true;
    bool IsLoop = false;
    bool IsLoopActive = true;
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
    bool CtrlBgmVolume = false;
    engine::Ref<engine::GameObject> OwnerActor;
    engine::Ref<engine::GameObject> TargetActor;
    std::vector<engine::Ref<VeltCmtBase>> TimeLines;
    // Run once each time a play stops; every Initialize clears it, so each caller sets its own.
    std::function<void()> CompleteCallFunc;
    double TimeStartedPlaying = 0;
    int32_t m_iEditorCurFrame = 0;
    bool m_bIsEditorInit = false;

private:
    void OnPause(bool pause);
    void Unsubscribe();
    void ForEachCommand(const std::function<void(VeltCmtBase&)>& fn, bool startedOnly);

    int32_t m_iCurrentFrame = 0;
    bool m_bIsPlaying = false;
    bool m_bIsPause = false;
    CameraAnimMode m_eCameraMode = CameraAnimMode::PLAY;
    PlayTimeLineMode m_ePlayMode = PlayTimeLineMode::DEFAULT_MODE;
    TimelineModule::Action updateAction;
    VeltBattleEngine::PauseEvent::Id m_pauseHandler = 0;
    VeltBattleEngine::StopEvent::Id m_stopHandler = 0;
    int m_iFailedSteps = 0;
};

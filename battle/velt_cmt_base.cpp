/*
 * Drives skill timelines one frame at a time and gives their commands a common life cycle.
 * Initialize binds the owner and target, runs Init on the commands and subscribes to the battle's
 * pause and stop events; after that each UpdateFrame stops the commands that end on the current
 * frame, starts those whose interval holds it and moves the frame on. Stop ends the started
 * commands, releases the instance and runs the caller's callback last. The link between both
 * classes is m_bIsStart: Play sets it, Stop clears it, and pause, show and the final stop reach
 * only commands that have it set.
 */
#include "battle/velt_cmt_base.h"
#include "battle/velt_cmt_fields.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "battle/velt_actor_ctrl.h"
#include "core/facade.h"
#include "device/audio_manager.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/application.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/particles.h"
#include "engine/world.h"

// Turns the commands' seconds into frame numbers. Length, LoopStart and LoopEnd are frame numbers
// already, so a change here shifts the commands against them.
float VeltCmtTimeLineCtrl::FRAME_RATE = 30;
float VeltCmtTimeLineCtrl::DEFAULT_FRAME_RATE = 30;

namespace {

// The upper bound is exclusive: the draw is 1 to 99, and 20 of these 99 values keep the camera
// commands on.
int32_t DefaultCameraDraw() { return engine::Random::Range(1, 100); }

// The initialiser runs for its side effects at program start: it makes the timeline type known by
// name and has a process reset put the changeable statics back to their defaults.
[[maybe_unused]] const bool g_timeLineCtrlType = [] {
    engine::ComponentTypes::Register<VeltCmtTimeLineCtrl>("VeltCmtTimeLineCtrl");
    engine::World::AddProcessReset([] {
        VeltCmtTimeLineCtrl::FRAME_RATE = VeltCmtTimeLineCtrl::DEFAULT_FRAME_RATE = 30;
        VeltCmtTimeLineCtrl::CameraDraw = &DefaultCameraDraw;
    });
    return true;
}();

void FadeMusic(float factor) {
    if (auto* audio = AppFacade::Instance().GetManager<AudioManager>(ManagerName::AudioMgr)) audio->FadeBGMTo(factor, true, nullptr);
}

// The error lines of a failure inside a timeline: where, what, and the command it happened in.
void LogFailure(const std::string& where, const std::exception& e, const VeltCmtBase* command) {
    engine::Log::Error(where);
    engine::Log::Error(e.what());
    engine::Log::Error(command ? "  at " + std::string(command->TypeName()) + " on " + command->name() : "  at the timeline");
}

}  // namespace

std::function<int32_t()> VeltCmtTimeLineCtrl::CameraDraw = &DefaultCameraDraw;

// ---------------- command base ----------------

int32_t VeltCmtBase::StartFrame() const { return engine::Mathf::RoundToInt(Start * VeltCmtTimeLineCtrl::FRAME_RATE); }
// Halves go to the even frame: at 30 frames a second, 0.75 s is 22.5 and gives frame 22, while
// 1.25 s is 37.5 and gives frame 38.
int32_t VeltCmtBase::EndFrame() const { return engine::Mathf::RoundToInt(End * VeltCmtTimeLineCtrl::FRAME_RATE); }

// Runs again for every play of a pooled instance, so the flags and saved trail times of the last
// play are cleared before the owner is looked at. A missing owner or actor is logged and not
// thrown; the commands that need an actor check for it themselves.
void VeltCmtBase::Init(VeltCmtTimeLineCtrl* timeline) {
    m_bIsStart = false;
    m_bIsPause = false;
    m_kPauseTrailMap.clear();
    m_kTimeLineCtrl = timeline;
    engine::GameObject* owner = timeline ? timeline->OwnerActor.get() : nullptr;
    if (!owner) {
        engine::Log::Error("[VeltCmtAnimation.Play]no OwnerActor on VeltCmtTimeLineCtrl");
        return;
    }
    m_kActor = owner->GetComponent<VeltActorCtrl>();
    if (!m_kActor) {
        engine::Log::Error("[VeltCmtAnimation.Play]no VeltActorCtrl on OwnerActor");
        return;
    }
    if (engine::GameObject* target = timeline->TargetActor.get()) m_kTarget = target->GetComponent<VeltActorCtrl>();
}

void VeltCmtBase::Stop(bool bForceStop) {
    (void)bForceStop;
    m_bIsStart = false;
}

GameBase::GameObjectPool* VeltCmtBase::CreatePoolByPrefab(const std::string& name, PoolRootType root, engine::GameObject* prefab) {
    GameBase::PoolModule* pools = VeltBattleEngine::Pools();
    if (!pools) return nullptr;
    engine::GameObject* parent = root == PoolRootType::ACTOR ? VeltBattleEngine::GetActorRoot() : VeltBattleEngine::GetSkillRoot();
    // The instance id keeps two commands that spawn the same template from sharing one pool, so
    // clearing the pool of one leaves the other's alone.
    return pools->CreatePool(name + std::to_string(GetInstanceID()), prefab, 1, false, parent->transform(), nullptr);
}

void VeltCmtBase::ClearPrefabPool(GameBase::GameObjectPool* pool) {
    if (!pool) return;
    // The name goes over as a string of its own, so it stays readable while the pool it came from
    // is being cleared.
    if (GameBase::PoolModule* pools = VeltBattleEngine::Pools()) pools->Clear(true, std::string(pool->Name()));
}

void VeltCmtBase::PasuseEffect(engine::GameObject* effect, bool pause) {
    if (!effect) return;
    const float speed = pause ? 0.0f : 1.0f;
    for (engine::Animation* animation : effect->GetComponentsInChildren<engine::Animation>(false))
        for (engine::AnimationState* state : animation->states()) state->speed = speed;
    for (engine::Animator* animator : effect->GetComponentsInChildren<engine::Animator>(false)) animator->speed = speed;
    for (engine::ParticleSystem* ps : effect->GetComponentsInChildren<engine::ParticleSystem>(false)) ps->simulationSpeed = speed;
    auto trails = effect->GetComponentsInChildren<engine::TrailRenderer>(false);
    if (pause) {
        for (engine::TrailRenderer* trail : trails) {
            // The trail's own time is kept under its instance id, to be put back on resume.
            m_kPauseTrailMap[trail->GetInstanceID()] = trail->time;
            trail->time = 1000000.0f;  // the trail stops shrinking
        }
        return;
    }
    // A trail that became active during the pause has no saved time and keeps the one it has.
    for (engine::TrailRenderer* trail : trails)
        if (auto it = m_kPauseTrailMap.find(trail->GetInstanceID()); it != m_kPauseTrailMap.end()) trail->time = it->second;
    m_kPauseTrailMap.clear();
}

// A field missing from the data keeps its present value, so the member initialisers serve as the
// defaults.
void VeltCmtBase::Deserialize(const nlohmann::json& fields) {
    Start = engine::NumberOr<float>(fields, "Start", Start);
    End = engine::NumberOr<float>(fields, "End", End);
}

void VeltCmtBase::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_kActor);
    map.Remap(m_kTarget);
    map.Remap(m_kTimeLineCtrl);
}

// ---------------- timeline ----------------

// A copy keeps the authored settings; the play state, the step and the handlers are its own.
VeltCmtTimeLineCtrl::VeltCmtTimeLineCtrl(const VeltCmtTimeLineCtrl& other)
    : GameBase::PoolCtrl(other),
      Length(other.Length),
      IsCanPause(other.IsCanPause),
      IsLoop(other.IsLoop),
      LoopStart(other.LoopStart),
      LoopEnd(other.LoopEnd),
      CtrlBgmVolume(other.CtrlBgmVolume),
      TimeLines(other.TimeLines),
      TimeStartedPlaying(other.TimeStartedPlaying),
      m_iEditorCurFrame(other.m_iEditorCurFrame),
      m_bIsEditorInit(other.m_bIsEditorInit) {}

void VeltCmtTimeLineCtrl::Awake() {
    // A template that lists no commands has them on its object and below, in tree order.
    if (TimeLines.empty())
        for (VeltCmtBase* command : gameObject()->GetComponentsInChildren<VeltCmtBase>(true)) TimeLines.emplace_back(command);
}

// The action is made once and kept over disable and enable, because UnRegisterUpdate must be given
// the same object that was registered.
void VeltCmtTimeLineCtrl::OnEnable() {
    if (!updateAction)
        updateAction = std::make_shared<std::function<void()>>([self = engine::Ref<VeltCmtTimeLineCtrl>(this)] {
            if (self) self->UpdateFrame();
        });
    if (TimelineModule* module = VeltBattleEngine::Timelines()) module->RegisterUpdate(updateAction);
}

void VeltCmtTimeLineCtrl::OnDisable() {
    if (TimelineModule* module = VeltBattleEngine::Timelines()) module->UnRegisterUpdate(updateAction);
}

void VeltCmtTimeLineCtrl::Deserialize(const nlohmann::json& fields) {
    // These are whole frames, unlike the Start and End of a command, which are seconds.
    Length = engine::NumberOr<int32_t>(fields, "Length", Length);
    IsCanPause = VeltCmtFields::Bool(fields, "IsCanPause", IsCanPause);
    IsLoop = VeltCmtFields::Bool(fields, "IsLoop", IsLoop);
    LoopStart = engine::NumberOr<int32_t>(fields, "LoopStart", LoopStart);
    LoopEnd = engine::NumberOr<int32_t>(fields, "LoopEnd", LoopEnd);
    CtrlBgmVolume = VeltCmtFields::Bool(fields, "CtrlBgmVolume", CtrlBgmVolume);
}

void VeltCmtTimeLineCtrl::RemapReferences(const engine::ReferenceMap& map) {
    // The copy constructor takes the list over as it stands, so a copy still names the commands of
    // its source until this runs. Without it a play of the copy would drive the source's commands.
    for (auto& command : TimeLines) map.Remap(command);
    map.Remap(OwnerActor);
    map.Remap(TargetActor);
}

void VeltCmtTimeLineCtrl::ForEachCommand(const std::function<void(VeltCmtBase&)>& fn, bool startedOnly) {
    // Goes by index and reads the size anew each round, so a callback that changes the list does
    // not leave a dead iterator behind.
    for (size_t i = 0; i < TimeLines.size(); ++i) {
        VeltCmtBase* command = TimeLines[i].get();
        if (!command || (startedOnly && !command->m_bIsStart)) continue;
        fn(*command);
    }
}

void VeltCmtTimeLineCtrl::Unsubscribe() {
    VeltBattleEngine::OnPause.Remove(m_pauseHandler);
    VeltBattleEngine::OnStop.Remove(m_stopHandler);
    m_pauseHandler = m_stopHandler = 0;
}

// Prepares and starts a play. The order matters: the commands are initialised before the first
// step, m_bIsPlaying is set before it because UpdateFrame returns without it, and the camera mode
// is settled before it because the camera commands ask for it in Play.
void VeltCmtTimeLineCtrl::Initialize(engine::GameObject* owner, engine::GameObject* target, PlayTimeLineMode mode,
                                     bool playFromLoopStart, CameraAnimMode cameraMode) {
    GameBase::PoolCtrl::Initialize(false);
    // A pooled instance must not run the callback of an earlier caller.
    CompleteCallFunc = nullptr;
    m_iFailedSteps = 0;
    OwnerActor = owner;
    TargetActor = target;
    m_iCurrentFrame = 0;
    for (size_t i = 0; i < TimeLines.size(); ++i) {
        VeltCmtBase* command = TimeLines[i].get();
        if (!command) continue;
        try {
            command->Init(this);
        } catch (const std::exception& e) {
            LogFailure("[VeltCmtTimeLineCtrl.Initialize]" + name() + " error", e, command);
            break;
        }
    }
    m_bIsPlaying = true;
    m_bIsPause = false;
    m_ePlayMode = mode;
    IsLoopActive = true;
    Unsubscribe();  // a play started again without a stop subscribes once
    engine::Ref<VeltCmtTimeLineCtrl> self(this);
    // A timeline that cannot be paused just skips the pause event; the stop event is heard by all.
    if (IsCanPause)
        m_pauseHandler = VeltBattleEngine::OnPause.Add([self](bool pause) {
            if (self) self->OnPause(pause);
        });
    m_stopHandler = VeltBattleEngine::OnStop.Add([self] {
        if (self) self->Stop();
    });
    // Commands that began earlier still join in, as UpdateFrame tests the interval and not the
    // exact start frame. With LoopStart 10, a command over frames 0 to 20 starts at once, and one
    // over 0 to 8 is left out.
    if (playFromLoopStart && IsLoop) m_iCurrentFrame = LoopStart;
    m_eCameraMode = cameraMode;
    // A draw of 20 or less leaves the mode at RANDOM, which the camera animation treats like PLAY,
    // since it tests for SKIP alone.
    if (cameraMode == CameraAnimMode::RANDOM && CameraDraw && CameraDraw() > 20) m_eCameraMode = CameraAnimMode::SKIP;
    if (mode != PlayTimeLineMode::DUNGEON_MODE) UpdateFrame();
    // Has to follow the first step: Show reaches started commands only, and before that step there
    // are none.
    if (playFromLoopStart) Show(false);
    // A play that ended during its first step has already set the music back.
    if (CtrlBgmVolume && m_bIsPlaying) FadeMusic(0.5f);
}

void VeltCmtTimeLineCtrl::UpdateFrame() {
    if (!m_bInitialized || !m_bIsPlaying || m_bIsPause) return;
    VeltCmtBase* current = nullptr;
    try {
        // Stops run before starts, so a command that begins on the frame where another ends finds
        // that one's changes already undone.
        for (size_t i = 0; i < TimeLines.size(); ++i) {
            current = TimeLines[i].get();
            if (current && current->EndFrame() == m_iCurrentFrame) current->Stop(false);
        }
        for (size_t i = 0; i < TimeLines.size(); ++i) {
            current = TimeLines[i].get();
            // The end frame is excluded: a command from 0 s to 1 s can start on frames 0 to 29 and
            // is stopped on 30. A command whose Play returns without setting m_bIsStart is asked
            // again on each frame of its interval.
            if (current && !current->m_bIsStart && current->StartFrame() <= m_iCurrentFrame && current->EndFrame() > m_iCurrentFrame)
                current->Play();
        }
        // From here on a failure belongs to the timeline and not to the last command visited.
        current = nullptr;
        if (m_iCurrentFrame >= Length) Stop(false);
    } catch (const std::exception& e) {
        LogFailure("[VeltCmtTimeLineCtrl]" + name() + " error", e, current);
        // The same frame runs again next step, but a frame that always fails ends the play.
        if (++m_iFailedSteps >= kMaxFailedSteps) {
            engine::Log::Error("[VeltCmtTimeLineCtrl]" + name() + " frame " + std::to_string(m_iCurrentFrame) + " failed " +
                               std::to_string(kMaxFailedSteps) + " steps in a row, stopped");
            Stop(true);
        }
        // Leaves before the frame moves on and before the failure count is cleared. On the retry,
        // commands that have already started are passed over by the m_bIsStart test.
        return;
    }
    m_iFailedSteps = 0;
    // LoopEnd itself is played: with LoopStart 10 and LoopEnd 20 a round runs frames 10 to 20,
    // which is 11 steps. A command that reaches beyond LoopEnd is not stopped by the jump back and
    // carries on through the rounds.
    int32_t next = IsLoop && IsLoopActive && m_iCurrentFrame >= LoopEnd ? LoopStart : m_iCurrentFrame + 1;
    m_iCurrentFrame = std::min(next, Length);
}

void VeltCmtTimeLineCtrl::Stop(bool force) {
    if (m_bInitialized) Unsubscribe();
    // A second Stop ends here, so the release, the music and the callback happen once per play.
    if (!m_bIsPlaying) return;
    ForEachCommand(
        [&](VeltCmtBase& command) {
            // Each command has its own try, so one that fails to stop does not keep the others
            // from being stopped.
            try {
                command.Stop(force);
            } catch (const std::exception& e) {
                LogFailure("[VeltCmtTimeLineCtrl.Stop]" + name() + " error", e, &command);
            }
        },
        true);
    // Cleared before the release and the callback, so a Stop reached from either of them finds no
    // play and returns.
    m_bIsPlaying = false;
    Release();
    if (CtrlBgmVolume) FadeMusic(1.0f);
    // Taken out first: the callback may play this instance again and set its own.
    std::function<void()> complete = std::move(CompleteCallFunc);
    CompleteCallFunc = nullptr;
    if (complete) {
        try {
            complete();
        } catch (const std::exception& e) {
            LogFailure("[VeltCmtTimeLineCtrl.CompleteCallFunc]" + name() + " error", e, nullptr);
        }
    }
}

void VeltCmtTimeLineCtrl::OnPause(bool pause) {
    ForEachCommand([pause](VeltCmtBase& command) { command.OnPause(pause); }, true);
    // With this set UpdateFrame returns early, so no command starts during the pause and misses
    // the call above.
    m_bIsPause = pause;
}

void VeltCmtTimeLineCtrl::Show(bool show) {
    ForEachCommand([show](VeltCmtBase& command) { command.Show(show); }, true);
}

void VeltCmtTimeLineCtrl::PreloadSync() {
    // Goes to all commands, as preloading takes place before any has started.
    ForEachCommand([](VeltCmtBase& command) { command.PreloadSync(); }, false);
}

std::vector<std::string> VeltCmtTimeLineCtrl::GetTimelineSubPrefabList() {
    std::vector<std::string> names;
    ForEachCommand(
        [&](VeltCmtBase& command) {
            // Names come in command order, and a template used by two commands is listed twice.
            if (std::string name = command.GetPrefabName(); !name.empty()) names.push_back(std::move(name));
        },
        false);
    return names;
}

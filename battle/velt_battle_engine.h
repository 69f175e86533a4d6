#pragma once
// The static entry of the battle presentation: the three persistent roots that battle pools
// live under (actors, skill timelines and their effects, free effects), pooled effects, the
// global pause and stop events that every playing timeline follows, the local player's side
// and the playing of pooled skill timelines.
#include <cstdint>
#include <string>

#include "battle/battle_event.h"
#include "engine/object.h"

namespace GameBase {
class PoolCtrl;
class PoolModule;
}  // namespace GameBase
class BattleCamera;
class TimelineModule;
class TouchCamera;
class VeltActorCtrl;
class VeltCmtTimeLineCtrl;

enum class PlayTimeLineMode : int32_t { DEFAULT_MODE = 0, DUNGEON_MODE = 1 };
enum class CameraAnimMode : int32_t { PLAY = 0, RANDOM = 1, SKIP = 2 };

class VeltBattleEngine {
public:
    using PauseEvent = BattleEvent<bool>;
    using StopEvent = BattleEvent<>;

    // Each root is the active object of that name in the loaded scenes (a scene's own one goes
    // with its scene), else a new empty one kept across scene loads; cached until destroyed.
    static engine::GameObject* GetActorRoot();
    static engine::GameObject* GetSkillRoot();
    static engine::GameObject* GetPSRoot();

    // One pooled effect of the template, placed at the node (the effect root when none), its
    // particle systems playing; given back after releaseSeconds (0: its owner releases it),
    // a countdown that stands still during the battle pause when allowPause is set.
    static GameBase::PoolCtrl* CreateEffect(const std::string& name, engine::GameObject* posNode = nullptr, bool follow = false,
                                            float releaseSeconds = 15.0f, bool allowPause = false,
                                            engine::GameObject* prefab = nullptr);
    static GameBase::PoolCtrl* PlayEffectOnPosition(const std::string& name, float x, float y, float z, float releaseSeconds = 15.0f);

    static void Pause(bool pause);
    static void StopAllTimeLine();
    // Stops every timeline, then clears every pool at once.
    static void Clear();
    // Stops every timeline, then gives every pooled instance back; the pools stay.
    static void Release();

    // The scene's "BattleCamera" (null, logged, when missing); finds the battle camera and the
    // tactics orbit camera on "BattleCamera/CameraNode/Camera" while the cached ones are gone.
    static engine::GameObject* GetBattleCameraRoot();
    static void ActiveTouchCamera(bool active);
    static void ActiveBattleCamera(bool active);
    // Points the battle camera at look node 1..5 ("BattleCamera/Node1_EnemyFront" ...).
    static void CameraLookAtPos(int32_t pos, bool immediate = false);
    // Only while the battle camera is enabled (a camera command owning the camera keeps it).
    static void CameraLookAtActor(VeltActorCtrl* actor, bool evolution);
    // The cached components (none before GetBattleCameraRoot found them).
    static BattleCamera* GetBattleCamera();
    static TouchCamera* GetTouchCamera();

    // Spawns a pooled timeline under the skill root and starts it on the owner (and target).
    static VeltCmtTimeLineCtrl* PlayTimeLine(const std::string& name, engine::GameObject* owner, engine::GameObject* target,
                                             PlayTimeLineMode mode, bool playFromLoopStart = false,
                                             CameraAnimMode cameraMode = CameraAnimMode::PLAY);

    // The game modules the battle works with; none before start-up made them.
    static GameBase::PoolModule* Pools();
    static TimelineModule* Timelines();

    static bool IsPause;
    static PauseEvent OnPause;
    static StopEvent OnStop;
    static int32_t PlayerForce;
};

#pragma once
// Walks and presents one doll on the navigation mesh: the own player (to tapped points and
// objects, or steered by the joystick), other players and characters (to points and objects),
// pets (after their owner) and monsters. It drives the node's agent, turns the node, plays the
// walk clip (and, for the own player, a walk timeline), reports walk starts and ends and the own
// player's trigger areas to its scene controller, owns the name label and the word bubble, and
// for the own player carries the audio listener.
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "core/timer_mgr.h"
#include "engine/nav/navigation.h"
#include "engine/object.h"
#include "engine/physics/physics.h"
#include "ui/bubble_info.h"
#include "world/doll_control.h"

class UI_Joystick_Ctrl;

class PlayerMoveController : public engine::Behaviour, public engine::TriggerHandler {
public:
    using MoveFunc = std::function<void(PlayerMoveController*, glm::vec3, engine::GameObject*)>;
    using AreaFunc = std::function<void(engine::Collider*)>;
    using StayFunc = std::function<void(engine::Collider*, bool inCone)>;

    PlayerMoveController() = default;
    PlayerMoveController(const PlayerMoveController& other);

    // ---- set-up ----
    // Once: takes the doll on the object or below it and the object's agent, and sets the agent up.
    void Init();
    // After Release: takes the doll and the agent again (a node set up a second time).
    void Reinit();
    void SetIsOwePlayer(bool own);
    void SetIsOwePet(bool pet) { m_bIsOwePet = pet; }
    // Own player: the trigger capsule takes the height and centre of the model's box collider.
    void UpdateCapsuleCollider();
    void SetPlayerSpeed(float speed, float acceleration);
    void SetPlayerMoveInfo(bool useTimeDelta, float disPerFrame);
    void SetStopDistance(float distance);

    // ---- walking ----
    // Whether a walk started; inStopRange tells that the target is already within reach.
    bool GotoTarget(glm::vec3 target, bool sample, bool& inStopRange);
    bool GotoTargetObj(engine::GameObject* target, bool sample, bool& inStopRange);
    void SetTagetObj(engine::GameObject* target) { m_objMoveTarget = target; }
    void StopMove();
    void StopWalk();
    void SetTargetDirection(glm::vec3 dir);

    // ---- presentation ----
    void StartWalkAni();
    void StopWalkAni();
    void SetPlayerName(const std::string& name, bool isCustom, float cameraCanViewLength, float cameraCanViewBound);
    void SetPlayerHeadWord(const std::string& word, float hideTime, bool rotateSameCamera, bool isNPC, float cameraCanViewLength,
                           float cameraCanViewBound);
    void SetShowState(bool show);
    // Stops the walk clip, drops the timers, forgets the doll and releases both labels.
    void Release(bool isDelay);

    // ---- properties ----
    DollControl* PlayerDoll();
    engine::NavMeshAgent* NavAgent() const { return m_PlayerNavAgent.get(); }
    bool IsWalkingAniPlay() const { return m_bIsWalkingAniPlay; }
    bool IsStartMoving() const { return m_bIsStartMoving; }
    engine::GameObject* MoveTargetObj() const { return m_objMoveTarget.get(); }
    float MoveSpeed() const { return m_MoveSpeed; }
    void SetMoveSpeed(float v);
    float MoveAcceleration() const { return m_MoveAcceleration; }
    void SetMoveAcceleration(float v);
    float StoppingDistance() const { return m_stoppingDistance; }
    void SetStoppingDistance(float v);
    float remainingDistance() const;
    BubbleInfo* BubblePlayerName() const { return m_BubblePlayerName.get(); }
    BubbleInfo* BubbleHeadWord() const { return m_BubbleHeadWord.get(); }
    engine::Transform* PetTarget() const { return m_PetTarget.get(); }
    void SetPetTarget(engine::Transform* t) { m_PetTarget = t; }
    PlayerMoveController* PetMoveCtrl() const { return m_PetMoveCtrl.get(); }
    void SetPetMoveCtrl(PlayerMoveController* pet) { m_PetMoveCtrl = pet; }
    bool IsOwePlayer() const { return m_bIsOwePlayer; }
    bool IsOwePet() const { return m_bIsOwePet; }
    bool IsJoyStickMode() const { return m_IsJoyStickMode; }
    void SetIsJoyStickMode(bool v) { m_IsJoyStickMode = v; }
    bool IsCanJoyStickUntilAutoGoto() const { return m_IsCanJoyStickUntilAutoGoto; }
    void SetIsCanJoyStickUntilAutoGoto(bool v) { m_IsCanJoyStickUntilAutoGoto = v; }
    bool IsJoyStickStop() const { return m_IsJoyStickStop; }
    void SetIsJoyStickStop(bool v) { m_IsJoyStickStop = v; }
    float ForwardHalfAngle() const { return m_fForwardHalfAngle; }
    void SetForwardHalfAngle(float v) { m_fForwardHalfAngle = v; }
    const glm::vec3& NowDir() const { return now_dir; }
    GameBase::TimerMgr& Timers() { return m_TimeMgr; }
    engine::Component* WalkTimeLine() const { return m_WalkCMT.get(); }

    // The two joystick axes: the on-screen joystick's while one is out, else the input's.
    static glm::vec2 JoystickAxes();

    int32_t PlayerID = 0;
    MoveFunc StartMoveFunc, StopMoveFunc;
    AreaFunc EnterAreaFunc, ExitAreaFunc;
    StayFunc StayAreaFunc;
    bool m_MoveIsUseTimeDelta = false;
    float m_MoveDisPerFrame = 0.018f;
    bool CanClick = true;
    bool ClickAndStopImmediately = false;
    std::string HeroMoveTimeLineName = "SSS_BHeroAudio_Move";

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    bool AgentActive() const;
    bool HasActor();
    void ApplyAgentSettings();
    bool JoystickStep();
    // The pet's step; true when it ended the frame's step.
    bool FollowStep(float dt);
    float StepFactor() const;
    glm::vec3 DollPosition() const;
    bool IgnoredCollider(engine::Collider* other) const;
    void PlayWalkTimeLine();
    bool WalkTimeLinePlaying() const;
    void StopWalkTimeLine();
    void RunMoveFunc(const MoveFunc& fn);
    BubbleInfo* AddBubble(BubbleInfo::BubbbleTypeEnum kind, const char* title);

    bool m_bIsOwePlayer = false;
    bool m_bIsOwePet = false;
    engine::Ref<engine::NavMeshAgent> m_PlayerNavAgent;
    engine::Ref<DollControl> m_PlayerDoll;
    bool m_bIsStartMoving = false;
    bool m_bIsWalkingAniPlay = false;
    engine::Ref<engine::GameObject> m_objMoveTarget;
    GameBase::TimerMgr m_TimeMgr;
    float m_MoveSpeed = 3.5f;
    float m_MoveAcceleration = 8.0f;
    float m_stoppingDistance = 3.0f;
    engine::Ref<BubbleInfo> m_BubblePlayerName;
    engine::Ref<BubbleInfo> m_BubbleHeadWord;
    GameBase::TimerMgr::TimerPtr m_TimerHeadWord;
    engine::Ref<engine::Transform> m_PetTarget;
    engine::Ref<PlayerMoveController> m_PetMoveCtrl;
    bool m_IsJoyStickMode = false;
    bool m_IsCanJoyStickUntilAutoGoto = true;
    bool m_IsJoyStickUntilAutoGotoDo = false;
    bool m_IsJoyStickStop = false;
    float m_fForwardHalfAngle = 60.0f;
    bool m_isInit = false;
    glm::vec3 now_dir{0.0f};
    bool isStayInAreaFunc = false;
    bool isStayOutAreaFunc = false;
    bool m_isRun_JoyStickMode = false;
    engine::Ref<engine::Component> m_WalkCMT;
    bool isLoadMoveCmt = false;
    int32_t m_moveCmtLoadId = 0;  // the pending request of the walk timeline's pool
    bool m_moveCmtFailed = false;  // its template could not be made a pool: not asked again
    bool m_isWalk = false;
};

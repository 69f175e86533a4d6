/*
 * Moves a character over the nav mesh and keeps its walk animation, callbacks and labels in step
 * with that movement. Each Update tries the joystick first, then following the pet target, and
 * otherwise compares the agent's remaining distance with its stopping distance to decide between
 * walking and standing. m_bIsWalkingAniPlay links these paths: whichever one starts a walk sets
 * it, and the arrival branch clears it. The joystick, the walk timeline and the trigger areas work
 * only for the own player, so SetIsOwePlayer belongs before Init. Speed, acceleration and stopping
 * distance are kept in fields here and pushed to the agent.
 */
#include "world/player_move_controller.h"

#include <cmath>

#include "core/util_call.h"
#include "device/audio_manager.h"
#include "engine/input/input.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "resources/resource_manager.h"
#include "ui/joystick.h"
#include "world/battle_services.h"

using ClientFramework::ResourceManager;

namespace {
constexpr float kAgentHeight = 1.65f;
constexpr float kAgentRadius = 0.01f;
// Doubles as a marker: when an agent's angular speed differs from this, Update applies all the
// agent settings again.
constexpr float kAngularSpeed = 1000.0f;
constexpr float kSampleRange = 10.0f;
constexpr float kWalkFade = 0.12f;
// Squared length of the joystick's dead zone; an input of length 0.1 is inside, rounded or not.
constexpr float kDeadZoneSq = 0.01f + 1e-6f;

// Shared by all controllers and searched for again whenever it is empty.
engine::Ref<UI_Joystick_Ctrl> g_joystick;

template <class T>
T* TakeOrAddComponent(engine::GameObject* go) {
    T* c = go->GetComponent<T>();
    return c ? c : go->AddComponent<T>();
}

// Leaves out untouched on failure and writes it only after the query, so the same variable may be
// passed for both arguments, as GotoTarget does.
bool Sample(const glm::vec3& around, glm::vec3& out) {
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(around, hit, kSampleRange, engine::NavMesh::AllAreas)) return false;
    out = hit.position;
    return true;
}

void Face(engine::Transform* t, glm::vec3 dir) {
    dir.y = 0;
    // Height is dropped so the character stays upright. A direction shorter than about 1e-6 is
    // ignored, because normalizing a zero vector gives no valid rotation.
    if (glm::dot(dir, dir) > 1e-12f) t->SetRotation(engine::Quaternions::LookRotation(glm::normalize(dir)));
}
}  // namespace

// Copies only the settings. The own player flag, callbacks, labels and found components are not
// carried over, so the copy has to go through its own Init.
PlayerMoveController::PlayerMoveController(const PlayerMoveController& o)
    : engine::Behaviour(o),
      PlayerID(o.PlayerID),
      m_MoveIsUseTimeDelta(o.m_MoveIsUseTimeDelta),
      m_MoveDisPerFrame(o.m_MoveDisPerFrame),
      CanClick(o.CanClick),
      HeroMoveTimeLineName(o.HeroMoveTimeLineName),
      m_MoveSpeed(o.m_MoveSpeed),
      m_MoveAcceleration(o.m_MoveAcceleration),
      m_stoppingDistance(o.m_stoppingDistance),
      m_IsCanJoyStickUntilAutoGoto(o.m_IsCanJoyStickUntilAutoGoto),
      m_fForwardHalfAngle(o.m_fForwardHalfAngle) {}

// ---------------- set-up ----------------

void PlayerMoveController::Init() {
    if (m_isInit) return;
    m_isInit = true;
    m_PlayerDoll = gameObject()->GetComponentInChildren<DollControl>(true);
    m_PlayerNavAgent = GetComponent<engine::NavMeshAgent>();
    if (AgentActive()) {
        ApplyAgentSettings();
        m_PlayerNavAgent->SetSpeed(m_MoveSpeed);
        m_PlayerNavAgent->SetAcceleration(m_MoveAcceleration);
    }
    // The own player is turned by Face, so the agent must not turn it as well. The flag is read
    // only here, so setting it after Init needs a Reinit.
    if (m_PlayerNavAgent && m_bIsOwePlayer) m_PlayerNavAgent->updateRotation = false;
    UpdateCapsuleCollider();
}

void PlayerMoveController::Reinit() {
    // Init returns at once after its first run, so a replaced or released doll is found again only
    // through this method; PlayerDoll() alone keeps returning null.
    m_isInit = false;
    Init();
}

void PlayerMoveController::ApplyAgentSettings() {
    // Dereferenced without a test, so callers check AgentActive first.
    engine::NavMeshAgent* agent = m_PlayerNavAgent.get();
    agent->SetHeight(kAgentHeight);
    agent->SetRadius(kAgentRadius);
    agent->SetAngularSpeed(kAngularSpeed);
    agent->SetObstacleAvoidanceType(engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance);
}

void PlayerMoveController::SetIsOwePlayer(bool own) {
    m_bIsOwePlayer = own;
    ClickAndStopImmediately = own;
    // Clearing the flag leaves a body and capsule added earlier in place.
    if (!own) return;
    auto* body = TakeOrAddComponent<engine::Rigidbody>(gameObject());
    body->useGravity = false;
    // Frozen and without gravity, the body takes no motion from physics and leaves the position to
    // the agent.
    body->constraints = engine::RigidbodyConstraints::FreezeAll;
    auto* capsule = TakeOrAddComponent<engine::CapsuleCollider>(gameObject());
    capsule->SetRadius(0.5f);
    capsule->SetHeight(1.7f);
    capsule->SetCenter(glm::vec3(0, 0.85f, 0));
    capsule->SetIsTrigger(true);
}

void PlayerMoveController::UpdateCapsuleCollider() {
    if (!m_bIsOwePlayer || !m_PlayerDoll) return;
    engine::GameObject* model = m_PlayerDoll->ModelObj();
    if (!model) return;
    auto* capsule = GetComponent<engine::CapsuleCollider>();
    auto* box = model->GetComponentInChildren<engine::BoxCollider>(true);
    if (!capsule || !box) return;
    // Fits the height and centre to the model's box; the radius from SetIsOwePlayer stays.
    capsule->SetHeight(box->size().y);
    capsule->SetCenter(box->center());
}

void PlayerMoveController::SetPlayerSpeed(float speed, float acceleration) {
    SetMoveSpeed(speed);
    SetMoveAcceleration(acceleration);
}

void PlayerMoveController::SetPlayerMoveInfo(bool useTimeDelta, float disPerFrame) {
    m_MoveIsUseTimeDelta = useTimeDelta;
    m_MoveDisPerFrame = disPerFrame;
}

void PlayerMoveController::SetStopDistance(float distance) {
    // Unlike SetStoppingDistance, this drops the value when the agent is not active.
    if (AgentActive()) SetStoppingDistance(distance);
}

void PlayerMoveController::SetMoveSpeed(float v) {
    // Stored even without an active agent; Update passes it on once there is one.
    m_MoveSpeed = v;
    if (AgentActive()) m_PlayerNavAgent->SetSpeed(v);
}

void PlayerMoveController::SetMoveAcceleration(float v) {
    m_MoveAcceleration = v;
    if (AgentActive()) m_PlayerNavAgent->SetAcceleration(v);
}

void PlayerMoveController::SetStoppingDistance(float v) {
    m_stoppingDistance = v;
    if (AgentActive()) m_PlayerNavAgent->SetStoppingDistance(v);
}

float PlayerMoveController::remainingDistance() const {
    return m_PlayerNavAgent ? m_PlayerNavAgent->remainingDistance() : 0.0f;
}

DollControl* PlayerMoveController::PlayerDoll() {
    if (!m_PlayerDoll) Init();
    return m_PlayerDoll.get();
}

bool PlayerMoveController::AgentActive() const { return m_PlayerNavAgent && m_PlayerNavAgent->isActiveAndEnabled(); }

bool PlayerMoveController::HasActor() { return m_PlayerDoll && m_PlayerDoll->ActorCtrl(); }

float PlayerMoveController::StepFactor() const {
    // Distance to cover in this frame: speed 5 with a frame time of 0.02 gives 0.1. In the fixed
    // mode the step ignores the frame time, so ground speed follows the frame rate.
    return m_MoveSpeed * (m_MoveIsUseTimeDelta ? engine::Time::deltaTime() : m_MoveDisPerFrame);
}

glm::vec3 PlayerMoveController::DollPosition() const {
    engine::GameObject* node = m_PlayerDoll ? m_PlayerDoll->DollObj() : nullptr;
    return node ? node->transform()->position() : transform()->position();
}

void PlayerMoveController::RunMoveFunc(const MoveFunc& fn) {
    if (fn) fn(this, DollPosition(), m_objMoveTarget.get());
}

// ---------------- walking ----------------

bool PlayerMoveController::GotoTarget(glm::vec3 target, bool sample, bool& inStopRange) {
    inStopRange = false;
    if (!AgentActive()) return false;
    engine::NavMeshAgent* agent = m_PlayerNavAgent.get();
    // If no mesh point is found in range, the target is used as given.
    if (sample) Sample(target, target);
    glm::vec3 from = agent->transform()->position();
    glm::vec3 flat(target.x, from.y, target.z);
    // Height is left out, so a target straight above counts as reached. With a stopping distance
    // of 1, anything nearer than 1.5 is close enough; the result is then false with inStopRange
    // true, which sets it apart from a failure.
    if (glm::distance(from, flat) < agent->stoppingDistance() + 0.5f) {
        if (m_bIsOwePlayer) RunMoveFunc(StopMoveFunc);
        inStopRange = true;
        return false;
    }
    if (!agent->SetDestination(target)) return false;
    // Joystick and follow steps leave the agent stopped, so it has to be resumed before it will
    // walk.
    agent->Resume();
    m_bIsStartMoving = true;
    Face(transform(), flat - from);
    return true;
}

bool PlayerMoveController::GotoTargetObj(engine::GameObject* target, bool sample, bool& inStopRange) {
    inStopRange = false;
    if (!AgentActive() || !target) return false;
    // Stored before the walk starts, because GotoTarget may run StopMoveFunc, which receives this
    // object.
    m_objMoveTarget = target;
    return GotoTarget(target->transform()->position(), sample, inStopRange);
}

void PlayerMoveController::StopMove() {
    // Makes the current position the destination, so the remaining distance shrinks and the
    // arrival branch in Update ends the walk.
    if (m_PlayerNavAgent && m_PlayerNavAgent->enabled()) m_PlayerNavAgent->SetDestination(transform()->position());
}

void PlayerMoveController::StopWalk() {
    if (ClickAndStopImmediately && m_PlayerNavAgent) m_PlayerNavAgent->Warp(m_PlayerNavAgent->transform()->position());
}

void PlayerMoveController::SetTargetDirection(glm::vec3 dir) {
    now_dir = dir;
    if (!AgentActive()) return;
    // dir is this frame's displacement, already scaled by StepFactor in the callers here, not a
    // unit direction.
    m_PlayerNavAgent->Move(dir);
    Face(m_PlayerNavAgent->transform(), dir);
}

glm::vec2 PlayerMoveController::JoystickAxes() {
    if (!g_joystick) g_joystick = engine::FindObjectOfType<UI_Joystick_Ctrl>();
    if (UI_Joystick_Ctrl* stick = g_joystick.get(); stick && stick->isActiveAndEnabled()) {
        // Power works as a percentage: 50 halves the direction vector.
        glm::vec3 d = stick->Direction() * (stick->Power() / 100.0f);
        return {d.x, d.z};
    }
    return {engine::Input::GetAxisRaw("Horizontal"), engine::Input::GetAxisRaw("Vertical")};
}

bool PlayerMoveController::JoystickStep() {
    glm::vec2 axes = JoystickAxes();
    glm::vec3 input(axes.x, 0.0f, axes.y);
    // While this holds, an automatic walk ignores the stick; Update sets the second flag when a
    // walk starts and clears it on arrival.
    bool autoWalkHolds = m_IsCanJoyStickUntilAutoGoto && m_IsJoyStickUntilAutoGotoDo;
    if (glm::dot(input, input) <= kDeadZoneSq || m_IsJoyStickStop || autoWalkHolds) {
        // Runs once, on the first frame after the stick is released. The agent resumes with its
        // own position as destination, so it doesn't take up the path it had before; the walk clip
        // is then ended by the arrival branch.
        if (m_isRun_JoyStickMode) {
            m_isRun_JoyStickMode = false;
            if (m_PlayerNavAgent && m_PlayerNavAgent->enabled()) {
                m_PlayerNavAgent->Resume();
                m_PlayerNavAgent->SetDestination(transform()->position());
            }
        }
        return false;
    }
    // Steering by hand gives up the target object, so later callbacks get null until GotoTargetObj
    // sets a new one.
    m_objMoveTarget.reset();
    if (!m_isRun_JoyStickMode) {
        // Stops path following so that it doesn't pull against the manual moves.
        if (m_PlayerNavAgent && m_PlayerNavAgent->enabled()) m_PlayerNavAgent->Stop();
        m_isRun_JoyStickMode = true;
        StartWalkAni();
        m_bIsWalkingAniPlay = true;
        ClientFramework::CallMethod("EventManager", "OnGlobalEvent", std::string("OnJoystickModeBegin"));
    }
    SetTargetDirection(input * StepFactor());
    return true;
}

bool PlayerMoveController::FollowStep(float) {
    // Update calls this only with a pet target and an active agent; neither is tested here. True
    // means the step moved the character itself and the rest of Update is skipped.
    engine::NavMeshAgent* agent = m_PlayerNavAgent.get();
    glm::vec3 target = m_PetTarget->position();
    if (m_IsJoyStickMode) {
        glm::vec3 d = target - DollPosition();
        // Close enough: false lets Update's arrival branch end the walk. Past this line the length
        // is above a stopping distance of 0 or more, so the normalize below never gets a zero
        // vector.
        if (glm::length(d) <= agent->stoppingDistance()) return false;
        SetTargetDirection(glm::normalize(d) * StepFactor());
        agent->Stop();
        StartWalkAni();
        m_bIsWalkingAniPlay = true;
        return true;
    }
    if (agent->isOnNavMesh() && agent->SetDestination(target)) return false;
    // The agent can't walk there, so it is placed at the mesh point nearest the target. The doll's
    // node is moved too, since it may be a separate object. If no point is in range, nothing
    // moves.
    glm::vec3 onMesh;
    if (Sample(target, onMesh)) {
        if (m_PlayerDoll && m_PlayerDoll->DollObj()) m_PlayerDoll->DollObj()->transform()->SetPosition(onMesh);
        agent->Warp(onMesh);
    }
    return false;
}

void PlayerMoveController::Start() { Init(); }

void PlayerMoveController::Update() {
    float dt = engine::Time::deltaTime();
    // Timers advance before the actor test, so a head word still expires while no actor is loaded.
    m_TimeMgr.OnUpdate(dt);
    if (!HasActor()) return;
    // A joystick frame ends here; otherwise the arrival test below, seeing a stopped agent, could
    // end the walk clip.
    if (m_bIsOwePlayer && m_IsJoyStickMode && JoystickStep()) return;
    engine::NavMeshAgent* agent = m_PlayerNavAgent.get();
    if (AgentActive()) {
        // The fields win: a value set directly on the agent is overwritten on the next frame that
        // gets here.
        if (agent->stoppingDistance() != m_stoppingDistance) agent->SetStoppingDistance(m_stoppingDistance);
        if (agent->speed() != m_MoveSpeed) agent->SetSpeed(m_MoveSpeed);
        if (agent->acceleration() != m_MoveAcceleration) agent->SetAcceleration(m_MoveAcceleration);
        if (agent->angularSpeed() != kAngularSpeed) ApplyAgentSettings();
        if (m_PetTarget && FollowStep(dt)) return;
    }
    if (!AgentActive() || !HasActor()) return;
    if (m_bIsOwePlayer) {
        AudioManager::CameraModuleMode = false;
        AudioManager::SetAudioListenerPos(transform()->position());
    }
    // A separate doll node doesn't turn with this object, so the rotation is copied to it.
    if (engine::GameObject* node = m_PlayerDoll->DollObj(); node && node != gameObject())
        node->transform()->SetLocalRotation(transform()->localRotation());
    if (agent->remainingDistance() < agent->stoppingDistance()) {
        // Clearing the flag makes the arrival work run once per walk. For the own player, a
        // timeline still playing also lets it through.
        if (!m_bIsWalkingAniPlay && (!m_bIsOwePlayer || !WalkTimeLinePlaying())) return;
        m_bIsWalkingAniPlay = false;
        StopWalkAni();
        m_bIsStartMoving = false;
        RunMoveFunc(StopMoveFunc);
        m_IsJoyStickUntilAutoGotoDo = false;
    } else {
        // Nothing to do while the walk clip plays. If another clip has replaced it, the walk is
        // started again, so StartMoveFunc can run more than once on one path.
        if (m_bIsWalkingAniPlay && BattleServices::Get().IsPlayingAnim(m_PlayerDoll->ActorCtrl(), DollAnim::WALK)) return;
        m_bIsWalkingAniPlay = true;
        StartWalkAni();
        RunMoveFunc(StartMoveFunc);
        m_IsJoyStickUntilAutoGotoDo = true;
    }
}

// ---------------- walk clip and timeline ----------------

bool PlayerMoveController::WalkTimeLinePlaying() const {
    return m_WalkCMT && BattleServices::Get().IsTimeLinePlaying(m_WalkCMT.get());
}

void PlayerMoveController::PlayWalkTimeLine() {
    engine::GameObject* model = m_PlayerDoll ? m_PlayerDoll->ModelObj() : nullptr;
    m_WalkCMT = BattleServices::Get().PlayWalkTimeLine(HeroMoveTimeLineName, model);
}

void PlayerMoveController::StopWalkTimeLine() {
    if (WalkTimeLinePlaying()) BattleServices::Get().StopTimeLine(m_WalkCMT.get());
    m_WalkCMT.reset();
}

void PlayerMoveController::StartWalkAni() {
    if (HasActor()) BattleServices::Get().PlayAnim(m_PlayerDoll->ActorCtrl(), DollAnim::WALK, kWalkFade);
    if (!m_bIsOwePlayer) return;
    // Set before the load below, so its callback can tell whether the walk is still going on.
    m_isWalk = true;
    if (WalkTimeLinePlaying()) return;
    if (isLoadMoveCmt) {
        PlayWalkTimeLine();
        return;
    }
    if (m_moveCmtLoadId != 0 || m_moveCmtFailed) return;  // asked already, or there is none
    // The load may finish after this component is gone, so the callback goes through a Ref.
    engine::Ref<PlayerMoveController> self(this);
    m_moveCmtLoadId = ResourceManager::LoadPrefabAsyncAndCreatePool(HeroMoveTimeLineName, [self](engine::Object* pool) {
        PlayerMoveController* c = self.get();
        if (!c) return;
        // The load has finished, so OnDestroy has no callback left to cancel.
        c->m_moveCmtLoadId = 0;
        if (!pool) {
            c->m_moveCmtFailed = true;  // logged by the resource manager; walks go on without it
            return;
        }
        c->isLoadMoveCmt = true;
        // The walk may have ended during loading; the timeline then waits for the next one.
        if (c->m_isWalk) c->PlayWalkTimeLine();
    });
}

void PlayerMoveController::StopWalkAni() {
    if (HasActor()) BattleServices::Get().PlayAnim(m_PlayerDoll->ActorCtrl(), DollAnim::NONE);
    if (!m_bIsOwePlayer) return;
    m_isWalk = false;
    StopWalkTimeLine();
}

// ---------------- labels ----------------

BubbleInfo* PlayerMoveController::AddBubble(BubbleInfo::BubbbleTypeEnum kind, const char* title) {
    auto* bubble = gameObject()->AddComponent<BubbleInfo>();
    bubble->SetText(title, "");
    bubble->EBubbleType = kind;
    return bubble;
}

void PlayerMoveController::SetPlayerName(const std::string& name, bool isCustom, float viewLength, float viewBound) {
    // Built on the first call only; later calls change the text and ignore the other arguments.
    if (!m_BubblePlayerName) {
        BubbleInfo* bubble = AddBubble(BubbleInfo::BubbbleTypeEnum::BUBBLE_PLAYERNAME, "名字");
        float hp = m_PlayerDoll ? float(m_PlayerDoll->HPOffsetY) : 100.0f;
        // HPOffsetY is in hundredths: 180 at a local scale of 1 puts the label 1.8 up.
        bubble->UIOffset = glm::vec3(0, transform()->localScale().y * hp / 100.0f, 0);
        bubble->RotateSameCamera = true;
        bubble->SetTransToHeadMarkPos(isCustom);
        bubble->CheckCameraCanViewLength = viewLength;
        bubble->CheckCameraCanViewBound = viewBound;
        m_BubblePlayerName = bubble;
    }
    m_BubblePlayerName->SetText(name, "");
}

void PlayerMoveController::SetPlayerHeadWord(const std::string& word, float hideTime, bool rotateSameCamera, bool isNPC,
                                             float viewLength, float viewBound) {
    if (!m_BubbleHeadWord) {
        BubbleInfo* bubble = AddBubble(BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD, "");
        if (m_PlayerDoll) {
            // As for the name label, but one unit lower for an NPC: 180 at scale 1 gives 0.8.
            float y = transform()->localScale().y * float(m_PlayerDoll->HPOffsetY) / 100.0f - (isNPC ? 1.0f : 0.0f);
            bubble->UIOffset = glm::vec3(0, y, 0);
        }
        bubble->RotateSameCamera = rotateSameCamera;
        bubble->SetTransToHeadMarkPos(true);
        bubble->CheckCameraCanViewLength = viewLength;
        bubble->CheckCameraCanViewBound = viewBound;
        m_BubbleHeadWord = bubble;
    }
    m_BubbleHeadWord->SetText(word, "");
    // A time of 0 or less starts no timer.
    if (hideTime <= 0) return;
    // Cancels the earlier countdown, which would otherwise remove the new word too soon.
    if (m_TimerHeadWord) m_TimeMgr.Clear(m_TimerHeadWord.get());
    m_TimerHeadWord = m_TimeMgr.Wait(hideTime, [this] {
        if (BubbleInfo* bubble = m_BubbleHeadWord.get()) {
            bubble->Release3DUI(false);
            engine::Destroy(bubble);
        }
        // Emptied so that the next word builds a new label.
        m_BubbleHeadWord.reset();
        if (m_TimerHeadWord) m_TimeMgr.Clear(m_TimerHeadWord.get());
        m_TimerHeadWord.reset();
    });
}

void PlayerMoveController::SetShowState(bool show) {
    engine::GameObject* model = m_PlayerDoll ? m_PlayerDoll->ModelObj() : nullptr;
    // Without a model the labels keep their state too.
    if (!model) return;
    model->SetActive(show);
    if (m_BubblePlayerName) m_BubblePlayerName->Set3DUIShowState(show);
    if (m_BubbleHeadWord) m_BubbleHeadWord->Set3DUIShowState(show);
}

void PlayerMoveController::Release(bool isDelay) {
    // Has to come before the doll is dropped, since stopping the clip needs its actor.
    StopWalkAni();
    m_TimeMgr.Clear();
    m_PlayerDoll.reset();
    if (m_BubbleHeadWord) m_BubbleHeadWord->Release3DUI(isDelay);
    if (m_BubblePlayerName) m_BubblePlayerName->Release3DUI(isDelay);
    m_BubbleHeadWord.reset();
    m_BubblePlayerName.reset();
    m_TimerHeadWord.reset();
}

void PlayerMoveController::OnDisable() { StopWalkAni(); }

void PlayerMoveController::OnDestroy() {
    // A load still under way must not call back into a destroyed component.
    if (m_moveCmtLoadId != 0) ResourceManager::CloseCallBack(m_moveCmtLoadId);
    if (m_bIsOwePlayer && isLoadMoveCmt) {
        // The timeline is stopped before the resource it was made from is released.
        StopWalkTimeLine();
        ResourceManager::ReleaseResource(HeroMoveTimeLineName);
    }
    Release(false);
}

// ---------------- trigger areas ----------------

bool PlayerMoveController::IgnoredCollider(engine::Collider* other) const {
    // Only the direct parent is compared, so colliders placed right under the own model or the
    // pet's model are filtered out; one without a parent is always accepted.
    engine::Transform* parent = other->transform()->parent();
    if (!parent) return false;
    engine::GameObject* p = parent->gameObject();
    if (m_PlayerDoll && p == m_PlayerDoll->ModelObj()) return true;
    PlayerMoveController* pet = m_PetMoveCtrl.get();
    return pet && pet->m_PlayerDoll && p == pet->m_PlayerDoll->ModelObj();
}

namespace {
bool InEventArea(engine::Collider* other) {
    engine::Transform* parent = other->transform()->parent();
    // Event areas are recognised by their parent's name alone, so renaming that node in a scene
    // turns off their stay reports.
    return parent && parent->gameObject()->name() == "EventRootNode";
}
}  // namespace

void PlayerMoveController::OnTriggerEnter(engine::Collider* other) {
    if (!m_bIsOwePlayer || !other || IgnoredCollider(other)) return;
    if (EnterAreaFunc) EnterAreaFunc(other);
}

void PlayerMoveController::OnTriggerStay(engine::Collider* other) {
    if (!m_bIsOwePlayer || !other || IgnoredCollider(other) || !InEventArea(other)) return;
    engine::Transform* area = other->transform();
    // Angle between the area's forward axis and the line to the player: with a half angle of 45, a
    // player 30 off the axis is inside and one 60 off is outside.
    float angle = engine::Vectors::Angle(area->forward(), transform()->position() - area->position());
    if (angle <= m_fForwardHalfAngle) {
        // This event repeats while the player stays, so the two flags limit StayAreaFunc to one
        // call per change of side; entering one side clears the other's flag.
        isStayOutAreaFunc = false;
        if (isStayInAreaFunc || !StayAreaFunc) return;
        isStayInAreaFunc = true;
        StayAreaFunc(other, true);
    } else {
        isStayInAreaFunc = false;
        if (isStayOutAreaFunc || !StayAreaFunc) return;
        isStayOutAreaFunc = true;
        StayAreaFunc(other, false);
    }
}

void PlayerMoveController::OnTriggerExit(engine::Collider* other) {
    if (!m_bIsOwePlayer || !other || IgnoredCollider(other)) return;
    // Clears both flags so that the next visit reports its side again.
    if (InEventArea(other)) isStayInAreaFunc = isStayOutAreaFunc = false;
    if (ExitAreaFunc) ExitAreaFunc(other);
}

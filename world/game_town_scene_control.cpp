/*
 * Runs the town scene: it finds the named scene objects, creates and removes players, pets and
 * NPCs as dolls with move controllers, turns gestures into clicks, and steers the camera by the
 * areas the own player stands in. Characters are kept in three maps of handles: players by user
 * id, pets by their owner's id, NPCs by NPC id. Models arrive later than their nodes, so creation
 * sets up the node at once and leaves the rest to an arrival callback. The sequences for entering
 * and leaving start in one call, are watched by polling the animators in Update, and go on through
 * delay timers. CanClick, m_IsPan and IsCameraAniPlay are shared between those sequences and the
 * input handlers to decide whether a tap counts.
 */
#include "world/game_town_scene_control.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/anim/animator.h"
#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/gesture/gesture.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/nav/navigation.h"
#include "engine/render/camera.h"
#include "engine/world.h"
#include "resources/pool_module.h"
#include "ui/bubble_info.h"
#include "ui/delay_lua_fun.h"
#include "widgets/ray_hit_comparer.h"
#include "world/battle_services.h"
#include "world/camera_module.h"
#include "world/doll_control.h"
#include "world/game_town_shader_control.h"
#include "world/head_look_camera.h"
#include "world/hub_input.h"
#include "world/player_move_controller.h"
#include "world/scene_props.h"
#include "world/world_hooks.h"

using engine::GameObject;
using engine::Ref;
using ClientFramework::DelayLuaFun;

namespace {

constexpr int32_t kDoorSound = 235;
// Handed to PlayAnim both when an NPC starts an animation and when it goes back to idle, so the
// two changes use the same value.
constexpr float kNpcFade = 0.12f;
constexpr const char* kGroundEffect = "Ui_Arrow_02";

// Looks at animator layer 0 alone. The animator must not be null; the callers check that first.
bool SameAnimatorState(engine::Animator* animator, const char* state) {
    return animator->GetCurrentAnimatorStateInfo(0).IsName(state);
}

}  // namespace

// Set by Awake and again by OnEnable, so the town enabled last is the one found here.
GameTownSceneControl* GameTownSceneControl::m_instance = nullptr;
float GameTownSceneControl::m_range = 3;

GameTownSceneControl::GameTownSceneControl() = default;

// Copies the scene references and the tuning values. What is not named here, such as the character
// maps, recognizers, callbacks and sequence flags, starts at its default, so a copy does not take
// over the characters of its source. The copied references still point at the source's objects
// until RemapReferences replaces them.
GameTownSceneControl::GameTownSceneControl(const GameTownSceneControl& o)
    : SceneDollBase(o),
      m_OwnHeroRoot(o.m_OwnHeroRoot),
      m_OtherHeroRoot(o.m_OtherHeroRoot),
      m_SceneObjsRoot(o.m_SceneObjsRoot),
      m_CameraMoveAnimator(o.m_CameraMoveAnimator),
      m_HomeDoorAnimator(o.m_HomeDoorAnimator),
      m_RuntimeAnimatorController(o.m_RuntimeAnimatorController),
      m_CabHideSceneRoot(o.m_CabHideSceneRoot),
      hologramMat(o.hologramMat),
      PlayerMoveSpeed(o.PlayerMoveSpeed),
      MoveIsUseTimeDelta(o.MoveIsUseTimeDelta),
      MoveDisPerFrame(o.MoveDisPerFrame),
      PlayerMoveAcceleration(o.PlayerMoveAcceleration),
      PlayerMoveAniSpeed(o.PlayerMoveAniSpeed),
      OffsetOfDesAndMaster(o.OffsetOfDesAndMaster),
      OffsetOfPetAndMaster(o.OffsetOfPetAndMaster),
      m_fSyncPosTime(o.m_fSyncPosTime),
      CheckCameraCanViewLength(o.CheckCameraCanViewLength),
      CheckCameraCanViewBound(o.CheckCameraCanViewBound),
      OwnPlayerLeaveHomeDoorOpenTime(o.OwnPlayerLeaveHomeDoorOpenTime),
      OwnPlayerLeaveHomeAniTime(o.OwnPlayerLeaveHomeAniTime) {}

GameTownSceneControl::~GameTownSceneControl() {
    // The comparison matters when another town has already registered itself: the old one going
    // away must not clear the new one's entry.
    if (m_instance == this) m_instance = nullptr;
}

// A key that is missing from the JSON leaves the member as it was, so values set in code act as
// defaults. With PlayerMoveSpeed absent, for example, NumberOr hands back the present speed.
void GameTownSceneControl::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    using engine::ReferenceField;
    if (f.contains("m_OwnHeroRoot")) m_OwnHeroRoot = ReferenceField<GameObject>(f, "m_OwnHeroRoot");
    if (f.contains("m_OtherHeroRoot")) m_OtherHeroRoot = ReferenceField<GameObject>(f, "m_OtherHeroRoot");
    if (f.contains("m_SceneObjsRoot")) m_SceneObjsRoot = ReferenceField<GameObject>(f, "m_SceneObjsRoot");
    if (f.contains("m_CameraMoveAnimator")) m_CameraMoveAnimator = ReferenceField<engine::Animator>(f, "m_CameraMoveAnimator");
    if (f.contains("m_HomeDoorAnimator")) m_HomeDoorAnimator = ReferenceField<engine::Animator>(f, "m_HomeDoorAnimator");
    if (auto it = f.find("m_RuntimeAnimatorController"); it != f.end())
        m_RuntimeAnimatorController =
            static_cast<engine::AnimatorController*>(engine::ResolveReference(*it, engine::AssetType::Of<engine::AnimatorController>()));
    if (f.contains("hologramMat")) hologramMat = ReferenceField<engine::Material>(f, "hologramMat");
    // The list is replaced, not extended, and only when the field really is an array. An entry
    // that resolves to null stays in the list; SetCanHideObjShowState skips it.
    if (auto it = f.find("m_CabHideSceneRoot"); it != f.end() && it->is_array()) {
        m_CabHideSceneRoot.clear();
        for (const auto& r : *it)
            m_CabHideSceneRoot.emplace_back(static_cast<GameObject*>(engine::ResolveReference(r, engine::AssetType::Of<GameObject>())));
    }
    PlayerMoveSpeed = NumberOr(f, "PlayerMoveSpeed", PlayerMoveSpeed);
    PlayerMoveAcceleration = NumberOr(f, "PlayerMoveAcceleration", PlayerMoveAcceleration);
    OffsetOfDesAndMaster = NumberOr(f, "OffsetOfDesAndMaster", OffsetOfDesAndMaster);
    OffsetOfPetAndMaster = NumberOr(f, "OffsetOfPetAndMaster", OffsetOfPetAndMaster);
    m_fSyncPosTime = NumberOr(f, "m_fSyncPosTime", m_fSyncPosTime);
}

// Covers the references to scene objects and their animators. The animator controller and the
// hologram material are left alone and stay shared with the source.
void GameTownSceneControl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_OwnHeroRoot);
    map.Remap(m_OtherHeroRoot);
    map.Remap(m_SceneObjsRoot);
    map.Remap(m_CameraMoveAnimator);
    map.Remap(m_HomeDoorAnimator);
    for (auto& r : m_CabHideSceneRoot) map.Remap(r);
}

// ---- lifecycle -------------------------------------------------------------------------------

void GameTownSceneControl::Awake() { m_instance = this; }

void GameTownSceneControl::OnEnable() {
    // Repeated from Awake because a town can be disabled and enabled again after another one has
    // taken the entry.
    m_instance = this;
    FindSceneObjs();
    BubbleInfo::PreLoadPrefab();
    // Paired with ReleaseTouch in OnDisable. The gesture handlers capture this object, so they
    // must not stay registered while it is disabled or after it is gone.
    SetUpTouch();
}

void GameTownSceneControl::OnDisable() { ReleaseTouch(); }

// The camera and door sequences have no events to wait for; both are noticed here by asking the
// animators for their state each frame.
void GameTownSceneControl::Update() {
    SceneDollBase::Update();
    PlayCameraAniUpdate();
    HomeAniUpdate();
}

void GameTownSceneControl::OnDestroy() {
    SceneDollBase::OnDestroy();
    // Gives back characters, marker, sounds and shadow casters, which would otherwise outlive the
    // scene object that tracks them.
    Release();
    if (m_instance == this) m_instance = nullptr;
}

// Fills the table that SceneObj reads. Each enumerator below SceneFuncObj_Num is looked up as
// "root/name" under m_SceneObjsRoot; one that is not found leaves an empty handle, so later
// lookups give null instead of failing.
void GameTownSceneControl::FindSceneObjs() {
    // Emptied first so that handles from an earlier enable do not survive for objects that are no
    // longer found.
    m_SceneObjsDic = {};
    GameObject* root = m_SceneObjsRoot.get();
    for (int32_t v = 0; v < int32_t(SceneObjEnum::SceneFuncObj_Num); ++v) {
        auto value = SceneObjEnum(v);
        if (!root) break;
        std::string path = std::string(Town::SceneObjRoot(value)) + "/" + std::string(Town::SceneObjName(value));
        engine::Transform* found = root->transform()->Find(path);
        if (!found) continue;
        m_SceneObjsDic[size_t(v)] = Ref<GameObject>(found->gameObject());
        auto* carrier = found->gameObject()->GetComponent<HeadLookCameraConfigObj>();
        // Carriers whose audio id is zero or more are remembered for PlayAllSoundInConfig; a
        // negative id means the object has no sound.
        if (carrier && carrier->config() && carrier->config()->m_AudioID >= 0) m_SoundPlayCfgObjList.emplace_back(carrier);
    }
    // Must come after the loop, because the door is read from the table just filled. Without a
    // door or obstacle the handle stays empty and SetHomeDoorObstacleState does nothing.
    m_DoorObstacle = Ref<GameObject>();
    if (GameObject* door = SceneObj(SceneObjEnum::Other_Door))
        if (engine::Transform* t = door->transform()->Find("Town_Door/Door_Obstacle")) m_DoorObstacle = Ref<GameObject>(t->gameObject());
}

// ---- scene objects ---------------------------------------------------------------------------

GameObject* GameTownSceneControl::SceneObj(SceneObjEnum value) const {
    // The conversion to an unsigned index lets one comparison catch both ends: a value of -1
    // becomes a huge number, fails the size check and gives null.
    auto i = size_t(value);
    return i < m_SceneObjsDic.size() ? m_SceneObjsDic[i].get() : nullptr;
}

// A missing object gives the zero vector, which is also a valid place, so callers that care must
// look at the returned flag.
bool GameTownSceneControl::GetSceneObjPos(SceneObjEnum value, glm::vec3& position) const {
    GameObject* go = SceneObj(value);
    position = go ? go->transform()->position() : glm::vec3(0.0f);
    return go != nullptr;
}

bool GameTownSceneControl::GetSceneObj(SceneObjEnum value, GameObject*& object) const {
    object = SceneObj(value);
    return object != nullptr;
}

bool GameTownSceneControl::GetSceneBubbleInfo(SceneObjEnum value, BubbleInfo*& label) const {
    GameObject* go = SceneObj(value);
    label = go ? go->GetComponent<BubbleInfo>() : nullptr;
    return label != nullptr;
}

// Drops the found flag: an object that is missing reads as the origin. GetSceneObjPos writes p in
// both cases, so it is never returned unset.
glm::vec3 GameTownSceneControl::SceneObjPosOrZero(SceneObjEnum value) const {
    glm::vec3 p;
    GetSceneObjPos(value, p);
    return p;
}

// Gives zero when there is no main camera.
glm::vec3 GameTownSceneControl::WorldToScreenPoint(const glm::vec3& position) {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->WorldToScreenPoint(position) : glm::vec3(0.0f);
}

// ---- town state ------------------------------------------------------------------------------

void GameTownSceneControl::SetCanHideObjShowState(bool show, bool skipSceneObjs, bool canClick) {
    // Kept as state, not just applied, because models still loading have nothing to hide yet.
    // OnModelArrived and the pet's arrival callback read it and hide the late model.
    m_GameTownObjShowState = show;
    // With skipSceneObjs the scenery roots keep their state, while clicks, bubbles and characters
    // still change.
    if (!skipSceneObjs)
        for (auto& obj : m_CabHideSceneRoot)
            if (GameObject* go = obj.get()) go->SetActive(show);
    CanClick = canClick;
    BubbleInfo::SetUICanvas3DObjShow(show);
    SetAllDollShowState(show);
}

// Switches the models, not the nodes, so the move controllers on the nodes stay active while the
// characters are hidden. Dolls without a model are passed over.
void GameTownSceneControl::SetAllDollShowState(bool show) {
    for (MoveCtrlMap* map : {&m_AllPlayerMoveCtrlDic, &m_PetMoveCtrlDic, &m_AllNpcMoveCtrlDic})
        for (auto& [id, ctrl] : *map)
            if (PlayerMoveController* c = ctrl.get())
                if (DollControl* doll = c->PlayerDoll())
                    if (GameObject* model = doll->ModelObj()) model->SetActive(show);
}

// There is at most one ground marker: the previous one is released before its handle is
// overwritten, since otherwise nothing would be left to release it by.
void GameTownSceneControl::CreateGroundEffect(const glm::vec3& position) {
    DeleteGroundEffect();
    m_GroundEffect = Ref<GameBase::PoolCtrl>(BattleServices::Get().PlayEffectOnPosition(kGroundEffect, position, 0));
}

void GameTownSceneControl::DeleteGroundEffect() {
    if (GameBase::PoolCtrl* marker = m_GroundEffect.get()) marker->Release();
    // Emptying the handle makes a second call harmless and keeps the same actor from being
    // released twice.
    m_GroundEffect = Ref<GameBase::PoolCtrl>();
}

GameBase::PoolCtrl* GameTownSceneControl::GroundEffect() const { return m_GroundEffect.get(); }

// Rebuilds the whole list from the two flags instead of changing it piece by piece. A model that
// has not arrived is not added, so call this again once it has.
void GameTownSceneControl::ResetModelShadowCaster() {
    BattleServices::Get().RemoveAllShadowCasterList();
    if (m_OwnPlayerNeedShadow)
        if (GameObject* model = GetOwnPlayerObj()) BattleServices::Get().AddShadowCasterList(model, true, true);
    if (m_OwnPetNeedShadow)
        if (PlayerMoveController* pet = Pet(m_OwnPlayerID))
            if (DollControl* doll = pet->PlayerDoll())
                if (GameObject* model = doll->ModelObj()) BattleServices::Get().AddShadowCasterList(model, true, true);
}

void GameTownSceneControl::PlayAllSoundInConfig() {
    for (auto& carrier : m_SoundPlayCfgObjList)
        if (HeadLookCameraConfigObj* c = carrier.get()) c->PlaySound();
}

void GameTownSceneControl::StopAllSoundInConfig() {
    for (auto& carrier : m_SoundPlayCfgObjList)
        if (HeadLookCameraConfigObj* c = carrier.get()) c->StopSound();
    // The carriers are forgotten as well as silenced, so PlayAllSoundInConfig has nothing to play
    // until FindSceneObjs has collected them again.
    m_SoundPlayCfgObjList.clear();
}

// Brings the town back to a neutral state. The own controller is shown before RemoveAllPlayer,
// which clears the handle it is reached through, and ReleaseAll comes last, after the players and
// NPCs have been removed by name.
void GameTownSceneControl::Release() {
    PlayHomeAni_Close();
    BattleServices::Get().RemoveAllShadowCasterList();
    if (PlayerMoveController* own = m_OwnPlayerMoveCtrl.get()) own->SetShowState(true);
    RemoveAllPlayer();
    DeleteGroundEffect();
    if (auto& reset = WorldHooks::Get().resetAudioListener) reset();
    StopAllSoundInConfig();
    RemoveAllNpc();
    // The enter and go-home sequences switch clicks off; if one is cut short by the release, this
    // switches them back on.
    CanClick = true;
    if (HeadLookCamera* cam = m_SceneCamera.get()) cam->CameraAniState(false, false);
    BubbleInfo::SetUICanvas3DObjShow(true);
    ReleaseAll();
}

void GameTownSceneControl::AddHologramMaterial(GameObject* statue) { Town::AddHologramMaterial(statue, hologramMat.get()); }

void GameTownSceneControl::RemoveHologramMaterial(GameObject* statue) { Town::RemoveHologramMaterial(statue, "MAT_Town_01"); }

// ---- characters ------------------------------------------------------------------------------

PlayerMoveController* GameTownSceneControl::OwnPlayerMoveCtrl() const { return m_OwnPlayerMoveCtrl.get(); }

HeadLookCamera* GameTownSceneControl::SceneCamera() const { return m_SceneCamera.get(); }

// Null both for an unknown id and for an entry whose controller has been destroyed, so one check
// by the caller covers both.
PlayerMoveController* GameTownSceneControl::Player(int32_t userId) const {
    auto it = m_AllPlayerMoveCtrlDic.find(userId);
    return it == m_AllPlayerMoveCtrlDic.end() ? nullptr : it->second.get();
}

// Takes the id of the owning player, not an id of the pet.
PlayerMoveController* GameTownSceneControl::Pet(int32_t ownerId) const {
    auto it = m_PetMoveCtrlDic.find(ownerId);
    return it == m_PetMoveCtrlDic.end() ? nullptr : it->second.get();
}

PlayerMoveController* GameTownSceneControl::Npc(int32_t npcId) const {
    auto it = m_AllNpcMoveCtrlDic.find(npcId);
    return it == m_AllNpcMoveCtrlDic.end() ? nullptr : it->second.get();
}

// The node of the own player, which carries the move controller and is what the camera follows. It
// exists as soon as the player has been created, even before the model is loaded.
GameObject* GameTownSceneControl::OwnPlayerObj() const {
    PlayerMoveController* own = Player(m_OwnPlayerID);
    return own ? own->gameObject() : nullptr;
}

DollControl* GameTownSceneControl::OwnPlayerDC() const {
    PlayerMoveController* own = Player(m_OwnPlayerID);
    return own ? own->PlayerDoll() : nullptr;
}

// The visible model, unlike OwnPlayerObj, which gives the node. Null as long as no model is there.
GameObject* GameTownSceneControl::GetOwnPlayerObj() const {
    DollControl* doll = OwnPlayerDC();
    return doll ? doll->ModelObj() : nullptr;
}

// Tells the listener first and hides the model afterwards, so a hidden town keeps the late arrival
// hidden even if the listener showed it. The load may have ended without a model, which is why it
// is checked.
void GameTownSceneControl::OnModelArrived(DollControl* doll, int32_t id, LoadModelType type, bool hideWithTown) {
    if (m_OnLoadModelOkFunc) m_OnLoadModelOkFunc(id, int32_t(type));
    if (hideWithTown && !m_GameTownObjShowState && doll)
        if (GameObject* model = doll->ModelObj()) model->SetActive(false);
}

void GameTownSceneControl::CreateOwnPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name,
                                           const glm::vec3& born, bool isReCreate, bool needShadow, int32_t hpOffsetY) {
    // An earlier player with the same id is removed first, or its doll would stay in the scene
    // without a map entry. On a re-creation the pet is kept, and ReCreateOwnPlayer then points it
    // at the new node.
    if (Player(userId)) RemoveOnePlayer(userId, !isReCreate);
    m_OwnPlayerNeedShadow = needShadow;
    m_OwnPlayerID = userId;
    // Captures the id by value, since the callback can run long after this call has returned. The
    // walk speed is set here because it needs the actor, which exists only once the model is
    // loaded.
    auto arrived = [this, userId](DollControl* doll) {
        if (m_OnLoadModelOkFunc) m_OnLoadModelOkFunc(userId, int32_t(LoadModelType::OwnPlayer));
        if (doll && doll->ActorCtrl()) BattleServices::Get().SetAnimSpeed(doll->ActorCtrl(), DollAnim::WALK, PlayerMoveAniSpeed);
    };
    DollControl* doll = AddModelDollAsync(model, scale, "OwnPlayer", m_OwnHeroRoot ? m_OwnHeroRoot->transform() : nullptr, born,
                                          DollTypeEnum::Player, true, false, false, arrived);
    if (!doll) return;
    GameObject* node = doll->gameObject();
    // The scale is given in percent: 150 becomes a local scale of 1.5.
    float s = float(scale) / 100.0f;
    node->transform()->SetLocalScale(glm::vec3(s));
    doll->HPOffsetY = hpOffsetY;
    doll->SetBornPos(born, 180);

    auto* ctrl = node->GetComponent<PlayerMoveController>();
    if (!ctrl) ctrl = node->AddComponent<PlayerMoveController>();
    ctrl->PlayerDoll();  // initialised on first use
    ctrl->PlayerID = userId;
    ctrl->SetIsOwePlayer(true);
    m_OwnPlayerMoveCtrl = MoveCtrlRef(ctrl);
    // Has the walking target compared with the last one sent after m_fSyncPosTime, so targets are
    // reported at that pace and not on each frame.
    SetCDTimeCallback(m_fSyncPosTime, [this] { SyncPosCheck(); });
    ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
    ctrl->SetPlayerMoveInfo(MoveIsUseTimeDelta, MoveDisPerFrame);

    // The camera component is expected on this same object. Without it set-up ends after the error
    // message, before the name, the move callbacks and the map entry.
    m_SceneCamera = Ref<HeadLookCamera>(GetComponent<HeadLookCamera>());
    if (!m_SceneCamera) {
        engine::Log::Error("!!!Can't find HeadLookCamera!!!");
        return;
    }
    // Passing no preset lets SetTarget choose: the leading area if the player is inside one,
    // otherwise the plain follow view.
    SetTarget(node->transform(), nullptr);
    ctrl->SetPlayerName(name, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
    ctrl->SetStopDistance(OffsetOfDesAndMaster);
    // These callbacks tie walking to the camera: starting brings it back to the player, stopping
    // at an object may hand it to that object's preset, and areas change the list SetTarget
    // chooses from.
    ctrl->StartMoveFunc = [this](PlayerMoveController* c, const glm::vec3& p, GameObject* t) { OnOwnPlayerStartMove(c, p, t); };
    ctrl->StopMoveFunc = [this](PlayerMoveController* c, const glm::vec3& p, GameObject* t) { OnOwnPlayerStopMove(c, p, t); };
    ctrl->EnterAreaFunc = [this](engine::Collider* c) { OnEnterArea(c); };
    ctrl->ExitAreaFunc = [this](engine::Collider* c) { OnExitArea(c); };
    // From here on Player, OwnPlayerObj and OwnPlayerDC find the new controller.
    m_AllPlayerMoveCtrlDic[userId] = MoveCtrlRef(ctrl);
    ctrl->SetIsCanJoyStickUntilAutoGoto(IsCanJoyStickUntilAutoGoto);
    // Swapping the model of a player already in town must not start the scene sounds a second
    // time.
    if (!isReCreate) PlayAllSoundInConfig();
    ctrl->SetIsJoyStickMode(false);
}

void GameTownSceneControl::ReCreateOwnPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name, bool hide,
                                             bool needShadow, int32_t hpOffsetY) {
    PlayerMoveController* old = Player(m_OwnPlayerID);
    if (!old) return;
    // Read before CreateOwnPlayer, which removes the old controller together with its position.
    glm::vec3 position = old->transform()->position();
    CreateOwnPlayer(model, scale, userId, name, position, true, needShadow, hpOffsetY);
    // The pet outlived the swap but was following the old node, so it is pointed at the new one.
    ResetPetTarget(userId, false);
    if (GameObject* modelObj = GetOwnPlayerObj()) modelObj->SetActive(!hide);
}

// Reports where the own player is heading, not where it stands. A destination within 1e-5 of the
// last one sent counts as unchanged, so a player who stands still or walks on to the same point
// causes no further message.
void GameTownSceneControl::SyncPosCheck() {
    PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
    if (!own || !own->PlayerDoll()) return;
    engine::NavMeshAgent* agent = own->PlayerDoll()->NavAgent();
    if (!agent) return;
    glm::vec3 destination = agent->destination();
    if (glm::distance(destination, m_vLastSyncTargetPos) < 1e-5f) return;
    SyncOwnPlayerPos(destination);
    m_vLastSyncTargetPos = destination;
}

void GameTownSceneControl::SyncOwnPlayerPos(const glm::vec3& position) {
    // Calls a copy, so the function stays alive even if it replaces the stored callback while it
    // runs. The other click callbacks are called the same way.
    if (auto f = m_ClickCallbacks.syncOwnPlayerPos) f(position);
}

// False when the player is unknown; otherwise the result of the move controller. The in-range
// answer is not passed on.
bool GameTownSceneControl::OnePlayerGoto(int32_t userId, const glm::vec3& position) {
    PlayerMoveController* p = Player(userId);
    if (!p) return false;
    bool inRange = false;
    return p->GotoTarget(position, true, inRange);
}

bool GameTownSceneControl::OwnPlayerGotoObj(GameObject* target) {
    PlayerMoveController* own = Player(m_OwnPlayerID);
    if (!own || !target) return false;
    bool inRange = false;
    return own->GotoTargetObj(target, false, inRange);
}

void GameTownSceneControl::SetOwnPlayerTargetObj(GameObject* target) {
    if (PlayerMoveController* own = Player(m_OwnPlayerID)) own->SetTagetObj(target);
}

// Drops the target before stopping, so no object is left to walk to. The ground marker goes even
// when there is no own player.
void GameTownSceneControl::StopOwnPlayerWalk() {
    if (PlayerMoveController* own = Player(m_OwnPlayerID)) {
        own->SetTagetObj(nullptr);
        own->StopWalk();
    }
    DeleteGroundEffect();
}

void GameTownSceneControl::SetCanUseJoyStick(bool on) {
    if (PlayerMoveController* own = Player(m_OwnPlayerID)) own->SetIsJoyStickMode(on);
}

// The controller stores the opposite meaning: being allowed to run is passed on as not stopped.
void GameTownSceneControl::SetOwnPlayerCanRunState(bool canRun) {
    if (PlayerMoveController* own = Player(m_OwnPlayerID)) own->SetIsJoyStickStop(!canRun);
}

void GameTownSceneControl::CreateOtherPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name,
                                             const glm::vec3& born, bool isReCreate, bool isRobot, int32_t hpOffsetY) {
    if (Player(userId)) RemoveOnePlayer(userId, !isReCreate);
    // Other players go through OnModelArrived with hiding on, so one who joins while the town is
    // hidden does not appear.
    auto arrived = [this, userId](DollControl* doll) { OnModelArrived(doll, userId, LoadModelType::OtherPlayer, true); };
    DollControl* doll =
        AddModelDollAsync(model, scale, "OtherPlayer_" + std::to_string(userId), m_OtherHeroRoot ? m_OtherHeroRoot->transform() : nullptr,
                          born, DollTypeEnum::OtherPlayer, true, false, true, arrived);
    if (!doll) return;
    GameObject* node = doll->gameObject();
    node->transform()->SetLocalScale(glm::vec3(float(scale) / 100.0f));
    // A random facing keeps players who arrive at the same spot from all looking the same way.
    doll->SetBornPos(born, float(engine::Random::Range(0, 360)));
    doll->HPOffsetY = hpOffsetY;
    auto* ctrl = node->GetComponent<PlayerMoveController>();
    if (!ctrl) ctrl = node->AddComponent<PlayerMoveController>();
    if (!ctrl->PlayerDoll()) engine::Log::Error("PlayerDoll[" + std::to_string(userId) + "] is null");
    ctrl->PlayerID = userId;
    ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
    // The wait is drawn for each robot between 5 and 10 seconds, so robots created together do not
    // set off together.
    if (isRobot) SetCDTimeCallback(engine::Random::Range(5.0f, 10.0f), [this, userId] { RobotRandomWalk(userId); });
    ctrl->SetPlayerName(name, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
    m_AllPlayerMoveCtrlDic[userId] = MoveCtrlRef(ctrl);
}

// Works from the id and looks the robot up again, because the player may have been removed before
// the timer fires. If the drawn spot is not in the scene, no walk is started this time.
void GameTownSceneControl::RobotRandomWalk(int32_t userId) {
    auto value = SceneObjEnum(engine::Random::Range(int32_t(SceneObjEnum::PF_Arena), int32_t(SceneObjEnum::PF_Businessman) + 1));
    GameObject* spot = SceneObj(value);
    PlayerMoveController* robot = Player(userId);
    if (!spot || !robot) return;
    glm::vec3 point;
    // Aims at a point around the spot, with range 3, so robots drawn to the same place do not head
    // for one exact point.
    RandomPoint(spot->transform()->position(), 3, point);
    bool inRange = false;
    robot->GotoTarget(point, true, inRange);
}

// Always reports success; the point itself comes from HubInput.
bool GameTownSceneControl::RandomPoint(const glm::vec3& center, float range, glm::vec3& result) {
    result = HubInput::RandomPoint(center, range);
    return true;
}

// Shared by players and pets. The entry is erased even if its controller is already gone, so no
// dead handles are left behind; an unknown id changes nothing.
void GameTownSceneControl::ReleaseMoveCtrl(MoveCtrlMap& map, int32_t id, bool delay) {
    auto it = map.find(id);
    if (it == map.end()) return;
    if (PlayerMoveController* c = it->second.get()) {
        // The doll is removed by node name, so the name is copied while the controller and its
        // node are certain to exist, before Release.
        std::string node = c->gameObject()->name();
        c->Release(delay);
        RemoveModelDoll(node, false, true);
    }
    map.erase(it);
}

// With removePet false the pet stays in its map and can be pointed at a new owner node, as the
// re-creation does.
void GameTownSceneControl::RemoveOnePlayer(int32_t userId, bool removePet) {
    if (!m_AllPlayerMoveCtrlDic.count(userId)) return;
    ReleaseMoveCtrl(m_AllPlayerMoveCtrlDic, userId, true);
    if (removePet) RemoveOnePet(userId);
}

void GameTownSceneControl::RemoveAllPlayer() {
    // The ids are copied first because ReleaseMoveCtrl erases from the map, which would invalidate
    // the iterator of a loop running over it.
    std::vector<int32_t> ids;
    for (auto& [id, c] : m_AllPlayerMoveCtrlDic) ids.push_back(id);
    for (int32_t id : ids) {
        ReleaseMoveCtrl(m_AllPlayerMoveCtrlDic, id, false);
        // Takes the pet of the same owner along. Unlike RemoveOnePlayer, both are released without
        // the delay.
        ReleaseMoveCtrl(m_PetMoveCtrlDic, id, false);
    }
    m_AllPlayerMoveCtrlDic.clear();
    m_PetMoveCtrlDic.clear();
    m_OwnPlayerMoveCtrl = MoveCtrlRef();
}

// Gives zero and false for an unknown player, so the flag tells that apart from one standing at
// the origin.
bool GameTownSceneControl::GetOnePlayerPos(int32_t userId, glm::vec3& position) const {
    PlayerMoveController* p = Player(userId);
    position = p ? p->transform()->position() : glm::vec3(0.0f);
    return p != nullptr;
}

void GameTownSceneControl::SetOnePlayerHeadWord(int32_t userId, const std::string& word, float hideTime, bool rotateWithCamera) {
    if (PlayerMoveController* p = Player(userId))
        p->SetPlayerHeadWord(word, hideTime, rotateWithCamera, false, CheckCameraCanViewLength, CheckCameraCanViewBound);
}

void GameTownSceneControl::ModifyPlayerNickName(int32_t userId, const std::string& name) {
    if (PlayerMoveController* p = Player(userId)) p->SetPlayerName(name, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
}

// ---- pets ------------------------------------------------------------------------------------

glm::vec3 GameTownSceneControl::PetPosBehind(const glm::vec3& center, const glm::vec3& ownerForward) const {
    glm::vec3 back = -ownerForward;
    // Normalizing a zero vector would divide by zero, so an owner without a direction gets a fixed
    // one instead.
    back = glm::length(back) > 0 ? glm::normalize(back) : glm::vec3(0, 0, -1);
    // Turns the backward direction around the vertical axis and steps out by the offset. With the
    // centre at (10, 0, 10), the owner facing (0, 0, 1) and an offset of 2, back is (0, 0, -1): 0
    // degrees gives (10, 0, 8) and 90 degrees gives (8, 0, 10).
    auto candidate = [&](int degrees) {
        glm::quat turn = glm::angleAxis(glm::radians(float(degrees)), glm::vec3(0, 1, 0));
        return center + (turn * back) * OffsetOfPetAndMaster;
    };
    // Tries up to 30 random angles in the half circle behind the owner and takes the first with
    // walkable ground within 1 unit. The sampled position is returned, not the candidate, so the
    // pet stands on the mesh.
    for (int i = 0; i < 30; ++i) {
        engine::NavMeshHit hit;
        if (engine::NavMesh::SamplePosition(candidate(engine::Random::Range(-90, 90)), hit, 1.0f, engine::NavMesh::AllAreas)) return hit.position;
    }
    // With no walkable ground found, a last random point behind the owner is used unchecked, so
    // the caller still gets a position.
    return candidate(engine::Random::Range(-90, 90));
}

void GameTownSceneControl::CreatePet(const std::string& model, int32_t scale, int32_t ownerId, const glm::vec3& born, bool needShadow) {
    // An owner has one pet: the old one is released before its map entry is overwritten.
    RemoveOnePet(ownerId);
    bool own = ownerId == m_OwnPlayerID;
    GameObject* root = own ? m_OwnHeroRoot.get() : m_OtherHeroRoot.get();
    // The shadow wish is stored on arrival, and for the own player's pet alone;
    // ResetModelShadowCaster reads it later.
    auto arrived = [this, ownerId, needShadow](DollControl* doll) {
        if (m_OnLoadModelOkFunc) m_OnLoadModelOkFunc(ownerId, int32_t(LoadModelType::Pet));
        if (ownerId == m_OwnPlayerID) m_OwnPetNeedShadow = needShadow;
        if (!m_GameTownObjShowState && doll)
            if (GameObject* m = doll->ModelObj()) m->SetActive(false);
    };
    DollControl* doll = AddModelDollAsync(model, scale, "Pet_" + std::to_string(ownerId), root ? root->transform() : nullptr, born,
                                          DollTypeEnum::Pet, true, false, false, arrived);
    if (!doll) return;
    GameObject* node = doll->gameObject();
    // Multiplies the scale the node already has instead of setting it, so the model scale still
    // counts: 0.5 becomes 0.7.
    node->transform()->SetLocalScale(node->transform()->localScale() * 1.4f);
    PlayerMoveController* owner = Player(ownerId);
    // The owner must be in the player map before the pet is created: its place, its facing and
    // what it follows are taken from the owner.
    if (!owner) return;
    glm::vec3 forward = owner->transform()->forward();
    glm::vec3 position = PetPosBehind(born, forward);
    node->transform()->SetRotation(engine::Quaternions::LookRotation(forward));
    // Warp puts the agent at the spot at once, where a destination would make the pet walk there
    // from its creation point.
    if (engine::NavMeshAgent* agent = doll->NavAgent()) agent->Warp(position);
    auto* ctrl = node->GetComponent<PlayerMoveController>();
    if (!ctrl) ctrl = node->AddComponent<PlayerMoveController>();
    if (!ctrl->PlayerDoll()) engine::Log::Error("petMoveCtrl.PlayerDoll[" + std::to_string(ownerId) + "] is null");
    // A pet has no player id of its own; whom it belongs to is told by the map key.
    ctrl->PlayerID = 0;
    ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
    ctrl->SetStopDistance(OffsetOfPetAndMaster);
    // Other players' pets follow straight away. The own pet waits for ResetPetTarget, so that it
    // does not run after the player before the enter sequence is through.
    if (!own) ctrl->SetPetTarget(owner->transform());
    m_PetMoveCtrlDic[ownerId] = MoveCtrlRef(ctrl);
}

void GameTownSceneControl::ReCreatePet(const std::string& model, int32_t scale, int32_t ownerId, bool needShadow) {
    PlayerMoveController* pet = Pet(m_OwnPlayerID);
    if (!pet) return;
    CreatePet(model, scale, ownerId, pet->transform()->position(), needShadow);
    // Needed because CreatePet does not give the own pet a target.
    ResetPetTarget(ownerId, false);
}

void GameTownSceneControl::RemoveOnePet(int32_t ownerId) { ReleaseMoveCtrl(m_PetMoveCtrlDic, ownerId, true); }

bool GameTownSceneControl::GetPetPos(int32_t ownerId, glm::vec3& position) const {
    PlayerMoveController* p = Pet(ownerId);
    position = p ? p->transform()->position() : glm::vec3(0.0f);
    return p != nullptr;
}

GameObject* GameTownSceneControl::GetPetObj(int32_t ownerId) const {
    PlayerMoveController* p = Pet(ownerId);
    return p ? p->gameObject() : nullptr;
}

// With clear the pet stops following, which the go-home sequence uses to send it to a place of its
// own. Nothing happens unless both pet and owner exist.
void GameTownSceneControl::ResetPetTarget(int32_t ownerId, bool clear) {
    PlayerMoveController* pet = Pet(ownerId);
    PlayerMoveController* owner = Player(ownerId);
    if (!pet || !owner) return;
    pet->SetPetTarget(clear ? nullptr : owner->transform());
}

// ---- NPCs ------------------------------------------------------------------------------------

void GameTownSceneControl::CreateNPC(const std::string& model, int32_t scale, int32_t npcId, const std::string& name, int32_t hpOffsetY) {
    RemoveOneNpc(npcId);
    // An NPC needs a node prepared for it in the scene under "Npc_root"; its place, rotation and
    // scale come from there. Without that node no NPC is created.
    engine::Transform* anchor = m_SceneObjsRoot ? m_SceneObjsRoot->transform()->Find("Npc_root/" + Town::NpcNodeName(npcId)) : nullptr;
    if (!anchor) return;
    auto arrived = [this, npcId](DollControl* doll) { OnModelArrived(doll, npcId, LoadModelType::Npc, true); };
    // Every NPC node is "Npc_" + id, so a tap on any NPC reads as one.
    DollControl* doll = AddModelDollAsync(model, scale, Town::NpcNodeName(npcId), anchor, anchor->position(), DollTypeEnum::Npc, false,
                                          false, true, arrived);
    if (!doll) return;
    engine::Transform* t = doll->gameObject()->transform();
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetPosition(anchor->position());
    t->SetLocalRotation(anchor->localRotation());
    t->SetLocalScale(anchor->localScale());
    doll->HPOffsetY = hpOffsetY;
    auto* ctrl = doll->gameObject()->GetComponent<PlayerMoveController>();
    if (!ctrl) {
        ctrl = doll->gameObject()->AddComponent<PlayerMoveController>();
        ctrl->PlayerDoll();
    }
    ctrl->PlayerID = npcId;
    // An empty name leaves the NPC without a name label.
    if (!name.empty()) ctrl->SetPlayerName(name, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
    m_AllNpcMoveCtrlDic[npcId] = MoveCtrlRef(ctrl);
}

void GameTownSceneControl::RemoveOneNpc(int32_t npcId) {
    auto it = m_AllNpcMoveCtrlDic.find(npcId);
    if (it == m_AllNpcMoveCtrlDic.end()) return;
    if (PlayerMoveController* c = it->second.get()) RemoveModelDoll(c->gameObject()->name(), false, true);
    m_AllNpcMoveCtrlDic.erase(it);
}

// Walks the map directly, which works because entries are not erased inside the loop; the map is
// cleared afterwards.
void GameTownSceneControl::RemoveAllNpc() {
    for (auto& [id, c] : m_AllNpcMoveCtrlDic)
        if (PlayerMoveController* ctrl = c.get()) RemoveModelDoll(ctrl->gameObject()->name(), false, true);
    m_AllNpcMoveCtrlDic.clear();
}

void GameTownSceneControl::SetOneNPCHeadWord(int32_t npcId, const std::string& word, float hideTime, bool rotateWithCamera) {
    if (PlayerMoveController* n = Npc(npcId))
        n->SetPlayerHeadWord(word, hideTime, rotateWithCamera, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
}

// Plays one animation and returns the NPC to idle when it has run its length. Without a loaded
// actor nothing happens.
void GameTownSceneControl::LetNPCPlayAni(int32_t npcId, int32_t animType) {
    PlayerMoveController* n = Npc(npcId);
    DollControl* doll = n ? n->PlayerDoll() : nullptr;
    GameBase::PoolCtrl* actor = doll ? doll->ActorCtrl() : nullptr;
    if (!actor) return;
    BattleServices::Get().PlayAnim(actor, DollAnim(animType), kNpcFade);
    // This one is itself an idle animation, so it is left playing and no return is scheduled. The
    // same goes for an animation whose length is unknown.
    if (DollAnim(animType) == DollAnim::SPE_IDLE) return;
    std::optional<float> length = BattleServices::Get().AnimLength(actor, DollAnim(animType));
    if (!length) return;
    // The actor may be gone when the timer fires, so the callback holds a handle and checks it
    // instead of keeping the bare pointer.
    Ref<GameBase::PoolCtrl> held(actor);
    SetDelayTimeCallback(*length, [held] {
        if (GameBase::PoolCtrl* a = held.get()) {
            BattleServices::Get().StopAnim(a);
            BattleServices::Get().PlayAnim(a, DollAnim::IDLE, kNpcFade);
        }
    });
}

void GameTownSceneControl::SetNpcShowState(int32_t npcId, bool show) {
    if (PlayerMoveController* n = Npc(npcId))
        if (DollControl* doll = n->PlayerDoll())
            if (GameObject* model = doll->ModelObj()) model->SetActive(show);
}

// ---- input -----------------------------------------------------------------------------------

void GameTownSceneControl::SetUpTouch() {
    // Each recognizer is made and registered only if it is not there yet, so calling this twice
    // does not handle a gesture twice.
    if (!m_TapRecognizer) {
        m_TapRecognizer = std::make_shared<engine::TapRecognizer>(TapMaxDuration, TapMaxDeltaMovement);
        m_TapRecognizer->OnRecognized.Add(
            [this](engine::TapRecognizer& r) { OnTap(r.position(), r.isOnUGUI(), r.isOnUGUI_Obj()); });
        engine::Gestures::Add(m_TapRecognizer);
    }
    if (!m_PanRecognizer) {
        m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.5f);
        m_PanRecognizer->minDistance = 0.5f;
        m_PanRecognizer->OnRecognized.Add(
            [this](engine::PanRecognizer& r) { OnPan(r.startPosition(), r.deltaMove(), r.isOnUGUI()); });
        m_PanRecognizer->OnComplete.Add([this](engine::PanRecognizer&) { OnPanEnd(); });
        engine::Gestures::Add(m_PanRecognizer);
    }
    if (!m_TouchPadRecognizer) {
        // Covers the whole screen, measured at this moment. It follows the finger from its first
        // touch, which lets OnTouchPad tell a drag from a tap.
        m_TouchPadRecognizer = std::make_shared<engine::TouchPadRecognizer>(
            engine::Rect(0, 0, float(engine::Screen::width()), float(engine::Screen::height())));
        m_TouchPadRecognizer->OnRecognized.Add([this](engine::TouchPadRecognizer& r) { OnTouchPad(r.position()); });
        m_TouchPadRecognizer->OnComplete.Add([this](engine::TouchPadRecognizer&) { OnTouchPadEnd(); });
        engine::Gestures::Add(m_TouchPadRecognizer);
    }
}

void GameTownSceneControl::ReleaseTouch() {
    // Removed from the gesture system before the pointers are reset, because their handlers
    // capture this object. The reset also lets SetUpTouch build new ones on the next enable.
    for (engine::GestureRecognizer* r : {static_cast<engine::GestureRecognizer*>(m_TapRecognizer.get()),
                                         static_cast<engine::GestureRecognizer*>(m_PanRecognizer.get()),
                                         static_cast<engine::GestureRecognizer*>(m_TouchPadRecognizer.get())})
        if (r) engine::Gestures::Remove(r);
    m_TapRecognizer.reset();
    m_PanRecognizer.reset();
    m_TouchPadRecognizer.reset();
}

void GameTownSceneControl::AddExcludeOnUGUIModuleList(const std::string& name) {
    // The list belongs to the recognizer class and not to this one recognizer. Names passed before
    // SetUpTouch has run are ignored.
    if (m_TapRecognizer) engine::GestureRecognizer::AddExcludeUIModuleList(name);
}

// Sets two separate thresholds: moveValue is how far the finger must travel before OnTouchPad
// calls it a drag, panValue is the pan recognizer's own minimum distance.
void GameTownSceneControl::SetPanCheckMoveValue(float moveValue, float panValue) {
    m_fPanCheckMoveValue = moveValue;
    if (m_PanRecognizer) m_PanRecognizer->minDistance = panValue;
}

engine::Camera* GameTownSceneControl::CurCamera() { return HubInput::RayCamera(m_currentCam); }

void GameTownSceneControl::OnTap(glm::vec2 screen, bool overUI, GameObject* uiObject) {
    if (DelayLuaFun::IsInCountDown()) return;
    // Stamped before the other checks: a tap they drop still holds the next one off.
    DelayLuaFun::SetNow();
    // Off during the enter and go-home sequences, so the player cannot be sent elsewhere in the
    // middle of them.
    if (!CanClick) return;
    if (!HubInput::CountsOverUI(screen, overUI, uiObject != nullptr, m_fUIPenetrate_x, m_fUIPenetrate_y)) return;
    // A finger that has moved past the drag threshold is steering the view, so its release must
    // not also count as a click.
    if (m_IsPan) return;
    std::vector<engine::RaycastHit> hits = HubInput::HitsAt(CurCamera(), screen);
    if (hits.empty()) return;
    ReportHits(std::move(hits));
}

// Reports one tap to the listener: begin runs for each object that counts, in sorted order, and
// end runs once after them, even if all hits were filtered out. The listener can thus collect
// first and decide at the end.
void GameTownSceneControl::ReportHits(std::vector<engine::RaycastHit> hits) {
    using T = SceneClickObjTypeEnum;
    if (IsCameraAniPlay) return;
    // A stable sort keeps hits that compare equal in the order the ray cast gave them, so the
    // result does not vary between taps.
    std::stable_sort(hits.begin(), hits.end(), RayHitComparer::Comparer);
    // The old marker goes before any callback runs, so a marker created by a callback for this tap
    // is not deleted again.
    DeleteGroundEffect();
    const int characterLayer = engine::LayerMask::NameToLayer("Character");
    for (const engine::RaycastHit& hit : hits) {
        GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
        if (!go) continue;
        std::string tag = go->tag();
        // Makes the tag test ignore case: "Block_Wall" becomes "block_wall" and is skipped. The
        // unsigned char parameter matters, as tolower is undefined for negative values.
        std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // Skips this object alone; what lies behind it is still reported.
        if (tag.find("block") != std::string::npos) continue;
        T type = T::None;
        // Stays -1 when the object carries a camera preset but its name is not a known scene
        // object.
        int32_t id = -1;
        if (auto* carrier = go->GetComponent<HeadLookCameraConfigObj>()) {
            HeadLookCameraConfig* preset = carrier->config();
            HeadLookCameraType kind = preset ? preset->m_HeadLookCameraType : HeadLookCameraType::None;
            type = kind == HeadLookCameraType::Area ? T::AreaFunc : kind == HeadLookCameraType::Point ? T::PointFunc : T::None;
            SceneObjEnum value;
            if (Town::SceneObjFromName(go->name(), value)) id = int32_t(value);
            // A negative delay means no delayed callback. Zero is raised to 0.001, so even then
            // the callback goes through the timer and not into the middle of this loop.
            if (preset && preset->m_ActionTimeDelay >= 0) {
                float delay = preset->m_ActionTimeDelay == 0 ? 0.001f : preset->m_ActionTimeDelay;
                // The object can disappear during the delay; the callback is then given null
                // together with the type and id found now.
                Ref<GameObject> held(go);
                SetDelayTimeCallback(delay, [this, type, held, id] {
                    if (auto f = m_ClickCallbacks.actionDelayOver) f(type, held.get(), id);
                });
            }
        } else if (go->GetComponent<DollControl>()) {
            // Type and id are read from the node name, which is why the names given at creation,
            // such as "Pet_" plus the owner's id, must keep their form.
            std::tie(type, id) = Town::ClassifyDollNode(go->name(), m_OwnPlayerID);
        } else {
            type = T::Walk;
            id = -3;
        }
        // A hit with neither preset nor doll counts as ground to walk on, but not when it is on
        // the character layer: a tap on part of a character must not send the player there.
        if (type == T::Walk && go->layer() == characterLayer) continue;
        if (auto f = m_ClickCallbacks.begin) f(type, hit.point, go, id);
    }
    if (auto f = m_ClickCallbacks.end) f();
}

void GameTownSceneControl::OnTouchPad(glm::vec2 screen) {
    if (DelayLuaFun::IsInCountDown() || !CanClick) return;
    if (!m_BeginTouch) {
        // The first position of a touch is kept as the start, and all later ones are measured
        // against it, not against the one before.
        m_BeginTouch = true;
        m_TouchPan_StartPos = screen;
    }
    // Once past the threshold the touch stays a drag until it ends, even if the finger returns.
    // With a threshold of 10, moving from (100, 100) to (106, 108) is exactly 10 and not yet a
    // drag; (107, 108) is.
    if (glm::distance(m_TouchPan_StartPos, screen) > m_fPanCheckMoveValue) {
        m_IsPan = true;
        if (m_PanLeftCallback) m_PanLeftCallback(m_TouchPan_StartPos);
    }
}

void GameTownSceneControl::OnTouchPadEnd() {
    m_BeginTouch = false;
    // Without this reset, taps after the first drag would all be dropped by OnTap.
    m_IsPan = false;
    m_TouchPan_StartPos = glm::vec2(0.0f);
}

void GameTownSceneControl::OnPan(glm::vec2 start, glm::vec2 delta, bool overUI) {
    if (DelayLuaFun::IsInCountDown() || !CanClick || overUI || !m_IsPan) return;
    // Zooms only for drags that begin right of 40 percent of the width, so on a screen 1000 wide
    // the start must lie beyond x = 400. The sign is turned: a delta of 30 changes the distance by
    // -30.
    if (start.x > 0.4f * float(engine::Screen::width()))
        if (HeadLookCamera* cam = m_SceneCamera.get()) cam->ChangeCameraDistanceByOffset(-delta.y);
}

// ---- camera and areas ------------------------------------------------------------------------

void GameTownSceneControl::SetTarget(engine::Transform* target, HeadLookCameraConfig* preset) {
    // A preset given by the caller wins over the areas. Otherwise the first living area preset is
    // used, which is the one with the highest level because AreaChange keeps the list sorted; with
    // none, the camera just follows the target.
    HeadLookCamera* cam = m_SceneCamera.get();
    if (!cam) return;
    if (preset) {
        cam->SetTarget(target, preset, false);
        return;
    }
    // Area presets that went with their carriers are skipped.
    for (auto& area : m_AreaConfigList)
        if (HeadLookCameraConfig* a = area.get()) {
            cam->SetTarget(target, a, true);
            return;
        }
    cam->SetTarget(target, nullptr, false);
}

// Does nothing while the player is inside an area, whose preset then stays in force.
void GameTownSceneControl::ResetCameraTarget() {
    if (GameObject* own = OwnPlayerObj(); own && m_AreaConfigList.empty()) SetTarget(own->transform(), nullptr);
}

// Decides whether the camera moves to this object's preset when the own player stops there;
// OnOwnPlayerStopMove reads the flag.
void GameTownSceneControl::SetSceneObjHeadLookCameraTarget(SceneObjEnum value, bool flag) {
    if (GameObject* go = SceneObj(value))
        if (auto* carrier = go->GetComponent<HeadLookCameraConfigObj>()) carrier->m_IsSetConfigToTarget = flag;
}

float GameTownSceneControl::GetHeadLookCameraYawAngle() const {
    HeadLookCamera* cam = m_SceneCamera.get();
    HeadLookCameraConfig* now = cam ? cam->NowConfig() : nullptr;
    return now ? now->m_YawAngle : 0.0f;
}

void GameTownSceneControl::CameraAniState(bool on) {
    if (HeadLookCamera* cam = m_SceneCamera.get()) cam->CameraAniState(on, false);
}

void GameTownSceneControl::OnOwnPlayerStartMove(PlayerMoveController*, const glm::vec3&, GameObject*) {
    if (WalksSuspended()) return;
    // Brings the camera back to the player after a stop at an object had turned it to that
    // object's preset.
    if (GameObject* own = OwnPlayerObj()) SetTarget(own->transform(), nullptr);
}

void GameTownSceneControl::OnOwnPlayerStopMove(PlayerMoveController*, const glm::vec3&, GameObject* target) {
    // Removed before the checks, as the walk is over whether or not the stop is reported.
    DeleteGroundEffect();
    if (WalksSuspended() || !target) return;
    // The camera turns to the object itself with its preset until the next walk starts. The
    // stopMove callback runs in either case.
    if (auto* carrier = target->GetComponent<HeadLookCameraConfigObj>(); carrier && carrier->m_IsSetConfigToTarget)
        SetTarget(target->transform(), carrier->config());
    if (auto f = m_ClickCallbacks.stopMove) f(target);
}

void GameTownSceneControl::OnEnterArea(engine::Collider* other) { AreaChange(other, true); }

void GameTownSceneControl::OnExitArea(engine::Collider* other) { AreaChange(other, false); }

void GameTownSceneControl::AreaChange(engine::Collider* other, bool enter) {
    GameObject* go = other ? other->gameObject() : nullptr;
    if (!go) return;
    if (auto* carrier = go->GetComponent<HeadLookCameraConfigObj>()) {
        HeadLookCameraConfig* preset = carrier->config();
        if (!preset || preset->m_HeadLookCameraType != HeadLookCameraType::Area) return;
        // Areas are told apart by their preset, so entering twice adds one entry, and leaving one
        // that was not entered changes nothing.
        auto it = std::find_if(m_AreaConfigList.begin(), m_AreaConfigList.end(), [preset](auto& r) { return r.get() == preset; });
        if (enter && it == m_AreaConfigList.end()) m_AreaConfigList.emplace_back(preset);
        if (!enter && it != m_AreaConfigList.end()) m_AreaConfigList.erase(it);
        // Must come before the sort, whose comparison reads m_Level through each handle and would
        // fail on a dead one.
        std::erase_if(m_AreaConfigList, [](auto& r) { return !r.get(); });
        // Highest level first: presets of level 1 and 3 end up as 3, 1, and SetTarget takes the 3.
        // Areas of equal level keep the order they were in.
        std::stable_sort(m_AreaConfigList.begin(), m_AreaConfigList.end(),
                         [](auto& a, auto& b) { return a.get()->m_Level > b.get()->m_Level; });
        // Run after leaving as well as entering, so the camera falls back to the next area in the
        // list or to the plain view.
        if (GameObject* own = OwnPlayerObj()) SetTarget(own->transform(), nullptr);
    }
    auto* effects = go->GetComponent<AreaEffectConfigObj>();
    if (!effects) return;
    Ref<AreaEffectConfigObj> owner(effects);
    for (size_t i = 0; i < effects->m_Configs.size(); ++i) {
        // One volume can carry several effects, so an active effect is identified by its owner
        // together with its index.
        auto it = std::find_if(m_AreaEffectConfigList.begin(), m_AreaEffectConfigList.end(),
                               [&](const ActiveEffect& e) { return e.owner.get() == effects && e.index == i; });
        const AreaEffectConfig& effect = effects->m_Configs[i];
        // The owner is looked up again when the timer fires: the volume may be gone by then.
        auto run = [owner, i, enter] {
            AreaEffectConfigObj* o = owner.get();
            // The index is checked again because the volume's list may have become shorter during
            // the delay.
            if (!o || i >= o->m_Configs.size()) return;
            enter ? o->m_Configs[i].StartEffect() : o->m_Configs[i].StopEffect();
        };
        if (enter) {
            if (it == m_AreaEffectConfigList.end()) m_AreaEffectConfigList.push_back({owner, i});
            SetDelayTimeCallback(effect.m_StartDelayTime, run);
        } else {
            if (it != m_AreaEffectConfigList.end()) m_AreaEffectConfigList.erase(it);
            SetDelayTimeCallback(effect.m_StopDelayTime, run);
        }
    }
}

// ---- enter and leave sequences ---------------------------------------------------------------

void GameTownSceneControl::PlayHomeAni_Open() {
    engine::Animator* door = m_HomeDoorAnimator.get();
    // The flag and the state check together let the door open only from rest, so neither the
    // trigger nor the sound is repeated while it is opening or open.
    if (m_TryHomeDoorOpenAniPlay || !door) return;
    if (!SameAnimatorState(door, "Default")) return;
    // Stays set until HomeAniUpdate sees the animator reach "DoorOpen".
    m_TryHomeDoorOpenAniPlay = true;
    door->SetBool("DoorOpen", true);
    if (auto& play = WorldHooks::Get().playSound) play(kDoorSound);
}

void GameTownSceneControl::PlayHomeAni_Close() {
    engine::Animator* door = m_HomeDoorAnimator.get();
    if (m_IsHomeDoorCloseAniPlay || !door) return;
    // Closing works from the open state alone; a door that was never opened is left as it is,
    // without a sound.
    if (!SameAnimatorState(door, "DoorOpen")) return;
    m_IsHomeDoorCloseAniPlay = true;
    door->SetBool("DoorClose", true);
    if (auto& play = WorldHooks::Get().playSound) play(kDoorSound);
}

void GameTownSceneControl::PlayP1toP2(SceneObjEnum from, float fromYaw, SceneObjEnum to) {
    DollControl* doll = OwnPlayerDC();
    if (!doll) return;
    // Places the player at the first spot at once, then has it walk to the second. A spot missing
    // from the scene counts as the origin.
    doll->SetBornPos(SceneObjPosOrZero(from), fromYaw);
    OwnPlayerGoto(SceneObjPosOrZero(to));
}

void GameTownSceneControl::OwnPlayerLeaveHomeAni() {
    PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
    if (!own) return;
    // EnterTownWithFirstEnterTownAni hides the player until this point.
    own->SetShowState(true);
    PlayP1toP2(SceneObjEnum::Other_Born0, 180, SceneObjEnum::PF_Born);
    // Tells HomeAniUpdate to watch for the end of the walk, after which the pet starts to follow.
    m_IsLeaveHomeAniPlay = true;
}

void GameTownSceneControl::OwnPlayerGoHomeAni() {
    if (!m_OwnPlayerMoveCtrl) return;
    PlayP1toP2(SceneObjEnum::PF_Born, 0, SceneObjEnum::Other_Born0);
    m_IsGoHomeAniPlay = true;
}

void GameTownSceneControl::PlayCameraLeaveHomeAni() {
    CameraAniState(true);
    if (engine::Animator* anim = m_CameraMoveAnimator.get()) {
        anim->SetRuntimeAnimatorController(m_RuntimeAnimatorController.get());
        anim->SetBool("IsPlay", true);
    }
    // The animator does not change state within this call, so the flag makes PlayCameraAniUpdate
    // wait for it.
    TryCameraAniPlay = true;
}

void GameTownSceneControl::StopCameraLeaveHomeAni() {
    IsCameraAniPlay = false;
    CameraAniState(false);
    if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetBool("IsPlay", false);
}

// Entering can be asked for before the own player exists, and CreateOwnPlayer is the other place
// that fetches the camera.
bool GameTownSceneControl::TakeSceneCamera() {
    if (!m_SceneCamera) m_SceneCamera = Ref<HeadLookCamera>(GetComponent<HeadLookCamera>());
    return m_SceneCamera.get() != nullptr;
}

void GameTownSceneControl::TryPlayLeaveHome() {
    // The end of this sequence disables the animator, so a second run has to enable it again.
    if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetEnabled(true);
    CanClick = false;
    PlayHomeAni_Open();
    SetCanUseJoyStick(false);
    // The obstacle would block the walk out of the door; it comes back once the walk time is over.
    SetHomeDoorObstacleState(false);
    PlayCameraLeaveHomeAni();
    // Two timers, one inside the other: with 1 second for the door and 2 for the walk, the player
    // sets off and clicks return after 1 second, joystick and obstacle after 3. The walk time is
    // copied now, so a later change does not affect this run.
    SetDelayTimeCallback(OwnPlayerLeaveHomeDoorOpenTime, [this, walkTime = OwnPlayerLeaveHomeAniTime] {
        OwnPlayerLeaveHomeAni();
        CanClick = true;
        SetDelayTimeCallback(walkTime, [this] {
            if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetEnabled(false);
            SetCanUseJoyStick(true);
            SetHomeDoorObstacleState(true);
        });
    });
}

void GameTownSceneControl::EnterTownWithLeaveHomeAni(std::function<void()> onComplete) {
    // Kept until the "Camera_03" state has played; PlayCameraAniUpdate calls it then.
    m_kPlayAniComplete = std::move(onComplete);
    TakeSceneCamera();
    TryPlayLeaveHome();
}

// The longer way in: the camera animation starts alone, with the player hidden, and when
// "Camera_02" has played, PlayCameraAniUpdate goes on with TryPlayLeaveHome.
void GameTownSceneControl::EnterTownWithFirstEnterTownAni(std::function<void()> onComplete) {
    m_kPlayAniComplete = std::move(onComplete);
    if (!TakeSceneCamera()) return;
    m_SceneCamera->CameraAniState(true, false);
    if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetBool("IsPlay", true);
    TryCameraAniPlay = true;
    if (PlayerMoveController* own = m_OwnPlayerMoveCtrl.get()) own->SetShowState(false);
    CanClick = false;
}

void GameTownSceneControl::EnterTownWithNoAni() {
    // The own pet is created without a target, and there is no walk out of the door here whose end
    // would set one.
    ResetPetTarget(m_OwnPlayerID, false);
    HeadLookCamera* cam = m_SceneCamera.get();
    if (!cam) return;
    cam->SetChangeCameraImmediately(true);
    cam->CameraAniState(true, false);
    cam->CameraAniState(false, true);
    CanClick = true;
    if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetRuntimeAnimatorController(m_RuntimeAnimatorController.get());
    PlayHomeAni_Open();
}

void GameTownSceneControl::TryPlayGoHome(float goHomeTime, std::function<void()> onComplete) {
    // Not switched back on in this method; Release or the next way into town does that.
    CanClick = false;
    PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
    if (own) own->SetShowState(true);
    OwnPlayerGoHomeAni();
    PlayHomeAni_Open();
    // The walk is given a fixed time and not checked for arrival. When it is over, the door closes
    // and the player is hidden, before the caller is told.
    SetDelayTimeCallback(goHomeTime, [this, done = std::move(onComplete)] {
        PlayHomeAni_Close();
        if (PlayerMoveController* p = m_OwnPlayerMoveCtrl.get()) p->SetShowState(false);
        m_IsGoHomeAniPlay = false;
        if (done) done();
    });
    // The usual stop distance would halt the player short of the point inside the house.
    if (own) own->SetStopDistance(0);
    // The target must be cleared before the pet gets its own destination, since a pet that still
    // follows would go after the player instead.
    ResetPetTarget(m_OwnPlayerID, true);
    if (PlayerMoveController* pet = Pet(m_OwnPlayerID); pet && own)
        if (DollControl* doll = pet->PlayerDoll())
            if (engine::NavMeshAgent* agent = doll->NavAgent()) agent->SetDestination(SceneObjPosOrZero(SceneObjEnum::Other_BornPet));
}

void GameTownSceneControl::SetHomeDoorObstacleState(bool active) {
    if (GameObject* obstacle = m_DoorObstacle.get()) obstacle->SetActive(active);
}

void GameTownSceneControl::PlayCameraAniUpdate() {
    engine::Animator* anim = m_CameraMoveAnimator.get();
    if (!anim || !TryCameraAniPlay) return;
    engine::AnimatorStateInfo state = anim->GetCurrentAnimatorStateInfo(0);
    if (state.IsName("Camera_02")) {
        // Cleared as soon as the state is seen; otherwise each further frame in this state would
        // start another timer.
        TryCameraAniPlay = false;
        IsCameraAniPlay = true;
        SetDelayTimeCallback(state.length, [this] {
            IsCameraAniPlay = false;
            if (engine::Animator* a = m_CameraMoveAnimator.get()) a->SetBool("IsPlay", false);
            // Goes on with the door and the walk, and sets TryCameraAniPlay again so that the next
            // camera state is watched for too.
            TryPlayLeaveHome();
        });
    } else if (state.IsName("Camera_03")) {
        TryCameraAniPlay = false;
        IsCameraAniPlay = true;
        SetDelayTimeCallback(state.length, [this] {
            StopCameraLeaveHomeAni();
            // The stored callback is emptied before it is called, so it runs once, and a new one
            // set by the callback itself is not wiped out afterwards.
            if (auto done = std::exchange(m_kPlayAniComplete, nullptr)) done();
        });
    }
}

void GameTownSceneControl::HomeAniUpdate() {
    engine::Animator* door = m_HomeDoorAnimator.get();
    PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
    if (!door || !own) return;
    if (m_IsLeaveHomeAniPlay) {
        DollControl* doll = own->PlayerDoll();
        engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
        // The walk counts as finished once the rest of the way is within the stopping distance:
        // with a stopping distance of 0.5, a remaining 0.4 is enough.
        if (agent && agent->remainingDistance() <= agent->stoppingDistance()) {
            m_IsLeaveHomeAniPlay = false;
            // The pet sets off a second after the player has arrived, not in the doorway beside
            // it.
            SetDelayTimeCallback(1.0f, [this] { ResetPetTarget(m_OwnPlayerID, false); });
        }
    }
    if (m_TryHomeDoorOpenAniPlay && SameAnimatorState(door, "DoorOpen")) {
        m_TryHomeDoorOpenAniPlay = false;
        m_IsHomeDoorOpenAniPlay = true;
        // The trigger is held until the opening animation has played and is then taken back, so
        // that it does not open the door again later.
        SetDelayTimeCallback(door->GetCurrentAnimatorStateInfo(0).length, [this] {
            m_IsHomeDoorOpenAniPlay = false;
            if (engine::Animator* d = m_HomeDoorAnimator.get()) d->SetBool("DoorOpen", false);
        });
    }
    // Closing is over when the animator is back in "Default"; taking the trigger back then leaves
    // the door ready for PlayHomeAni_Open, which starts from that state.
    if (m_IsHomeDoorCloseAniPlay && SameAnimatorState(door, "Default")) {
        m_IsHomeDoorCloseAniPlay = false;
        door->SetBool("DoorClose", false);
    }
}

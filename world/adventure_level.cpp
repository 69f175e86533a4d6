/*
 * Runs a walkable level: it creates the player, the pet and the numbered nodes as dolls steered by
 * a PlayerMoveController, lets the camera follow the player and turns touches into callbacks. A
 * doll is handed back first and its model is reported through a callback, so the callbacks that
 * touch the level hold a Ref to it and do nothing once it is gone. InitLevel prepares the cameras,
 * and ResetCameraPos fixes the offset that the follow in Update uses. Gestures are set up on
 * enable; disabling drops characters, timers and gestures together.
 */
#include "world/adventure_level.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/util_call.h"
#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "ui/delay_lua_fun.h"
#include "ui/screen_switch.h"
#include "ui/ui_manager.h"
#include "widgets/ray_hit_comparer.h"
#include "world/battle_services.h"
#include "world/camera_module.h"

using ClientFramework::DelayLuaFun;

AdventureLevelCtrl::AdventureLevelCtrl() = default;
AdventureLevelCtrl::~AdventureLevelCtrl() = default;

// Copies the settings and scene references a template carries. Controllers, nodes, timers,
// gestures and script callbacks are left out, as they belong to one running level and two owners
// would both release them. The list is kept by hand: a new serialized field has to be added here
// as well as in Deserialize, or clones start with its default.
AdventureLevelCtrl::AdventureLevelCtrl(const AdventureLevelCtrl& o)
    : SceneDollBase(o),
      m_MainCameraOrginPos(o.m_MainCameraOrginPos),
      m_CameraAndPlayerOffset(o.m_CameraAndPlayerOffset),
      SceneObj(o.SceneObj),
      PlayerRoot(o.PlayerRoot),
      EventRoot(o.EventRoot),
      m_CameraPosOffset(o.m_CameraPosOffset),
      m_CameraRot(o.m_CameraRot),
      m_CameraOriginPos(o.m_CameraOriginPos),
      PlayerMoveSpeed(o.PlayerMoveSpeed),
      MoveIsUseTimeDelta(o.MoveIsUseTimeDelta),
      MoveDisPerFrame(o.MoveDisPerFrame),
      PetMoveIsUseTimeDelta(o.PetMoveIsUseTimeDelta),
      PetMoveDisPerFrame(o.PetMoveDisPerFrame),
      PetMoveSpeed(o.PetMoveSpeed),
      IsPetUseJoystickMode(o.IsPetUseJoystickMode),
      PlayerMoveAcceleration(o.PlayerMoveAcceleration),
      PlayerMoveAniSpeed(o.PlayerMoveAniSpeed),
      OffsetOfDesAndMaster(o.OffsetOfDesAndMaster),
      OffsetOfPetAndMaster(o.OffsetOfPetAndMaster),
      NpcForwardHalfAngle(o.NpcForwardHalfAngle),
      IsCanJoyStickUntilAutoGoto(o.IsCanJoyStickUntilAutoGoto),
      NodeMoveSpeed(o.NodeMoveSpeed),
      NodeMoveAcceleration(o.NodeMoveAcceleration),
      CanClick(o.CanClick) {}

// Reads the fields over the current values, so a key that is absent leaves its field as it was.
// This makes the defaults of the class, or the values of a copied template, the fallback for
// partial data.
void AdventureLevelCtrl::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    auto vec = [&](const char* key, glm::vec3& v) {
        if (auto it = f.find(key); it != f.end()) v = engine::ReadVec3(*it, v);
    };
    vec("m_MainCameraOrginPos", m_MainCameraOrginPos);
    vec("m_CameraAndPlayerOffset", m_CameraAndPlayerOffset);
    vec("m_CameraPosOffset", m_CameraPosOffset);
    vec("m_CameraRot", m_CameraRot);
    vec("m_CameraOriginPos", m_CameraOriginPos);
    // The key is tested first because the result of ReferenceField replaces the whole reference;
    // without the test an absent key would overwrite a reference that is already set.
    auto ref = [&](const char* key, engine::Ref<engine::GameObject>& r) {
        if (f.contains(key)) r = engine::ReferenceField<engine::GameObject>(f, key);
    };
    ref("SceneObj", SceneObj);
    ref("PlayerRoot", PlayerRoot);
    ref("EventRoot", EventRoot);
    PlayerMoveSpeed = NumberOr(f, "PlayerMoveSpeed", PlayerMoveSpeed);
    // The json value() call falls back only when the key is absent. A key that holds something
    // other than a boolean, such as 1, makes it throw.
    MoveIsUseTimeDelta = f.value("MoveIsUseTimeDelta", MoveIsUseTimeDelta);
    MoveDisPerFrame = NumberOr(f, "MoveDisPerFrame", MoveDisPerFrame);
    PetMoveIsUseTimeDelta = f.value("PetMoveIsUseTimeDelta", PetMoveIsUseTimeDelta);
    PetMoveDisPerFrame = NumberOr(f, "PetMoveDisPerFrame", PetMoveDisPerFrame);
    PetMoveSpeed = NumberOr(f, "PetMoveSpeed", PetMoveSpeed);
    IsPetUseJoystickMode = f.value("IsPetUseJoystickMode", IsPetUseJoystickMode);
    PlayerMoveAcceleration = NumberOr(f, "PlayerMoveAcceleration", PlayerMoveAcceleration);
    PlayerMoveAniSpeed = NumberOr(f, "PlayerMoveAniSpeed", PlayerMoveAniSpeed);
    OffsetOfDesAndMaster = NumberOr(f, "OffsetOfDesAndMaster", OffsetOfDesAndMaster);
    OffsetOfPetAndMaster = NumberOr(f, "OffsetOfPetAndMaster", OffsetOfPetAndMaster);
    NpcForwardHalfAngle = NumberOr(f, "NpcForwardHalfAngle", NpcForwardHalfAngle);
    IsCanJoyStickUntilAutoGoto = f.value("IsCanJoyStickUntilAutoGoto", IsCanJoyStickUntilAutoGoto);
    NodeMoveSpeed = NumberOr(f, "NodeMoveSpeed", NodeMoveSpeed);
    NodeMoveAcceleration = NumberOr(f, "NodeMoveAcceleration", NodeMoveAcceleration);
    CanClick = f.value("CanClick", CanClick);
}

// A clone's references still name the template's objects after the copy; the map turns them to the
// clone's own. Every new Ref field that is copied and points into the template needs a line here.
void AdventureLevelCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(SceneObj);
    map.Remap(PlayerRoot);
    map.Remap(EventRoot);
}

void AdventureLevelCtrl::OnEnable() { SetupGestures(); }

// Disabling is a full teardown, while enabling restores just the gestures. A level that is
// switched off and on again has no characters until they are created anew.
void AdventureLevelCtrl::OnDisable() { ResetAll(); }

// The camera comes last, so it sees the player's position after the delayed calls and the base
// update of this frame have run.
void AdventureLevelCtrl::Update() {
    m_TimeMgr.OnUpdate(engine::Time::deltaTime());
    SceneDollBase::Update();
    UpdateCameraPos();
}

void AdventureLevelCtrl::OnDestroy() { SceneDollBase::OnDestroy(); }

// Releases the controllers before ClearAllModeDoll removes the dolls they steer. References are
// read through get(), so a character that has already been destroyed is skipped, and a second call
// finds nothing left to release.
void AdventureLevelCtrl::ResetAll() {
    if (PlayerMoveController* c = m_OwnPlayerMoveCtrl.get()) c->Release(false);
    m_OwnPlayerMoveCtrl = nullptr;
    if (PlayerMoveController* c = m_OwnPetMoveCtrl.get()) c->Release(false);
    m_OwnPetMoveCtrl = nullptr;
    BattleServices::Get().RemoveAllShadowCasterList();
    // The nodes are moved to a local list first, so code reached from Release that looks up a node
    // finds none, and cannot change the list under the loop.
    auto nodes = std::move(m_MonsterMoveCtrlDic);
    m_MonsterMoveCtrlDic.clear();
    for (auto& [index, c] : nodes)
        if (PlayerMoveController* live = c.get()) live->Release(false);
    ClearAllModeDoll();
    m_TimeMgr.Clear();
    ReleaseGestures();
}

// ---- characters ----

namespace {

constexpr int kAllAreas = -1;

// The shadow casting of a character model, when asked for.
void CastShadow(engine::GameObject* model, bool needShadow) {
    if (needShadow && model) BattleServices::Get().AddShadowCasterList(model, true, true);
}

}  // namespace

PlayerMoveController* AdventureLevelCtrl::ownPlayer() const { return m_OwnPlayerMoveCtrl.get(); }
PlayerMoveController* AdventureLevelCtrl::ownPet() const { return m_OwnPetMoveCtrl.get(); }

namespace {
// The node entry of the index, or where it goes among the entries in ascending index order.
template <class Entries>
auto NodeSlot(Entries& entries, int32_t index) {
    // The binary search needs the entries sorted by index, so insertions have to use this slot.
    // With entries 2, 5 and 9, index 5 gives the entry 5, index 6 gives the entry 9, and index 12
    // gives the end.
    return std::lower_bound(entries.begin(), entries.end(), index, [](const auto& e, int32_t i) { return e.first < i; });
}

template <class Entries>
auto FindNode(Entries& entries, int32_t index) {
    // The slot alone is no match: for index 6 among 2, 5 and 9 it points at 9, so the index is
    // compared before the entry is handed out.
    auto it = NodeSlot(entries, index);
    return it != entries.end() && it->first == index ? it : entries.end();
}
}  // namespace

PlayerMoveController* AdventureLevelCtrl::node(int32_t index) const {
    auto it = FindNode(m_MonsterMoveCtrlDic, index);
    return it == m_MonsterMoveCtrlDic.end() ? nullptr : it->second.get();
}

// Null for an unknown index, for a destroyed controller and for one without a doll alike, so
// callers need a single test.
DollControl* AdventureLevelCtrl::NodeDoll(int32_t index) const {
    PlayerMoveController* c = node(index);
    return c ? c->PlayerDoll() : nullptr;
}

// The node's controller (the existing one or a new one); one released earlier takes its doll
// and agent again, so a reused node walks and animates.
PlayerMoveController* AdventureLevelCtrl::TakeController(DollControl* doll) {
    engine::GameObject* go = doll->gameObject();
    PlayerMoveController* c = go->GetComponent<PlayerMoveController>();
    if (!c) c = go->AddComponent<PlayerMoveController>();
    if (!c->PlayerDoll()) c->Init();
    // Reached without a doll only when Init did not supply one, as happens with a controller that
    // was released before.
    if (!c->PlayerDoll()) c->Reinit();
    return c;
}

// Replaces the player: the old controller is released, then a new doll is made under PlayerRoot
// and its controller set up from the level's fields. The speeds and distances are read here once,
// so changing a field later does not reach a player that already exists unless a setter passes it
// on.
void AdventureLevelCtrl::CreateOwnPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name,
                                         const glm::vec3& born, float range, bool reCreate, bool needShadow) {
    (void)name, (void)range, (void)reCreate;
    if (PlayerMoveController* old = m_OwnPlayerMoveCtrl.get()) old->Release(false);
    engine::GameObject* root = PlayerRoot.get();
    // The model callback and the area callbacks can outlive the level, so they capture this
    // reference in place of a bare pointer and test it at each call.
    engine::Ref<AdventureLevelCtrl> self(this);
    DollControl* doll = AddModelDollAsync(model, scale, "OwnPlayer", root ? root->transform() : nullptr, born, DollTypeEnum::Player,
                                          true, false, false, [self, needShadow](DollControl* d) {
                                              if (AdventureLevelCtrl* me = self.get()) me->OnOwnPlayerModel(d, needShadow);
                                          });
    if (!doll) return;
    PlayerMoveObj = doll->gameObject();
    // The scale is a percentage: 150 becomes a uniform local scale of 1.5.
    doll->transform()->SetLocalScale(glm::vec3(float(scale) / 100.0f));
    doll->SetBornPos(born, 90);
    PlayerMoveController* c = TakeController(doll);
    m_OwnPlayerMoveCtrl = c;
    c->PlayerID = userId;
    c->SetIsOwePlayer(true);
    c->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
    c->SetPlayerMoveInfo(MoveIsUseTimeDelta, MoveDisPerFrame);
    c->SetStopDistance(OffsetOfDesAndMaster);
    // The script function is looked up when the contact happens, not captured now, so
    // SetEventRangeFunc works before or after the player is created.
    c->EnterAreaFunc = [self](engine::Collider* col) {
        if (AdventureLevelCtrl* me = self.get()) me->RaiseArea(me->m_kEventRangeEnterFunc, col);
    };
    c->ExitAreaFunc = [self](engine::Collider* col) {
        if (AdventureLevelCtrl* me = self.get()) me->RaiseArea(me->m_kEventRangeExitFunc, col);
    };
    c->StayAreaFunc = [self](engine::Collider* col, bool facing) {
        AdventureLevelCtrl* me = self.get();
        if (me && me->m_kEventRangeStayFunc && col && col->gameObject()) me->m_kEventRangeStayFunc(col->gameObject(), facing);
    };
    c->SetIsCanJoyStickUntilAutoGoto(IsCanJoyStickUntilAutoGoto);
    c->SetIsJoyStickMode(true);
    c->SetForwardHalfAngle(NpcForwardHalfAngle);
}

void AdventureLevelCtrl::RaiseArea(const ObjectFunc& fn, engine::Collider* col) {
    if (fn && col && col->gameObject()) fn(col->gameObject());
}

// Does the part of the setup that needs the model: the walk animation speed is set on the actor,
// which is asked for once the model is there. A load that brought no model leaves PlayerModelObj
// unchanged.
void AdventureLevelCtrl::OnOwnPlayerModel(DollControl* doll, bool needShadow) {
    engine::GameObject* model = doll ? doll->ModelObj() : nullptr;
    if (model) {
        PlayerModelObj = model;
        if (GameBase::PoolCtrl* actor = doll->ActorCtrl())
            BattleServices::Get().SetAnimSpeed(actor, DollAnim::WALK, PlayerMoveAniSpeed);
    }
    CastShadow(model, needShadow);
}

// Picks a place beside and a little behind the player, at the distance OffsetOfPetAndMaster. The
// backward direction is turned by 70 to 90 degrees to one side or the other. With a distance of 2
// and an angle of 70, the pet stands about 1.88 to the side and 0.68 behind.
glm::vec3 AdventureLevelCtrl::RandomPetPoint(const glm::vec3& center, const glm::vec3& playerDir) {
    auto candidate = [&] {
        // One draw picks the side: 6 and above turns by a positive angle, anything lower by a
        // negative one.
        int side = engine::Random::Range(1, 10);
        int angle = side >= 6 ? engine::Random::Range(70, 90) : engine::Random::Range(-90, -70);
        glm::vec3 back = -engine::Vectors::Normalize(playerDir);
        return center + engine::Quaternions::AngleAxis(float(angle), glm::vec3(0, 1, 0)) * back * OffsetOfPetAndMaster;
    };
    // Each attempt draws a new candidate and accepts it when walkable ground lies within 1 unit.
    // The snapped position is returned, so the distance to the player can differ slightly from the
    // setting.
    for (int attempt = 0; attempt < 30; ++attempt) {
        engine::NavMeshHit hit;
        if (engine::NavMesh::SamplePosition(candidate(), hit, 1.0f, kAllAreas)) return hit.position;
    }
    // After 30 misses a raw candidate is used, which may lie off the walkable ground.
    return candidate();
}

// Expects the player to exist already: its forward direction decides where the pet stands and
// looks, and it becomes the pet's target. Without a player the pet faces along +Z and has no
// target, and creating a player afterwards does not link the two.
void AdventureLevelCtrl::CreatePet(const std::string& model, int32_t scale, int32_t userId, const glm::vec3& born, bool needShadow) {
    if (PlayerMoveController* old = m_OwnPetMoveCtrl.get()) old->Release(false);
    PlayerMoveController* player = m_OwnPlayerMoveCtrl.get();
    glm::vec3 forward = player ? player->transform()->forward() : glm::vec3(0, 0, 1);
    glm::vec3 place = RandomPetPoint(born, forward);
    engine::GameObject* root = PlayerRoot.get();
    engine::Ref<AdventureLevelCtrl> self(this);
    DollControl* doll = AddModelDollAsync(model, scale, "Pet_" + std::to_string(userId), root ? root->transform() : nullptr, place,
                                          DollTypeEnum::Pet, true, false, false, [self, needShadow](DollControl* d) {
                                              AdventureLevelCtrl* me = self.get();
                                              engine::GameObject* m = d ? d->ModelObj() : nullptr;
                                              if (me && m) me->PlayerPetModelObj = m;
                                              if (me) CastShadow(m, needShadow);
                                          });
    if (!doll) return;
    PlayerPetMoveObj = doll->gameObject();
    doll->SetBornPos(place, 90);
    doll->transform()->SetRotation(engine::Quaternions::LookRotation(forward));
    doll->transform()->SetLocalScale(glm::vec3(float(scale) / 100.0f));
    PlayerMoveController* c = TakeController(doll);
    m_OwnPetMoveCtrl = c;
    if (!c->PlayerDoll()) DebugLog::LogErrorFormat("petMoveCtrl.PlayerDoll[{0}] is null", userId);
    c->PlayerID = 0;
    // The pet has its own speed but shares the player's acceleration.
    c->SetPlayerSpeed(PetMoveSpeed, PlayerMoveAcceleration);
    c->SetStopDistance(OffsetOfPetAndMaster);
    c->SetPlayerMoveInfo(PetMoveIsUseTimeDelta, PetMoveDisPerFrame);
    c->SetIsJoyStickMode(IsPetUseJoystickMode);
    c->SetIsOwePet(true);
    c->SetPetTarget(player ? player->transform() : nullptr);
    if (player) player->SetPetMoveCtrl(c);
}

// Takes effect only while the player has an enabled navigation agent; otherwise the field keeps
// its old value too. Once stored, the distance also applies to the next player that
// CreateOwnPlayer makes.
void AdventureLevelCtrl::SetOwePlayerStopDistance(float distance) {
    PlayerMoveController* c = m_OwnPlayerMoveCtrl.get();
    DollControl* doll = c ? c->PlayerDoll() : nullptr;
    engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
    if (!agent || !agent->enabled()) return;
    OffsetOfDesAndMaster = distance;
    c->SetStopDistance(distance);
}

void AdventureLevelCtrl::SetOwnPlayerCanRunState(bool canRun) {
    PlayerMoveController* c = m_OwnPlayerMoveCtrl.get();
    if (!c) return;
    // The controller's flag has the opposite sense: it says stopped, while the argument says free
    // to run.
    c->SetIsJoyStickStop(!canRun);
    DollControl* doll = c->PlayerDoll();
    if (GameBase::PoolCtrl* actor = doll ? doll->ActorCtrl() : nullptr) BattleServices::Get().PlayAnim(actor, DollAnim::NONE, 0);
}

void AdventureLevelCtrl::SetCanUseJoyStick(bool on) {
    if (PlayerMoveController* c = m_OwnPlayerMoveCtrl.get()) c->SetIsJoyStickMode(on);
}

void AdventureLevelCtrl::LetOwnPlayerAutoGoTo(const glm::vec3& target, PlayerMoveController::MoveFunc callback) {
    PlayerMoveController* c = m_OwnPlayerMoveCtrl.get();
    if (!c) return;
    // Stored before the walk starts, so that GotoTarget already works with the new callback and
    // not with that of an earlier walk. An empty callback clears the earlier one.
    c->StopMoveFunc = std::move(callback);
    bool inRange = false;
    c->GotoTarget(target, false, inRange);
}

void AdventureLevelCtrl::StopOwnPlayerAutoGoTo() {
    PlayerMoveController* c = m_OwnPlayerMoveCtrl.get();
    DollControl* doll = c ? c->PlayerDoll() : nullptr;
    engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
    if (!agent) return;
    c->StopMove();
    // Making the agent's own position its destination leaves it no path to finish, so it does not
    // walk on to the old target.
    agent->SetDestination(c->transform()->position());
}

void AdventureLevelCtrl::OwnPlayerPlayAnim(int32_t animType, float fade) {
    if (GameBase::PoolCtrl* actor = GetOwnActorCtrl()) BattleServices::Get().PlayAnim(actor, DollAnim(animType), fade);
}

// The flags own and pet choose who is affected, and show is the state they get. A hidden pet also
// loses its target, so it does not trail the player unseen; showing it again restores the target
// if there is a player.
void AdventureLevelCtrl::SetOwnPlayerShowState(bool show, bool own, bool pet) {
    PlayerMoveController* player = m_OwnPlayerMoveCtrl.get();
    if (own && player) player->SetShowState(show);
    PlayerMoveController* p = m_OwnPetMoveCtrl.get();
    if (pet && p) {
        p->SetPetTarget(show && player ? player->transform() : nullptr);
        p->SetShowState(show);
    }
}

void AdventureLevelCtrl::SetOwnPlayerCustomPosRot(const glm::vec3& pos, const glm::quat& rot, bool disableNavAgent) {
    PlayerMoveController* c = m_OwnPlayerMoveCtrl.get();
    if (DollControl* doll = c ? c->PlayerDoll() : nullptr) doll->SetPosRot(pos, rot, disableNavAgent);
}

// The actor comes with the model, so this can be null for a while after a character has been
// created. Callers have to test it.
static GameBase::PoolCtrl* ActorOf(PlayerMoveController* c) {
    DollControl* doll = c ? c->PlayerDoll() : nullptr;
    return doll ? doll->ActorCtrl() : nullptr;
}

GameBase::PoolCtrl* AdventureLevelCtrl::GetOwnActorCtrl() { return ActorOf(m_OwnPlayerMoveCtrl.get()); }
GameBase::PoolCtrl* AdventureLevelCtrl::GetOwnPetActorCtrl() { return ActorOf(m_OwnPetMoveCtrl.get()); }

// Samples a flat circle around the centre, half of range in radius, and snaps the point to
// walkable ground within 1 unit. With a range of 10, the draw (0.6, 0.8) gives the offset (3, 0,
// 4). The result is written on every path: after 30 misses it is the centre itself.
bool AdventureLevelCtrl::RandomPoint(const glm::vec3& center, float range, glm::vec3& result) {
    for (int attempt = 0; attempt < 30; ++attempt) {
        glm::vec2 p = engine::Random::insideUnitCircle();
        engine::NavMeshHit hit;
        if (engine::NavMesh::SamplePosition(center + glm::vec3(p.x, 0, p.y) * range / 2.0f, hit, 1.0f, kAllAreas)) {
            result = hit.position;
            return true;
        }
    }
    result = center;
    return true;
}

// Creates a node under the given index at the placement's position, or at the origin without one.
// The callback receives the index with the model and the doll's object, either of which can be
// null, so it has to test them.
void AdventureLevelCtrl::LoadNode(const std::string& model, int32_t scale, engine::Transform* placement, int32_t index, bool show,
                                  bool canRun, NodeModelFunc callback) {
    (void)show;
    // Clears an earlier node of this index first. Dolls are removed by name, and the name is built
    // from the index, so two nodes of one index could not be told apart.
    RemoveNode(index);
    engine::GameObject* root = EventRoot.get();
    glm::vec3 pos = placement ? placement->position() : glm::vec3(0.0f);
    DollControl* doll = AddModelDollAsync(model, scale, "Node_" + std::to_string(index), root ? root->transform() : nullptr, pos,
                                          DollTypeEnum::Npc, canRun, false, false, [callback, index](DollControl* d) {
                                              if (callback) callback(index, d ? d->ModelObj() : nullptr, d ? d->gameObject() : nullptr);
                                          });
    if (!doll) return;
    glm::quat rot = placement ? placement->localRotation() : engine::Quaternions::Identity();
    glm::vec3 localScale = placement ? placement->localScale() : glm::vec3(1.0f);
    // The placement's own scale and the percentage multiply: a placement scale of 2 with a scale
    // of 50 gives 1.
    doll->SetPosRotScale(pos, rot, localScale * float(scale) / 100.0f);
    PlayerMoveController* c = TakeController(doll);
    c->PlayerID = index;
    c->SetPlayerSpeed(NodeMoveSpeed, NodeMoveAcceleration);
    c->SetStopDistance(1.5f);
    c->StopMoveFunc = IdleReaction();
    // The slot is searched only after the doll has been made, as a position found earlier would be
    // stale if the entries changed in between. Inserting at the slot keeps the ascending order
    // that the lookups rely on.
    auto at = NodeSlot(m_MonsterMoveCtrlDic, index);
    if (at != m_MonsterMoveCtrlDic.end() && at->first == index)
        at->second = c;
    else
        m_MonsterMoveCtrlDic.emplace(at, index, c);
}

// Builds the function that nodes normally run when they stop. A controller has one StopMoveFunc,
// so setting this replaces a monster event, and the other way round.
PlayerMoveController::MoveFunc AdventureLevelCtrl::IdleReaction() {
    engine::Ref<AdventureLevelCtrl> self(this);
    return [self](PlayerMoveController* c, glm::vec3 pos, engine::GameObject* target) {
        if (AdventureLevelCtrl* me = self.get()) me->OnStopMoveFunc(c, pos, target);
    };
}

// Swaps the model inside the existing doll, so the node keeps its index, its controller and its
// place in the list. An unknown index is ignored and its callback is not run.
void AdventureLevelCtrl::NodeChangeModel(const std::string& model, int32_t scale, int32_t index, NodeModelFunc callback) {
    PlayerMoveController* c = node(index);
    if (!c) return;
    DollControl* doll = c->PlayerDoll();
    if (!doll) {
        DebugLog::LogErrorFormat("NodeChangeModel Error:controll.PlayerDoll is null,NodePos:{0}", index);
        return;
    }
    doll->TryReCreateDoll(model, scale, [callback, index](DollControl* d) {
        if (callback) callback(index, d ? d->ModelObj() : nullptr, d ? d->gameObject() : nullptr);
    });
}

void AdventureLevelCtrl::RemoveNode(int32_t index) {
    auto it = FindNode(m_MonsterMoveCtrlDic, index);
    if (it == m_MonsterMoveCtrlDic.end()) return;
    // A copy of the reference, because the entry it comes from is erased on the next line. Erasing
    // first means that code reached during the removal no longer finds the node.
    engine::Ref<PlayerMoveController> c = it->second;
    m_MonsterMoveCtrlDic.erase(it);
    if (!c) return;
    if (DollControl* doll = c->PlayerDoll()) RemoveModelDoll(doll->gameObject()->name(), false, true);
    // Read again through the reference, since removing the doll may have taken the controller with
    // it.
    if (PlayerMoveController* live = c.get()) live->Release(false);
}

// Forgets the node at once and leaves the death to the doll, so the index is free for a new node
// while the old doll still dies. The callback runs before this method returns, without waiting for
// the death to finish, and not at all for an unknown index.
void AdventureLevelCtrl::NodeDie(int32_t index, bool treasure, std::function<void(int32_t)> callback) {
    auto it = FindNode(m_MonsterMoveCtrlDic, index);
    if (it == m_MonsterMoveCtrlDic.end()) return;
    engine::Ref<PlayerMoveController> c = it->second;
    m_MonsterMoveCtrlDic.erase(it);
    if (DollControl* doll = c ? c->PlayerDoll() : nullptr) {
        // The last argument is false here, where RemoveNode passes true, because the doll is still
        // needed for Die on the next line.
        RemoveModelDoll(doll->gameObject()->name(), false, false);
        doll->Die(treasure);
    }
    if (callback) callback(index);
}

void AdventureLevelCtrl::SetNodeShowState(int32_t index, bool show) {
    if (PlayerMoveController* c = node(index)) c->SetShowState(show);
}

void AdventureLevelCtrl::SetAllNodeObjShowState(bool show, int32_t excluded) {
    // The indexes are copied and each node is looked up again, so a change to the nodes during the
    // loop neither breaks the iteration nor reaches a removed node.
    std::vector<int32_t> indexes;
    for (const auto& [index, c] : m_MonsterMoveCtrlDic) indexes.push_back(index);
    for (int32_t index : indexes)
        if (index != excluded) SetNodeShowState(index, show);
}

// Takes away what the node does on stopping. It does not halt a walk that is under way;
// LetNodeCanMove gives the idle reaction back.
void AdventureLevelCtrl::LetNodeStopMove(int32_t index) {
    if (PlayerMoveController* c = node(index)) c->StopMoveFunc = nullptr;
}

void AdventureLevelCtrl::LetNodeCanMove(int32_t index) {
    if (PlayerMoveController* c = node(index)) c->StopMoveFunc = IdleReaction();
}

// Arms the node: when its walk next ends, it is reported to the scripts as if the player had
// entered its area. CallNodeStartMonsterEvent does the same at once.
void AdventureLevelCtrl::LetNodeStartMonsterEvent(int32_t index) {
    PlayerMoveController* c = node(index);
    if (!c) return;
    engine::Ref<AdventureLevelCtrl> self(this);
    c->StopMoveFunc = [self](PlayerMoveController* mc, glm::vec3, engine::GameObject*) {
        if (AdventureLevelCtrl* me = self.get()) me->OnStopMoveFunc_MonsterEvent(mc);
    };
}

void AdventureLevelCtrl::CallNodeStartMonsterEvent(int32_t index) {
    if (DollControl* doll = NodeDoll(index)) RaiseMonsterContact(doll);
}

// Uses the enter callback with a collider of the node's model, so scripts handle this contact and
// a real one with the same code. Nothing is raised while the model is absent or has no collider.
void AdventureLevelCtrl::RaiseMonsterContact(DollControl* doll) {
    engine::GameObject* model = doll->ModelObj();
    if (!model) return;
    engine::Collider* col = model->GetComponentInChildren<engine::Collider>(true);
    RaiseArea(m_kEventRangeEnterFunc, col);
}

// Searches by controller because the stop callback does not carry an index. A controller that is
// no longer in the list, such as that of a removed node, gets no animation.
void AdventureLevelCtrl::OnStopMoveFunc(PlayerMoveController* c, glm::vec3, engine::GameObject*) {
    for (const auto& [index, entry] : m_MonsterMoveCtrlDic) {
        if (entry.get() != c) continue;
        DollControl* doll = c->PlayerDoll();
        GameBase::PoolCtrl* actor = doll ? doll->ActorCtrl() : nullptr;
        if (!actor) continue;
        if (engine::Random::Range(0, 20) <= 9) BattleServices::Get().PlayAnim(actor, DollAnim::IDLE2, 0.12f);
        BattleServices::Get().PlayAnim(actor, DollAnim::IDLE, 0.12f);
        return;
    }
}

void AdventureLevelCtrl::OnStopMoveFunc_MonsterEvent(PlayerMoveController* c) {
    // Over a copy: the scripts' callback may change the nodes.
    std::vector<engine::Ref<DollControl>> dolls;
    for (const auto& [index, entry] : m_MonsterMoveCtrlDic)
        if (entry.get() == c && c->PlayerDoll()) dolls.emplace_back(c->PlayerDoll());
    for (const auto& d : dolls)
        if (DollControl* doll = d.get()) RaiseMonsterContact(doll);
}

bool AdventureLevelCtrl::NodeMonsterMoveToPlayer(int32_t index, bool& inStopRange) {
    // Cleared first, so the caller reads a defined value even when the node is unknown.
    inStopRange = false;
    PlayerMoveController* c = node(index);
    if (!c) {
        DebugLog::LogErrorFormat("NodeMonsterMoveToPlayer can't find {0}", index);
        return false;
    }
    // The target is the player's doll object, which exists before the model has arrived, so a node
    // can set off early.
    return c->GotoTargetObj(PlayerMoveObj.get(), false, inStopRange);
}

engine::GameObject* AdventureLevelCtrl::GetNodeObj(int32_t index) const {
    PlayerMoveController* c = node(index);
    return c ? c->gameObject() : nullptr;
}

engine::GameObject* AdventureLevelCtrl::GetNodeModelObj(int32_t index) const {
    DollControl* doll = NodeDoll(index);
    return doll ? doll->ModelObj() : nullptr;
}

GameBase::PoolCtrl* AdventureLevelCtrl::GetNodeActorCtrl(int32_t index) const {
    DollControl* doll = NodeDoll(index);
    return doll ? doll->ActorCtrl() : nullptr;
}

void AdventureLevelCtrl::SetNodeModelCustomPosRot(int32_t index, const glm::vec3& pos, const glm::quat& rot, bool disableNavAgent) {
    DollControl* doll = NodeDoll(index);
    if (doll && doll->ModelObj()) doll->SetPosRot(pos, rot, disableNavAgent);
}

// Sends the node to a random point near eventPos, with up to 30 tries. When no try succeeds the
// node stays where it is and no event is sent.
void AdventureLevelCtrl::LetNpcRandomWalk(int32_t index, const glm::vec3& eventPos, float range) {
    PlayerMoveController* c = node(index);
    if (!c) return;
    for (int attempt = 0; attempt < 30; ++attempt) {
        glm::vec3 target;
        RandomPoint(eventPos, range, target);
        // A target has to lie within range of the centre and more than 2 units from the node, so a
        // walk is worth seeing. With a range of 2, points lie at most 2 from the centre, so a node
        // standing exactly there finds no target.
        if (glm::distance(target, eventPos) >= range || glm::distance(target, c->transform()->position()) <= 2.0f) continue;
        bool inRange = false;
        if (!c->GotoTarget(target, false, inRange)) continue;
        DollControl* doll = c->PlayerDoll();
        // The scripts are told the agent's destination, not the drawn target, as the agent may
        // have settled on a slightly different point.
        if (engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr)
            ClientFramework::CallMethod("EventManager", "OnGlobalEvent", std::string("AdventureNpcRandomWalkTargetPos"), index,
                                        agent->destination());
        return;
    }
}

// Turns the doll's transform to the player's doll. Both have to exist; the node's position does
// not change.
void AdventureLevelCtrl::LetNpcFaceToPlayer(int32_t index) {
    DollControl* doll = NodeDoll(index);
    PlayerMoveController* player = m_OwnPlayerMoveCtrl.get();
    DollControl* own = player ? player->PlayerDoll() : nullptr;
    if (doll && own) doll->transform()->LookAt(own->transform()->position());
}

void AdventureLevelCtrl::LetPlayerFaceToNpc(int32_t index) {
    DollControl* doll = NodeDoll(index);
    PlayerMoveController* player = m_OwnPlayerMoveCtrl.get();
    DollControl* own = player ? player->PlayerDoll() : nullptr;
    if (doll && own) own->transform()->LookAt(doll->transform()->position());
}

// Replaces all three callbacks together; an empty one switches that kind of contact off.
void AdventureLevelCtrl::SetEventRangeFunc(ObjectFunc enter, ObjectFunc exit, StayFunc stay) {
    m_kEventRangeEnterFunc = std::move(enter);
    m_kEventRangeExitFunc = std::move(exit);
    m_kEventRangeStayFunc = std::move(stay);
}

// The wait advances with Update and is cleared by ResetAll, so a call still pending when the level
// is disabled does not happen.
void AdventureLevelCtrl::DelayCallLuaFunction(float seconds, std::function<void()> callback) {
    if (callback) m_TimeMgr.Wait(seconds, std::move(callback));
}

// ---- camera ----

bool AdventureLevelCtrl::overlayMode() const { return m_bUseSubCamera && m_kPlayerCamera; }

void AdventureLevelCtrl::SetUseSubCamera(bool use) {
    m_bUseSubCamera = use;
    SetupCamera();
}

// The cameras have to be set up first, since the switch screen is handed the ones that SetupCamera
// found or created.
void AdventureLevelCtrl::InitLevel() {
    SetupCamera();
    SetupSwitchScreen();
}

// Names count at the moment the camera is set up: SetupCamera reads the list when it creates the
// sub camera or first takes the camera module. A name added later does not change a camera that is
// already prepared.
void AdventureLevelCtrl::AddCameraLayerNames(const std::string& layerName) {
    if (std::find(m_CameraLayerNames.begin(), m_CameraLayerNames.end(), layerName) == m_CameraLayerNames.end())
        m_CameraLayerNames.push_back(layerName);
}

void AdventureLevelCtrl::SetupCamera() {
    if (m_bUseSubCamera) {
        // The sub camera is created once; later calls merely show it again, so its layers and
        // clear flags stay as first set.
        if (!m_kPlayerCamera) {
            m_kPlayerCamera = SubCamera::CreateSubCamera("PlayerCamera", m_CameraLayerNames);
            if (SubCamera* sub = m_kPlayerCamera.get()) {
                sub->SetSubCameraClearFlags(engine::CameraClearFlags::Depth);
                if (engine::Camera* main = sub->LastMainCamera()) m_MainCameraOrginPos = main->transform()->position();
            }
        }
        if (SubCamera* sub = m_kPlayerCamera.get()) sub->ShowSubCamera(true);
        return;
    }
    // The module is taken once, so the layer bits are added a single time. Without a game manager
    // nothing is stored, and a later call can try again.
    if (m_kCameraModule || !AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game)) return;
    m_kCameraModule = CameraModule::FromGameManager();
    engine::Camera* cam = m_kCameraModule ? m_kCameraModule->GetCamera() : nullptr;
    if (!cam) return;
    // Starts from the camera's present mask, so layers it already draws stay visible. A name that
    // resolves to layer 8 adds the bit 256, and an unknown name, which gives a negative number, is
    // skipped because a shift by it is undefined.
    int mask = cam->cullingMask();
    for (const std::string& name : m_CameraLayerNames)
        if (int layer = engine::LayerMask::NameToLayer(name); layer >= 0) mask |= 1 << layer;
    cam->SetCullingMask(mask);
}

// Rebuilds the camera list from empty, so repeated calls do not add a camera twice. In overlay
// mode both the sub camera and the main camera beneath it belong to the picture; otherwise the
// module's camera is enough.
void AdventureLevelCtrl::SetupSwitchScreen() {
    UI_SwitchScreen_Update* sw = UI_SwitchScreen_Update::Instance();
    if (!sw) return;
    sw->ClearCamera();
    sw->AddCamera(GetUICamera());
    if (SubCamera* sub = overlayMode() ? m_kPlayerCamera.get() : nullptr) {
        sw->AddCamera(sub->Sub_Camera());
        sw->AddCamera(sub->LastMainCamera());
    } else if (m_kCameraModule) {
        sw->AddCamera(m_kCameraModule->GetCamera());
    }
}

void AdventureLevelCtrl::SetMainCameraPos(const glm::vec3& position) {
    if (overlayMode()) {
        m_kPlayerCamera->SetMainCameraPos(position);
    } else if (m_kCameraModule) {
        // The module keeps a position of its own, which GetMainCamreaPos reads back. It is set
        // together with the camera's transform, so the two agree within this frame.
        m_kCameraModule->SetPos(position);
        if (engine::Camera* cam = m_kCameraModule->GetCamera()) cam->transform()->SetPosition(position);
    }
}

void AdventureLevelCtrl::SetMainCameraRot(const glm::vec3& eulerDegrees) {
    if (overlayMode()) {
        m_kPlayerCamera->SetMainCameraRot(eulerDegrees);
    } else if (m_kCameraModule) {
        m_kCameraModule->SetRot(engine::Quaternions::Euler(eulerDegrees));
        if (engine::Camera* cam = m_kCameraModule->GetCamera()) cam->transform()->SetRotation(m_kCameraModule->Rot());
    }
}

glm::vec3 AdventureLevelCtrl::GetMainCamreaPos() {
    if (overlayMode()) {
        engine::Camera* main = m_kPlayerCamera->LastMainCamera();
        return main ? main->transform()->position() : glm::vec3(0.0f);
    }
    return m_kCameraModule ? m_kCameraModule->Pos() : glm::vec3(0.0f);
}

// Puts the camera at its start relative to the player. With a player at (10, 2, 0) and
// m_CameraPosOffset (0, -3, 8), the camera goes to (10, 5, -8), and that z is what the follow
// keeps from then on.
void AdventureLevelCtrl::ResetCameraPos(const glm::vec3& playerPos) {
    m_CameraOriginPos = playerPos - m_CameraPosOffset;
    SetMainCameraPos(m_CameraOriginPos);
    SetMainCameraRot(m_CameraRot);
    // Measured from the position really in use, so it has to come after SetMainCameraPos. In the
    // example above it gives (0, -3, 8) again.
    m_CameraAndPlayerOffset = playerPos - GetMainCamreaPos();
}

void AdventureLevelCtrl::SetCameraPosLimit(const glm::vec3& left, const glm::vec3& right) {
    m_vCameraLeftLimit = left;
    m_vCameraRightLimit = right;
}

// The zero vector stands for no held position, as CheckCamrea tests for it.
void AdventureLevelCtrl::ResetLastOkCameraPos() {
    m_LastOkCameraPos_Left = glm::vec3(0.0f);
    m_LastOkCameraPos_Right = glm::vec3(0.0f);
}

// Outside overlay mode this is the module's camera, so callers get the camera that shows the level
// in either mode.
engine::Camera* AdventureLevelCtrl::GetSubCamera() const {
    if (overlayMode()) return m_kPlayerCamera->Sub_Camera();
    return m_kCameraModule ? m_kCameraModule->GetCamera() : nullptr;
}

engine::Camera* AdventureLevelCtrl::GetUICamera() const { return UIManager::UICamera(); }

void AdventureLevelCtrl::SetSwitchScreenParam(int depth, int height) {
    if (auto* sw = UI_SwitchScreen_Update::Instance()) sw->SetSwitchScreenParam(depth, height);
}

void AdventureLevelCtrl::DoSwitchScreen(float startDelay, float endDelay, bool autoCloseBlackBG, std::function<void()> callback) {
    // Without a switch screen nothing is played and the callback is not run.
    if (auto* sw = UI_SwitchScreen_Update::Instance()) sw->DoCaptureAndPlay(startDelay, endDelay, autoCloseBlackBG, std::move(callback));
}

void AdventureLevelCtrl::SetSwitchScreenBlackBGShow(bool show) {
    if (auto* sw = UI_SwitchScreen_Update::Instance()) sw->SetBlackBGShow(show);
}

void AdventureLevelCtrl::SetSwitchScreenPrefabName(const std::string& prefab, const std::string& doorPrefab) {
    UI_SwitchScreen_Update::SetPrefabName(prefab, doorPrefab);
}

void AdventureLevelCtrl::ReleaseSwitchScreen() { UI_SwitchScreen_Update::ReleaseAll(); }

engine::Transform* AdventureLevelCtrl::OwnPlayerTransform() const {
    PlayerMoveController* player = m_OwnPlayerMoveCtrl.get();
    return player ? player->transform() : nullptr;
}

void AdventureLevelCtrl::UpdateCameraPos() {
    if (!m_CanUpdateCameraPos) return;
    engine::Transform* player = OwnPlayerTransform();
    if (!player) return;
    glm::vec3 p = player->position();
    // The camera follows in x and y, while z stays at the start value, so walking into the depth
    // does not move it. With the offset (0, -3, 8), a player at (12, 2, 4) gives (12, 5, -8).
    glm::vec3 candidate(p.x - m_CameraAndPlayerOffset.x, p.y - m_CameraAndPlayerOffset.y, m_CameraOriginPos.z);
    SetMainCameraPos(CheckCamrea(candidate));
}

// Returns where the camera may go: the candidate itself, or a held position while a limit marker
// is in view. The view is taken from the main camera as it stands now, and the marker's direction
// is measured from the candidate. Without a main camera the candidate passes unchecked.
glm::vec3 AdventureLevelCtrl::CheckCamrea(const glm::vec3& c) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return c;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const engine::Ray centre = cam->ScreenPointToRay(glm::vec3(float(w / 2), float(h / 2), 0));
    const engine::Ray left = cam->ScreenPointToRay(glm::vec3(0, float(h / 2), 0));
    const engine::Ray right = cam->ScreenPointToRay(glm::vec3(float(w), float(h / 2), 0));
    // The horizontal plane of the view: through the left and right rays' origins and a point ahead.
    glm::vec3 a = left.origin, b = centre.origin + cam->transform()->forward(), d = right.origin;
    // The sign of the normal does not matter, as it serves only to project onto the plane.
    glm::vec3 normal = engine::Vectors::Normalize(glm::cross(b - a, d - a));

    auto inView = [&](engine::GameObject* marker, const engine::Ray& edge) {
        glm::vec3 m = marker->transform()->position();
        // The height difference is set to zero, so a marker counts by its place on the ground and
        // can stand at any height.
        glm::vec3 onPlane = engine::Vectors::ProjectOnPlane(glm::vec3(m.x - c.x, 0, m.z - c.z), normal);
        // Half the horizontal viewing angle. The dot product is clamped because rounding can push
        // it just past 1, where acos returns NaN and the comparison below would fail. With an edge
        // at 30 degrees, a marker at 25 is in view and one at 35 is not.
        float edgeAngle = std::acos(std::clamp(glm::dot(edge.direction, centre.direction), -1.0f, 1.0f));
        float markerAngle =
            std::acos(std::clamp(glm::dot(engine::Vectors::Normalize(onPlane), centre.direction), -1.0f, 1.0f));
        return edgeAngle > markerAngle;
    };
    // The first candidate that brings a marker into view is stored, and later ones return that
    // same position. The camera therefore stands still in x and y alike until the marker leaves
    // the view.
    auto hold = [&](glm::vec3& lastOk) {
        if (lastOk == glm::vec3(0.0f)) lastOk = c;
        return lastOk;
    };
    // The left marker is tested first, so it decides when both are in view.
    if (engine::GameObject* marker = m_vCameraLeftLimitObj.get(); marker && inView(marker, left)) return hold(m_LastOkCameraPos_Left);
    if (engine::GameObject* marker = m_vCameraRightLimitObj.get(); marker && inView(marker, right))
        return hold(m_LastOkCameraPos_Right);
    // With no marker in view both held positions are dropped, so the next approach to a limit
    // holds at a fresh place.
    ResetLastOkCameraPos();
    return c;
}

// ---- touch ----

void AdventureLevelCtrl::SetupGestures() {
    // Each recognizer is made only when it is absent, so a second call does not register it twice.
    // The callbacks reach the level through the reference, as the recognizers are shared with the
    // gesture system.
    engine::Ref<AdventureLevelCtrl> self(this);
    if (!m_TapRecognizer) {
        m_TapRecognizer = std::make_shared<engine::TapRecognizer>(TapMaxDuration, TapMaxDeltaMovement);
        m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
            if (AdventureLevelCtrl* me = self.get()) me->OnTap(tap);
        });
        engine::Gestures::Add(m_TapRecognizer);
    }
    if (!m_PanRecognizer) {
        // Registered so that pans are recognised as such; the level reads touches through the pad.
        m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.5f);
        m_PanRecognizer->minDistance = 0.5f;
        m_PanRecognizer->OnRecognized.Add([](engine::PanRecognizer&) { (void)DelayLuaFun::IsInCountDown(); });
        engine::Gestures::Add(m_PanRecognizer);
    }
    if (!m_TouchPadRecognizer) {
        m_TouchPadRecognizer = std::make_shared<engine::TouchPadRecognizer>(
            engine::Rect(0, 0, float(engine::Screen::width()), float(engine::Screen::height())));
        m_TouchPadRecognizer->OnRecognized.Add([self](engine::TouchPadRecognizer& pad) {
            if (AdventureLevelCtrl* me = self.get()) me->OnPan(pad);
        });
        m_TouchPadRecognizer->OnComplete.Add([self](engine::TouchPadRecognizer&) {
            if (AdventureLevelCtrl* me = self.get()) me->OnPanEnd();
        });
        engine::Gestures::Add(m_TouchPadRecognizer);
    }
}

void AdventureLevelCtrl::ReleaseGestures() {
    // During shutdown the world can be gone before the level. Unregistering is then skipped, and
    // the recognizers are just let go.
    bool live = engine::World::TryCurrent() != nullptr;
    auto drop = [&](auto& recognizer) {
        if (recognizer && live) engine::Gestures::Remove(recognizer.get());
        recognizer.reset();
    };
    drop(m_TapRecognizer);
    drop(m_PanRecognizer);
    drop(m_TouchPadRecognizer);
}

// Two separate thresholds: the first is compared in OnPan, the second goes to the pan recognizer.
// The second holds for the current recognizer alone; one made after a disable starts at 0.5 again.
void AdventureLevelCtrl::SetPanCheckMoveValue(float threshold, float panDistanceCm) {
    m_fPanCheckMoveValue = threshold;
    if (m_PanRecognizer) m_PanRecognizer->minDistance = panDistanceCm;
}

void AdventureLevelCtrl::AddExcludeOnUGUIModuleList(const std::string& moduleName) {
    if (m_TapRecognizer) engine::GestureRecognizer::AddExcludeUIModuleList(moduleName);
}

// Keeps the camera it found and searches again once that one is gone. The game manager's camera is
// preferred, with the engine's main camera as the fallback.
engine::Camera* AdventureLevelCtrl::CurCamera() {
    if (engine::Camera* cam = m_currentCam.get()) return cam;
    CameraModule* module = CameraModule::FromGameManager();
    engine::Camera* cam = module ? module->GetCamera() : nullptr;
    if (!cam) cam = engine::Camera::main();
    m_currentCam = cam;
    return cam;
}

void AdventureLevelCtrl::OnTap(engine::TapRecognizer& tap) {
    if (DelayLuaFun::IsInCountDown()) return;
    // The countdown starts before the other checks, so a tap that is then ignored, because
    // clicking is off or a pan is running, still holds back the next one.
    DelayLuaFun::SetNow();
    if (!CanClick || m_IsPan) return;
    engine::Camera* cam = CurCamera();
    if (!cam) return;
    m_Ray = cam->ScreenPointToRay(glm::vec3(tap.position(), 0.0f));
    m_Hits = engine::Physics::RaycastAll(m_Ray, 1000.0f, ~0);
    if (m_Hits.empty()) return;
    std::sort(m_Hits.begin(), m_Hits.end(), RayHitComparer::Comparer);
    // One tap reports every object along the ray, in the order the comparer gives, so the script
    // chooses which to act on. A hit without a collider is passed as null. The callback is tested
    // per hit, as it may be cleared by the call before.
    for (const engine::RaycastHit& hit : m_Hits)
        if (m_TapCallback) m_TapCallback(hit.collider ? hit.collider->gameObject() : nullptr);
}

// The first event of a touch just marks the start. While the finger is beyond the threshold, each
// further event calls the callback again with that start position, not the current one.
void AdventureLevelCtrl::OnPan(engine::TouchPadRecognizer& pad) {
    if (DelayLuaFun::IsInCountDown() || !CanClick) return;
    if (!m_BeginTouch) {
        m_BeginTouch = true;
        m_TouchPan_StartPos = pad.position();
    }
    // The distance is taken from the start, not from the last event, so a slow drag counts as
    // well. With a threshold of 10 and a start at (100, 100), the point (106, 108) is exactly 10
    // away and not yet a pan, while (107, 108) is.
    if (glm::distance(m_TouchPan_StartPos, pad.position()) > m_fPanCheckMoveValue) {
        m_IsPan = true;
        if (m_PanLeftCallback) m_PanLeftCallback(m_TouchPan_StartPos);
    }
}

// Clears the pan flag, which lets taps through again, and the start mark, so the next touch
// records a start of its own.
void AdventureLevelCtrl::OnPanEnd() {
    m_BeginTouch = false;
    m_IsPan = false;
    m_TouchPan_StartPos = glm::vec2(0.0f);
}

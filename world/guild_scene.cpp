/*
 * Runs the guild and home scenes, where each component owns the dolls standing in its scene and
 * reports tapped object names through a callback. Recognizers are made in OnEnable and dropped in
 * OnDisable. A tap passes the shared throttle, then a UI test, then a raycast before it is
 * reported. The guild keeps move controllers by user id and builds the doll's node name from the
 * same id, so the two must be added and removed together. The home has one own player under a
 * fixed node name.
 */
#include "world/guild_scene.h"

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "ui/bubble_info.h"
#include "ui/delay_lua_fun.h"
#include "world/battle_services.h"
#include "world/doll_control.h"
#include "world/hub_input.h"
#include "world/player_move_controller.h"

using ClientFramework::DelayLuaFun;

namespace {

// Replaces the first "{0}" only. The text must contain it, since std::string::replace throws when
// find returned npos. "PlayerDoll[{0}] is null" with id 7 becomes "PlayerDoll[7] is null".
std::string Format(const char* text, int32_t id) {
    std::string s(text);
    s.replace(s.find("{0}"), 3, std::to_string(id));
    return s;
}

// The recognizer is registered here as well as returned; the owner keeps the pointer so that
// Forget can unregister it later.
std::shared_ptr<engine::TapRecognizer> MakeTap(float maxDuration, float maxMovement) {
    auto tap = std::make_shared<engine::TapRecognizer>(maxDuration, maxMovement);
    engine::Gestures::Add(tap);
    return tap;
}

// Accepts an empty pointer. Unregistering needs the raw pointer, so it comes before the reset.
void Forget(std::shared_ptr<engine::TapRecognizer>& r) {
    if (r) engine::Gestures::Remove(r.get());
    r.reset();
}

// A tap passes the shared click throttle, stamping it.
bool PassThrottle() {
    // A refused tap leaves the stamp alone, so rapid tapping does not prolong the countdown.
    if (DelayLuaFun::IsInCountDown()) return false;
    DelayLuaFun::SetNow();
    return true;
}

}  // namespace

// ---- guild ----

GameGuildSceneControl* GameGuildSceneControl::m_instance = nullptr;
// Radius for the RandomPoint overload that takes none. RandomRun passes its own radius and does
// not follow this value.
float GameGuildSceneControl::m_range = 3;

// Copies the settings and the hero root only. The callbacks, recognizers, players and registered
// points start empty, so a copy never shares the source's players.
GameGuildSceneControl::GameGuildSceneControl(const GameGuildSceneControl& o)
    : SceneDollBase(o),
      TapMaxDuration(o.TapMaxDuration),
      TapMaxDeltaMovement(o.TapMaxDeltaMovement),
      m_fPanCheckMoveValue(o.m_fPanCheckMoveValue),
      m_OtherHeroRoot(o.m_OtherHeroRoot),
      PlayerMoveSpeed(o.PlayerMoveSpeed),
      PlayerMoveAcceleration(o.PlayerMoveAcceleration),
      PlayerMoveAniSpeed(o.PlayerMoveAniSpeed),
      IsCanJoyStickUntilAutoGoto(o.IsCanJoyStickUntilAutoGoto),
      m_fUIPenetrate_x(o.m_fUIPenetrate_x),
      m_fUIPenetrate_y(o.m_fUIPenetrate_y) {}

GameGuildSceneControl::~GameGuildSceneControl() {
    if (m_instance == this) m_instance = nullptr;
}

void GameGuildSceneControl::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    if (f.contains("m_OtherHeroRoot")) m_OtherHeroRoot = engine::ReferenceField<engine::Transform>(f, "m_OtherHeroRoot");
    // The current value is handed in as the fallback for a field that is not given.
    TapMaxDuration = NumberOr(f, "TapMaxDuration", TapMaxDuration);
    TapMaxDeltaMovement = NumberOr(f, "TapMaxDeltaMovement", TapMaxDeltaMovement);
    PlayerMoveSpeed = NumberOr(f, "PlayerMoveSpeed", PlayerMoveSpeed);
    PlayerMoveAcceleration = NumberOr(f, "PlayerMoveAcceleration", PlayerMoveAcceleration);
}

void GameGuildSceneControl::RemapReferences(const engine::ReferenceMap& map) { map.Remap(m_OtherHeroRoot); }

void GameGuildSceneControl::Awake() { m_instance = this; }

void GameGuildSceneControl::OnEnable() {
    // Enabling claims the pointer again, so with several components GetInst returns the one that
    // was awakened or enabled last.
    m_instance = this;
    BubbleInfo::SetUICanvas3DObjShow(true);
    // The handlers hold a Ref instead of a bare this and test it on each call, so a gesture that
    // arrives after the component is gone is ignored.
    engine::Ref<GameGuildSceneControl> self(this);
    if (!m_TapRecognizer) {
        m_TapRecognizer = MakeTap(TapMaxDuration, TapMaxDeltaMovement);
        m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
            if (auto* me = self.get()) me->OnTap(tap);
        });
    }
    if (!m_TouchPadRecognizer) {
        // The pad area takes the screen size at this moment; a different size is picked up only
        // when the recognizer is rebuilt by a disable and enable.
        m_TouchPadRecognizer = std::make_shared<engine::TouchPadRecognizer>(
            engine::Rect(0, 0, float(engine::Screen::width()), float(engine::Screen::height())));
        m_TouchPadRecognizer->OnRecognized.Add([self](engine::TouchPadRecognizer& pad) {
            if (auto* me = self.get()) me->OnTouchPad(pad);
        });
        m_TouchPadRecognizer->OnComplete.Add([self](engine::TouchPadRecognizer& pad) {
            if (auto* me = self.get()) me->OnTouchPadEnd(pad);
        });
        engine::Gestures::Add(m_TouchPadRecognizer);
    }
}

void GameGuildSceneControl::OnDisable() {
    // Dropping the recognizer also lets the next OnEnable build one from the current
    // TapMaxDuration and TapMaxDeltaMovement.
    Forget(m_TapRecognizer);
    if (m_TouchPadRecognizer) engine::Gestures::Remove(m_TouchPadRecognizer.get());
    m_TouchPadRecognizer.reset();
}

void GameGuildSceneControl::OnDestroy() {
    SceneDollBase::OnDestroy();
    Release();
    if (m_instance == this) m_instance = nullptr;
}

void GameGuildSceneControl::OnTap(engine::TapRecognizer& tap) {
    // The throttle is asked first, so even a tap that then lands on the UI or hits nothing starts
    // the countdown.
    if (!PassThrottle()) return;
    if (!HubInput::CountsOverUI(tap, m_fUIPenetrate_x, m_fUIPenetrate_y)) return;
    std::vector<engine::RaycastHit> hits = HubInput::HitsAt(HubInput::RayCamera(m_currentCam), tap.position());
    if (hits.empty()) return;
    OnClickObjFunc(hits);
}

void GameGuildSceneControl::OnClickObjFunc(const std::vector<engine::RaycastHit>& hits) {
    // Hits without an object are passed over: "Door", none, "Wall" reports "Wall". ClickObjParam
    // keeps its value when no hit has an object.
    for (const auto& hit : hits)
        if (engine::GameObject* go = hit.gameObject()) ClickObjParam = go->name();
    if (GetClickObjFun) GetClickObjFun(ClickObjParam);
}

// The first event of a touch fixes the start point and later ones are measured against it. The
// callback gets that start, not the current position, and fires on every event beyond the
// threshold. With a threshold of 1 and a start of (100, 100), (101, 100) is not yet far enough,
// while (102, 100) reports (100, 100). The countdown is only read here, so dragging does not hold
// back taps.
void GameGuildSceneControl::OnTouchPad(engine::TouchPadRecognizer& pad) {
    if (DelayLuaFun::IsInCountDown()) return;
    if (!m_BeginTouch) {
        m_BeginTouch = true;
        m_TouchPan_StartPos = pad.position();
    }
    if (glm::distance(pad.position(), m_TouchPan_StartPos) > m_fPanCheckMoveValue && m_PanLeftCallback)
        m_PanLeftCallback(m_TouchPan_StartPos);
}

void GameGuildSceneControl::OnTouchPadEnd(engine::TouchPadRecognizer&) {
    // Clearing the flag makes the next touch record its own start instead of measuring from the
    // old one.
    m_BeginTouch = false;
    m_TouchPan_StartPos = glm::vec2(0.0f);
}

void GameGuildSceneControl::AddExcludeOnUGUIModuleList(const std::string& moduleName) {
    // The list belongs to GestureRecognizer as a whole, not to this recognizer. The test only
    // means that a call while the component has no recognizer does nothing.
    if (m_TapRecognizer) engine::GestureRecognizer::AddExcludeUIModuleList(moduleName);
}

void GameGuildSceneControl::SetJoyStickUIPenetrateArea(float x, float y) {
    m_fUIPenetrate_x = x;
    m_fUIPenetrate_y = y;
}

// Returns null for an unknown id and also for an entry whose controller is gone, so callers must
// test the result.
PlayerMoveController* GameGuildSceneControl::Player(int32_t userId) const {
    auto it = m_AllPlayerMoveCtrlDic.find(userId);
    return it == m_AllPlayerMoveCtrlDic.end() ? nullptr : it->second.get();
}

void GameGuildSceneControl::CreateOtherPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name,
                                              const glm::vec3& bornPos, bool randomRun, int32_t bubbleOffset, bool isMe) {
    // Creating an id again replaces its player. The node name depends on the id alone, so the old
    // doll has to go first.
    RemoveOnePlayer(userId);
    std::string nodeName = "OtherPlayer_" + std::to_string(userId);
    DollControl* doll = AddModelDollAsync(model, scale, nodeName, m_OtherHeroRoot.get(), bornPos, DollTypeEnum::OtherPlayer,
                                          true, false, true, nullptr);
    if (!doll) return;
    // The scale is a percentage: 150 gives 1.5 on each axis.
    doll->transform()->SetLocalScale(glm::vec3(float(scale) / 100.0f));
    // The own player starts at angle 0, the others at a random whole number.
    doll->SetBornPos(bornPos, isMe ? 0.0f : float(engine::Random::Range(0, 360)));
    doll->HPOffsetY = bubbleOffset;
    engine::GameObject* node = doll->gameObject();
    auto* move = node->GetComponent<PlayerMoveController>();
    // A controller already on the node is reused, so the node does not get a second one.
    if (!move) move = node->AddComponent<PlayerMoveController>();
    // A missing doll is only logged; the controller is still set up and registered.
    if (!move->PlayerDoll()) engine::Log::Error(Format("PlayerDoll[{0}] is null", userId));
    move->PlayerID = userId;
    move->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
    // isMe takes precedence over randomRun, so the own player never wanders by itself.
    if (isMe) {
        move->SetIsOwePlayer(true);
        move->SetIsCanJoyStickUntilAutoGoto(IsCanJoyStickUntilAutoGoto);
        move->SetIsJoyStickMode(true);
    } else if (randomRun) {
        SetCDTimeCallbackWithDelay(engine::Random::Range(1.0f, 10.0f), engine::Random::Range(5.0f, 10.0f),
                                   [this, userId] { RandomRun(userId); });
    }
    move->SetPlayerName(name, true, 0, 0.1f);
    m_AllPlayerMoveCtrlDic[userId] = move;
}

void GameGuildSceneControl::RandomRun(int32_t userId) {
    // An empty map has no entry to pick, and the iterator is dereferenced below.
    if (m_SceneObjsDic.empty()) return;
    auto it = m_SceneObjsDic.begin();
    // The offset must stay below the map's size: with 4 points it may be 0 to 3, as 4 would land
    // on end().
    std::advance(it, engine::Random::Range(0, int(m_SceneObjsDic.size())));
    PlayerMoveController* move = Player(userId);
    engine::GameObject* point = it->second.get();
    if (!move || !point) return;
    glm::vec3 target;
    RandomPoint(point->transform()->position(), 3, target);
    // GotoTarget needs somewhere to write this; the result is not used here.
    bool inRange = false;
    move->GotoTarget(target, true, inRange);
}

// The result comes back through point, and the return value is always true.
bool GameGuildSceneControl::RandomPoint(const glm::vec3& centre, float radius, glm::vec3& point) {
    point = HubInput::RandomPoint(centre, radius);
    return true;
}

void GameGuildSceneControl::RemoveOnePlayer(int32_t userId) {
    auto it = m_AllPlayerMoveCtrlDic.find(userId);
    if (it == m_AllPlayerMoveCtrlDic.end()) return;
    // The controller may already be gone, yet the doll is still removed by name. The entry is
    // erased last because the iterator is read until then.
    if (PlayerMoveController* move = it->second.get()) move->Release(true);
    RemoveModelDoll("OtherPlayer_" + std::to_string(userId), true, true);
    m_AllPlayerMoveCtrlDic.erase(it);
}

// Does not go through RemoveOnePlayer, because erasing an entry inside this loop would invalidate
// the iterator it stands on. The map is cleared once at the end.
void GameGuildSceneControl::RemoveAllPlayer() {
    for (auto& [id, ref] : m_AllPlayerMoveCtrlDic) {
        if (PlayerMoveController* move = ref.get()) move->Release(false);
        RemoveModelDoll("OtherPlayer_" + std::to_string(id), true, true);
    }
    m_AllPlayerMoveCtrlDic.clear();
}

void GameGuildSceneControl::Release() {
    BattleServices::Get().RemoveAllShadowCasterList();
    RemoveAllPlayer();
    BubbleInfo::SetUICanvas3DObjShow(true);
    ReleaseAll();
}

bool GameGuildSceneControl::OnePlayerGoto(int32_t userId, const glm::vec3& position) {
    PlayerMoveController* move = Player(userId);
    bool inRange = false;
    // False for an unknown player, otherwise whatever GotoTarget answers.
    return move && move->GotoTarget(position, true, inRange);
}

void GameGuildSceneControl::SetSceneObjPos(int32_t pointId, engine::GameObject* object) {
    m_SceneObjsDic.try_emplace(pointId, object);
}

bool GameGuildSceneControl::GetSceneObjPos(int32_t pointId, glm::vec3& position) const {
    auto it = m_SceneObjsDic.find(pointId);
    // An id never registered and an object that has since gone are treated alike. The return value
    // is what tells this zero position from a point really placed at the origin.
    if (it == m_SceneObjsDic.end() || !it->second) {
        position = glm::vec3(0.0f);
        return false;
    }
    position = it->second->transform()->position();
    return true;
}

void GameGuildSceneControl::ModifyPlayerNickName(int32_t userId, const std::string& name) {
    if (PlayerMoveController* move = Player(userId)) move->SetPlayerName(name, true, 0, 0.1f);
}

void GameGuildSceneControl::SetOnePlayerHeadWord(int32_t userId, const std::string& word, float hideTime, bool rotateWithCamera) {
    if (PlayerMoveController* move = Player(userId)) move->SetPlayerHeadWord(word, hideTime, rotateWithCamera, false, 0, 0.1f);
}

// ---- home ----

GameHomeSceneControl* GameHomeSceneControl::m_instance = nullptr;

GameHomeSceneControl::GameHomeSceneControl(const GameHomeSceneControl& o)
    : SceneDollBase(o),
      m_OwnHeroRoot(o.m_OwnHeroRoot),
      m_SceneObjsRoot(o.m_SceneObjsRoot),
      TapMaxDuration(o.TapMaxDuration),
      TapMaxDeltaMovement(o.TapMaxDeltaMovement) {}

GameHomeSceneControl::~GameHomeSceneControl() {
    if (m_instance == this) m_instance = nullptr;
}

void GameHomeSceneControl::Deserialize(const nlohmann::json& f) {
    if (f.contains("m_OwnHeroRoot")) m_OwnHeroRoot = engine::ReferenceField<engine::Transform>(f, "m_OwnHeroRoot");
    if (f.contains("m_SceneObjsRoot")) m_SceneObjsRoot = engine::ReferenceField<engine::Transform>(f, "m_SceneObjsRoot");
    TapMaxDuration = engine::NumberOr(f, "TapMaxDuration", TapMaxDuration);
    TapMaxDeltaMovement = engine::NumberOr(f, "TapMaxDeltaMovement", TapMaxDeltaMovement);
}

void GameHomeSceneControl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_OwnHeroRoot);
    map.Remap(m_SceneObjsRoot);
}

void GameHomeSceneControl::Awake() { m_instance = this; }

void GameHomeSceneControl::OnEnable() {
    // Keeps a repeated enable from registering a second recognizer, which would report each tap
    // twice.
    if (m_TapRecognizer) return;
    m_TapRecognizer = MakeTap(TapMaxDuration, TapMaxDeltaMovement);
    engine::Ref<GameHomeSceneControl> self(this);
    m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
        if (auto* me = self.get()) me->OnTap(tap);
    });
}

void GameHomeSceneControl::OnDisable() {
    Forget(m_TapRecognizer);
    // Brings the canvas back if SetCanHideObjShowState had hidden it.
    BubbleInfo::SetUICanvas3DObjShow(true);
}

void GameHomeSceneControl::OnDestroy() {
    SceneDollBase::OnDestroy();
    if (m_instance == this) m_instance = nullptr;
}

void GameHomeSceneControl::OnTap(engine::TapRecognizer& tap) {
    // The order matters: a tap on the UI is dropped but has already stamped the throttle. Unlike
    // the guild, there is no area where taps on the UI still count.
    if (!PassThrottle() || tap.isOnUGUI()) return;
    std::vector<engine::RaycastHit> hits = HubInput::HitsAt(HubInput::RayCamera(m_currentCam), tap.position());
    if (hits.empty()) return;
    OnClickObjFunc(hits);
}

void GameHomeSceneControl::OnClickObjFunc(const std::vector<engine::RaycastHit>& hits) {
    // Only the first hit is looked at; if it has no object, the next ones are not tried and
    // ClickObjParam keeps its value.
    if (!hits.empty())
        if (engine::GameObject* go = hits.front().gameObject()) ClickObjParam = go->name();
    if (GetClickObjFun) GetClickObjFun(ClickObjParam);
}

void GameHomeSceneControl::AddExcludeOnUGUIModuleList(const std::string& moduleName) {
    if (m_TapRecognizer) engine::GestureRecognizer::AddExcludeUIModuleList(moduleName);
}

void GameHomeSceneControl::CreateHomePlayer(const std::string& model, int32_t scale, int32_t userId, const std::string&,
                                            const glm::vec3&) {
    // The node name is the same for every own player, so the previous one must be released before
    // a new one is added.
    ReleaseObj();
    engine::Ref<GameHomeSceneControl> self(this);
    DollControl* doll = AddModelDollAsync(model, scale, "OwnPlayer", m_OwnHeroRoot.get(), glm::vec3(0.0f), DollTypeEnum::Player,
                                          false, false, false, [self](DollControl* loaded) {
                                              // Runs once the model is there, by which time the
                                              // component may be gone, so it is reached through
                                              // the Ref and tested.
                                              GameHomeSceneControl* me = self.get();
                                              if (!me || !loaded || !loaded->ModelObj()) return;
                                              // ReleaseObj has cleared the controller and it is
                                              // set again only after AddModelDollAsync returns, so
                                              // a callback that ran during that call would skip
                                              // this step.
                                              if (PlayerMoveController* move = me->m_OwnPlayerMoveCtrl.get()) move->UpdateCapsuleCollider();
                                              // The search includes inactive objects, hence the
                                              // activeSelf test. The first active one is switched
                                              // off as a whole object, not just its collider, and
                                              // the rest are left: with A inactive and B and C
                                              // active, only B goes off.
                                              for (auto* box : loaded->ModelObj()->GetComponentsInChildren<engine::BoxCollider>(true))
                                                  if (box->gameObject()->activeSelf()) {
                                                      box->gameObject()->SetActive(false);
                                                      break;
                                                  }
                                              BattleServices::Get().AddShadowCasterList(loaded->ModelObj(), true, true);
                                          });
    if (!doll) return;
    doll->transform()->SetLocalPosition(glm::vec3(0.0f));
    auto* move = doll->GetComponent<PlayerMoveController>();
    if (!move) move = doll->gameObject()->AddComponent<PlayerMoveController>();
    move->PlayerID = userId;
    move->SetIsOwePlayer(true);
    m_OwnPlayerMoveCtrl = move;
}

void GameHomeSceneControl::ReleaseObj() {
    PlayerMoveController* move = m_OwnPlayerMoveCtrl.get();
    // Without a controller nothing is done at all, and the shadow list is left as it is.
    if (!move) return;
    BattleServices::Get().RemoveAllShadowCasterList();
    RemoveModelDoll("OwnPlayer", true, true);
    move->Release(false);
    m_OwnPlayerMoveCtrl.reset();
}

void GameHomeSceneControl::ResetModelShadowCaster() {
    // Emptied before adding, so the model is not listed twice. With no model loaded the list
    // simply stays empty.
    BattleServices::Get().RemoveAllShadowCasterList();
    PlayerMoveController* move = m_OwnPlayerMoveCtrl.get();
    DollControl* doll = move ? move->PlayerDoll() : nullptr;
    if (doll && doll->ModelObj()) BattleServices::Get().AddShadowCasterList(doll->ModelObj(), true, true);
}

void GameHomeSceneControl::SetCanHideObjShowState(bool show, bool hidePlayer) {
    PlayerMoveController* move = m_OwnPlayerMoveCtrl.get();
    DollControl* doll = move ? move->PlayerDoll() : nullptr;
    // The player is touched only when hidePlayer is true, and then follows show. After a call with
    // (false, true) it takes (true, true) to bring the player back; (true, false) leaves it
    // hidden.
    if (hidePlayer && doll && doll->ModelObj()) doll->ModelObj()->SetActive(show);
    // Covers only the root's first child, and the count is tested because GetChild(0) needs one.
    // Colliders on inactive objects are included. They are merely enabled or disabled, so the
    // objects themselves stay active.
    if (engine::Transform* root = m_SceneObjsRoot.get(); root && root->childCount() > 0)
        for (auto* c : root->GetChild(0)->gameObject()->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(show);
    BubbleInfo::SetUICanvas3DObjShow(show);
}

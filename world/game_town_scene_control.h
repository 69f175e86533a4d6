/*
 * Holds players, pets and NPCs in three separate maps of movement controllers and names the own
 * player by one id, m_OwnPlayerID. The inline position, walk, head-word and pet helpers for the
 * own player are the general per-id calls with that id filled in. Scene objects sit in an array
 * indexed by SceneObjEnum, and input results go out through callbacks that the scripts install as
 * a set. The enter, leave and camera sequences share state through flags, three of which together
 * suspend walking. A static pointer makes the controller reachable from anywhere.
 */
#pragma once
// The town hub: its function objects, the own player, other players (real or robot), pets and
// NPCs as dolls, taps and drags turned into script callbacks and camera zoom, area volumes that
// change the follow camera's view, and the home-door and camera sequences of entering and
// leaving. The scripts decide what happens; the controller supplies the scene mechanics.
#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "world/scene_doll_base.h"
#include "world/town_types.h"

namespace engine {
// Forward declarations are enough while this header only names these types in pointers, references
// and handles. An inline body that calls a method on one of them would need its full header here.
class Animator;
class AnimatorController;
class Camera;
class Collider;
class Material;
class PanRecognizer;
class TapRecognizer;
class TouchPadRecognizer;
}  // namespace engine

namespace GameBase {
class PoolCtrl;
}

class AreaEffectConfigObj;
class BubbleInfo;
class DollControl;
class HeadLookCamera;
class HeadLookCameraConfig;
class HeadLookCameraConfigObj;
class PlayerMoveController;

class GameTownSceneControl : public SceneDollBase {
public:
    GameTownSceneControl();
    // Declaring this copy constructor suppresses the implicit move constructor, so initialising a
    // controller from a temporary or a std::move also comes through here. A field added below is
    // copied only if this constructor deals with it.
    GameTownSceneControl(const GameTownSceneControl& other);
    ~GameTownSceneControl() override;

    // Hands back the shared pointer as it stands and never creates a controller, so a caller that
    // can run outside the town has to test it for null.
    static GameTownSceneControl* GetInst() { return m_instance; }

    // Scene data.
    engine::Ref<engine::GameObject> m_OwnHeroRoot, m_OtherHeroRoot, m_SceneObjsRoot;
    engine::Ref<engine::Animator> m_CameraMoveAnimator, m_HomeDoorAnimator;
    engine::Ref<engine::AnimatorController> m_RuntimeAnimatorController;
    std::vector<engine::Ref<engine::GameObject>> m_CabHideSceneRoot;
    engine::Ref<engine::Material> hologramMat;

    // Tunables the scripts may change; they reach what is created afterwards.
    float PlayerMoveSpeed = 8;
    bool MoveIsUseTimeDelta = true;
    float MoveDisPerFrame = 0.02f;
    float PlayerMoveAcceleration = 8;
    float PlayerMoveAniSpeed = 1;
    float OffsetOfDesAndMaster = 1;
    float OffsetOfPetAndMaster = 3;
    float m_fSyncPosTime = 3;
    bool IsCanJoyStickUntilAutoGoto = true;
    float CheckCameraCanViewLength = 0;
    float CheckCameraCanViewBound = 0.1f;
    float OwnPlayerLeaveHomeDoorOpenTime = 1;
    float OwnPlayerLeaveHomeAniTime = 2.5f;
    // A plain flag, not a counter: SetOwnPlayerCanClick just overwrites it. If two callers switch
    // clicks off and one switches them on again, clicks are on for both.
    bool CanClick = true;
    float TapMaxDuration = 0.5f;
    float TapMaxDeltaMovement = 5;
    // The radius used by the RandomPoint overload that takes none. Being static, it is shared by
    // all controllers and keeps a changed value after one of them is destroyed.
    static float m_range;

    // Native callbacks: a model arrived (id, LoadModelType); a drag began at a screen point.
    std::function<void(int32_t, int32_t)> m_OnLoadModelOkFunc;
    std::function<void(glm::vec2)> m_PanLeftCallback;
    // Readable and writable by the scripts; nothing in the scene calls them.
    std::function<void()> ClickObjFunc;
    std::function<void(glm::vec2)> PanLeftCallback;

    // Scene objects.
    void LoadSceneNode() {}
    bool GetSceneObjPos(SceneObjEnum value, glm::vec3& position) const;
    // The object comes back as a raw pointer that carries no ownership; use it while the scene
    // object lives rather than storing it.
    bool GetSceneObj(SceneObjEnum value, engine::GameObject*& object) const;
    bool GetSceneBubbleInfo(SceneObjEnum value, BubbleInfo*& label) const;
    static bool ChangeGameObjectNameToSceneObjEnum(const std::string& name, SceneObjEnum& value) {
        return Town::SceneObjFromName(name, value);
    }
    static glm::vec3 WorldToScreenPoint(const glm::vec3& position);
    engine::GameObject* SceneObj(SceneObjEnum value) const;

    // Town state.
    void SetCanHideObjShowState(bool show, bool skipSceneObjs, bool canClick);
    void SetAllDollShowState(bool show);
    void SetOwnPlayerCanClick(bool canClick) { CanClick = canClick; }
    void CreateGroundEffect(const glm::vec3& position);
    void DeleteGroundEffect();
    void ResetModelShadowCaster();
    void Release();

    // The scripts' callbacks (the bindings put the scripts' table first in each call); every one
    // is optional and read when it is due.
    struct ClickCallbacks {
        // Each member may be empty independently of the others, so having begin set says nothing
        // about end; test the one about to be called.
        std::function<void(SceneClickObjTypeEnum, const glm::vec3& point, engine::GameObject*, int32_t id)> begin;
        std::function<void()> end;
        std::function<void(engine::GameObject* target)> stopMove;
        std::function<void(const glm::vec3& destination)> syncOwnPlayerPos;
        // Gets the object and its id but no hit point, unlike begin; a script that needs the point
        // later must keep it from begin.
        std::function<void(SceneClickObjTypeEnum, engine::GameObject*, int32_t id)> actionDelayOver;
    };
    // Replaces the whole set, not just the members that are filled in. Passing a struct with only
    // begin set also clears end, stopMove, syncOwnPlayerPos and actionDelayOver.
    void SetClickObjCallbackLuaFunc(ClickCallbacks callbacks) { m_ClickCallbacks = std::move(callbacks); }
    void SetLoadModelOkFunc(std::function<void(int32_t, int32_t)> callback) { m_OnLoadModelOkFunc = std::move(callback); }
    void SetPanLeftCallbackFunc(std::function<void(glm::vec2)> callback) { m_PanLeftCallback = std::move(callback); }

    // Own player.
    void CreateOwnPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name, const glm::vec3& born,
                         bool isReCreate, bool needShadow, int32_t hpOffsetY);
    void ReCreateOwnPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name, bool hide, bool needShadow,
                           int32_t hpOffsetY);
    // Looks the own player up by id like any other player. The id is 0 until it is assigned, so an
    // earlier call asks for player 0 and the returned bool has to be checked before position is
    // used.
    bool GetOwnPlayerPos(glm::vec3& position) const { return GetOnePlayerPos(m_OwnPlayerID, position); }
    engine::GameObject* OwnPlayerObj() const;
    engine::GameObject* GetOwnPlayerObj() const;
    DollControl* OwnPlayerDC() const;
    PlayerMoveController* OwnPlayerMoveCtrl() const;
    int32_t OwnPlayerID() const { return m_OwnPlayerID; }
    bool OwnPlayerGoto(const glm::vec3& position) { return OnePlayerGoto(m_OwnPlayerID, position); }
    bool OwnPlayerGotoObj(engine::GameObject* target);
    void SetOwnPlayerTargetObj(engine::GameObject* target);
    void StopOwnPlayerWalk();
    void SetCanUseJoyStick(bool on);
    void SetOwnPlayerCanRunState(bool canRun);
    void SetOwnHeadWord(const std::string& word, float hideTime, bool rotateWithCamera) {
        SetOnePlayerHeadWord(m_OwnPlayerID, word, hideTime, rotateWithCamera);
    }
    void SyncOwnPlayerPos(const glm::vec3& position);

    // Players.
    void CreateOtherPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name, const glm::vec3& born,
                           bool isReCreate, bool isRobot, int32_t hpOffsetY);
    // Pets are addressed by their owner's id, so userId is enough to find both the player and the
    // pet, for example player 7 and the pet of owner 7.
    void RemoveOnePlayer(int32_t userId, bool removePet);
    void RemoveAllPlayer();
    bool GetOnePlayerPos(int32_t userId, glm::vec3& position) const;
    bool OnePlayerGoto(int32_t userId, const glm::vec3& position);
    void SetOnePlayerHeadWord(int32_t userId, const std::string& word, float hideTime, bool rotateWithCamera);
    void ModifyPlayerNickName(int32_t userId, const std::string& name);
    // Reads m_range at the time of the call, so a change to it affects the next point and not
    // those already handed out.
    static bool RandomPoint(const glm::vec3& center, glm::vec3& result) { return RandomPoint(center, m_range, result); }
    static bool RandomPoint(const glm::vec3& center, float range, glm::vec3& result);
    PlayerMoveController* Player(int32_t userId) const;

    // Pets.
    void CreatePet(const std::string& model, int32_t scale, int32_t ownerId, const glm::vec3& born, bool needShadow);
    void ReCreatePet(const std::string& model, int32_t scale, int32_t ownerId, bool needShadow);
    void RemoveOnePet(int32_t ownerId);
    bool GetPetPos(int32_t ownerId, glm::vec3& position) const;
    bool GetOwnPetPos(glm::vec3& position) const { return GetPetPos(m_OwnPlayerID, position); }
    engine::GameObject* GetPetObj(int32_t ownerId) const;
    engine::GameObject* OwnPetObj() const { return GetPetObj(m_OwnPlayerID); }
    PlayerMoveController* Pet(int32_t ownerId) const;

    // NPCs.
    void CreateNPC(const std::string& model, int32_t scale, int32_t npcId, const std::string& name, int32_t hpOffsetY);
    void RemoveOneNpc(int32_t npcId);
    void RemoveAllNpc();
    void SetOneNPCHeadWord(int32_t npcId, const std::string& word, float hideTime, bool rotateWithCamera);
    void LetNPCPlayAni(int32_t npcId, int32_t animType);
    void SetNpcShowState(int32_t npcId, bool show);
    PlayerMoveController* Npc(int32_t npcId) const;

    // Input.
    void AddExcludeOnUGUIModuleList(const std::string& name);
    void SetPanCheckMoveValue(float moveValue, float panValue);
    // Both values are stored as given, with no clamping, and replace the defaults of 0.4 and 0.8.
    void SetJoyStickUIPenetrateArea(float x, float y) {
        m_fUIPenetrate_x = x;
        m_fUIPenetrate_y = y;
    }
    // One tap at a screen point (as the tap recogniser reports it), over UI or not.
    void OnTap(glm::vec2 screen, bool overUI, engine::GameObject* uiObject);
    // The classification and reports of one tap's hits, in any order.
    void ReportHits(std::vector<engine::RaycastHit> hits);
    // Drags: the touch pad's events and its end; the pan recogniser's zoom.
    void OnTouchPad(glm::vec2 screen);
    void OnTouchPadEnd();
    void OnPan(glm::vec2 start, glm::vec2 delta, bool overUI);
    // Clears the flag that IsPan reports and nothing else; zoom already applied by the pan stays.
    void OnPanEnd() { m_IsPan = false; }
    bool IsPan() const { return m_IsPan; }

    // Camera.
    void ResetCameraTarget();
    void SetSceneObjHeadLookCameraTarget(SceneObjEnum value, bool flag);
    float GetHeadLookCameraYawAngle() const;
    void CameraAniState(bool on);
    void SetTarget(engine::Transform* target, HeadLookCameraConfig* preset);
    HeadLookCamera* SceneCamera() const;
    // Returns a reference to the live list, not a copy. Adding or removing a config can invalidate
    // iterators into it, so don't hold them across calls that may change the list.
    const std::vector<engine::Ref<HeadLookCameraConfig>>& AreaConfigs() const { return m_AreaConfigList; }
    // Counts entries, not distinct owners: one owner active with index 0 and again with index 1
    // gives 2.
    size_t ActiveAreaEffectCount() const { return m_AreaEffectConfigList.size(); }

    // Areas and walks of the own player (its movement component's callbacks).
    void OnEnterArea(engine::Collider* other);
    void OnExitArea(engine::Collider* other);
    void OnOwnPlayerStartMove(PlayerMoveController* ctrl, const glm::vec3& position, engine::GameObject* target);
    void OnOwnPlayerStopMove(PlayerMoveController* ctrl, const glm::vec3& position, engine::GameObject* target);

    // Enter and leave sequences.
    void EnterTownWithNoAni();
    void EnterTownWithLeaveHomeAni(std::function<void()> onComplete);
    void EnterTownWithFirstEnterTownAni(std::function<void()> onComplete);
    void TryPlayLeaveHome();
    void TryPlayGoHome(float goHomeTime, std::function<void()> onComplete);
    void SetHomeDoorObstacleState(bool active);
    void PlayHomeAni_Open();
    void PlayHomeAni_Close();
    engine::GameObject* DoorObstacle() const { return m_DoorObstacle.get(); }
    // Public, yet WalksSuspended reads it, so setting it from outside also suspends walks.
    // TryCameraAniPlay has no such effect.
    bool IsCameraAniPlay = false;
    bool TryCameraAniPlay = false;
    bool IsLeaveHomeAniPlay() const { return m_IsLeaveHomeAniPlay; }
    bool IsGoHomeAniPlay() const { return m_IsGoHomeAniPlay; }

    // Statue.
    void AddHologramMaterial(engine::GameObject* statue);
    void RemoveHologramMaterial(engine::GameObject* statue);

    size_t SoundCarrierCount() const { return m_SoundPlayCfgObjList.size(); }
    GameBase::PoolCtrl* GroundEffect() const;
    bool TownShown() const { return m_GameTownObjShowState; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;
    // C++ does not list a class's members by itself, so a new field gets a value from the JSON
    // only once this override reads it; until then it keeps its initialiser.
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    using MoveCtrlRef = engine::Ref<PlayerMoveController>;
    using MoveCtrlMap = std::map<int32_t, MoveCtrlRef>;

    void FindSceneObjs();
    void SetUpTouch();
    void ReleaseTouch();
    // Not const, so the const getters cannot call it.
    engine::Camera* CurCamera();
    // Returns only the vector, without the success flag of GetSceneObjPos. Code that must tell a
    // missing object from one standing at the origin needs that method instead.
    glm::vec3 SceneObjPosOrZero(SceneObjEnum value) const;
    void PlayAllSoundInConfig();
    void StopAllSoundInConfig();
    void SyncPosCheck();
    void RobotRandomWalk(int32_t userId);
    void OnModelArrived(DollControl* doll, int32_t id, LoadModelType type, bool hideWithTown);
    glm::vec3 PetPosBehind(const glm::vec3& center, const glm::vec3& ownerForward) const;
    void ResetPetTarget(int32_t ownerId, bool clear);
    // Takes the map as a parameter because players, pets and NPCs share one map type; the caller
    // has to pair the id with the right map, since the same number can be a key in each.
    void ReleaseMoveCtrl(MoveCtrlMap& map, int32_t id, bool delay);
    // Computed from the flags on each call, so there is no separate state to reset. Any one
    // running sequence is enough: with only IsCameraAniPlay set it returns true. Sequences that
    // are merely pending don't count, so TryCameraAniPlay or m_TryHomeDoorOpenAniPlay alone gives
    // false.
    bool WalksSuspended() const { return m_IsLeaveHomeAniPlay || m_IsGoHomeAniPlay || IsCameraAniPlay; }
    void AreaChange(engine::Collider* other, bool enter);

    // Sequences.
    void PlayP1toP2(SceneObjEnum from, float fromYaw, SceneObjEnum to);
    void OwnPlayerLeaveHomeAni();
    void OwnPlayerGoHomeAni();
    void PlayCameraLeaveHomeAni();
    void StopCameraLeaveHomeAni();
    void PlayCameraAniUpdate();
    void HomeAniUpdate();
    bool TakeSceneCamera();

    static GameTownSceneControl* m_instance;

    // Indexed by the enum's numeric value, so SceneFuncObj_Num must stay greater than every value
    // used as an index. Passing SceneFuncObj_Num itself would reach one past the end, and
    // operator[] does not check.
    std::array<engine::Ref<engine::GameObject>, size_t(SceneObjEnum::SceneFuncObj_Num)> m_SceneObjsDic;
    // Separate maps keep the id spaces apart: key 7 can be a player in the first, that player's
    // pet in the second and an unrelated NPC in the third.
    MoveCtrlMap m_AllPlayerMoveCtrlDic, m_PetMoveCtrlDic, m_AllNpcMoveCtrlDic;
    engine::Ref<HeadLookCamera> m_SceneCamera;
    int32_t m_OwnPlayerID = 0;
    // Kept beside m_OwnPlayerID, through which position and walk calls find the own player. Code
    // that replaces or removes the own player must update both, or the two would refer to
    // different players.
    MoveCtrlRef m_OwnPlayerMoveCtrl;
    std::vector<engine::Ref<HeadLookCameraConfigObj>> m_SoundPlayCfgObjList;
    glm::vec3 m_vLastSyncTargetPos{0.0f};
    engine::Ref<engine::GameObject> m_DoorObstacle;
    bool m_GameTownObjShowState = true;
    ClickCallbacks m_ClickCallbacks;
    engine::Ref<GameBase::PoolCtrl> m_GroundEffect;
    bool m_OwnPlayerNeedShadow = false;
    bool m_OwnPetNeedShadow = false;
    std::vector<engine::Ref<HeadLookCameraConfig>> m_AreaConfigList;
    // The index has no initialiser, so a default-initialised entry holds an indeterminate value;
    // build entries with both members given.
    struct ActiveEffect {
        engine::Ref<AreaEffectConfigObj> owner;
        size_t index;
    };
    std::vector<ActiveEffect> m_AreaEffectConfigList;
    // One slot, not a queue: storing a new completion callback discards one that is still waiting.
    std::function<void()> m_kPlayAniComplete;
    bool m_IsLeaveHomeAniPlay = false, m_IsGoHomeAniPlay = false;
    // Door state only. None of these three takes part in WalksSuspended, so a moving door does not
    // by itself hold up walks.
    bool m_TryHomeDoorOpenAniPlay = false, m_IsHomeDoorOpenAniPlay = false, m_IsHomeDoorCloseAniPlay = false;
    engine::Ref<engine::Camera> m_currentCam;
    // A shared_ptr fixes its deleter when it is created, which lets the recogniser types stay
    // incomplete in this header, even where the controller is destroyed.
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    std::shared_ptr<engine::TouchPadRecognizer> m_TouchPadRecognizer;
    bool m_IsPan = false;
    float m_fPanCheckMoveValue = 1;
    glm::vec2 m_TouchPan_StartPos{0.0f};
    bool m_BeginTouch = false;
    float m_fUIPenetrate_x = 0.4f, m_fUIPenetrate_y = 0.8f;
    // ReportHits takes its vector by value, so passing this list as it is hands over a copy, and
    // reordering there leaves this one unchanged.
    std::vector<engine::RaycastHit> m_hits;
};

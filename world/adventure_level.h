#pragma once
// The scene controller of an adventure level: the own player walks through the level, meets
// non-player characters and monsters placed at numbered event nodes, and triggers script events
// by walking into areas. Every character is a doll node whose model loads asynchronously and
// whose movement belongs to a PlayerMoveController. The scripts own the rules and drive the
// controller; it reports area entries, monster contacts, model arrival and delayed calls back.
//
// The same component runs the level camera (it follows the player sideways and vertically at a
// fixed depth and stops where a limit marker would come into view; on the camera module or with
// an overlay camera) and the level's touch input (taps on objects, nearest first, and pans).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/gesture/gesture.h"
#include "engine/object.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "world/camera_module.h"
#include "world/player_move_controller.h"
#include "world/scene_doll_base.h"

class AdventureLevelCtrl : public SceneDollBase {
public:
    using ObjectFunc = std::function<void(engine::GameObject*)>;
    using StayFunc = std::function<void(engine::GameObject*, bool)>;
    using PanFunc = std::function<void(glm::vec2)>;
    using NodeModelFunc = std::function<void(int32_t, engine::GameObject*, engine::GameObject*)>;

    AdventureLevelCtrl();
    AdventureLevelCtrl(const AdventureLevelCtrl& other);
    ~AdventureLevelCtrl() override;

    // ---- scene and script fields ----
    glm::vec3 m_MainCameraOrginPos{0.0f};
    glm::vec3 m_CameraAndPlayerOffset{3.2f, -3, 9.5f};
    engine::Ref<engine::GameObject> SceneObj;
    engine::Ref<engine::GameObject> PlayerRoot;
    engine::Ref<engine::GameObject> EventRoot;
    engine::Ref<engine::GameObject> PlayerMoveObj;
    engine::Ref<engine::GameObject> PlayerPetMoveObj;
    engine::Ref<engine::GameObject> PlayerModelObj;
    engine::Ref<engine::GameObject> PlayerPetModelObj;
    glm::vec3 m_CameraPosOffset{-2, -5.1f, 17.88f};
    glm::vec3 m_CameraRot{10, 0, 0};
    glm::vec3 m_CameraOriginPos{0.0f};
    float PlayerMoveSpeed = 8;
    bool MoveIsUseTimeDelta = false;
    float MoveDisPerFrame = 0.02f;
    bool PetMoveIsUseTimeDelta = false;
    float PetMoveDisPerFrame = 0.02f;
    float PetMoveSpeed = 8.5f;
    bool IsPetUseJoystickMode = false;
    float PlayerMoveAcceleration = 1000;
    float PlayerMoveAniSpeed = 1;
    float OffsetOfDesAndMaster = 1;
    float OffsetOfPetAndMaster = 3;
    float NpcForwardHalfAngle = 60;
    bool IsCanJoyStickUntilAutoGoto = true;
    float NodeMoveSpeed = 8;
    float NodeMoveAcceleration = 1000;
    PanFunc PanLeftCallback;  // a slot for the scripts; the pan callback is SetPanLeftCallbackFunc's
    bool CanClick = true;
    float TapMaxDuration = 0.5f;
    float TapMaxDeltaMovement = 5;

    // ---- characters ----
    void CreateOwnPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name, const glm::vec3& born,
                         float range, bool reCreate, bool needShadow);
    void CreatePet(const std::string& model, int32_t scale, int32_t userId, const glm::vec3& born, bool needShadow);
    void SetOwePlayerStopDistance(float distance);
    void SetOwnPlayerCanRunState(bool canRun);
    void SetCanUseJoyStick(bool on);
    void LetOwnPlayerAutoGoTo(const glm::vec3& target, PlayerMoveController::MoveFunc callback);
    void StopOwnPlayerAutoGoTo();
    // animType: the battle's animation type.
    void OwnPlayerPlayAnim(int32_t animType, float fade);
    void SetOwnPlayerShowState(bool show, bool own, bool pet);
    void SetOwnPlayerCustomPosRot(const glm::vec3& pos, const glm::quat& rot, bool disableNavAgent);
    GameBase::PoolCtrl* GetOwnActorCtrl();
    GameBase::PoolCtrl* GetOwnPetActorCtrl();
    // A point of the navigation mesh near the centre, else the centre; always true.
    bool RandomPoint(const glm::vec3& center, float range, glm::vec3& result);
    void LoadNode(const std::string& model, int32_t scale, engine::Transform* placement, int32_t index, bool show, bool canRun,
                  NodeModelFunc callback);
    void NodeChangeModel(const std::string& model, int32_t scale, int32_t index, NodeModelFunc callback);
    void RemoveNode(int32_t index);
    void NodeDie(int32_t index, bool treasure, std::function<void(int32_t)> callback);
    void SetNodeShowState(int32_t index, bool show);
    void SetAllNodeObjShowState(bool show, int32_t excluded);
    void LetNodeStopMove(int32_t index);
    void LetNodeCanMove(int32_t index);
    void LetNodeStartMonsterEvent(int32_t index);
    void CallNodeStartMonsterEvent(int32_t index);
    bool NodeMonsterMoveToPlayer(int32_t index, bool& inStopRange);
    engine::GameObject* GetNodeObj(int32_t index) const;
    engine::GameObject* GetNodeModelObj(int32_t index) const;
    GameBase::PoolCtrl* GetNodeActorCtrl(int32_t index) const;
    void SetNodeModelCustomPosRot(int32_t index, const glm::vec3& pos, const glm::quat& rot, bool disableNavAgent);
    void LetNpcRandomWalk(int32_t index, const glm::vec3& eventPos, float range);
    void LetNpcFaceToPlayer(int32_t index);
    void LetPlayerFaceToNpc(int32_t index);
    void SetEventRangeFunc(ObjectFunc enter, ObjectFunc exit, StayFunc stay);
    PlayerMoveController* ownPlayer() const;
    PlayerMoveController* ownPet() const;
    PlayerMoveController* node(int32_t index) const;
    size_t nodeCount() const { return m_MonsterMoveCtrlDic.size(); }

    // Releases everything of the level; touch input comes back when the component is next enabled.
    void ResetAll();
    // A one-shot call after the delay; none is ignored.
    void DelayCallLuaFunction(float seconds, std::function<void()> callback);

    // ---- camera ----
    void SetUseSubCamera(bool use);
    void InitLevel();
    void AddCameraLayerNames(const std::string& layerName);
    void ResetCameraPos(const glm::vec3& playerPos);
    void SetUpdateCameraPosState(bool on) { m_CanUpdateCameraPos = on; }
    void SetCameraPosLimit(const glm::vec3& left, const glm::vec3& right);
    void SetCameraPosLeftLimit(const glm::vec3& left) { m_vCameraLeftLimit = left; }
    void SetCameraPosRightLimit(const glm::vec3& right) { m_vCameraRightLimit = right; }
    void SetCameraPosLeftLimitObj(engine::GameObject* marker) { m_vCameraLeftLimitObj = marker; }
    void SetCameraPosRightLimitObj(engine::GameObject* marker) { m_vCameraRightLimitObj = marker; }
    void ResetLastOkCameraPos();
    engine::Camera* GetSubCamera() const;
    engine::Camera* GetUICamera() const;
    void SetSwitchScreenParam(int depth, int height);
    void DoSwitchScreen(float startDelay, float endDelay, bool autoCloseBlackBG, std::function<void()> callback);
    void SetSwitchScreenBlackBGShow(bool show);
    void SetSwitchScreenPrefabName(const std::string& prefab, const std::string& doorPrefab);
    void ReleaseSwitchScreen();
    // The clamp: the candidate, or the held position while a limit marker would be in view.
    glm::vec3 CheckCamrea(const glm::vec3& candidate);
    const glm::vec3& cameraLeftLimit() const { return m_vCameraLeftLimit; }
    const glm::vec3& cameraRightLimit() const { return m_vCameraRightLimit; }
    bool usesSubCamera() const { return m_bUseSubCamera; }
    SubCamera* subCamera() const { return m_kPlayerCamera.get(); }
    const std::vector<std::string>& cameraLayerNames() const { return m_CameraLayerNames; }

    // ---- touch ----
    void SetTapCallbackFunc(ObjectFunc callback) { m_TapCallback = std::move(callback); }
    void SetPanLeftCallbackFunc(PanFunc callback) { m_PanLeftCallback = std::move(callback); }
    void SetPanCheckMoveValue(float threshold, float panDistanceCm);
    void AddExcludeOnUGUIModuleList(const std::string& moduleName);
    bool hasRecognizers() const { return m_TapRecognizer || m_PanRecognizer || m_TouchPadRecognizer; }
    engine::Camera* CurCamera();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    // ---- characters ----
    PlayerMoveController* TakeController(DollControl* doll);
    DollControl* NodeDoll(int32_t index) const;
    void OnOwnPlayerModel(DollControl* doll, bool needShadow);
    glm::vec3 RandomPetPoint(const glm::vec3& center, const glm::vec3& playerDir);
    PlayerMoveController::MoveFunc IdleReaction();
    void OnStopMoveFunc(PlayerMoveController* c, glm::vec3 pos, engine::GameObject* target);
    void OnStopMoveFunc_MonsterEvent(PlayerMoveController* c);
    void RaiseMonsterContact(DollControl* doll);
    static void RaiseArea(const ObjectFunc& fn, engine::Collider* col);

    // ---- camera ----
    void SetupCamera();
    void SetupSwitchScreen();
    void SetMainCameraPos(const glm::vec3& position);
    void SetMainCameraRot(const glm::vec3& eulerDegrees);
    glm::vec3 GetMainCamreaPos();
    void UpdateCameraPos();
    engine::Transform* OwnPlayerTransform() const;
    bool overlayMode() const;

    // ---- touch ----
    void SetupGestures();
    void ReleaseGestures();
    void OnTap(engine::TapRecognizer& tap);
    void OnPan(engine::TouchPadRecognizer& pad);
    void OnPanEnd();

    bool m_bUseSubCamera = false;
    engine::Ref<SubCamera> m_kPlayerCamera;
    CameraModule* m_kCameraModule = nullptr;
    std::vector<std::string> m_CameraLayerNames;
    glm::vec3 m_vCameraLeftLimit{0.0f};
    glm::vec3 m_vCameraRightLimit{0.0f};
    engine::Ref<engine::GameObject> m_vCameraLeftLimitObj;
    engine::Ref<engine::GameObject> m_vCameraRightLimitObj;
    GameBase::TimerMgr m_TimeMgr;
    bool m_CanUpdateCameraPos = true;
    engine::Ref<PlayerMoveController> m_OwnPlayerMoveCtrl;
    engine::Ref<PlayerMoveController> m_OwnPetMoveCtrl;
    // By ascending index: the level and its scripts look nodes up several times a frame.
    std::vector<std::pair<int32_t, engine::Ref<PlayerMoveController>>> m_MonsterMoveCtrlDic;
    ObjectFunc m_kEventRangeEnterFunc;
    ObjectFunc m_kEventRangeExitFunc;
    StayFunc m_kEventRangeStayFunc;
    glm::vec3 m_LastOkCameraPos_Left{0.0f};
    glm::vec3 m_LastOkCameraPos_Right{0.0f};

    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    std::shared_ptr<engine::TouchPadRecognizer> m_TouchPadRecognizer;
    bool m_IsPan = false;
    float m_fPanCheckMoveValue = 1;
    glm::vec2 m_TouchPan_StartPos{0.0f};
    bool m_BeginTouch = false;
    engine::Ref<engine::Camera> m_currentCam;
    engine::Ray m_Ray;
    std::vector<engine::RaycastHit> m_Hits;
    PanFunc m_PanLeftCallback;
    ObjectFunc m_TapCallback;
};

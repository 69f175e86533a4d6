#pragma once
// The guild hub: the guild's members stand and wander between the points of interest the
// scripts register, the own player walks among them, and each tap reports one object name to
// the scripts. The home: the own player stands in the room with a shadow, the scripts hide the
// player and switch the room's colliders, and taps report the nearest object's name.
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gesture/gesture.h"
#include "engine/physics/physics.h"
#include "world/player_move_controller.h"
#include "world/scene_doll_base.h"

namespace engine {
class Camera;
}

class GameGuildSceneControl : public SceneDollBase {
public:
    GameGuildSceneControl() = default;
    GameGuildSceneControl(const GameGuildSceneControl& other);
    ~GameGuildSceneControl() override;

    static GameGuildSceneControl* GetInst() { return m_instance; }

    float TapMaxDuration = 0.5f;
    float TapMaxDeltaMovement = 5;
    std::function<void(const std::string&)> GetClickObjFun;
    std::string ClickObjParam;
    float m_fPanCheckMoveValue = 1;
    engine::Ref<engine::Transform> m_OtherHeroRoot;
    float PlayerMoveSpeed = 8;
    float PlayerMoveAcceleration = 100;
    float PlayerMoveAniSpeed = 1;
    bool IsCanJoyStickUntilAutoGoto = true;
    static float m_range;
    float m_fUIPenetrate_x = 0.4f, m_fUIPenetrate_y = 0.8f;

    void CreateOtherPlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name,
                           const glm::vec3& bornPos, bool randomRun, int32_t bubbleOffset, bool isMe);
    void RemoveOnePlayer(int32_t userId);
    void RemoveAllPlayer();
    void Release();
    bool OnePlayerGoto(int32_t userId, const glm::vec3& position);
    // An id already registered keeps its first object.
    void SetSceneObjPos(int32_t pointId, engine::GameObject* object);
    bool GetSceneObjPos(int32_t pointId, glm::vec3& position) const;
    static bool RandomPoint(const glm::vec3& centre, glm::vec3& point) { return RandomPoint(centre, m_range, point); }
    static bool RandomPoint(const glm::vec3& centre, float radius, glm::vec3& point);
    void ModifyPlayerNickName(int32_t userId, const std::string& name);
    void SetOnePlayerHeadWord(int32_t userId, const std::string& word, float hideTime, bool rotateWithCamera);
    // Reports the hits' object names in turn, so the farthest hit's name is the one reported.
    void OnClickObjFunc(const std::vector<engine::RaycastHit>& hits);
    void AddExcludeOnUGUIModuleList(const std::string& moduleName);
    void SetJoyStickUIPenetrateArea(float x, float y);
    void SetPanLeftCallbackFunc(std::function<void(glm::vec2)> callback) { m_PanLeftCallback = std::move(callback); }
    PlayerMoveController* Player(int32_t userId) const;
    size_t PlayerCount() const { return m_AllPlayerMoveCtrlDic.size(); }
    bool beginTouch() const { return m_BeginTouch; }

    void OnTap(engine::TapRecognizer& tap);
    void OnTouchPad(engine::TouchPadRecognizer& pad);
    void OnTouchPadEnd(engine::TouchPadRecognizer& pad);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void RandomRun(int32_t userId);
    static GameGuildSceneControl* m_instance;
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    std::shared_ptr<engine::TouchPadRecognizer> m_TouchPadRecognizer;
    engine::Ref<engine::Camera> m_currentCam;
    bool m_BeginTouch = false;
    glm::vec2 m_TouchPan_StartPos{0.0f};
    std::map<int32_t, engine::Ref<PlayerMoveController>> m_AllPlayerMoveCtrlDic;
    std::map<int32_t, engine::Ref<engine::GameObject>> m_SceneObjsDic;
    std::function<void(glm::vec2)> m_PanLeftCallback;
};

class GameHomeSceneControl : public SceneDollBase {
public:
    GameHomeSceneControl() = default;
    GameHomeSceneControl(const GameHomeSceneControl& other);
    ~GameHomeSceneControl() override;

    static GameHomeSceneControl* GetInst() { return m_instance; }

    engine::Ref<engine::Transform> m_OwnHeroRoot;
    engine::Ref<engine::Transform> m_SceneObjsRoot;
    std::function<void(const std::string&)> GetClickObjFun;
    std::string ClickObjParam;
    float TapMaxDuration = 0.5f;
    float TapMaxDeltaMovement = 5;

    // The name and the born position are not used: the player stands at m_OwnHeroRoot.
    void CreateHomePlayer(const std::string& model, int32_t scale, int32_t userId, const std::string& name,
                          const glm::vec3& bornPos);
    void ReleaseObj();
    void ResetModelShadowCaster();
    void SetCanHideObjShowState(bool show, bool hidePlayer);
    // Reports the nearest hit's object name.
    void OnClickObjFunc(const std::vector<engine::RaycastHit>& hits);
    void AddExcludeOnUGUIModuleList(const std::string& moduleName);
    PlayerMoveController* OwnPlayer() const { return m_OwnPlayerMoveCtrl.get(); }

    void OnTap(engine::TapRecognizer& tap);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    static GameHomeSceneControl* m_instance;
    engine::Ref<PlayerMoveController> m_OwnPlayerMoveCtrl;
    engine::Ref<engine::Camera> m_currentCam;
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
};

#pragma once
// The conquest isle: the scripts place player figures as dolls and walk them along paths while
// the player pans the follow camera's look point over the map (within bounds) and taps map
// objects; taps and pans go back to the scripts as callbacks. Pointer arrows at the screen's
// edge show where targets outside the view lie.
#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gesture/gesture.h"
#include "engine/tween/tween.h"
#include "world/isle_helpers.h"
#include "world/scene_doll_base.h"

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine
class HeadLookCameraConfig;

class IsleOfConquestSceneControl : public SceneCharCtrl {
public:
    using TapListener = std::function<void(engine::GameObject*)>;
    using PanListener = std::function<void(float, float)>;
    using ModelLoaded = std::function<void(engine::GameObject*)>;

    IsleOfConquestSceneControl();
    IsleOfConquestSceneControl(const IsleOfConquestSceneControl& other);
    ~IsleOfConquestSceneControl() override;

    static IsleOfConquestSceneControl* Instance;
    static constexpr float ANIM_FADETIME = 0.12f;
    static constexpr float MIN_TURNAROUND_TIME = 0.2f;

    engine::Ref<engine::Transform> m_dollRoot;
    float WalkSpeed = 8;
    float DragSpeed = 0.008f;
    std::vector<float> RandomHeightList;
    glm::vec3 dragV{0.0f};
    glm::vec3 PlayerLookPoint{0.0f};
    std::function<void()> UpdateFun;
    glm::vec2 _centerViewPort{0.5f, 0.5f};

    // ---- dolls ----
    // A doll under m_dollRoot; onLoaded gets the actor's object once the model is there.
    void CreatePlayer(const std::string& dollId, const std::string& templateName, float scale, ModelLoaded onLoaded);
    // Walks along the (x, y, z) triples of path; a running walk of the doll ends where it stands,
    // without its finish action.
    void MovePlayer(const std::string& dollId, const std::vector<float>& path, std::function<void()> finished);
    void PlayPlayerAnime(int playerId, int anim, bool stopDie = false);
    bool IsWalking(const std::string& dollId) const { return m_walks.contains(dollId); }
    // Releases every doll and bubble and stops the running walks and their tweens.
    void Clear() override;

    // ---- view ----
    bool IsInFrustum(engine::Transform* target);
    void SetPointerRot(engine::Transform* target, engine::RectTransform* pointer);
    void CameraFollowTarget(engine::Transform* target);
    void InitSceneBound(const std::vector<float>& points);
    float GetRandomHeight() const;
    engine::Camera* CurrentCamera();
    engine::Camera* UiCamera();
    HeadLookCameraConfig* HeadLook();
    const glm::vec3& leftTop() const { return m_leftTop; }
    const glm::vec3& rightBottom() const { return m_rightBottom; }
    const std::vector<float>& allpos() const { return m_allpos; }

    // ---- gestures ----
    void OnTap(engine::TapRecognizer& tap);
    void OnPan(engine::PanRecognizer& pan);
    void OnPanComplete(engine::PanRecognizer& pan);
    // Registers a listener of each kind given (tap, pan, pan end); a second registration
    // without clearing leaves the first listener in the list.
    void RegisterGestureEventHandlers(TapListener tap, PanListener pan, PanListener panComplete);
    // Removes the listeners last registered.
    void ClearGestureEventHandlers();
    size_t TapListenerCount() const { return m_tapListeners.size(); }
    engine::TapRecognizer& tapRecognizer() { return *m_TapRecognizer; }
    engine::PanRecognizer& panRecognizer() { return *m_PanRecognizer; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    struct Walk {
        bool stopped = false;
        engine::TweenHandle move, turn;
        void Stop();
    };
    engine::Task RunWalk(std::string dollId, std::vector<glm::vec3> points, std::function<void()> finished,
                         std::shared_ptr<Walk> walk);
    void StopWalks();
    void MakeRecognizers();
    glm::vec3 ToTurned(const glm::vec3& v);
    glm::vec3 FromTurned(const glm::vec3& v);

    std::map<std::string, std::shared_ptr<Walk>> m_walks;
    std::vector<std::shared_ptr<TapListener>> m_tapListeners;
    std::vector<std::shared_ptr<PanListener>> m_panListeners, m_panCompleteListeners;
    static std::shared_ptr<TapListener> tapHandler;
    static std::shared_ptr<PanListener> panHandler, panCompleteHandler;
    float path_distance = 0;
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    engine::Ref<engine::Camera> m_cam, m_uiCamera;
    glm::vec3 m_leftTop{0.0f}, m_rightBottom{0.0f};
    std::vector<float> m_allpos;
    CameraNearPlane _nearPlane;
};

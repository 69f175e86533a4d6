#pragma once
// A doll stands for one character in a scene or a UI model view: a scene node carrying the
// placement (position, rotation, scale, an optional navigation agent and capsule), while the
// visible model is a pooled battle actor spawned under the actor root from the template of the
// doll's model name, loaded asynchronously. Once the model is there, it takes the node's pose
// every frame unless others control it. A UIShowRt doll is drawn by a render-texture camera of
// its own into a raw image.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/anim/animation.h"
#include "engine/nav/navigation.h"
#include "engine/object.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "resources/pool_module.h"

namespace engine {
class Material;
}  // namespace engine

enum class DollTypeEnum : int32_t {
    None = 0,
    Player = 1,
    Pet = 2,
    Monster = 3,
    Treasure = 4,
    ExploreArea = 5,
    OtherPlayer = 6,
    OtherTarget = 7,
    UIShow = 8,
    UIShowRt = 9,
    Npc = 10,
};

class DollControl : public engine::Behaviour {
public:
    using LoadAction = std::function<void(DollControl*)>;

    DollControl();
    DollControl(const DollControl& other);

    // ---- creation ----
    // A new node named nodeName under root (or under the doll's render-texture camera in RT mode
    // without a root) at local pos and Euler angles rot, scaled modelScale / 100, whose model
    // starts loading; onLoaded runs once the load has ended (also when no model came).
    static DollControl* CreateDollAsync(const std::string& modelName, int32_t modelScale, const std::string& nodeName,
                                        engine::Transform* root, const glm::vec3& pos, const glm::vec3& rot, DollTypeEnum type,
                                        bool addNav, bool uiShow, bool addCollider, LoadAction onLoaded, bool rtMode = false,
                                        int32_t rtWidth = 500, int32_t rtHeight = 500);
    void CreateOneDollAsync(const std::string& modelName, int32_t modelScale, engine::GameObject* node, DollTypeEnum type, bool addNav,
                            bool uiShow, bool addCollider, LoadAction onLoaded);
    // Gives the present model back, then loads another.
    void TryReCreateDoll(const std::string& modelName, int32_t modelScale, LoadAction onLoaded);

    // ---- placement ----
    void SetBornPos(const glm::vec3& bornPos, float initYAngle);
    void SetPosRot(const glm::vec3& pos, const glm::quat& rot, bool disableNavAgent);
    void SetPosRotScale(const glm::vec3& pos, const glm::quat& rot, const glm::vec3& scale);
    void SetRot(const glm::vec3& eulerDegrees);
    void SetPosOffset(const glm::vec3& offset);
    void SetCustomCtrlModel(bool custom, bool setDollPos);
    void SetModelActive(bool active);
    // The model takes the node's world position, local rotation and local scale.
    void UpdateModelPose();

    // ---- layers and render texture ----
    void SetLayerID(int32_t layer);
    void SetLayerID(const std::string& layerName);
    void SetRTWidthAndHeight(int32_t width, int32_t height);
    void SetImageRT(engine::RawImage* image, bool needMask);

    // ---- release ----
    // With a model: gives it back and destroys the node. While loading: cancels the load and
    // marks the doll, whose node stays.
    void Release();
    void Die(bool treasure);
    void DeleteModel();
    void SetActorCtrl(GameBase::PoolCtrl* actor);

    // ---- reads ----
    // The actor; taken from the model object when only that is known.
    GameBase::PoolCtrl* ActorCtrl();
    engine::GameObject* ModelObj() const { return m_ModelObj.get(); }
    engine::Animation* AniCtrl() const { return m_AniCtrl.get(); }
    engine::GameObject* DollObj() const { return m_DollObj.get(); }
    engine::NavMeshAgent* NavAgent() const { return m_NavAgent.get(); }
    engine::GameObject* TextureRTObj() const;
    engine::RenderTexture* TextureRT() const { return m_texRT.get(); }
    bool IsLoading() const { return m_LoadPrefabAsyncAndCreateActorCtrl_id != 0; }
    bool NeedDelete() const { return m_needDelete; }
    int32_t LayerID() const { return m_iLayerID; }
    int32_t RTCamCullingMask() const { return m_RTCamCullingMask; }
    int32_t RTWidth() const { return m_RT_width; }
    int32_t RTHeight() const { return m_RT_height; }

    // Shared by every doll: the render-texture image's material and the last treasure effect.
    static engine::Material* SharedMaterial();
    static GameBase::PoolCtrl* TreasureEffect();

    std::string ModelName;
    DollTypeEnum DollType = DollTypeEnum::None;
    bool IsUpdate = true;
    int32_t ModelScale = 100;
    int32_t HPOffsetY = 100;
    bool IsUIShow = false;
    bool m_MatNoAlpha_NeedMask = true;
    bool IsCustomCtrlModel = false;

private:
    // What every frame's Update reads, beside the flags above so that a doll's frame touches few
    // cache lines: the node's and the model's transforms as last found through m_DollObj and
    // m_ModelObj, good while no object with handles has gone since (Object::handlesCleared())
    // and neither handle was set again; the render texture and its image.
    engine::Transform* m_poseFrom = nullptr;
    engine::Transform* m_poseTo = nullptr;
    uint64_t m_poseFoundAt = ~uint64_t(0);
    engine::Ref<engine::RenderTexture> m_texRT;
    engine::Ref<engine::RawImage> m_imageRT;

public:
    void Update() override;
    void OnDestroy() override;

private:
    using Finish = std::function<void()>;
    void ReCreateDollAsync(bool updatePos, Finish finish);
    void FinishLoad(const LoadAction& onLoaded, bool uiBranch);
    void UpdateRenderTexture();
    int RTCameraKey() const { return GetInstanceID(); }

    engine::Ref<GameBase::PoolCtrl> m_ActorCtrl;
    bool m_needDelete = false;
    engine::Ref<engine::Animation> m_AniCtrl;
    engine::Ref<engine::GameObject> m_ModelObj;
    engine::Ref<engine::GameObject> m_DollObj;
    void ForgetPosePair() { m_poseFoundAt = ~uint64_t(0); }
    engine::Ref<engine::NavMeshAgent> m_NavAgent;
    int32_t m_iLayerID = 0;
    int32_t m_RTCamCullingMask = 0;
    int32_t m_RT_width = 500;
    int32_t m_RT_height = 500;
    int32_t m_LoadPrefabAsyncAndCreateActorCtrl_id = 0;
};

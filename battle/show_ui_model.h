#pragma once
// Character models in the scripts' panels, known by the instance id of their doll node: shown
// directly under a panel node (scaled to the UI camera, lit by the light of their side) or
// through a render-texture camera of their own into a raw image. Plays actor animations on them
// and returns them to idle.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "battle/animation_ctrl.h"
#include "engine/object.h"
#include "engine/tween/tween.h"
#include "world/doll_control.h"

class DollControl;
namespace engine {
class Light;
class RawImage;
}  // namespace engine

// Gives a doll node placed under a panel node a rect transform laid out like its parent's, at the
// anchored position; a node that already has one, or whose parent has none, keeps its place.
void FitUIDollNode(engine::GameObject* node, const glm::vec3& anchored);

class ShowUIModel : public engine::Object {
public:
    class LightInfoClass {
    public:
        LightInfoClass(int32_t side, int32_t firstId, engine::Light* light);
        int32_t m_Side;
        std::vector<int32_t> m_IDList;
        engine::Ref<engine::Light> m_Light;
        int32_t m_UseCount = 1;
        // Adds a user (the id once).
        void Join(int32_t id);
    };
    using Arrived = std::function<void(engine::GameObject*)>;

    static constexpr float kCrossFade = 0.12f;

    static ShowUIModel* GetInst();
    ~ShowUIModel() override;

    float ModelScaleSize = 4;

    int32_t CreateUIModel(int32_t side, const std::string& modelName, int32_t scale, int32_t x, int32_t y, engine::Transform* root);
    int32_t CreateUIModel(int32_t side, const std::string& modelName, int32_t scale, int32_t x, int32_t y, engine::Transform* root,
                          const glm::vec3& euler);
    int32_t CreateUIModelRT(int32_t side, const std::string& modelName, bool needAddLight, int32_t scale, const glm::vec3& pos,
                            const glm::vec3& euler, engine::Transform* root, int32_t width, int32_t height, engine::RawImage* image,
                            bool needMask, Arrived arrived);

    void SetPosAndRot(int32_t id, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& scale);
    void SetRot(int32_t id, float angle);
    void SetModelActive(int32_t id, bool active);
    void ModelPlayAnimation(int32_t id, AnimType type);
    void DollControlPlayAnimation(engine::GameObject* go, AnimType type);
    float GetModelAnimationLength(int32_t id, AnimType type);
    void RemoveModelDoll(int32_t id);
    void ClearAllModeDoll();
    engine::GameObject* GetModelObj(int32_t id);
    engine::GameObject* GetTextureRTObj(int32_t id);
    void IsSetCustomCtrlModel(int32_t id, bool custom);
    void SetLightOn(int32_t key, bool on);
    void ModifyLight(int32_t key, float intensity, float bounceIntensity);
    void ModifyLightTrans(int32_t key, engine::Transform* node);
    void ModifyLightRotation(int32_t key, const glm::vec3& euler);

    // Read back by tests.
    DollControl* Doll(int32_t id) const;
    const LightInfoClass* Light(int32_t key) const;
    size_t ModelCount() const { return m_DollDic.size(); }

private:
    void AttachSideLight(int32_t lightSide, int32_t id);
    void CancelReturnToIdle(int32_t id);
    engine::Light* LightOf(int32_t key) const;

    std::map<int32_t, std::unique_ptr<LightInfoClass>> m_lights;
    int32_t m_RT_side = 100;
    std::map<int32_t, engine::Ref<DollControl>> m_DollDic;
    // One pending return to idle per model: the next animation or the removal cancels it.
    std::map<int32_t, engine::TweenHandle> m_idleReturns;
    static engine::Ref<ShowUIModel> m_instance;
};

/*
 * Creates, lights, animates and removes character dolls for UI panels. Both creation routes return
 * the doll's instance id, or 0 when no doll was made, and later calls find the doll by it.
 * m_DollDic maps ids to dolls, m_lights holds the lights shared by dolls of one key, and
 * m_idleReturns holds the delayed switches back to idle. Light keys are 1 and 2 for dolls placed
 * directly in a panel and side + 100 for render-texture dolls. Anything new that is stored per
 * doll has to be undone in both RemoveModelDoll and ClearAllModeDoll.
 */
#include "battle/show_ui_model.h"

#include <algorithm>

#include "battle/velt_actor_ctrl.h"
#include "core/util.h"
#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_manager.h"
#include "world/doll_control.h"
#include "world/rt_camera.h"

using engine::GameObject;

engine::Ref<ShowUIModel> ShowUIModel::m_instance;

namespace {

constexpr glm::vec3 kUILightEuler{35.432f, -97.789f, 162.126f};

// Sides 1 and 2 turn by the same angle in opposite directions about y; another side is left
// unturned.
glm::vec3 SideRotation(int32_t side) {
    if (side == 1) return {0, 133, 0};
    if (side == 2) return {0, -133, 0};
    return {0, 0, 0};
}

// The culling mask restricts the light to one layer, so sides on different layers are lit
// separately. Intensity and rotation stay at their defaults here: AttachSideLight sets its own,
// the render-texture route does not.
engine::Light* MakeLight(const std::string& name, engine::Transform* parent, int layerMask) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* light = go->AddComponent<engine::Light>();
    light->type = engine::LightType::Directional;
    light->cullingMask = layerMask;
    return light;
}

}  // namespace

void FitUIDollNode(GameObject* node, const glm::vec3& anchored) {
    // A node that already lays out in the panel keeps its place.
    if (dynamic_cast<engine::RectTransform*>(node->transform())) return;
    auto* rect = node->AddComponent<engine::RectTransform>();
    auto* parent = rect ? dynamic_cast<engine::RectTransform*>(rect->parent()) : nullptr;
    if (!parent) return;
    rect->SetAnchorMax(parent->anchorMax());
    rect->SetAnchorMin(parent->anchorMin());
    rect->SetOffsetMax(parent->offsetMax());
    rect->SetOffsetMin(parent->offsetMin());
    rect->SetPivot(parent->pivot());
    rect->SetSizeDelta(parent->sizeDelta());
    // Written last, because the offsets and size copied above also decide where the rect lies and
    // would otherwise override the position.
    rect->SetAnchoredPosition3D(anchored);
}

ShowUIModel::LightInfoClass::LightInfoClass(int32_t side, int32_t firstId, engine::Light* light)
    : m_Side(side), m_IDList{firstId}, m_Light(light) {}

void ShowUIModel::LightInfoClass::Join(int32_t id) {
    if (std::find(m_IDList.begin(), m_IDList.end(), id) == m_IDList.end()) m_IDList.push_back(id);
    ++m_UseCount;
}

// Created on the first call and shared through m_instance from then on.
ShowUIModel* ShowUIModel::GetInst() {
    if (!m_instance) m_instance = engine::New<ShowUIModel>();
    return m_instance.get();
}

// The pending returns to idle call back into this object, so they are killed with it.
ShowUIModel::~ShowUIModel() {
    for (auto& [id, tween] : m_idleReturns)
        if (tween) tween->Kill();
}

int32_t ShowUIModel::CreateUIModel(int32_t side, const std::string& modelName, int32_t scale, int32_t x, int32_t y, engine::Transform* root) {
    return CreateUIModel(side, modelName, scale, x, y, root, SideRotation(side));
}

int32_t ShowUIModel::CreateUIModel(int32_t side, const std::string& modelName, int32_t scale, int32_t x, int32_t y, engine::Transform* root,
                                   const glm::vec3& euler) {
    // A percentage that stays at 100 until the height scale exceeds the width scale, then grows
    // with their ratio and makes the doll smaller. With w = 1 and h = 1.25 it is 125, so scale 100
    // at an orthographic size of 5 gives s = 100 * 5 / 125 = 4. A missing UI camera counts as size
    // 1.
    float correction = 100;
    const float w = UIManager::ScreenWidthScale(), h = UIManager::ScreenHeightScale();
    if (h > w) {
        float c = h * 100 / w;
        if (c > 0) correction = c;
    }
    engine::Camera* uiCamera = UIManager::UICamera();
    const float s = float(scale) * (uiCamera ? uiCamera->orthographicSize() : 1.0f) / correction;
    const std::string nodeName = modelName + "_" + std::to_string(side) + "_uidoll";
    // The scale is passed as a whole percentage, so s = 4 becomes 400 and fractions of a percent
    // are cut off; the node gets the exact s below.
    DollControl* doll = DollControl::CreateDollAsync(
        modelName, int32_t(s * 100), nodeName, root, glm::vec3(0), euler, DollTypeEnum::UIShow, false, true, false,
        [side](DollControl* d) {
            // Done in the callback because it needs the model object, which may not exist yet when
            // CreateDollAsync returns. UI2 is the layer in the mask of the side 2 light.
            if (side == 2 && d && d->ModelObj()) ClientFramework::Util::SetLayer(d->ModelObj(), engine::LayerMask::NameToLayer("UI2"));
        },
        false, 500, 500);
    if (!doll) return 0;
    GameObject* node = doll->gameObject();
    node->transform()->SetLocalEulerAngles(euler);
    node->transform()->SetLocalScale(glm::vec3(s));
    // The caller's y counts downwards: 50 becomes -50 in anchored coordinates.
    FitUIDollNode(node, glm::vec3(float(x), float(-y), 0));
    const int32_t id = doll->GetInstanceID();
    m_DollDic[id] = doll;
    // A side other than 2, including 0, uses the light of side 1.
    AttachSideLight(side == 2 ? 2 : 1, id);
    return id;
}

void ShowUIModel::AttachSideLight(int32_t lightSide, int32_t id) {
    GameObject* canvas = UIManager::UICanvasObj();
    if (!canvas) return;
    const std::string name = "UILight_" + std::to_string(lightSide);
    engine::Transform* existing = canvas->transform()->Find(name);
    // The light is reused only when both its node under the canvas and its record exist. Otherwise
    // a new one is made, and the light of a leftover record is destroyed before the record is
    // overwritten.
    if (auto it = m_lights.find(lightSide); existing && it != m_lights.end()) {
        it->second->Join(id);
        // SetLightOn may have switched the shared light off, and the new doll needs it.
        existing->gameObject()->SetActive(true);
        return;
    }
    const int mask = engine::LayerMask::Bit(engine::LayerMask::NameToLayer(lightSide == 1 ? "UI" : "UI2"));
    engine::Light* light = MakeLight(name, canvas->transform(), mask);
    light->transform()->SetLocalEulerAngles(kUILightEuler);
    light->intensity = 1;
    light->bounceIntensity = 0;
    if (auto old = m_lights.find(lightSide); old != m_lights.end() && old->second->m_Light)
        engine::Destroy(old->second->m_Light->gameObject());
    m_lights[lightSide] = std::make_unique<LightInfoClass>(lightSide, id, light);
}

// Here scale is a plain percentage, without the screen and camera correction of CreateUIModel: 150
// gives a node scale of 1.5. The doll enters m_DollDic from the callback, so lookups by the
// returned id succeed only once that has run.
int32_t ShowUIModel::CreateUIModelRT(int32_t side, const std::string& modelName, bool needAddLight, int32_t scale, const glm::vec3& pos,
                                     const glm::vec3& euler, engine::Transform* root, int32_t width, int32_t height,
                                     engine::RawImage* image, bool needMask, Arrived arrived) {
    const std::string nodeName = modelName + "_" + std::to_string(side + m_RT_side) + "_uidoll_rt";
    // Captured by the callback, which can run after this call has returned and tests it before
    // use.
    engine::Ref<ShowUIModel> self(this);
    DollControl* doll = DollControl::CreateDollAsync(
        modelName, scale, nodeName, root, pos, euler, DollTypeEnum::UIShowRt, false, false, false,
        [self, side, arrived](DollControl* d) {
            if (!self || !d) return;
            self->m_DollDic[d->GetInstanceID()] = d;
            if (!arrived) return;
            arrived(d->gameObject());
            if (side != 1) d->SetLayerID(std::string("UI2"));
        },
        true, width, height);
    if (!doll) return 0;
    GameObject* node = doll->gameObject();
    node->transform()->SetLocalEulerAngles(euler);
    node->transform()->SetLocalScale(glm::vec3(float(scale) / 100.0f));
    if (image) doll->SetImageRT(image, needMask);
    const int32_t id = doll->GetInstanceID();
    if (needAddLight) {
        // The offset of 100 keeps these lights apart from the panel lights in the same map: side 1
        // gets key 101, which is also the key to pass to ModifyLight.
        const int32_t key = side + m_RT_side;
        if (auto it = m_lights.find(key); it != m_lights.end()) {
            it->second->Join(id);
        } else if (GameObject* camera = RTCameraCtrl::GetRTCamreaObj(id)) {
            // The light sits beside the camera of the first doll with this key, and later dolls
            // join it instead of getting their own. If the id has no camera, no light is made.
            engine::Transform* parent = camera->transform()->parent();
            const int mask = engine::LayerMask::Bit(engine::LayerMask::NameToLayer(side == 1 ? "UIRT" : "UI2"));
            m_lights[key] = std::make_unique<LightInfoClass>(key, id, MakeLight("UIModelRTLight", parent, mask));
        }
    }
    return id;
}

// Returns null for an unknown id, which lets the id-based calls below ignore dolls that are
// already gone.
DollControl* ShowUIModel::Doll(int32_t id) const {
    auto it = m_DollDic.find(id);
    return it == m_DollDic.end() ? nullptr : it->second.get();
}

const ShowUIModel::LightInfoClass* ShowUIModel::Light(int32_t key) const {
    auto it = m_lights.find(key);
    return it == m_lights.end() ? nullptr : it->second.get();
}

engine::Light* ShowUIModel::LightOf(int32_t key) const {
    const LightInfoClass* info = Light(key);
    return info ? info->m_Light.get() : nullptr;
}

void ShowUIModel::SetPosAndRot(int32_t id, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& scale) {
    if (DollControl* d = Doll(id)) d->SetPosRotScale(pos, rot, scale);
}

// Only the angle about y can be given; x and z are passed as 0.
void ShowUIModel::SetRot(int32_t id, float angle) {
    if (DollControl* d = Doll(id)) d->SetRot(glm::vec3(0, angle, 0));
}

void ShowUIModel::SetModelActive(int32_t id, bool active) {
    if (DollControl* d = Doll(id)) d->SetModelActive(active);
}

void ShowUIModel::CancelReturnToIdle(int32_t id) {
    auto it = m_idleReturns.find(id);
    if (it == m_idleReturns.end()) return;
    // Killed before the erase, since without its handle the delayed call could no longer be
    // stopped.
    if (it->second) it->second->Kill();
    m_idleReturns.erase(it);
}

// Plays the clip with a cross-fade and books a switch back to idle for its end. An earlier booking
// is cancelled first: a 2 s clip started 1 s into another 2 s clip would otherwise be cut off
// halfway.
void ShowUIModel::ModelPlayAnimation(int32_t id, AnimType type) {
    DollControl* d = Doll(id);
    auto* actor = d ? dynamic_cast<VeltActorCtrl*>(d->ActorCtrl()) : nullptr;
    if (!actor) return;
    CancelReturnToIdle(id);
    actor->PlayAnim(type, kCrossFade);
    const float length = GetModelAnimationLength(id, type);
    // No return is booked for SPE_IDLE, so IDLE does not replace it when its clip length has
    // passed.
    if (type == AnimType::SPE_IDLE) return;
    engine::Ref<ShowUIModel> self(this);
    // A length of -1, meaning unknown, is raised to 0 so the delay is not negative.
    m_idleReturns[id] = engine::Tweens::DelayedCall(std::max(0.0f, length), [self, id] {
        if (!self) return;
        // The entry goes first, so a later cancel does not touch a call that has already fired.
        // The doll is looked up again because it may have been removed meanwhile. Calling PlayAnim
        // on the actor directly books no further return.
        self->m_idleReturns.erase(id);
        DollControl* doll = self->Doll(id);
        if (auto* a = doll ? dynamic_cast<VeltActorCtrl*>(doll->ActorCtrl()) : nullptr) a->PlayAnim(AnimType::IDLE, kCrossFade);
    });
}

// A doll on the node that is not registered in m_DollDic is ignored, because the lookup goes
// through its id.
void ShowUIModel::DollControlPlayAnimation(GameObject* go, AnimType type) {
    if (DollControl* d = go ? go->GetComponent<DollControl>() : nullptr) ModelPlayAnimation(d->GetInstanceID(), type);
}

float ShowUIModel::GetModelAnimationLength(int32_t id, AnimType type) {
    DollControl* d = Doll(id);
    auto* actor = d ? dynamic_cast<VeltActorCtrl*>(d->ActorCtrl()) : nullptr;
    AnimationCtrl* anim = actor ? actor->GetAnimCtrl() : nullptr;
    // -1 stands for a missing doll, actor or clip controller.
    return anim ? anim->GetAnimLength(type) : -1.0f;
}

void ShowUIModel::RemoveModelDoll(int32_t id) {
    auto it = m_DollDic.find(id);
    if (it == m_DollDic.end()) return;
    CancelReturnToIdle(id);
    for (auto l = m_lights.begin(); l != m_lights.end(); ++l) {
        auto& ids = l->second->m_IDList;
        auto at = std::find(ids.begin(), ids.end(), id);
        if (at == ids.end()) continue;
        ids.erase(at);
        // The light goes with its last user: with two dolls the first removal takes the count from
        // 2 to 1 and the light stays, the second finds 1 and destroys it.
        if (l->second->m_UseCount-- == 1) {
            if (l->second->m_Light) engine::Destroy(l->second->m_Light->gameObject());
            m_lights.erase(l);
        }
        // The loop has to end here, because the erase above invalidates l.
        break;
    }
    // This reference outlives the map entry, so the doll can be released last, when its id is no
    // longer registered.
    engine::Ref<DollControl> doll = it->second;
    m_DollDic.erase(it);
    if (doll) doll->Release();
}

void ShowUIModel::ClearAllModeDoll() {
    for (auto& [id, tween] : m_idleReturns)
        if (tween) tween->Kill();
    m_idleReturns.clear();
    // Moved out before the releases, so a call back into this class during Release finds an empty
    // registry. The clear is needed because a moved-from map has unspecified contents.
    auto dolls = std::move(m_DollDic);
    m_DollDic.clear();
    for (auto& [id, doll] : dolls)
        if (doll) doll->Release();
    for (auto& [key, info] : m_lights)
        if (info->m_Light) engine::Destroy(info->m_Light->gameObject());
    m_lights.clear();
}

GameObject* ShowUIModel::GetModelObj(int32_t id) {
    DollControl* d = Doll(id);
    return d ? d->ModelObj() : nullptr;
}

GameObject* ShowUIModel::GetTextureRTObj(int32_t id) {
    DollControl* d = Doll(id);
    return d ? d->TextureRTObj() : nullptr;
}

void ShowUIModel::IsSetCustomCtrlModel(int32_t id, bool custom) {
    if (DollControl* d = Doll(id)) d->SetCustomCtrlModel(custom, true);
}

void ShowUIModel::SetLightOn(int32_t key, bool on) {
    if (engine::Light* l = LightOf(key)) l->gameObject()->SetActive(on);
}

void ShowUIModel::ModifyLight(int32_t key, float intensity, float bounceIntensity) {
    if (engine::Light* l = LightOf(key)) {
        l->intensity = intensity;
        l->bounceIntensity = bounceIntensity;
    }
}

// The local rotation is copied as it is, so the light points the same way as the node only if
// their parents are turned alike.
void ShowUIModel::ModifyLightTrans(int32_t key, engine::Transform* node) {
    if (engine::Light* l = LightOf(key); l && node) l->transform()->SetLocalRotation(node->localRotation());
}

void ShowUIModel::ModifyLightRotation(int32_t key, const glm::vec3& euler) {
    if (engine::Light* l = LightOf(key)) l->transform()->SetLocalEulerAngles(euler);
}

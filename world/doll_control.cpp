/*
 * Loads pooled models asynchronously and ties each to a node object whose pose the model follows,
 * in the world, in the interface or in a render texture. Creation places the node and requests the
 * model; the load callback fills the handles, and FinishLoad then sets layers, builds the texture
 * and tells the caller. From then on Update copies the node's pose to the model and renders the
 * picture. Release undoes the changes made to the model, returns it to the pool and destroys the
 * node, while Die hands the actor to the battle services instead. ModelName has to keep the loaded
 * name until the model is released, since the resource is released by that name.
 */
#include "world/doll_control.h"

#include <cmath>

#include "core/debug_log.h"
#include "core/util.h"
#include "engine/anim/animation.h"
#include "engine/assets/object_store.h"
#include "engine/log.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"
#include "world/battle_services.h"
#include "world/rt_camera.h"

using ClientFramework::ResourceManager;

namespace {
// One material serves the render texture images of all dolls; the first doll constructed loads it.
engine::Ref<engine::Material> g_matNoAlpha;
engine::Ref<GameBase::PoolCtrl> g_treasureEff;

// The shared material and effect went with the process's world.
const bool g_reset = engine::World::AddProcessReset([] {
    g_matNoAlpha.reset();
    g_treasureEff.reset();
});

constexpr float kDegToRad = 0.017453292f;

int LayerOf(const char* name) { return engine::LayerMask::NameToLayer(name); }

// Reuses a component the object already has, so setting up the same node twice does not stack a
// second one.
template <class T>
T* TakeOrAdd(engine::GameObject* go) {
    T* c = go->GetComponent<T>();
    return c ? c : go->AddComponent<T>();
}
}  // namespace

DollControl::DollControl() {
    if (!g_matNoAlpha) g_matNoAlpha = ResourceManager::LoadFromLocalRes<engine::Material>("Material/UI_NoAlpha");
    // A missing material is only logged; UpdateRenderTexture then leaves the image with the
    // material it has.
    if (!g_matNoAlpha) engine::Log::Error("!!!m_MatNoAlpha Error: m_MatNoAlpha not find!!!");
}

// Copies settings but no load id, actor, model, node or texture. The copy therefore owns nothing,
// and releasing it cannot give back the source's model.
DollControl::DollControl(const DollControl& other)
    : engine::Behaviour(other),
      ModelName(other.ModelName),
      DollType(other.DollType),
      IsUpdate(other.IsUpdate),
      ModelScale(other.ModelScale),
      HPOffsetY(other.HPOffsetY),
      IsUIShow(other.IsUIShow),
      m_MatNoAlpha_NeedMask(other.m_MatNoAlpha_NeedMask),
      IsCustomCtrlModel(other.IsCustomCtrlModel),
      m_RT_width(other.m_RT_width),
      m_RT_height(other.m_RT_height) {
    if (!g_matNoAlpha) engine::Log::Error("!!!m_MatNoAlpha Error: m_MatNoAlpha not find!!!");
}

engine::Material* DollControl::SharedMaterial() { return g_matNoAlpha.get(); }
GameBase::PoolCtrl* DollControl::TreasureEffect() { return g_treasureEff.get(); }

// ---------------- creation ----------------

DollControl* DollControl::CreateDollAsync(const std::string& modelName, int32_t modelScale, const std::string& nodeName,
                                          engine::Transform* root, const glm::vec3& pos, const glm::vec3& rot, DollTypeEnum type,
                                          bool addNav, bool uiShow, bool addCollider, LoadAction onLoaded, bool rtMode,
                                          int32_t rtWidth, int32_t rtHeight) {
    engine::GameObject* node = engine::GameObject::Create(nodeName);
    auto* doll = TakeOrAdd<DollControl>(node);
    if (rtMode) {
        engine::GameObject* camera = RTCameraCtrl::GetRTCamreaObj(doll->RTCameraKey());
        // The render camera becomes the parent only when the caller named none.
        if (camera && !root) root = camera->transform();
        doll->SetRTWidthAndHeight(rtWidth, rtHeight);
    }
    engine::Transform* t = node->transform();
    t->SetParent(root, false);
    t->SetLocalPosition(pos);
    t->SetLocalEulerAngles(rot);
    // The scale is a percentage: 150 gives 1.5.
    t->SetLocalScale(glm::vec3(float(modelScale) / 100.0f));
    // Comes after the placement, because the load request reads the node's position and angle.
    doll->CreateOneDollAsync(modelName, modelScale, node, type, addNav, uiShow, addCollider, std::move(onLoaded));
    return doll;
}

void DollControl::CreateOneDollAsync(const std::string& modelName, int32_t modelScale, engine::GameObject* node, DollTypeEnum type,
                                     bool addNav, bool uiShow, bool addCollider, LoadAction onLoaded) {
    m_DollObj = node;
    ForgetPosePair();
    ModelName = modelName;
    DollType = type;
    ModelScale = modelScale;
    IsUIShow = uiShow;
    // The bare this is reached only after the load callback has checked that the doll still
    // exists.
    ReCreateDollAsync(false, [this, onLoaded = std::move(onLoaded)] { FinishLoad(onLoaded, true); });
    if (!node) return;
    // The render texture type wins over uiShow. A result of -1, also what an unknown layer name
    // leads to, leaves the node's layer as it is.
    int layer = type == DollTypeEnum::UIShowRt ? LayerOf("UIRT") : uiShow ? LayerOf("UI") : -1;
    if (layer >= 0) node->SetLayer(layer);
    if (!addNav) return;
    auto* agent = TakeOrAdd<engine::NavMeshAgent>(node);
    agent->SetRadius(0.1f);
    agent->SetObstacleAvoidanceType(engine::ObstacleAvoidanceType::NoObstacleAvoidance);
    m_NavAgent = agent;
    // A collider is added only together with navigation, as addNav false has already returned.
    if (!addCollider) return;
    auto* capsule = TakeOrAdd<engine::CapsuleCollider>(node);
    capsule->SetRadius(0.5f);
    capsule->SetHeight(1.7f);
    // Half of the height 1.7, so the capsule's foot rests at the node's origin.
    capsule->SetCenter(glm::vec3(0, 0.85f, 0));
}

void DollControl::TryReCreateDoll(const std::string& modelName, int32_t modelScale, LoadAction onLoaded) {
    // Has to run before ModelName changes, or the new model's resource would be released in place
    // of the old one.
    DeleteModel();
    ModelName = modelName;
    ModelScale = modelScale;
    // With false, IsUIShow does not move the new model to the UI layer; the render texture setup
    // still runs.
    ReCreateDollAsync(false, [this, onLoaded = std::move(onLoaded)] { FinishLoad(onLoaded, false); });
}

void DollControl::ReCreateDollAsync(bool updatePos, Finish finish) {
    // Returning here means finish is not called, so a caller's load action stays silent without a
    // name or a type.
    if (ModelName.empty() || DollType == DollTypeEnum::None) return;
    // A load still pending would arrive after this one and its model would never be given back.
    if (m_LoadPrefabAsyncAndCreateActorCtrl_id != 0) ResourceManager::CloseCallBack(m_LoadPrefabAsyncAndCreateActorCtrl_id);
    engine::Transform* node = m_DollObj ? m_DollObj->transform() : transform();
    glm::vec3 pos = node->position();
    // The heading is handed over as sine and cosine: 90 degrees gives 1 and 0.
    float a = node->localEulerAngles().y * kDegToRad;
    engine::Ref<DollControl> self(this);
    m_LoadPrefabAsyncAndCreateActorCtrl_id = ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(
        1, 1, pos.x, pos.y, pos.z, std::sin(a), std::cos(a), ModelName, ModelScale,
        [self, updatePos, finish = std::move(finish)](engine::Object* served) {
            DollControl* doll = self.get();
            if (!doll) return;
            // Cleared before finish runs, so a Release from there does not close a load that has
            // already ended, and a new load started from there keeps its own id.
            doll->m_LoadPrefabAsyncAndCreateActorCtrl_id = 0;
            auto* actor = dynamic_cast<GameBase::PoolCtrl*>(served);
            doll->m_ActorCtrl = actor;
            if (actor) {
                doll->m_ModelObj = actor->gameObject();
                doll->ForgetPosePair();
                doll->m_AniCtrl = actor->gameObject()->GetComponentInChildren<engine::Animation>(true);
                if (updatePos) doll->UpdateModelPose();
            }
            // Runs even when no actor was served, so the load action must be ready for a doll
            // without a model.
            if (finish) finish();
        });
}

void DollControl::FinishLoad(const LoadAction& onLoaded, bool uiBranch) {
    // The flag is left by a Release that found no actor. It is honoured before anything is set up,
    // and the caller's action is not run for a doll being given up.
    if (m_needDelete) {
        m_needDelete = false;
        Release();
        return;
    }
    if (m_ActorCtrl) {
        if (DollType == DollTypeEnum::UIShowRt) {
            // Also sets m_RTCamCullingMask, which UpdateRenderTexture gives to the camera so that
            // it draws only this layer.
            SetLayerID(std::string("UIRT"));
            auto* rt = engine::New<engine::RenderTexture>(m_RT_width, m_RT_height, RTCameraCtrl::texture_depth,
                                                          RTCameraCtrl::texture_format);
            rt->SetAntiAliasing(RTCameraCtrl::antiAliasing);
            m_texRT = rt;
            if (engine::GameObject* camera = RTCameraCtrl::GetRTCamreaObj(RTCameraKey())) camera->SetActive(true);
        } else if (uiBranch && IsUIShow) {
            SetLayerID(std::string("UI"));
        }
    }
    if (onLoaded) onLoaded(this);
}

// ---------------- placement ----------------

void DollControl::UpdateModelPose() {
    // Under custom control the model is moved by others, and copying the node's pose would
    // overwrite that.
    if (IsCustomCtrlModel) return;
    // The raw transform pointers are good only while the engine's count of cleared handles stands
    // still. Once it moves, either object may be gone, so both are found again through their
    // handles before use.
    if (m_poseFoundAt != engine::Object::handlesCleared()) {
        engine::GameObject* model = m_ModelObj.get();
        engine::GameObject* node = m_DollObj.get();
        if (!model || !node) return;
        m_poseFrom = node->transform();
        m_poseTo = model->transform();
        // Handles of their own, so that a transform replaced on its object counts as gone.
        (void)m_poseFrom->Handle();
        (void)m_poseTo->Handle();
        m_poseFoundAt = engine::Object::handlesCleared();
    }
    engine::Transform* from = m_poseFrom;
    engine::Transform* to = m_poseTo;
    // Only what differs is written: an unchanged write still marks the model and its bones moved.
    // The place is compared in the model's parent space, so the model's own world pose, stale
    // after every move, is not worked out again just to be compared.
    if (glm::vec3 local = to->LocalPositionFor(from->position()); local != to->localPosition()) to->SetLocalPosition(local);
    // Rotation and scale go over as local values, while the position above passes through world
    // space because node and model may have different parents.
    if (from->localRotation() != to->localRotation()) to->SetLocalRotation(from->localRotation());
    if (from->localScale() != to->localScale()) to->SetLocalScale(from->localScale());
}

// Moves the node and its agent only; the model follows at the next UpdateModelPose. The angle is a
// world heading, whereas SetPosRot takes a local rotation.
void DollControl::SetBornPos(const glm::vec3& bornPos, float initYAngle) {
    if (!m_DollObj) return;
    engine::Transform* t = m_DollObj->transform();
    t->SetPosition(bornPos);
    t->SetRotation(glm::angleAxis(initYAngle * kDegToRad, glm::vec3(0, 1, 0)));
    if (m_NavAgent) m_NavAgent->Warp(bornPos);
}

void DollControl::SetPosRot(const glm::vec3& pos, const glm::quat& rot, bool disableNavAgent) {
    if (!m_DollObj) return;
    // Switched off before the move, so the agent has no say in the new position.
    if (m_NavAgent && disableNavAgent) m_NavAgent->SetEnabled(false);
    engine::Transform* t = m_DollObj->transform();
    t->SetPosition(pos);
    t->SetLocalRotation(rot);
    UpdateModelPose();
    if (m_NavAgent && !disableNavAgent) {
        // Enabled before the warp, and also when the agent was off beforehand, for instance after
        // an earlier call with disableNavAgent.
        m_NavAgent->SetEnabled(true);
        m_NavAgent->Warp(pos);
    }
}

void DollControl::SetPosRotScale(const glm::vec3& pos, const glm::quat& rot, const glm::vec3& scale) {
    if (!m_DollObj) return;
    engine::Transform* t = m_DollObj->transform();
    t->SetPosition(pos);
    t->SetLocalRotation(rot);
    t->SetLocalScale(scale);
    UpdateModelPose();
    if (m_NavAgent) m_NavAgent->Warp(pos);
}

void DollControl::SetRot(const glm::vec3& eulerDegrees) {
    if (!m_DollObj) return;
    m_DollObj->transform()->SetLocalEulerAngles(eulerDegrees);
    UpdateModelPose();
}

void DollControl::SetPosOffset(const glm::vec3& offset) {
    if (m_DollObj) m_DollObj->transform()->Translate(offset);
}

void DollControl::SetCustomCtrlModel(bool custom, bool setDollPos) {
    IsCustomCtrlModel = custom;
    engine::GameObject* model = m_ModelObj.get();
    engine::GameObject* node = m_DollObj.get();
    if (!setDollPos || !model || !node) return;
    engine::Transform* m = model->transform();
    engine::Transform* n = node->transform();
    // Whoever takes over starts from the other's place: the model begins at the node, and on
    // return the node goes to the model. Without the latter, the next UpdateModelPose would snap
    // the model back to where the node was left.
    if (custom) {
        m->SetPosition(n->position());
        m->SetRotation(n->rotation());
    } else {
        n->SetPosition(m->position());
        n->SetRotation(m->rotation());
        if (m_NavAgent) m_NavAgent->Warp(m->position());
    }
}

void DollControl::SetModelActive(bool active) {
    if (m_ModelObj) m_ModelObj->SetActive(active);
}

// ---------------- layers and render texture ----------------

void DollControl::SetLayerID(int32_t layer) {
    m_iLayerID = layer;
    // Layer 5 gives 32. A layer outside 0 to 31 gives an empty mask, since a shift by it would be
    // undefined.
    m_RTCamCullingMask = layer >= 0 && layer < 32 ? int32_t(1u << layer) : 0;
    if (layer >= 0) ClientFramework::Util::SetLayer(m_ModelObj.get(), layer);
}

void DollControl::SetLayerID(const std::string& layerName) {
    int layer = engine::LayerMask::NameToLayer(layerName);
    // An unknown name keeps the previous layer and mask.
    if (layer < 0) {
        engine::Log::Error("[SetLayerID]no layer named " + layerName);
        return;
    }
    SetLayerID(int32_t(layer));
}

// Read when FinishLoad builds the texture, so a change after that waits for the next load.
void DollControl::SetRTWidthAndHeight(int32_t width, int32_t height) {
    m_RT_width = width;
    m_RT_height = height;
}

void DollControl::SetImageRT(engine::RawImage* image, bool needMask) {
    m_MatNoAlpha_NeedMask = needMask;
    if (!image) return;
    m_imageRT = image;
    // Hidden until UpdateRenderTexture has a texture to show, which avoids a blank image during
    // the load.
    image->gameObject()->SetActive(false);
}

engine::GameObject* DollControl::TextureRTObj() const { return m_imageRT ? m_imageRT->gameObject() : nullptr; }

void DollControl::UpdateRenderTexture() {
    engine::RawImage* image = m_imageRT.get();
    engine::RenderTexture* rt = m_texRT.get();
    if (!image || !rt) return;
    // Binding happens once: after it the image has a texture and later frames only render. Release
    // takes the texture away again.
    if (!image->texture()) {
        image->gameObject()->SetActive(true);
        image->SetTexture(rt);
        if (engine::Material* mat = g_matNoAlpha.get()) {
            image->SetMaterial(mat);
            mat->SetFloat("_EnableMask", m_MatNoAlpha_NeedMask ? 1.0f : 0.0f);
        }
    }
    if (engine::Camera* camera = RTCameraCtrl::FindRTCamera(RTCameraKey())) {
        // Target and mask are set before each render, so whatever the camera was last set to does
        // not matter.
        camera->SetTargetTexture(rt);
        camera->SetCullingMask(m_RTCamCullingMask);
        camera->Render();
    }
}

void DollControl::Update() {
    // The pose goes first, so the picture drawn next shows the model where it stands in this
    // frame.
    if (IsUpdate) UpdateModelPose();
    UpdateRenderTexture();
}

// ---------------- release ----------------

void DollControl::DeleteModel() {
    // Does nothing without an actor, so a repeated call does not release the actor or its resource
    // twice.
    GameBase::PoolCtrl* actor = m_ActorCtrl.get();
    if (!actor) return;
    m_ModelObj.reset();
    ForgetPosePair();
    actor->Release();
    ResourceManager::ReleaseResource(ModelName);
    m_ActorCtrl.reset();
    m_AniCtrl.reset();
}

void DollControl::Release() {
    // Closed first, so that no model arrives for a doll already taken apart.
    if (m_LoadPrefabAsyncAndCreateActorCtrl_id != 0) {
        ResourceManager::CloseCallBack(m_LoadPrefabAsyncAndCreateActorCtrl_id);
        m_LoadPrefabAsyncAndCreateActorCtrl_id = 0;
    }
    // The model returns to a pool and may serve another doll, so its shadow, layer and collider
    // are put back while its handle is still held; DeleteModel drops it.
    if (engine::GameObject* model = m_ModelObj.get()) {
        int shadowLayer = LayerOf("ShadowCaster");
        if (IsUIShow || (shadowLayer >= 0 && model->layer() == shadowLayer) || DollType == DollTypeEnum::UIShowRt) {
            if (engine::Transform* shadow = model->transform()->Find("Shadow"))
                if (!shadow->gameObject()->activeSelf()) shadow->gameObject()->SetActive(true);
            if (int character = LayerOf("Character"); character >= 0) ClientFramework::Util::SetLayer(model, character);
        }
        if (auto* box = model->GetComponentInChildren<engine::BoxCollider>(true); box && !box->enabled()) box->SetEnabled(true);
    }
    if (DollType == DollTypeEnum::UIShowRt) {
        if (engine::Camera* camera = RTCameraCtrl::FindRTCamera(RTCameraKey())) {
            // The camera lets go of the texture before the texture is destroyed, so it is not left
            // with a dead target.
            camera->SetTargetTexture(nullptr);
            RTCameraCtrl::DeleteRTCameraObj(RTCameraKey());
        }
        if (engine::RenderTexture* rt = m_texRT.get()) engine::DestroyImmediate(rt);
        m_texRT.reset();
        if (m_imageRT) m_imageRT->SetTexture(nullptr);
    }
    if (m_ActorCtrl) {
        DeleteModel();
        // Name and type are cleared last, as DeleteModel needs the name and the branch above the
        // type. With both empty, ReCreateDollAsync no longer loads anything.
        ModelName.clear();
        DollType = DollTypeEnum::None;
        // When the doll sits on this node, as CreateDollAsync arranges, its OnDestroy calls
        // Release again, which then finds no actor and gives nothing back a second time.
        if (m_DollObj) engine::Destroy(m_DollObj.get());
    } else {
        m_needDelete = true;
    }
}

void DollControl::Die(bool treasure) {
    if (GameBase::PoolCtrl* actor = m_ActorCtrl.get()) {
        BattleServices& battle = BattleServices::Get();
        if (treasure) {
            battle.Die(actor, "");
            g_treasureEff = battle.PlayEffectOnPosition("BCommon_Box_Gold", actor->transform()->position(), 2.0f);
        } else {
            battle.Die(actor, "BCommon_Die_01");
        }
        // The battle services have the actor now. Dropping the handles keeps the Release run by
        // OnDestroy from returning it to the pool as well.
        m_ModelObj.reset();
        ForgetPosePair();
        m_ActorCtrl.reset();
        m_AniCtrl.reset();
    }
    if (m_DollObj) engine::Destroy(m_DollObj.get());
}

// The first actor stays; a later one is ignored until the handle is empty again.
void DollControl::SetActorCtrl(GameBase::PoolCtrl* actor) {
    if (!m_ActorCtrl) m_ActorCtrl = actor;
}

// Falls back to searching the model when no actor is held and keeps what it finds. Without a model
// it returns null quietly; a model lacking the component logs an error on each call.
GameBase::PoolCtrl* DollControl::ActorCtrl() {
    if (!m_ActorCtrl && m_ModelObj) {
        m_ActorCtrl = m_ModelObj->GetComponent<GameBase::PoolCtrl>();
        DebugLog::LogFormat("### m_ActorCtrl:{0},ModelObj:{1}", m_ActorCtrl ? m_ActorCtrl->GetInstanceID() : 0,
                            m_ModelObj->GetInstanceID());
        if (!m_ActorCtrl) engine::Log::Error("Can't find Component 'VeltActorCtrl'");
    }
    return m_ActorCtrl.get();
}

void DollControl::OnDestroy() {
    // An enabled doll is released in full; a disabled one only cancels its pending load.
    if (enabled())
        Release();
    else if (m_LoadPrefabAsyncAndCreateActorCtrl_id != 0)
        ResourceManager::CloseCallBack(m_LoadPrefabAsyncAndCreateActorCtrl_id);
}

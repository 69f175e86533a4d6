/*
 * Keeps a list of shadow casting renderers and fits an orthographic light camera and a matching
 * projector around them in every LateUpdate. Registration moves a model to the caster layer and
 * stores its renderers; the first one stored raises a flag, and the next LateUpdate answers it by
 * building the texture. Clearing works backwards: the lists are emptied, the texture is destroyed,
 * and layers and hidden shadow nodes are set back. The static functions work through one cached
 * projector, found by its object's name.
 */
#include "battle/shadow_projector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/util.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/assets/object_store.h"
#include "world/scene_scheduler.h"

engine::Ref<ShadowProjector> ShadowProjector::m_instance;

namespace {

[[maybe_unused]] const bool g_shadowProjectorType = [] {
    engine::ComponentTypes::Register<ShadowProjector>("ShadowProjector");
    return true;
}();

}  // namespace

// ---- fitting ----

std::array<glm::vec3, 8> ShadowUtils::ConvertPoint(const glm::vec3& min, const glm::vec3& max, const engine::Transform* node) {
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose min or max per axis; i = 5 gives max.x, min.y, max.z.
        glm::vec3 p((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        corners[size_t(i)] = node->InverseTransformPoint(p);
    }
    return corners;
}

void ShadowUtils::SetLightCamera(const engine::Bounds& bounds, engine::Camera* camera) {
    if (!camera) return;
    engine::Transform* t = camera->transform();
    // The camera must stand at the box's centre before the corners are converted, because they are
    // measured in its local space. The largest absolute x and y are then half the width and half
    // the height of the view.
    t->SetPosition(bounds.center);
    float maxX = -FLT_MAX, maxY = -FLT_MAX, maxZ = -FLT_MAX, minZ = FLT_MAX;
    for (const glm::vec3& p : ConvertPoint(bounds.min(), bounds.max(), t)) {
        maxX = std::max(maxX, std::abs(p.x));
        maxY = std::max(maxY, std::abs(p.y));
        maxZ = std::max(maxZ, p.z);
        minZ = std::min(minZ, p.z);
    }
    // The camera is pulled back until the nearest corner lies on its plane, which allows a near
    // plane of 0. With corners from z = -3 to 3 it moves back by 3 and the far plane becomes 6.
    if (minZ < 0) {
        t->SetPosition(t->position() - t->forward() * std::abs(minZ));
        maxZ -= minZ;
    }
    camera->SetOrthographic(true);
    camera->SetAspect(maxX / maxY);
    camera->SetOrthographicSize(maxY == 0 ? 1.0f : maxY);
    camera->SetNearClipPlane(0);
    float far = std::abs(maxZ);
    // A flat box seen face on has no depth, so a small far distance keeps the view volume from
    // being empty.
    camera->SetFarClipPlane(far == 0 ? 0.1f : far);
}

// ---- instance and registration ----

ShadowProjector* ShadowProjector::GetInstance(bool isReset) {
    // With isReset the search runs even when a projector is cached. If it finds none, the cached
    // one stays.
    if (!m_instance || isReset) {
        if (engine::GameObject* go = SceneSchedulerNative::Find(kObjectName))
            if (auto* p = go->GetComponent<ShadowProjector>()) m_instance = p;
    }
    return m_instance.get();
}

bool ShadowProjector::AddShadowCasterList(engine::GameObject* root, bool _bIsHideOldShadow, bool isReset) {
    ShadowProjector* p = GetInstance(isReset);
    if (!p) return false;
    p->SetShadowCasterList(root, _bIsHideOldShadow);
    auto& list = p->m_ShadowProjectorList;
    // The projector enters itself once, however many roots are added; RemoveAllShadowCasterList
    // walks this list. The result true means only that a projector was found, not that a caster
    // was added.
    if (std::find(list.begin(), list.end(), engine::Ref<ShadowProjector>(p)) == list.end()) list.emplace_back(p);
    return true;
}

void ShadowProjector::SetLightObject(engine::GameObject* light) {
    if (ShadowProjector* p = GetInstance(true)) p->_SetLightObject(light);
}

void ShadowProjector::_SetLightObject(engine::GameObject* light) {
    m_LightObject = light;
    // The rotation is copied at this moment and LateUpdate does not read the light again, so a
    // light that turns later has to be set again. Null drops the light but keeps the last
    // rotation.
    if (light) transform()->SetRotation(light->transform()->rotation());
}

void ShadowProjector::SetShadowCasterList(engine::GameObject* root, bool _bIsHideOldShadow) {
    const int layer = engine::LayerMask::NameToLayer(m_ShadowMaskString);
    // Remembered before any check, so that RemoveShadowCasterList can later move the root to
    // another layer.
    m_ObjectChangeLayerList.emplace_back(root);
    if (root && layer >= 0) ClientFramework::Util::SetLayer(root, layer);
    if (root && _bIsHideOldShadow)
        if (engine::Transform* shadow = root->transform()->Find("Shadow")) {
            // Hidden before the renderers are gathered below, so that the model's old shadow does
            // not become a caster itself. The node is kept for RestoreShadowNodes.
            m_ShadowObjList.emplace_back(shadow->gameObject());
            shadow->gameObject()->SetActive(false);
        }
    if (!root || layer < 0 || root->layer() != layer) return;
    for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>()) {
        engine::Ref<engine::Renderer> ref(r);
        // A root registered again adds only renderers that are not in the list yet.
        if (std::find(m_shadowCasterList.begin(), m_shadowCasterList.end(), ref) != m_shadowCasterList.end()) continue;
        m_shadowCasterList.push_back(ref);
        // Clearing the casters also destroys the texture, so the first caster after that has to
        // ask for a new one.
        if (m_shadowCasterList.size() == 1) m_isTexturePropertyChanged = true;
    }
}

void ShadowProjector::DropTexture() {
    if (!m_shadowTexture) return;
    if (m_lightCamera) {
        // The camera lets go of the texture before it is destroyed, and stays off until
        // BuildTexture gives it another target.
        m_lightCamera->SetTargetTexture(nullptr);
        m_lightCamera->SetEnabled(false);
    }
    engine::DestroyImmediate(m_shadowTexture.get());
    m_shadowTexture = nullptr;
}

void ShadowProjector::RemoveShadowCasterList() {
    m_shadowCasterList.clear();
    DropTexture();
    const int character = engine::LayerMask::NameToLayer("Character");
    // The layer a root had before is not stored: each root still alive goes to "Character".
    for (const auto& root : m_ObjectChangeLayerList)
        if (root) ClientFramework::Util::SetLayer(root.get(), character);
    m_ObjectChangeLayerList.clear();
}

void ShadowProjector::RestoreShadowNodes() {
    for (const auto& node : m_ShadowObjList)
        if (node) node->SetActive(true);
    m_ShadowObjList.clear();
}

void ShadowProjector::RemoveAllShadowCasterList() {
    ShadowProjector* instance = m_instance.get();
    if (!instance) return;
    // Copied: a projector of the list may be the instance itself.
    const auto projectors = std::move(instance->m_ShadowProjectorList);
    instance->m_ShadowProjectorList.clear();
    for (const auto& p : projectors)
        if (p) {
            p->RemoveShadowCasterList();
            p->RestoreShadowNodes();
        }
    // Covers nodes hidden through a direct SetShadowCasterList call, which does not enter the
    // instance in the list. After a pass through the loop the node list is already empty and this
    // does nothing.
    instance->RestoreShadowNodes();
}

// ---- frames ----

void ShadowProjector::Start() {
    m_projector = GetComponent<engine::Projector>();
    // A camera already on the object is used with its own settings; the setup below applies only
    // to one added here.
    if (!m_lightCamera) m_lightCamera = GetComponent<engine::Camera>();
    if (!m_lightCamera) {
        auto* camera = gameObject()->AddComponent<engine::Camera>();
        camera->SetOrthographic(true);
        const int layer = engine::LayerMask::NameToLayer(m_ShadowMaskString);
        camera->SetCullingMask(engine::LayerMask::Bit(layer));
        camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(engine::Color(0, 0, 0, 0));
        camera->SetReplacementShader(shadowReplaceShader.get(), "RenderType");
        camera->SetEnabled(false);
        camera->SetOrthographicSize(1);
        camera->SetNearClipPlane(0);
        camera->SetFarClipPlane(0.1f);
        m_lightCamera = camera;
        // The mask names the layers to skip, hence the inversion: with "ShadowReceive" on layer
        // 11, every bit but bit 11 is set.
        if (m_projector) m_projector->ignoreLayers = ~engine::LayerMask::Bit(engine::LayerMask::NameToLayer("ShadowReceive"));
    }
    if (!m_LightObject)
        if (engine::Transform* parent = transform()->parent())
            if (engine::Transform* light = parent->Find(m_DefaultLightNodeName)) m_LightObject = light->gameObject();
    if (m_LightObject) transform()->SetRotation(m_LightObject->transform()->rotation());
}

void ShadowProjector::BuildTexture() {
    // Without a projector the flag stays raised, so the next LateUpdate tries again.
    if (!m_projector) return;
    DropTexture();
    auto* texture = engine::New<engine::RenderTexture>(m_TextureWidth, m_TextureHeight, 0, engine::RenderTextureFormat::ARGB4444,
                                                       engine::RenderTextureReadWrite::Linear);
    texture->SetAntiAliasing(1);
    texture->useMipMap = false;
    texture->filterMode = engine::FilterMode::Bilinear;
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    m_shadowTexture = texture;
    if (engine::Material* m = m_projector->material()) {
        // The material gets the blur width and shadow factor only here, which is why changing
        // either one through its setter goes through a rebuild.
        m->SetTexture("_ShadowTex", texture);
        m->SetFloat("_bulerWidth", m_bulerWidth);
        m->SetFloat("_shadowfactor", m_ShadowFactor);
    }
    if (m_lightCamera) {
        m_lightCamera->SetTargetTexture(texture);
        m_lightCamera->SetEnabled(true);
    }
    m_isTexturePropertyChanged = false;
    ++m_textureBuilds;
}

void ShadowProjector::LateUpdate() {
    if (!m_lightCamera || !m_lightCamera->gameObject()->activeSelf() || m_shadowCasterList.empty()) return;
    if (m_isTexturePropertyChanged) BuildTexture();
    bool any = false;
    engine::Bounds bounds;
    for (const auto& r : m_shadowCasterList) {
        if (!r) continue;
        // The first live caster replaces the default box; encapsulating into that one would
        // stretch the fit to wherever it lies.
        if (!any)
            bounds = r->bounds();
        else
            bounds.Encapsulate(r->bounds());
        any = true;
    }
    // Only destroyed casters left: nothing to fit around until the next clear.
    if (!any) return;
    bounds.extents += glm::vec3(boundsOffset);
    ShadowUtils::SetLightCamera(bounds, m_lightCamera.get());
    if (m_projector) {
        // The projector takes over the camera's view volume, so the texture is laid out over the
        // same area it was rendered from.
        m_projector->aspectRatio = m_lightCamera->aspect();
        m_projector->orthographicSize = m_lightCamera->orthographicSize();
        m_projector->nearClipPlane = m_lightCamera->nearClipPlane();
        m_projector->farClipPlane = m_lightCamera->farClipPlane();
    }
}

void ShadowProjector::OnDestroy() { DropTexture(); }

void ShadowProjector::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    // A missing key keeps the present value. The fields are written without raising the rebuild
    // flag, which the first caster does anyway.
    m_TextureWidth = NumberOr(f, "m_TextureWidth", m_TextureWidth);
    m_TextureHeight = NumberOr(f, "m_TextureHeight", m_TextureHeight);
    m_ShadowFactor = NumberOr(f, "m_ShadowFactor", m_ShadowFactor);
    m_bulerWidth = NumberOr(f, "m_bulerWidth", m_bulerWidth);
    boundsOffset = NumberOr(f, "boundsOffset", boundsOffset);
    if (f.contains("m_LightObject")) m_LightObject = engine::ReferenceField<engine::GameObject>(f, "m_LightObject");
    if (f.contains("shadowReplaceShader")) shadowReplaceShader = engine::ReferenceField<engine::Shader>(f, "shadowReplaceShader");
}

/*
 * Drives a scene's look: ambient light, under-water fog, box-shaped fog, depth textures, lightmap
 * placement and planar reflections. Deserialize fills a component's fields, start-up steps find or
 * build its resources, and the frame and render callbacks push the current values to materials and
 * render settings. FogControl works through UnderWaterFog, changing its alpha and switching it on
 * and off as the camera crosses the fog height. Mirror and MirrorReflection each draw the scene
 * again through a second camera, using the same plane mathematics and the same culling guard.
 */
#include "world/scene_effects.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

using engine::Camera;
using engine::Color;

namespace {

constexpr float kFovDeg2Rad = 0.017453292f;

// Callers pass the field's present value as the fallback, so a missing key leaves the field as it
// was. The vector readers below work the same way.
Color ColorOr(const nlohmann::json& f, const char* key, Color fallback) {
    auto it = f.find(key);
    return it == f.end() ? fallback : Color(engine::ReadVec4(*it, fallback.vec()));
}

glm::vec3 Vec3Or(const nlohmann::json& f, const char* key, glm::vec3 fallback) {
    auto it = f.find(key);
    return it == f.end() ? fallback : engine::ReadVec3(*it, fallback);
}

glm::vec4 Vec4Or(const nlohmann::json& f, const char* key, glm::vec4 fallback) {
    auto it = f.find(key);
    return it == f.end() ? fallback : engine::ReadVec4(*it, fallback);
}

template <class T>
void RefField(const nlohmann::json& f, const char* key, engine::Ref<T>& out) {
    // A missing key keeps the reference, which lets a component look for a default of its own
    // later.
    if (f.contains(key)) out = engine::Ref<T>(engine::ReferenceField<T>(f, key));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- ambient light ----

void EnvLightingUpdater::OnEnable() { m_OldColor = engine::RenderSettings::ambientLight(); }
// Written again on each update, so a colour set elsewhere does not last while this component is
// enabled.
void EnvLightingUpdater::Update() { engine::RenderSettings::SetAmbientLight(AmbientColor); }
// Puts back the light found at OnEnable, not a fixed default; without ResetWhenDisable the last
// AmbientColor stays in force.
void EnvLightingUpdater::OnDisable() {
    if (ResetWhenDisable) engine::RenderSettings::SetAmbientLight(m_OldColor);
}
void EnvLightingUpdater::Deserialize(const nlohmann::json& f) {
    AmbientColor = ColorOr(f, "AmbientColor", AmbientColor);
    ResetWhenDisable = f.value("ResetWhenDisable", ResetWhenDisable);
}

// ---- under-water fog ----

void FogControl::Start() {
    // References given in the data win; the components on the same object only fill the gaps.
    if (!cam) cam = GetComponent<Camera>();
    if (!fog) fog = GetComponent<UnderWaterFog>();
    // A camera that begins at or above the fog height starts with clear fog, so the scene does not
    // open with a fade-out.
    if (cam && fog && cam->transform()->position().y >= fog->height) fog->fogColor.a = 0;
}

void FogControl::Update() {
    if (!cam || !fog) return;
    Rate = std::clamp(Rate + engine::Time::deltaTime() / FadeSpeed, 0.0f, FadeSpeed);
    float& alpha = fog->fogColor.a;
    if (cam->transform()->position().y <= fog->height) {
        // The fade-out below disables the fog, so it has to be enabled again on the way down.
        if (!fog->enabled()) fog->SetEnabled(true);
        alpha += (1.0f - alpha) * Clamp01(Rate);
    } else {
        alpha += (0.0f - alpha) * Clamp01(2.0f * Rate);
        // A fade by shares approaches zero without reaching it unless the share is 1, so a small
        // threshold ends it.
        if (alpha <= 0.01f) fog->SetEnabled(false);
    }
}

void FogControl::Deserialize(const nlohmann::json& f) {
    FadeSpeed = engine::NumberOr(f, "FadeSpeed", FadeSpeed);
    Rate = engine::NumberOr(f, "Rate", Rate);
    RefField(f, "fog", fog);
    RefField(f, "cam", cam);
}

// Runs before each fog pass. Shader and material are made on first need and kept afterwards, and a
// material from the data is used as it is. False means the pass cannot be drawn.
bool UnderWaterFog::CheckResources() {
    if (!fogShader) fogShader = engine::Shader::Find("Hidden/UnderWaterFog");
    if (!fogMaterial && fogShader) fogMaterial = engine::New<engine::Material>(fogShader.get());
    bool supported = engine::SystemInfo::supportsImageEffects() && engine::SystemInfo::supportsRenderTextures() &&
                     engine::SystemInfo::SupportsRenderTextureFormat(1);
    // The depth bit is added to the camera's mode, so whatever other components asked for is kept.
    if (supported)
        if (auto* camera = GetComponent<Camera>())
            camera->SetDepthTextureMode(camera->depthTextureMode() | engine::DepthTextureMode::Depth);
    return supported && fogMaterial;
}

// Needs an existing fogMaterial, which OnRenderImage ensures through CheckResources. It hands the
// shader the view rays to the far plane's corners and the height and distance terms.
void UnderWaterFog::SetShaderValues(const Camera& camera) {
    engine::Material& m = *fogMaterial;
    engine::Transform* t = camera.transform();
    float n = camera.nearClipPlane(), far = camera.farClipPlane();
    // The field of view is in degrees and vertical, so the half height of the near plane is n *
    // tanHalf and the half width is that times the aspect.
    float tanHalf = std::tan(camera.fieldOfView() * 0.5f * kFovDeg2Rad);
    glm::vec3 toRight = t->right() * n * tanHalf * camera.aspect();
    glm::vec3 toTop = t->up() * n * tanHalf;
    glm::vec3 ahead = t->forward() * n;
    glm::vec3 corners[4] = {ahead - toRight + toTop, ahead + toRight + toTop, ahead + toRight - toTop, ahead - toRight - toTop};
    // The four corners are equally far from the eye, so one length serves them all. With a 90
    // degree view, aspect 1, near 1 and far 100, a corner is sqrt(3), about 1.732, away and the
    // scale is 173.2, which puts the ray's forward part at 100, on the far plane.
    float scale = glm::length(corners[0]) * far / n;
    glm::mat4 rows(0.0f);
    for (int i = 0; i < 4; ++i) {
        glm::vec3 ray = glm::normalize(corners[i]) * scale;
        for (int c = 0; c < 3; ++c) rows[c][i] = ray[c];  // row i: glm is column-major
    }
    glm::vec3 pos = t->position();
    float above = pos.y - height;
    m.SetColor("_Color", fogColor);
    m.SetMatrix("_FrustumCornersWS", rows);
    m.SetVector("_CameraWS", glm::vec4(pos, 0));
    // The second value is the camera's height over the fog plane and the third flags a camera at
    // or below it. With height 5 and the camera at y = 3 they are -2 and 1.
    m.SetVector("_HeightParams", {height, above, above <= 0 ? 1.0f : 0.0f, heightDensity * 0.5f});
    // A negative start distance counts as zero.
    m.SetVector("_DistanceParams", {-std::max(startDistance, 0.0f), 1, 0, 0});
    auto mode = engine::RenderSettings::fogMode();
    bool linear = mode == engine::FogMode::Linear;
    float diff = linear ? engine::RenderSettings::fogEndDistance() - engine::RenderSettings::fogStartDistance() : 0.0f;
    // Fog that starts and ends at the same distance gets 0 here instead of a division by zero.
    // From 10 to 60 the factor is 0.02, so the last two parameters are -0.02 and 1.2: distance *
    // -0.02 + 1.2 gives 1 at the start and 0 at the end.
    float inv = std::fabs(diff) > 0.0001f ? 1.0f / diff : 0.0f;
    m.SetVector("_SceneFogParams", {heightDensity * 1.2011224f, heightDensity * 1.4426950f, linear ? -inv : 0.0f,
                                    linear ? engine::RenderSettings::fogEndDistance() * inv : 0.0f});
    m.SetVector("_SceneFogMode", {float(int(mode)), 0, 0, 0});
}

void UnderWaterFog::OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) {
    auto* camera = GetComponent<Camera>();
    if (!CheckResources() || !camera) {
        // The image still has to reach the destination when the fog cannot be drawn, so it is
        // copied unchanged.
        engine::Graphics::Blit(source, destination);
        return;
    }
    SetShaderValues(*camera);
    // The content's shader draws one quad whose corners carry their frustum row index in z.
    fogMaterial->SetTexture("_MainTex", source);
    engine::Graphics::DrawFullScreenQuad(fogMaterial.get(), 0, destination);
}

void UnderWaterFog::Deserialize(const nlohmann::json& f) {
    fogColor = ColorOr(f, "fogColor", fogColor);
    height = engine::NumberOr(f, "height", height);
    heightDensity = engine::NumberOr(f, "heightDensity", heightDensity);
    startDistance = engine::NumberOr(f, "startDistance", startDistance);
    RefField(f, "fogShader", fogShader);
    RefField(f, "fogMaterial", fogMaterial);
}

// ---- fog box ----

void FogVolume::Awake() {
    // A new material for this volume keeps its keywords and values apart from those of other fog
    // boxes.
    auto* material = engine::New<engine::Material>(engine::Shader::Find("Hidden/FogVolume"));
    material->SetName("Fog Material");
    FogMaterial = material;
    if (ForwardRenderingCamera)
        ForwardRenderingCamera->SetDepthTextureMode(ForwardRenderingCamera->depthTextureMode() | engine::DepthTextureMode::Depth);
    FogVolumeObject = gameObject();
    if (auto* r = GetComponent<engine::Renderer>()) r->SetSharedMaterial(material);
    SetKeywords();
    engine::Transform* t = transform();
    // Without a mesh the object's scale becomes the box's size. The scale is then set to one,
    // since the size now lives in the vertices and would otherwise be applied twice.
    if (!GetComponent<engine::MeshFilter>()) {
        BuildBox(t->localScale());
        t->SetLocalScale({1, 1, 1});
    }
    // fogVolumeScale has the last word. An object scaled (2, 2, 2) with fogVolumeScale (5, 1, 5)
    // is first built as a cube of 2 and then rebuilt as 5 by 1 by 5.
    if (currentFogVolume != fogVolumeScale || !GetComponent<engine::MeshFilter>()) {
        BuildBox(fogVolumeScale);
        t->SetLocalScale({1, 1, 1});
    }
}

void FogVolume::BuildBox(const glm::vec3& size) {
    auto* filter = GetComponent<engine::MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
    engine::Mesh* mesh = filter->sharedMesh();
    if (!mesh) {
        mesh = engine::New<engine::Mesh>();
        mesh->SetName(gameObject()->name());
        filter->SetSharedMesh(mesh);
    }
    // Emptying the mesh first lets the box be rebuilt in place, as Awake may do right after the
    // first build.
    mesh->Clear();
    glm::vec3 h = size * 0.5f;
    // Four corners per face, each face wound clockwise seen from outside.
    static constexpr int kFaces[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    static constexpr float kSides[6] = {1, -1, 1, -1, 1, -1};
    // Each row names the face's fixed axis and the two axes its corners run along. For size (4, 2,
    // 6) the first face lies at x = 2 with corners (2, -1, -3), (2, -1, 3), (2, 1, 3) and (2, 1,
    // -3). Swapping the last two axes reverses the winding for the opposite side.
    for (int f = 0; f < 6; ++f) {
        int axis = kFaces[f][0], u = kFaces[f][1], v = kFaces[f][2];
        float s = kSides[f];
        glm::vec2 quad[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        // Taken before the face's corners are added, so it is the index of its first corner. The
        // second face has base 4 and triangles 4, 5, 6 and 4, 6, 7; the whole box has 24 vertices
        // and 36 indices.
        int base = mesh->vertexCount();
        for (auto& q : quad) {
            glm::vec3 p(0.0f);
            p[axis] = s * h[axis];
            p[u] = q.x * h[u];
            p[v] = q.y * h[v];
            mesh->vertices.push_back(p);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) mesh->triangles.push_back(base + i);
    }
    mesh->RecalculateBounds();
    mesh->Optimize();
    // Records the size really built, which Awake compares with and the shader's box bounds are
    // derived from.
    currentFogVolume = size;
}

void FogVolume::SetKeywords() {
    engine::Material& m = *FogMaterial;
    // A keyword is also switched off when its condition fails, so a repeated call leaves no old
    // state behind. Features that depend on a texture or a light stay off when it is missing.
    auto set = [&](const char* keyword, bool on) { on ? m.EnableKeyword(keyword) : m.DisableKeyword(keyword); };
    set("_FOG_VOLUME_NOISE", EnableNoise && engine::SystemInfo::supports3DTextures());
    set("_FOG_VOLUME_INSCATTERING", EnableInscattering && Sun);
    set("_FOG_GRADIENT", EnableGradient && Gradient);
    set("_COLLISION", SceneCollision);
    set("_SHADE", EnableNoise && Sun && _ShadeNoise);
    set("_DOUBLE_LAYER", EnableNoise && DoubleLayer);
}

// Sends the current fields before the volume is drawn, so changed values show without a further
// call. Keywords are not among them; those need SetKeywords.
void FogVolume::OnWillRenderObject() {
    if (!FogMaterial) return;
    engine::Material& m = *FogMaterial;
    // The light is optional. Without it these values are not written, and SetKeywords turns off
    // the features that read the sun.
    if (engine::Light* sun = Sun.get()) {
        m.SetFloat("_InscatteringIntensity", InscatteringIntensity);
        // The direction is negated, so the vector points from the scene towards the light.
        m.SetVector("L", glm::vec4(-sun->direction(), 0));
        m.SetFloat("InscatteringShape", InscatteringShape);
        m.SetFloat("InscatteringTransitionWideness", InscatteringTransitionWideness);
        m.SetColor("_LightColor", sun->color * sun->intensity);
    }
    m.SetTexture("_NoiseVolume", _NoiseVolume.get());
    m.SetFloat("gain", NoiseIntensity);
    m.SetFloat("threshold", NoiseContrast * 0.5f);
    m.SetFloat("_3DNoiseScale", _3DNoiseScale * 0.001f);
    m.SetVector("Speed", Speed * 0.1f);
    // Stretch is an addition to a factor of one: 0 leaves the noise as it is and 50 gives 1.5.
    m.SetVector("Stretch", glm::vec4(1) + Stretch * 0.01f);
    m.SetColor("_ShadowColor", _ShadowColor);
    m.SetFloat("ShadowShift", ShadowShift);
    m.SetFloat("Shade", Shade);
    m.SetFloat("ShadowBrightness", ShadowBrightness);
    m.SetVector("VolumeSize", glm::vec4(fogVolumeScale, 0));
    m.SetFloat("Exposure", std::max(Exposure, 0.0f));
    m.SetTexture("_Gradient", Gradient.get());
    m.SetFloat("InscatteringStartDistance", InscatteringStartDistance);
    // The bounds lie around the object's own centre, like the mesh from BuildBox: a built size of
    // (4, 2, 6) gives (-2, -1, -3) to (2, 1, 3).
    m.SetVector("_BoxMin", glm::vec4(currentFogVolume * -0.5f, 0));
    m.SetVector("_BoxMax", glm::vec4(currentFogVolume * 0.5f, 0));
    m.SetColor("_Color", FogColor);
    m.SetColor("_InscatteringColor", InscatteringColor);
    m.SetFloat("_SceneIntersectionThreshold", _SceneIntersectionThreshold);
    m.SetFloat("_RayStep", _RayStep * 0.001f);
    m.SetFloat("_Visibility", Visibility);
    if (auto* r = GetComponent<engine::Renderer>()) r->SetSortingOrder(DrawOrder);
    if (SceneCollision) m.SetFloat("SlyCollision", SlyCollision);
}

// The box size and the feature switches have to be read before Awake, which builds the mesh and
// sets the keywords from them.
void FogVolume::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    RefField(f, "ForwardRenderingCamera", ForwardRenderingCamera);
    fogVolumeScale = Vec3Or(f, "fogVolumeScale", fogVolumeScale);
    FogColor = ColorOr(f, "FogColor", FogColor);
    Exposure = NumberOr(f, "Exposure", Exposure);
    Visibility = NumberOr(f, "Visibility", Visibility);
    RefField(f, "Sun", Sun);
    _ShadeNoise = f.value("_ShadeNoise", _ShadeNoise);
    ShadowBrightness = NumberOr(f, "ShadowBrightness", ShadowBrightness);
    _ShadowColor = ColorOr(f, "_ShadowColor", _ShadowColor);
    Shade = NumberOr(f, "Shade", Shade);
    ShadowShift = NumberOr(f, "ShadowShift", ShadowShift);
    EnableInscattering = f.value("EnableInscattering", EnableInscattering);
    InscatteringColor = ColorOr(f, "InscatteringColor", InscatteringColor);
    InscatteringShape = NumberOr(f, "InscatteringShape", InscatteringShape);
    InscatteringIntensity = NumberOr(f, "InscatteringIntensity", InscatteringIntensity);
    InscatteringStartDistance = NumberOr(f, "InscatteringStartDistance", InscatteringStartDistance);
    InscatteringTransitionWideness = NumberOr(f, "InscatteringTransitionWideness", InscatteringTransitionWideness);
    EnableNoise = f.value("EnableNoise", EnableNoise);
    _3DNoiseScale = NumberOr(f, "_3DNoiseScale", _3DNoiseScale);
    _RayStep = NumberOr(f, "_RayStep", _RayStep);
    SceneCollision = f.value("SceneCollision", SceneCollision);
    _SceneIntersectionThreshold = NumberOr(f, "_SceneIntersectionThreshold", _SceneIntersectionThreshold);
    SlyCollision = NumberOr(f, "SlyCollision", SlyCollision);
    DoubleLayer = f.value("DoubleLayer", DoubleLayer);
    RefField(f, "_NoiseVolume", _NoiseVolume);
    NoiseIntensity = NumberOr(f, "NoiseIntensity", NoiseIntensity);
    NoiseContrast = NumberOr(f, "NoiseContrast", NoiseContrast);
    Speed = Vec4Or(f, "Speed", Speed);
    Stretch = Vec4Or(f, "Stretch", Stretch);
    EnableGradient = f.value("EnableGradient", EnableGradient);
    RefField(f, "Gradient", Gradient);
    HideWireframe = f.value("HideWireframe", HideWireframe);
    DrawOrder = NumberOr(f, "DrawOrder", DrawOrder);
}

// ---- depth textures and lightmaps ----

void CameraDepthMode::OnEnable() {
    // Replaces the camera's whole depth mode rather than adding a bit, so other modes set earlier
    // are dropped.
    if (auto* c = GetComponent<Camera>()) c->SetDepthTextureMode(engine::DepthTextureMode::Depth);
}
void CameraDepthMode::Start() { OnEnable(); }
void CameraDepthMode::OnDisable() {
    if (auto* c = GetComponent<Camera>()) c->SetDepthTextureMode(engine::DepthTextureMode::None);
}

void EnableDepthBuffer::Start() {
    auto* c = GetComponent<Camera>();
    // Adds the depth bit and keeps the camera's other modes; nothing here takes it away again.
    if (enable && c) c->SetDepthTextureMode(c->depthTextureMode() | engine::DepthTextureMode::Depth);
}
void EnableDepthBuffer::Deserialize(const nlohmann::json& f) { enable = f.value("enable", enable); }

// Works once: the values stay on the renderer, so the component removes itself afterwards, with or
// without a renderer.
void MeshLightmapSetting::Start() {
    if (auto* r = GetComponent<engine::Renderer>()) {
        r->lightmapIndex = lightmapIndex;
        r->lightmapScaleOffset = lightmapScaleOffset;
    }
    engine::Destroy(this);
}
void MeshLightmapSetting::Deserialize(const nlohmann::json& f) {
    lightmapIndex = engine::NumberOr(f, "lightmapIndex", lightmapIndex);
    lightmapScaleOffset = Vec4Or(f, "lightmapScaleOffset", lightmapScaleOffset);
}

// ---- planar reflections ----

namespace PlanarReflection {

// Mirrors a point at the plane n.x + d = 0, with n in p.xyz and d in p.w; n must have unit length.
// For a floor at y = 1 the plane is (0, 1, 0, -1), and a point at y = 3 becomes -3 + 2 = -1.
// Indices are column first, as glm stores them.
glm::mat4 ReflectionMatrix(const glm::vec4& p) {
    glm::mat4 r(1.0f);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r[col][row] = (row == col ? 1.0f : 0.0f) - 2.0f * p[row] * p[col];
        r[3][row] = -2.0f * p.w * p[row];
    }
    return r;
}

// Moves a world plane into the camera's space. The point is transformed with w = 1 and the normal
// with w = 0, so the camera's position does not shift the normal. A side of -1 turns the plane
// round. The camera's view matrix must be final before this is called.
glm::vec4 CameraSpacePlane(const Camera& camera, const glm::vec3& pos, const glm::vec3& normal, float side, float offset) {
    glm::vec3 offsetPos = pos + normal * offset;
    glm::mat4 w = camera.worldToCameraMatrix();
    glm::vec3 c = glm::vec3(w * glm::vec4(offsetPos, 1));
    glm::vec3 m = glm::normalize(glm::vec3(w * glm::vec4(normal, 0))) * side;
    return {m, -glm::dot(c, m)};
}

// Replaces the projection's depth row so that the near plane coincides with the clip plane,
// cutting away what lies behind the mirror.
glm::mat4 ObliqueProjection(glm::mat4 p, const glm::vec4& clip) {
    auto sgn = [](float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; };
    // This is the frustum corner facing the clip plane, taken back to camera space. Scaling the
    // plane to give 2 there makes the new depth 2 - 1 = 1, equal to w, so that corner stays on the
    // far plane; on the clip plane itself the depth is 0 - w, the near limit.
    glm::vec4 q = glm::inverse(p) * glm::vec4(sgn(clip.x), sgn(clip.y), 1, 1);
    glm::vec4 c = clip * (2.0f / glm::dot(clip, q));
    for (int col = 0; col < 4; ++col) p[col][2] = c[col] - p[col][3];
    return p;
}

}  // namespace PlanarReflection

namespace {

// The reflection camera takes the rendering camera's clearing, sky and lens.
void CopyCameraModes(const Camera& source, Camera& target) {
    target.SetClearFlags(source.clearFlags());
    target.SetBackgroundColor(source.backgroundColor());
    // The sky is copied for a camera that clears with it, and only if the target has a Skybox
    // component. A source without a sky material switches the target's sky off, so a former one
    // does not linger.
    if (source.clearFlags() == engine::CameraClearFlags::Skybox) {
        auto* sky = source.GetComponent<engine::Skybox>();
        auto* mySky = target.GetComponent<engine::Skybox>();
        if (mySky) {
            bool on = sky && sky->material();
            mySky->SetEnabled(on);
            if (on) mySky->SetMaterial(sky->material());
        }
    }
    target.SetFarClipPlane(source.farClipPlane());
    target.SetNearClipPlane(source.nearClipPlane());
    target.SetOrthographic(source.orthographic());
    target.SetFieldOfView(source.fieldOfView());
    target.SetAspect(source.aspect());
    target.SetOrthographicSize(source.orthographicSize());
}

// Looking 30 degrees down becomes looking 30 degrees up, while the other two angles stay.
glm::vec3 MirroredAngles(const Camera& camera) {
    glm::vec3 e = camera.transform()->eulerAngles();
    return {-e.x, e.y, e.z};
}

// The reflection renders mirrored geometry: front faces flip while it draws.
struct InvertedCulling {
    // Read before the constructor body sets the new value, so the destructor can put the former
    // state back however the scope ends.
    bool old = engine::GL::invertCulling;
    explicit InvertedCulling(bool value) { engine::GL::invertCulling = value; }
    ~InvertedCulling() { engine::GL::invertCulling = old; }
};

}  // namespace

// Shared by all Mirror objects: while one draws its reflection, another that comes into view skips
// its own, which ends the recursion of mirrors facing each other.
bool Mirror::s_InsideMirror = false;

engine::RenderTexture* Mirror::reflectionTexture() const {
    return static_cast<engine::RenderTexture*>(m_ReflectionTexture.get());
}

engine::Camera* Mirror::ReflectionCameraFor(const Camera* camera) const {
    auto it = m_ReflectionCameras.find(camera);
    return it == m_ReflectionCameras.end() ? nullptr : it->second.get();
}

engine::Camera* Mirror::CreateMirrorObjects(Camera& current) {
    // The texture is shared by the cameras that look at this mirror and is replaced when
    // textureSize changes, so a new size takes effect at the next draw.
    if (!reflectionTexture() || m_OldReflectionTextureSize != textureSize) {
        if (auto* old = reflectionTexture()) engine::DestroyImmediate(old);
        auto* rt = engine::New<engine::RenderTexture>(textureSize, textureSize, 16);
        rt->SetName("__MirrorReflection" + std::to_string(GetInstanceID()));
        rt->isPowerOfTwo = true;
        m_ReflectionTexture = engine::Ref<engine::Object>(rt);
        m_OldReflectionTextureSize = textureSize;
    }
    // Reflection cameras, unlike the texture, are kept one for each viewing camera.
    if (Camera* known = ReflectionCameraFor(&current)) return known;
    auto* go = engine::GameObject::Create("Mirror Refl Camera id" + std::to_string(GetInstanceID()) + " for " +
                                          std::to_string(current.GetInstanceID()));
    auto* camera = go->AddComponent<Camera>();
    // Disabled so that it draws only when Render is called. The Skybox added next is what
    // CopyCameraModes fills.
    camera->SetEnabled(false);
    go->AddComponent<engine::Skybox>();
    go->transform()->SetPosition(transform()->position());
    go->transform()->SetRotation(transform()->rotation());
    m_ReflectionCameras[&current] = camera;
    return camera;
}

void Mirror::OnWillRenderObject() {
    auto* renderer = GetComponent<engine::Renderer>();
    Camera* current = Camera::current();
    // Skips the reflection for low shader detail, for a surface that cannot show it and during
    // another mirror's pass.
    if (engine::Shader::globalMaximumLOD() < 200 || !renderer || !renderer->enabled() || !renderer->sharedMaterial() ||
        !current || s_InsideMirror)
        return;
    s_InsideMirror = true;
    Camera* reflection = CreateMirrorObjects(*current);
    glm::vec3 p = transform()->position(), u = transform()->up();
    glm::vec3 n(u.x, -u.z, -u.y);
    // The offset moves the plane along its normal, by the same amount as in the clip plane below,
    // so reflection and clipping agree.
    float d = -glm::dot(n, p) - clipPlaneOffset;
    CopyCameraModes(*current, *reflection);
    glm::mat4 r = PlanarReflection::ReflectionMatrix({n, d});
    // The mirroring is applied to world points first and the viewer's own view after it. This has
    // to be set before CameraSpacePlane reads the matrix.
    reflection->SetWorldToCameraMatrix(current->worldToCameraMatrix() * r);
    glm::vec4 clip = PlanarReflection::CameraSpacePlane(*reflection, p, n, 1.0f, clipPlaneOffset);
    glm::mat4 projection = current->CalculateObliqueMatrix(clip);
    reflection->SetProjectionMatrix(projection);
    // Culling uses the same altered projection and view as the drawing, so objects are chosen by
    // what the reflection shows.
    reflection->SetCullingMatrix(projection * reflection->worldToCameraMatrix());
    reflection->SetCullingMask(reflectLayers);
    reflection->SetTargetTexture(reflectionTexture());
    {
        // Mirroring reverses the winding of triangles. Inverting the present state, rather than
        // setting true, also fits a caller that has flipped it already.
        InvertedCulling flip(!engine::GL::invertCulling);
        glm::vec3 eye = current->transform()->position();
        // The camera object stands at the mirrored eye while it renders and is moved to the
        // viewer's position afterwards.
        reflection->transform()->SetPosition(glm::vec3(r * glm::vec4(eye, 1)));
        reflection->transform()->SetEulerAngles(MirroredAngles(*current));
        reflection->Render();
        reflection->transform()->SetPosition(eye);
    }
    renderer->sharedMaterial()->SetTexture("_ReflectionTex", reflectionTexture());
    s_InsideMirror = false;
}

// Destroys the texture and the cameras this mirror made. The next draw after enabling builds them
// again through CreateMirrorObjects.
void Mirror::OnDisable() {
    if (auto* rt = reflectionTexture()) engine::DestroyImmediate(rt);
    m_ReflectionTexture.reset();
    m_OldReflectionTextureSize = 0;
    for (auto& [from, camera] : m_ReflectionCameras)
        if (camera) engine::DestroyImmediate(camera->gameObject());
    m_ReflectionCameras.clear();
}

void Mirror::Deserialize(const nlohmann::json& f) {
    textureSize = engine::NumberOr(f, "textureSize", textureSize);
    clipPlaneOffset = engine::NumberOr(f, "clipPlaneOffset", clipPlaneOffset);
    reflectLayers = engine::NumberOr(f, "reflectLayers", reflectLayers);
}

void MirrorReflection::Start() {
    // Taken once, so RenderReflection and the texture assignment keep using the material the
    // renderer had at the start.
    if (auto* r = GetComponent<engine::Renderer>()) m_SharedMaterial = r->sharedMaterial();
}

void MirrorReflection::OnWillRenderObject() {
    Camera* camera = Camera::current();
    if (!camera || m_rendering) return;  // the reflection may see its own surface
    RenderCamera(*camera);
    // A material without the property never gains it (it renders no reflection).
    if (m_ReflectionCamera && m_SharedMaterial && m_SharedMaterial->HasProperty(reflectionSampler))
        m_SharedMaterial->SetTexture(reflectionSampler, m_ReflectionCamera->targetTexture());
}

// Forgets which cameras were served, so each viewer gets a fresh reflection in the next frame.
void MirrorReflection::LateUpdate() { m_HelperCameras.clear(); }

void MirrorReflection::RenderCamera(Camera& camera) {
    // Adds the camera as not yet served but leaves an existing mark alone. A second draw by the
    // same camera before the next LateUpdate then returns below, unless UpdateSceneView is set.
    auto [it, added] = m_HelperCameras.try_emplace(&camera, false);
    if (it->second && !UpdateSceneView) return;
    // One reflection camera serves all viewers; RenderReflection sets its pose and matrices anew
    // for each of them.
    if (!m_ReflectionCamera) m_ReflectionCamera = CreateReflectionCamera(camera);
    RenderReflection(camera, *m_ReflectionCamera);
    m_HelperCameras[&camera] = true;
}

engine::Camera* MirrorReflection::CreateReflectionCamera(Camera& camera) {
    std::string name = gameObject()->name() + "Reflection" + camera.gameObject()->name();
    // An object of that name is used again instead of adding another. A surface \"Lake\" seen by
    // \"Main\" gives \"LakeReflectionMain\".
    engine::GameObject* go = engine::GameObject::Find(name);
    if (!go) go = engine::GameObject::Create(name);
    auto* reflection = go->GetComponent<Camera>();
    if (!reflection) reflection = go->AddComponent<Camera>();
    reflection->SetBackgroundColor(clearColor);
    reflection->SetClearFlags(reflectSkybox ? engine::CameraClearFlags::Skybox : engine::CameraClearFlags::SolidColor);
    int water = engine::LayerMask::NameToLayer("Water");
    // NameToLayer may give a negative number for an unknown layer, which must not be used as a
    // shift count.
    reflection->SetCullingMask(water >= 0 ? reflectionMask & ~(1 << water) : reflectionMask);
    reflection->SetBackgroundColor(Color(0, 0, 0, 1));
    reflection->SetEnabled(false);
    // A new texture has half the viewer's size on both sides, 960 by 540 for 1920 by 1080. A
    // camera found by name keeps the texture it has.
    if (!reflection->targetTexture())
        reflection->SetTargetTexture(engine::New<engine::RenderTexture>(camera.pixelWidth() / 2, camera.pixelHeight() / 2, 24));
    return reflection;
}

void MirrorReflection::RenderReflection(Camera& camera, Camera& reflection) {
    // Without the sampler property the material could not show the result, so the costly render is
    // skipped.
    if (m_SharedMaterial && !m_SharedMaterial->HasProperty(reflectionSampler)) return;
    // Held during the render so that OnWillRenderObject returns at once if the reflection camera
    // sees this surface.
    m_rendering = true;
    // The light count is a global quality setting, so it is saved here and restored after the
    // render.
    int pixelLights = engine::QualitySettings::pixelLightCount;
    if (m_DisablePixelLights) engine::QualitySettings::pixelLightCount = 0;
    // Replaces the mask from CreateReflectionCamera at each render and leaves out layer 4.
    reflection.SetCullingMask(reflectionMask & ~(1 << 4));
    reflection.SetDepthTextureMode(engine::DepthTextureMode::None);
    reflection.SetRenderingPath(engine::RenderingPath::Forward);
    reflection.SetBackgroundColor(clearColor);
    reflection.SetClearFlags(reflectSkybox ? engine::CameraClearFlags::Skybox : engine::CameraClearFlags::SolidColor);
    if (reflectSkybox)
        if (auto* sky = camera.GetComponent<engine::Skybox>()) {
            auto* mine = reflection.GetComponent<engine::Skybox>();
            if (!mine) mine = reflection.gameObject()->AddComponent<engine::Skybox>();
            mine->SetMaterial(sky->material());
        }
    {
        InvertedCulling flip(true);
        engine::Transform* rt = reflection.transform();
        rt->SetEulerAngles(MirroredAngles(camera));
        rt->SetPosition(camera.transform()->position());
        glm::vec3 p = transform()->position(), n = transform()->up();
        float d = -glm::dot(n, p) - clipPlaneOffset;
        glm::mat4 r = PlanarReflection::ReflectionMatrix({n, d});
        // Keeps the viewer's real position, which is mirrored below. With a floor at y = 0 and no
        // offset, an eye at (0, 5, 0) gives a camera at (0, -5, 0).
        m_Oldpos = camera.transform()->position();
        // The view must be in place before the clip plane is computed, since that plane is
        // expressed in this camera's space.
        reflection.SetWorldToCameraMatrix(camera.worldToCameraMatrix() * r);
        glm::vec4 clip = PlanarReflection::CameraSpacePlane(reflection, p, n, 1.0f, clipPlaneOffset);
        reflection.SetProjectionMatrix(PlanarReflection::ObliqueProjection(camera.projectionMatrix(), clip));
        rt->SetPosition(glm::vec3(r * glm::vec4(m_Oldpos, 1)));
        rt->SetEulerAngles(MirroredAngles(camera));
        reflection.Render();
    }
    engine::GL::invertCulling = false;
    if (m_DisablePixelLights) engine::QualitySettings::pixelLightCount = pixelLights;
    m_rendering = false;
}

// reflectionSampler names the texture property that is both checked for and written, so it has to
// match the surface's shader for a reflection to appear.
void MirrorReflection::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    reflectionMask = NumberOr(f, "reflectionMask", reflectionMask);
    clearColor = ColorOr(f, "clearColor", clearColor);
    reflectSkybox = f.value("reflectSkybox", reflectSkybox);
    m_DisablePixelLights = f.value("m_DisablePixelLights", m_DisablePixelLights);
    UpdateSceneView = f.value("UpdateSceneView", UpdateSceneView);
    clipPlaneOffset = NumberOr(f, "clipPlaneOffset", clipPlaneOffset);
    reflectionSampler = f.value("reflectionSampler", reflectionSampler);
}

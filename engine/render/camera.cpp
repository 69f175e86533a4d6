/*
 * Holds a camera's settings, derives its view and projection matrices from them, and converts
 * points and rays between world, viewport and screen. The matrices are made on demand and cached:
 * Pose and projectionMatrix compare the values they were built from, while projector relies on a
 * stale flag, the pose stamp and the target size. A setter that affects the projector's matrices
 * or pixel rect must therefore call SettingsChanged. Matrices set by hand take precedence over the
 * derived ones. Each camera enters its world's CameraList on construction and leaves it in the
 * destructor.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

bool GL::invertCulling = false;

// A camera needs the frame's render pass.
Camera::Camera() {
    RenderPipeline::Get();
    CameraList::Get().Add(this);
}

// The caches and hand-set matrices are not in this list, so the copy starts without them and
// derives its matrices from the copied settings. CopyFrom, by contrast, takes the hand-set
// matrices along.
Camera::Camera(const Camera& other)
    : Behaviour(other),
      m_fieldOfView(other.m_fieldOfView),
      m_orthographic(other.m_orthographic),
      m_orthographicSize(other.m_orthographicSize),
      m_near(other.m_near),
      m_far(other.m_far),
      m_aspect(other.m_aspect),
      m_rect(other.m_rect),
      m_depth(other.m_depth),
      m_cullingMask(other.m_cullingMask),
      m_clearFlags(other.m_clearFlags),
      m_background(other.m_background),
      m_target(other.m_target),
      m_depthTextureMode(other.m_depthTextureMode),
      m_renderingPath(other.m_renderingPath),
      m_occlusionCulling(other.m_occlusionCulling),
      m_allowHDR(other.m_allowHDR),
      m_allowMSAA(other.m_allowMSAA),
      m_replacement(other.m_replacement),
      m_replacementTag(other.m_replacementTag) {
    RenderPipeline::Get();
    CameraList::Get().Add(this);
}

Camera::~Camera() {
    GameObject::NoteLookupChange();  // whichever world's list it was in
    // The world or its camera list may already be gone during teardown, so both are looked up in
    // ways that can come back empty. The list holds plain pointers, which is why `current` is
    // cleared too.
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<CameraList>()) {
            list->Remove(this);
            if (list->current == this) list->current = nullptr;
        }
}

void Camera::SetFieldOfView(float degrees) {
    // The perspective matrix divides by the tangent of half this angle: 0 would divide by zero,
    // and at 180 the tangent has no finite value.
    m_fieldOfView = std::clamp(degrees, 1e-5f, 179.0f);
    SettingsChanged();
}
void Camera::SetOrthographic(bool on) {
    m_orthographic = on;
    SettingsChanged();
}
void Camera::SetOrthographicSize(float size) {
    m_orthographicSize = size;
    SettingsChanged();
}
void Camera::SetNearClipPlane(float d) {
    m_near = d;
    SettingsChanged();
}
void Camera::SetFarClipPlane(float d) {
    m_far = d;
    SettingsChanged();
}

float Camera::aspect() const {
    // A set aspect wins. Otherwise a 1920 by 1080 pixel rect gives about 1.78, and a rect without
    // height gives 1 instead of a division by zero.
    if (m_aspect) return *m_aspect;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}
void Camera::SetAspect(float aspect) {
    m_aspect = aspect;
    SettingsChanged();
}
void Camera::ResetAspect() {
    m_aspect.reset();
    SettingsChanged();
}

void Camera::SetRect(const Rect& r) {
    // Edges are clamped, not position and size, so a rect running from -0.5 to 0.5 is cut to 0 to
    // 0.5 and does not slide. The max below turns edges in the wrong order into a size of zero.
    float x0 = std::clamp(r.xMin(), 0.0f, 1.0f), x1 = std::clamp(r.xMax(), 0.0f, 1.0f);
    float y0 = std::clamp(r.yMin(), 0.0f, 1.0f), y1 = std::clamp(r.yMax(), 0.0f, 1.0f);
    m_rect = Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
    SettingsChanged();
}

glm::ivec2 Camera::targetSize() const {
    if (RenderTexture* t = targetTexture()) return {t->width(), t->height()};
    return {Screen::width(), Screen::height()};
}

Rect Camera::pixelRect() const {
    glm::ivec2 target = targetSize();
    // The target size is part of the key because a resized screen or another texture changes the
    // answer without any call to SetRect.
    if (target == m_pixelsFor && m_rect == m_pixelsRectFor) return m_pixels;
    m_pixelsFor = target;
    m_pixelsRectFor = m_rect;
    glm::vec2 size(target);
    // Rounding the edges instead of the size lets neighbouring cameras meet exactly: on a target 5
    // pixels wide split at 0.5, both round 2.5 to 3 and cover 0 to 3 and 3 to 5.
    float x0 = std::round(m_rect.xMin() * size.x), x1 = std::round(m_rect.xMax() * size.x);
    float y0 = std::round(m_rect.yMin() * size.y), y1 = std::round(m_rect.yMax() * size.y);
    m_pixels = Rect::MinMax(x0, y0, x1, y1);
    return m_pixels;
}

void Camera::SetPixelRect(const Rect& p) {
    glm::vec2 size(targetSize());
    if (size.x <= 0 || size.y <= 0) return;
    // Only the fraction is kept. 100 pixels of a target 400 wide become 0.25, which is 200 pixels
    // once the target is 800 wide. SetRect also cuts off what lies outside the target.
    SetRect(Rect(p.x / size.x, p.y / size.y, p.width / size.x, p.height / size.y));
}

// The cast is unchecked, so `m_target` must never hold anything but a render texture or nothing.
RenderTexture* Camera::targetTexture() const { return static_cast<RenderTexture*>(m_target.get()); }
void Camera::SetTargetTexture(RenderTexture* texture) {
    m_target = Ref<Object>(texture);
    SettingsChanged();
}

// No SettingsChanged here: the shader has no part in the matrices or the pixel rect that projector
// keeps.
void Camera::SetReplacementShader(Shader* shader, std::string tag) {
    m_replacement = Ref<Object>(shader);
    m_replacementTag = std::move(tag);
}
void Camera::ResetReplacementShader() {
    m_replacement.reset();
    m_replacementTag.clear();
}
Shader* Camera::replacementShader() const { return static_cast<Shader*>(m_replacement.get()); }

// ---- matrices ----

const Camera::PoseCache& Camera::Pose() const {
    const Transform* t = transform();
    glm::vec3 p = t ? t->position() : glm::vec3(0.0f);
    glm::quat q = t ? t->rotation() : glm::quat(1, 0, 0, 0);
    PoseCache& c = m_pose;
    // A new cache holds NaN, which differs from everything, so the first call always builds the
    // matrices.
    if (c.position != p || c.rotation != q) {
        c.position = p;
        c.rotation = q;
        glm::mat3 r = glm::mat3_cast(q);
        c.toWorld = glm::mat4(r);
        c.toWorld[3] = glm::vec4(p, 1.0f);
        c.toWorld[2] = -c.toWorld[2];  // camera space looks down -z
        // For a pure rotation the transpose is the inverse. The transform's scale is not used, so
        // it does not affect the view.
        glm::mat3 inv = glm::transpose(r);
        c.toCamera = glm::mat4(inv);
        c.toCamera[3] = glm::vec4(-(inv * p), 1.0f);
        // Must come after the translation is set, as that column's z is negated too. With an
        // unrotated camera at (0, 0, -10), the world origin first gets z = 10 and then -10, which
        // is 10 units in front.
        for (int col = 0; col < 4; ++col) c.toCamera[col][2] = -c.toCamera[col][2];  // negate row 2
    }
    return c;
}

glm::mat4 Camera::cameraToWorldMatrix() const { return m_customView ? glm::inverse(*m_customView) : Pose().toWorld; }

glm::mat4 Camera::worldToCameraMatrix() const { return m_customView ? *m_customView : Pose().toCamera; }

glm::mat4 Camera::projectionMatrix() const {
    if (m_customProjection) return *m_customProjection;
    float a = aspect();
    ProjectionCache& c = m_projection;
    // The aspect is compared by value, so a resized target gives a new matrix although no setter
    // ran.
    if (c.fov != m_fieldOfView || c.near != m_near || c.far != m_far || c.aspect != a || c.ortho != m_orthographic ||
        c.size != m_orthographicSize) {
        // The braces fill ProjectionCache by position, so the order here must follow its field
        // declarations.
        c = {m_fieldOfView, m_near, m_far, a, m_orthographicSize, m_orthographic, glm::mat4(1.0f)};
        if (m_orthographic) {
            // The size is half the height: 5 with an aspect of 2 shows 10 units to each side and 5
            // up and down.
            float h = m_orthographicSize, w = h * a;
            c.matrix = glm::ortho(-w, w, -h, h, m_near, m_far);
        } else {
            c.matrix = glm::perspective(glm::radians(m_fieldOfView), a, m_near, m_far);
        }
    }
    return c.matrix;
}

glm::mat4 Camera::cullingMatrix() const {
    if (m_customCulling) return *m_customCulling;
    return projectionMatrix() * worldToCameraMatrix();
}

glm::mat4 Camera::CalculateObliqueMatrix(const glm::vec4& clipPlane) const {
    glm::mat4 p = projectionMatrix();
    auto sgn = [](float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); };
    // The clip-space corner on the far plane that lies furthest towards the kept side, taken back
    // to camera space.
    glm::vec4 q = glm::inverse(p) * glm::vec4(sgn(clipPlane.x), sgn(clipPlane.y), 1.0f, 1.0f);
    // Scaling the plane so that its product with `q` is 2 makes the new far plane pass through
    // that corner. The near test z + w > 0 then reads as the clip plane's own test, since the
    // third and fourth rows add up to `c`.
    glm::vec4 c = clipPlane * (2.0f / glm::dot(clipPlane, q));
    // third row = c - fourth row
    for (int col = 0; col < 4; ++col) p[col][2] = c[col] - p[col][3];
    return p;
}

// ---- conversions ----

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    glm::vec4 v = worldToCameraMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 c = projectionMatrix() * v;
    // In perspective w is the distance in front, so a point behind the camera comes out mirrored
    // in x and y. Its negative z tells it apart.
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return glm::vec3((ndc + 1.0f) * 0.5f, -v.z);
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& p) const {
    Rect r = pixelRect();
    // Adding the rect's corner makes the result count from the corner of the target, not of the
    // camera's own area.
    return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& p) const {
    Rect r = pixelRect();
    // A rect without width or height gives 0 for that coordinate instead of dividing by zero.
    return {r.width != 0 ? (p.x - r.x) / r.width : 0.0f, r.height != 0 ? (p.y - r.y) / r.height : 0.0f, p.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

// The camera-space point at the viewport's x and y, v.z in front of the camera: solves the two
// projection rows for x and y, so any projection (perspective, orthographic, off-centre,
// oblique) answers exactly.
glm::vec3 Camera::ViewPoint(const glm::mat4& p, const glm::vec3& viewport) const {
    glm::vec2 ndc = glm::vec2(viewport) * 2.0f - 1.0f;
    float z = -viewport.z;
    auto row = [&](int r) { return glm::vec4(p[0][r], p[1][r], p[2][r], p[3][r]); };
    glm::vec4 w = row(3);
    // Clip x must equal ndc.x times clip w, so row 0 minus ndc.x times row 3 has to give 0 for the
    // point; y works the same way with row 1.
    glm::vec4 ex = row(0) - ndc.x * w, ey = row(1) - ndc.y * w;
    // ex.x*x + ex.y*y = -(ex.z*z + ex.w), likewise ey
    float bx = -(ex.z * z + ex.w), by = -(ey.z * z + ey.w);
    // Cramer's rule for the two equations. In an orthographic view of size 5 and aspect 2,
    // viewport (0.75, 0.5) is ndc (0.5, 0) and gives x = 5, y = 0. When no single solution exists,
    // the point on the camera's axis is returned.
    float det = ex.x * ey.y - ex.y * ey.x;
    if (det == 0) return {0.0f, 0.0f, z};
    return {(bx * ey.y - ex.y * by) / det, (ex.x * by - bx * ey.x) / det, z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    return glm::vec3(cameraToWorldMatrix() * glm::vec4(ViewPoint(projectionMatrix(), viewport), 1.0f));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
    glm::mat4 toWorld = cameraToWorldMatrix();
    glm::mat4 p = projectionMatrix();
    glm::vec3 nearPoint = ViewPoint(p, {viewport.x, viewport.y, m_near});
    // A second point one unit deeper gives the direction without depending on the far plane. In an
    // orthographic view both points share x and y, so the rays are parallel; in perspective they
    // spread.
    glm::vec3 farPoint = ViewPoint(p, {viewport.x, viewport.y, m_near + 1.0f});
    Ray ray;
    ray.origin = glm::vec3(toWorld * glm::vec4(nearPoint, 1.0f));
    // The w of 0 leaves out the camera's position, as a direction must only be turned.
    ray.direction = glm::normalize(glm::vec3(toWorld * glm::vec4(farPoint - nearPoint, 0.0f)));
    return ray;
}

const ScreenProjector& Camera::projector() const {
    ProjectorCache& c = m_projector;
    const Transform* t = transform();
    const glm::ivec2 target = targetSize();
    // A moved transform or a resized target reaches no setter of the camera, so both are checked
    // here beside the flag. The reference returned shows new values after a later rebuild.
    if (c.stale || c.transform != t || c.target != target || (t && t->ChangedSince(c.poseStamp))) {
        c.stale = false;
        c.transform = t;
        c.target = target;
        c.poseStamp = Transform::poseStamp();
        c.projector = ScreenProjector(this, worldToCameraMatrix(), projectionMatrix(), pixelRect());
    }
    return c.projector;
}

// Refills the cache without checking it; frame() does the checking and calls this only when the
// transform or its pose changed. Without a transform the defaults apply: the origin, looking along
// +z.
const Camera::Frame& Camera::MakeFrame() const {
    FrameCache& c = m_frame;
    const Transform* t = transform();
    c.made = true;
    c.transform = t;
    c.poseStamp = Transform::poseStamp();
    c.frame = t ? Frame{t->position(), t->rotation(), t->forward(), t->right()} : Frame{};
    return c.frame;
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

// ---- the rest ----

Material* Skybox::material() const { return static_cast<Material*>(m_material.get()); }
void Skybox::SetMaterial(Material* material) { m_material = Ref<Object>(material); }

void Camera::Render() { RenderPipeline::Get().RenderCamera(*this); }

// Fields are assigned directly, past the setters, so the single SettingsChanged after them is what
// makes projector rebuild.
void Camera::CopyFrom(const Camera& o) {
    m_fieldOfView = o.m_fieldOfView;
    m_orthographic = o.m_orthographic;
    m_orthographicSize = o.m_orthographicSize;
    m_near = o.m_near;
    m_far = o.m_far;
    m_aspect = o.m_aspect;
    m_rect = o.m_rect;
    m_depth = o.m_depth;
    m_cullingMask = o.m_cullingMask;
    m_clearFlags = o.m_clearFlags;
    m_background = o.m_background;
    m_target = o.m_target;
    m_depthTextureMode = o.m_depthTextureMode;
    m_renderingPath = o.m_renderingPath;
    m_occlusionCulling = o.m_occlusionCulling;
    m_allowHDR = o.m_allowHDR;
    m_allowMSAA = o.m_allowMSAA;
    m_replacement = o.m_replacement;
    m_replacementTag = o.m_replacementTag;
    m_customView = o.m_customView;
    m_customProjection = o.m_customProjection;
    m_customCulling = o.m_customCulling;
    SettingsChanged();
    // Position and rotation are world values, so the cameras may have different parents. Scale is
    // not copied.
    if (transform() && o.transform()) {
        transform()->SetPosition(o.transform()->position());
        transform()->SetRotation(o.transform()->rotation());
    }
    if (gameObject() && o.gameObject()) gameObject()->SetLayer(o.gameObject()->layer());
}

Camera* CameraList::FindMain() {
    // Both stamps are read before the search, so a change made while it runs leaves the stored
    // ones behind and Main searches again.
    const uint64_t activation = GameObject::activationStamp(), lookup = GameObject::lookupStamp();
    m_main = nullptr;
    for (Camera* c : m_cameras)
        if (c->isActiveAndEnabled() && !c->IsDestroying() && c->gameObject()->CompareTag("MainCamera")) {
            m_main = c;
            break;
        }
    // Set even when no camera matched, so that "none" is remembered too and not searched for on
    // every call.
    m_mainFound = true;
    m_mainActivation = activation;
    m_mainLookup = lookup;
    return m_main;
}

Camera* Camera::current() { return CameraList::Get().current; }

// Builds a new vector on each call, in creation order and not by depth. allCamerasCount goes
// through here as well, so it costs the same.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : CameraList::Get().all())
        if (c->isActiveAndEnabled() && !c->IsDestroying()) out.push_back(c);
    return out;
}

}  // namespace engine

#pragma once
// Cameras: projection, viewport, clearing, culling, target texture, and the conversions between
// world, viewport and screen space.
//
// Conventions (as the client reads them back): the camera looks along its transform's +z; its
// world-to-camera matrix is the inverse of its position and rotation, with z negated, so camera
// space looks down -z; projections map to clip space with z in -1..1. Viewport points run from
// (0, 0) at the bottom-left of the camera's rect to (1, 1) at its top-right; screen points are
// pixels from the bottom-left of the target; z of a converted point is its distance in front of
// the camera in world units. A screen ray starts on the near plane.
//
// Every active, enabled camera renders once per frame in the render phase: cameras with a target
// texture first, then those drawing to the screen, each group by depth (see render_pipeline.h).
#include <glm/glm.hpp>

#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/maths.h"
#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/ui/screen_ray.h"
#include "engine/world.h"

namespace engine {

class Material;
class RenderTexture;
class Shader;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
// Flags: a camera can ask for several.
struct DepthTextureMode {
    static constexpr int None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4;
};
enum class RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2, DeferredShading = 3 };

// Callbacks a behaviour on the camera's object receives around that camera's render.
class CameraEvents {
public:
    virtual ~CameraEvents() = default;
    virtual void OnPreCull() {}
    virtual void OnPreRender() {}
    virtual void OnPostRender() {}
};

// An image effect on the camera's object: gets the rendered picture and writes the final one.
class ImageEffect {
public:
    virtual ~ImageEffect() = default;
    virtual void OnRenderImage(RenderTexture* source, RenderTexture* destination) = 0;
};

// A behaviour on a rendered object, told before the current camera draws that object.
class RenderObjectEvents {
public:
    virtual ~RenderObjectEvents() = default;
    virtual void OnWillRenderObject() = 0;
};

class Camera : public Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    Camera();
    Camera(const Camera& other);
    ~Camera() override;

    // ---- projection ----
    float fieldOfView() const { return m_fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees);
    bool orthographic() const { return m_orthographic; }
    void SetOrthographic(bool on);
    float orthographicSize() const { return m_orthographicSize; }  // half the view height
    void SetOrthographicSize(float size);
    float nearClipPlane() const { return m_near; }
    void SetNearClipPlane(float d);
    float farClipPlane() const { return m_far; }
    void SetFarClipPlane(float d);
    // Width over height; follows the pixel rect until set.
    float aspect() const;
    void SetAspect(float aspect);
    void ResetAspect();

    // ---- viewport ----
    // Normalised rect within the target, clamped to 0..1.
    const Rect& rect() const { return m_rect; }
    void SetRect(const Rect& r);
    // The rect in whole pixels of the target (screen or target texture).
    Rect pixelRect() const;
    void SetPixelRect(const Rect& pixels);
    int pixelWidth() const { return int(pixelRect().width); }
    int pixelHeight() const { return int(pixelRect().height); }
    // Size of what the camera draws into.
    glm::ivec2 targetSize() const;

    // ---- drawing ----
    float depth() const { return m_depth; }  // render order, lower first; FLT_MAX allowed
    void SetDepth(float d) { m_depth = d; }
    int cullingMask() const { return m_cullingMask; }
    void SetCullingMask(int mask) { m_cullingMask = mask; }
    CameraClearFlags clearFlags() const { return m_clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
    const Color& backgroundColor() const { return m_background; }
    void SetBackgroundColor(const Color& c) { m_background = c; }
    RenderTexture* targetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    int depthTextureMode() const { return m_depthTextureMode; }
    void SetDepthTextureMode(int mode) { m_depthTextureMode = mode; }
    RenderingPath renderingPath() const { return m_renderingPath; }
    void SetRenderingPath(RenderingPath path) { m_renderingPath = path; }
    bool useOcclusionCulling() const { return m_occlusionCulling; }
    void SetUseOcclusionCulling(bool on) { m_occlusionCulling = on; }
    bool allowHDR() const { return m_allowHDR; }
    void SetAllowHDR(bool on) { m_allowHDR = on; }
    bool allowMSAA() const { return m_allowMSAA; }
    void SetAllowMSAA(bool on) { m_allowMSAA = on; }
    // Draws every renderer with this shader, or, with a tag, only those whose material's shader
    // has that tag, using the replacement's variant for it.
    void SetReplacementShader(Shader* shader, std::string replacementTag);
    void ResetReplacementShader();
    Shader* replacementShader() const;
    const std::string& replacementTag() const { return m_replacementTag; }

    // ---- matrices (readable, settable, and reset to follow the settings again) ----
    glm::mat4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const glm::mat4& m) {
        m_customView = m;
        SettingsChanged();
    }
    void ResetWorldToCameraMatrix() {
        m_customView.reset();
        SettingsChanged();
    }
    glm::mat4 cameraToWorldMatrix() const;
    glm::mat4 projectionMatrix() const;
    void SetProjectionMatrix(const glm::mat4& m) {
        m_customProjection = m;
        SettingsChanged();
    }
    void ResetProjectionMatrix() {
        m_customProjection.reset();
        SettingsChanged();
    }
    glm::mat4 cullingMatrix() const;
    void SetCullingMatrix(const glm::mat4& m) { m_customCulling = m; }
    void ResetCullingMatrix() { m_customCulling.reset(); }
    // This camera's projection with its near plane replaced by a camera-space clip plane
    // (a, b, c, d: points with a·x + b·y + c·z + d > 0 are kept).
    glm::mat4 CalculateObliqueMatrix(const glm::vec4& clipPlane) const;

    // ---- conversions ----
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    Ray ScreenPointToRay(const glm::vec3& screen) const;
    Ray ViewportPointToRay(const glm::vec3& viewport) const;
    // WorldToViewportPoint and WorldToScreenPoint for many points: the view and projection
    // matrices and the pixel rect, made again only once the pose (here or above), a projection or
    // rect setting, or the size of the target changed.
    const ScreenProjector& projector() const;
    // The transform's world place, turn and axes, made again only once the pose (here or above)
    // changed: for readers that ask for them per object.
    struct Frame {
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 forward{0, 0, 1}, right{1, 0, 0};
    };
    const Frame& frame() const {
        const Transform* t = transform();
        if (m_frame.made && m_frame.transform == t && !(t && t->ChangedSince(m_frame.poseStamp))) return m_frame.frame;
        return MakeFrame();
    }

    // Renders this camera now, with its callbacks, into its target.
    void Render();
    // Every setting of the other camera, and its transform's pose and layer.
    void CopyFrom(const Camera& other);

    // ---- the camera list ----
    // The first enabled camera tagged "MainCamera".
    static Camera* main();
    // The camera rendering right now, else none.
    static Camera* current();
    // Active, enabled cameras.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return int(allCameras().size()); }

private:
    void SettingsChanged() { m_projector.stale = true; }
    glm::vec3 ViewPoint(const glm::mat4& projection, const glm::vec3& viewport) const;
    // The projection of the settings, made again only when they change.
    struct ProjectionCache {
        float fov = -1, near = 0, far = 0, aspect = 0, size = 0;
        bool ortho = false;
        glm::mat4 matrix{1.0f};
    };
    mutable ProjectionCache m_projection;
    // The view matrices of the transform's pose, made again when the pose changes.
    struct PoseCache {
        glm::vec3 position{NAN};
        glm::quat rotation{NAN, NAN, NAN, NAN};
        glm::mat4 toWorld{1.0f}, toCamera{1.0f};
    };
    const PoseCache& Pose() const;
    mutable PoseCache m_pose;
    struct ProjectorCache {
        bool stale = true;
        const Transform* transform = nullptr;
        uint64_t poseStamp = 0;  // Transform::poseStamp() when made
        glm::ivec2 target{-1, -1};
        ScreenProjector projector{nullptr};
    };
    mutable ProjectorCache m_projector;
    struct FrameCache {
        bool made = false;
        const Transform* transform = nullptr;
        uint64_t poseStamp = 0;
        Frame frame;
    };
    mutable FrameCache m_frame;
    const Frame& MakeFrame() const;
    mutable glm::ivec2 m_pixelsFor{-1, -1};
    mutable Rect m_pixelsRectFor, m_pixels;

    float m_fieldOfView = 60.0f;
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    std::optional<float> m_aspect;
    Rect m_rect{0, 0, 1, 1};
    float m_depth = 0;
    int m_cullingMask = -1;
    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    Color m_background{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    Ref<Object> m_target;
    int m_depthTextureMode = DepthTextureMode::None;
    RenderingPath m_renderingPath = RenderingPath::UsePlayerSettings;
    bool m_occlusionCulling = true;
    bool m_allowHDR = false;
    bool m_allowMSAA = true;
    Ref<Object> m_replacement;
    std::string m_replacementTag;
    std::optional<glm::mat4> m_customView, m_customProjection, m_customCulling;
};

// A camera's own sky: a camera clearing to its sky uses this material before the scene's.
class Skybox : public Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    Material* material() const;
    void SetMaterial(Material* material);

private:
    Ref<Object> m_material;
};

// Low-level drawing state.
struct GL {
    // The device is OpenGL ES: its clip space is the cameras' own, for the screen and textures.
    static glm::mat4 GetGPUProjectionMatrix(const glm::mat4& projection, bool renderIntoTexture) {
        (void)renderIntoTexture;
        return projection;
    }
    // Flips which faces are culled (planar reflections draw mirrored geometry).
    static bool invertCulling;
};

// The world's cameras, and the callbacks every camera's render raises.
class CameraList : public WorldService {
public:
    static CameraList& Get() { return World::Current().Service<CameraList>(); }
    const std::vector<Camera*>& all() const { return m_cameras; }
    void Add(Camera* c) {
        m_cameras.push_back(c);
        GameObject::NoteLookupChange();
    }
    void Remove(Camera* c) {
        std::erase(m_cameras, c);
        GameObject::NoteLookupChange();
    }
    // Camera::main, found again only after an activation or a change lookupStamp counts.
    Camera* Main() {
        if (m_mainFound && m_mainActivation == GameObject::activationStamp() && m_mainLookup == GameObject::lookupStamp()) return m_main;
        return FindMain();
    }

    using CameraCallback = std::function<void(Camera&)>;
    std::vector<CameraCallback> onPreCull, onPreRender, onPostRender;

    Camera* current = nullptr;

private:
    Camera* FindMain();
    std::vector<Camera*> m_cameras;  // creation order
    Camera* m_main = nullptr;
    uint64_t m_mainActivation = 0, m_mainLookup = 0;
    bool m_mainFound = false;
};

inline Camera* Camera::main() { return CameraList::Get().Main(); }

}  // namespace engine

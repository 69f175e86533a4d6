#pragma once
// The software renderer's frame: in the render phase the screen is cleared to black, then every
// active, enabled camera renders, those with a target texture first, then those drawing to the
// screen, each group in depth order (ties in creation order); then overlay drawers (canvases
// over everything) draw on the screen. A camera's render, in order: before-culling callbacks;
// clear by its clear flags; before-render callbacks; the renderers its culling mask admits
// (each told first that it is about to be drawn), opaque queues z-buffered, then transparent
// ones back to front by sorting layer, order and distance; camera drawers (canvases of that
// camera); after-render callbacks; image effects from the picture to the target.
// Drawing: flat-shaded triangles, lit by the directional lights over the ambient light when the
// shader is lit, coloured by "_Color" and "_MainTex" (a property block's values first), fogged
// per triangle when fog is on; "_EmissionColor" adds, "_Gray" greys and a "_ReflectionTex" is
// sampled where the surface is seen; projectors darken the opaque renderers they reach after
// those are drawn. Particle systems and trails draw quads and ribbons facing the camera.
//
// A frame draws again only what changed. The cameras drawing into one target in a row, and the
// overlays after them on the screen, keep a fingerprint of everything they draw from (camera,
// renderers, meshes, materials, textures, lights, fog) and their drawers keep their own records;
// a camera whose fingerprint changed marks its rect, a drawer the boxes it drew differently, and
// only those boxes are cleared and drawn again, every camera in its order. A target written by
// anything else since, a change of its cameras, or an image effect draws all of it, as does a
// target whose cameras do not clear it first (their pictures build on what was there) and every
// render asked for outside the frame (Camera::Render).
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/damage.h"
#include "engine/render/material.h"
#include "engine/render/raster.h"
#include "engine/render/texture.h"

namespace engine {

class Mesh;
class Renderer;

class RenderPipeline : public WorldService {
public:
    RenderPipeline();
    ~RenderPipeline() override;
    static RenderPipeline& Get() { return World::Current().Service<RenderPipeline>(); }

    // The screen: Screen::width() x Screen::height(), with a depth buffer.
    RenderTexture& screen();
    void RenderFrame();
    // Renders one camera now, all of its rect.
    void RenderCamera(Camera& camera);
    // Frames composed so far, and the screen pixels the last one cleared and drew again.
    unsigned framesRendered() const { return m_frames; }
    long long screenPixelsDrawn() const { return m_screenPixelsDrawn; }
    // The screen boxes the frames drew since its pixels were at a content version, for those who
    // keep a copy of it; none when that is not known (too long ago, or the screen was written
    // outside the frames since).
    std::optional<std::vector<PixelBox>> ScreenDrawnSince(uint64_t version);

    // Extra drawing: after a camera's renderers (camera drawers, told the camera), or over the
    // whole screen after every camera (overlay drawers, told no camera). `damage` adds to the
    // region the boxes of the target whose drawing changed since the drawer last drew for that
    // camera, and takes what it draws now as drawn; it may add to `opaque` boxes it paints over
    // wholly (what was drawn there before it cannot show). `draw` then draws inside one box of
    // the region (never outside it). Returns an id to remove the drawer. Overlays draw by layer,
    // then in the order they were added.
    struct Drawer {
        std::function<void(Camera* camera, RenderTexture& target, DamageRegion& region, std::vector<PixelBox>& opaque)> damage;
        std::function<void(Camera* camera, RenderTexture& target, const PixelBox& box)> draw;
    };
    uint64_t AddCameraDrawer(Drawer drawer);
    uint64_t AddOverlayDrawer(Drawer drawer, int layer = 0);
    void RemoveDrawer(uint64_t id);

    // Where a blit to "no target" goes: the target of the image effect running now, else the
    // active render texture, else the screen.
    RenderTexture& currentTarget();

private:
    struct Entry {
        uint64_t id;
        bool overlay;
        Drawer drawer;
        int layer = 0;
    };
    // What a target's cameras drew from at their last frame.
    struct TargetRecord {
        int targetId = 0;
        uint64_t versionAfter = 0;
        std::vector<std::pair<int, uint64_t>> cameras;  // instance id, fingerprint
        unsigned seen = 0;
    };
    // The boxes that the cameras drawing into the target in a row (and the overlays on the
    // screen) draw again this frame; then their drawing.
    DamageRegion Plan(RenderTexture& target, const std::vector<Camera*>& cams, bool screen);
    void DrawRun(RenderTexture& target, const std::vector<Camera*>& cams, bool screen);
    uint64_t Fingerprint(Camera& cam);
    uint64_t MeshFingerprint(const Mesh* mesh);
    uint64_t MaterialFingerprint(const Material* material);
    void RenderCameraIn(Camera& camera, const DamageRegion& region);
    // A depth clear of these boxes, done before the next drawing with depth.
    void ClearDepthLater(const std::vector<RasterTarget>& boxes);
    void ClearPendingDepth();
    std::vector<RasterTarget> m_pendingDepth;
    // The screen's content versions before and after the last frames, and the boxes they drew.
    struct ScreenFrame {
        uint64_t before, after;
        std::vector<PixelBox> boxes;
    };
    std::deque<ScreenFrame> m_screenFrames;
    void DrawRenderer(Renderer& r, Camera& cam, std::span<RasterTarget> boxes, const glm::mat4& viewProj, const glm::vec3& eye,
                      bool transparentPass);
    void DrawProjections(const std::vector<Ref<Renderer>>& visible, std::span<RasterTarget> boxes, const glm::mat4& viewProj);
    std::unique_ptr<RenderTexture> m_screen;
    std::vector<Entry> m_drawers;
    uint64_t m_nextDrawer = 0;
    unsigned m_frames = 0;
    long long m_screenPixelsDrawn = 0;
    std::vector<RenderTexture*> m_effectTargets;
    std::unordered_map<const RenderTexture*, TargetRecord> m_targets;
    // Fingerprints of meshes and materials within one frame: many renderers share them.
    std::unordered_map<const Object*, uint64_t> m_fingerprints;
    std::unique_ptr<Mesh> m_facing;  // what a camera-facing renderer builds for the camera drawing it
    // A drawn mesh's vertices in world, clip and screen space, kept between renderers.
    std::vector<glm::vec3> m_world;
    std::vector<glm::vec4> m_clip;
    std::vector<ScreenVertex> m_projected;
};

// Drawing with materials outside the cameras.
struct Graphics {
    // Draws the source over the whole destination through the material's pass (-1: every pass
    // in order); the destination becomes the active render texture. Without a material: a copy.
    static void Blit(Texture* source, RenderTexture* dest);
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int pass = -1);
    // A quad over the whole destination through the material's pass, reading its "_MainTex".
    static void DrawFullScreenQuad(Material* mat, int pass, RenderTexture* dest);
    static void SetRenderTarget(RenderTexture* rt) { RenderTexture::SetActive(rt); }
};

}  // namespace engine

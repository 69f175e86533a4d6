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
// per triangle when fog is on. Particle systems, trails and projectors draw nothing.
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/raster.h"
#include "engine/render/texture.h"

namespace engine {

class Renderer;

class RenderPipeline : public WorldService {
public:
    RenderPipeline();
    ~RenderPipeline() override;
    static RenderPipeline& Get() { return World::Current().Service<RenderPipeline>(); }

    // The screen: Screen::width() x Screen::height(), with a depth buffer.
    RenderTexture& screen();
    void RenderFrame();
    void RenderCamera(Camera& camera);
    // Frames composed so far.
    unsigned framesRendered() const { return m_frames; }

    // Extra drawing: after a camera's renderers (with its target and pixel rect), or over the
    // whole screen after every camera. Returns an id to remove it.
    using CameraDrawer = std::function<void(Camera&, RenderTexture& target)>;
    using OverlayDrawer = std::function<void(RenderTexture& screen)>;
    uint64_t AddCameraDrawer(CameraDrawer fn);
    uint64_t AddOverlayDrawer(OverlayDrawer fn);
    void RemoveDrawer(uint64_t id);

    // Where a blit to "no target" goes: the target of the image effect running now, else the
    // active render texture, else the screen.
    RenderTexture& currentTarget();

private:
    struct Drawer {
        uint64_t id;
        CameraDrawer camera;
        OverlayDrawer overlay;
    };
    void DrawRenderer(Renderer& r, Camera& cam, RasterTarget& target, const glm::mat4& viewProj, const glm::vec3& eye,
                      bool transparentPass);
    std::unique_ptr<RenderTexture> m_screen;
    std::vector<Drawer> m_drawers;
    uint64_t m_nextDrawer = 0;
    unsigned m_frames = 0;
    std::vector<RenderTexture*> m_effectTargets;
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

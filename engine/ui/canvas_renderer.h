#pragma once
// Canvases drawn by the software renderer: overlay canvases over the whole screen after every
// camera, camera canvases after their camera's renderers, world-space canvases after those of
// every camera that sees their layer. Each graphic's mesh is drawn alpha-blended, textured by
// its main texture (sprite pixels, the font's glyph coverage), tinted by its renderer colour
// and its canvas groups' alpha, inside its clip rect and the rects of the masks above it.
#include "engine/world.h"

namespace engine {

class Camera;
class Canvas;
class RenderTexture;
struct Rect;

class CanvasRenderer : public WorldService {
public:
    CanvasRenderer();
    ~CanvasRenderer() override;
    static CanvasRenderer& Get() { return World::Current().Service<CanvasRenderer>(); }

private:
    void DrawOverlay(RenderTexture& screen);
    void DrawForCamera(Camera& camera, RenderTexture& target);
    // The group's root canvas draws over the screen (read from the root itself: no lookups).
    static bool IsOverlay(const Canvas& root);
    uint64_t m_overlay = 0, m_camera = 0;
};

}  // namespace engine

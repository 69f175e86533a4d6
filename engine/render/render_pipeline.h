#pragma once
// The software renderer's frame: in the render phase every active, enabled camera renders,
// those with a target texture first, then those drawing to the screen, each group in depth
// order (ties in creation order). A camera's render: before-culling callbacks, clear by its
// clear flags, before-render callbacks, the renderers its culling mask admits (opaque queues
// z-buffered, then transparent ones back to front), extra drawers (canvases), after-render
// callbacks, then image effects from its source picture to its target. The screen buffer is
// the composed picture a capture writes.
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/texture.h"

namespace engine {

class RenderPipeline : public WorldService {
public:
    RenderPipeline();
    ~RenderPipeline() override;
    static RenderPipeline& Get() { return World::Current().Service<RenderPipeline>(); }

    // The screen: Screen::width() x Screen::height(), with a depth buffer.
    RenderTexture& screen();
    void RenderFrame();
    void RenderCamera(Camera& camera);

private:
    std::unique_ptr<RenderTexture> m_screen;
};

}  // namespace engine

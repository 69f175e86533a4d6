#include "engine/render/render_pipeline.h"

#include <algorithm>

#include "engine/application.h"

namespace engine {

RenderPipeline::RenderPipeline() {
    World::Current().AddHook(FramePhase::Render, [this] { RenderFrame(); });
}

RenderPipeline::~RenderPipeline() = default;

RenderTexture& RenderPipeline::screen() {
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    if (!m_screen || m_screen->width() != w || m_screen->height() != h) {
        m_screen = std::make_unique<RenderTexture>(w, h, 24);
        m_screen->SetName("Screen");
    }
    return *m_screen;
}

void RenderPipeline::RenderFrame() {}

void RenderPipeline::RenderCamera(Camera& camera) { (void)camera; }

}  // namespace engine

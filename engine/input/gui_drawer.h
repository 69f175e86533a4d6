#pragma once
// Draws what the immediate-mode GUI's last pass drew over the screen, after the canvases. Like
// them it keeps what it drew last: a frame draws again only the pixels of the elements that
// changed, came or went.
#include <cstdint>
#include <vector>

#include "engine/render/damage.h"
#include "engine/render/raster.h"
#include "engine/ui/text_generator.h"

namespace engine {

class ImmediateGui;
class RenderTexture;

class GuiDrawer {
public:
    explicit GuiDrawer(const ImmediateGui& gui);
    ~GuiDrawer();
    GuiDrawer(const GuiDrawer&) = delete;
    GuiDrawer& operator=(const GuiDrawer&) = delete;

private:
    struct Drawn {
        uint64_t fingerprint;
        PixelBox box;
    };
    void Damage(RenderTexture& screen, DamageRegion& region);
    void Draw(RenderTexture& screen, const PixelBox& box);
    void DrawText(RasterTarget& target, size_t index, const Rect& rect);

    const ImmediateGui& m_gui;
    uint64_t m_id = 0;
    std::vector<Drawn> m_drawn;          // by element of the last pass
    std::vector<TextGenerator> m_texts;  // by element: a text that stays is laid out once
    unsigned m_generation = 0;           // of the font's texture the texts were laid out on
    std::vector<Vertex2D> m_verts;
    std::vector<int> m_indices;
};

}  // namespace engine

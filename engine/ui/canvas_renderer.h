#pragma once
// Canvases drawn by the software renderer: overlay canvases over the whole screen after every
// camera, camera canvases after their camera's renderers, world-space canvases after those of
// every camera that sees their layer. Each graphic's mesh is drawn alpha-blended, textured by
// its main texture (sprite pixels, the font's glyph coverage), tinted by its renderer colour
// and its canvas groups' alpha, inside its clip rect and the shapes of the masks above it (a
// stencil: the pixels the mask's graphic draws, shown or not).
//
// For each camera (and the overlay) the renderer keeps what it drew last: every graphic's
// fingerprint (mesh, pose, colours, texture, clipping, masks) and the pixels it covered. A frame
// reports the pixels of the graphics that changed, came, went or changed places in the order,
// and then draws inside the boxes it is given only the graphics that reach them. An upright
// rectangle of one opaque colour is reported as painting its pixels over.
#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/render/damage.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

class Camera;
class Canvas;
class Graphic;
class RenderTexture;
struct RasterTarget;
struct Rect;

class CanvasRenderer : public WorldService {
public:
    CanvasRenderer();
    ~CanvasRenderer() override;
    static CanvasRenderer& Get() { return World::Current().Service<CanvasRenderer>(); }

private:
    // One graphic as last drawn for a camera.
    struct Drawn {
        int id;  // the graphic's instance id
        uint64_t fingerprint;
        uint64_t meshVersion;
        glm::vec3 meshMin, meshMax;  // the mesh's local bounds
        PixelBox box;                // the pixels it may touch
    };
    struct Records {
        std::vector<Drawn> drawn;  // in drawing order
        uint64_t view = 0;         // the camera's matrices and rect the boxes were worked out for
        unsigned seen = 0;
    };
    void Damage(Camera* camera, RenderTexture& target, DamageRegion& region, std::vector<PixelBox>& opaque);
    void Draw(Camera* camera, RenderTexture& target, const PixelBox& box);
    // Runs fn(group, inWorld) on the placed groups the camera draws (none: the overlay's).
    template <class Fn>
    void ForGroups(Camera* camera, Fn&& fn);
    // Where a mask lets the graphics below it show: the pixels its graphic draws with any alpha
    // (its texture's and vertex colours'), kept while the graphic and the view stay.
    struct Stencil {
        uint64_t state = 0;
        bool made = false;
        unsigned seen = 0;
        PixelBox box;
        std::vector<uint8_t> covered;  // box rows from the bottom
        bool full = false;             // every pixel of the box: a rect clip does the same
        bool Through(int x, int y) const {
            return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1 &&
                   covered[size_t(y - box.y0) * size_t(box.x1 - box.x0) + size_t(x - box.x0)];
        }
    };
    const Stencil& StencilOf(const Graphic& mask, Camera* camera, bool inWorld, RenderTexture& target);
    // A graphic below masks: drawn, then what it covered outside their stencils put back.
    void DrawMasked(const Graphic& g, Camera* camera, bool inWorld, RenderTexture& target, const RasterTarget& base, const PixelBox& clip);
    // The group's root canvas draws over the screen (read from the root itself: no lookups).
    static bool IsOverlay(const Canvas& root);
    uint64_t m_overlay = 0, m_camera = 0;
    std::unordered_map<int, Records> m_records;  // by camera instance id, 0 for the overlay
    std::map<std::pair<int, int>, Stencil> m_stencils;  // by mask graphic and camera instance id
    std::vector<Color32> m_scratch, m_under;
    unsigned m_frame = 0;
};

}  // namespace engine

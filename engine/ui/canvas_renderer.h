#pragma once
// Canvases drawn by the software renderer: overlay canvases over the whole screen after every
// camera, camera canvases after their camera's renderers, world-space canvases after those of
// every camera that sees their layer. Each graphic's mesh is drawn alpha-blended, textured by
// its main texture (sprite pixels, the font's glyph coverage), tinted by its renderer colour
// and its canvas groups' alpha, inside its clip rect and the rects of the masks above it.
//
// For each camera (and the overlay) the renderer keeps what it drew last: every graphic's
// fingerprint (mesh, pose, colours, texture, clipping, masks) and the pixels it covered. A frame
// reports the pixels of the graphics that changed, came, went or changed places in the order,
// and then draws inside the boxes it is given only the graphics that reach them. An upright
// rectangle of one opaque colour is reported as painting its pixels over.
#include <glm/glm.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/damage.h"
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
    // The group's root canvas draws over the screen (read from the root itself: no lookups).
    static bool IsOverlay(const Canvas& root);
    uint64_t m_overlay = 0, m_camera = 0;
    std::unordered_map<int, Records> m_records;  // by camera instance id, 0 for the overlay
    unsigned m_frame = 0;
};

}  // namespace engine

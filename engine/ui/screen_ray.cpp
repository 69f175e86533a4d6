/*
 * Gives UI code camera operations that mostly accept a null camera, meaning that world x, y are
 * already screen pixels. The rest are small accessors and a projector that classifies its
 * projection matrix once.
 */
#include "engine/ui/screen_ray.h"

#include <cmath>

#include "engine/application.h"
#include "engine/render/camera.h"

namespace engine {

UIRay ScreenPointRay(const Camera* cam, glm::vec2 p) {
    if (cam) {
        Ray r = cam->ScreenPointToRay(glm::vec3(p, 0.0f));
        return {r.origin, r.direction};
    }
    // Points straight along +z, so hits keep the pixel's x and y: (320, 200) meets the plane z = 5
    // at (320, 200, 5).
    return {glm::vec3(p, -100.0f), glm::vec3(0, 0, 1)};
}

glm::vec3 WorldToScreen(const Camera* cam, glm::vec3 world) {
    if (cam) return cam->WorldToScreenPoint(world);
    return {world.x, world.y, 0.0f};
}

ScreenProjector::ScreenProjector(const Camera* cam) : m_cam(nullptr) {
    if (cam) *this = cam->projector();
}

ScreenProjector::ScreenProjector(const Camera* cam, const glm::mat4& view, const glm::mat4& projection, const Rect& pixels)
    : m_cam(cam), m_view(view), m_projection(projection), m_pixels(pixels) {
    const glm::mat4& p = m_projection;
    // Indices are column, then row. True only when clip x depends on x alone, y on y alone and w
    // on z alone; an off-centre or orthographic matrix fails.
    m_perspective = p[1][0] == 0 && p[2][0] == 0 && p[3][0] == 0 && p[0][1] == 0 && p[2][1] == 0 && p[3][1] == 0 &&
                    p[0][3] == 0 && p[1][3] == 0 && p[3][3] == 0;
}

Rect CameraPixelRect(const Camera* cam) {
    if (cam) return cam->pixelRect();
    return {0, 0, float(Screen::width()), float(Screen::height())};
}

float CameraDepth(const Camera* cam) { return cam ? cam->depth() : 0.0f; }

// The upcast needs Camera's full definition, which is included here.
Object* CameraObject(Camera* cam) { return cam; }

Transform* CameraTransform(const Camera* cam) { return cam->transform(); }

bool CameraCanvasPlane(const Camera* cam, float planeDistance, glm::vec3& position, glm::quat& rotation,
                       float& worldHeight) {
    if (!cam) return false;
    const Transform* t = cam->transform();
    rotation = t->rotation();
    position = t->position() + t->forward() * planeDistance;
    // Orthographic height ignores distance. In perspective, 60 degrees at distance 100 gives 200 *
    // tan(30) = about 115.5.
    worldHeight = cam->orthographic() ? 2.0f * cam->orthographicSize()
                                      : 2.0f * planeDistance * std::tan(glm::radians(cam->fieldOfView()) * 0.5f);
    return true;
}

}  // namespace engine

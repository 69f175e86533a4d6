#pragma once
// The camera services the UI needs: a ray through a screen point and the screen point of a world
// point. A null camera stands for a screen-space overlay: world x, y are screen pixels and
// rays run along +z from in front of the screen.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/render/types.h"

namespace engine {

class Camera;

struct UIRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

UIRay ScreenPointRay(const Camera* cam, glm::vec2 screenPoint);
// z is the distance in front of the camera (0 for the overlay).
glm::vec3 WorldToScreen(const Camera* cam, glm::vec3 world);
// WorldToScreen for many points: the camera's matrices and pixel rect read once.
class ScreenProjector {
public:
    // The camera's own (Camera::projector); the overlay's without a camera.
    explicit ScreenProjector(const Camera* cam);
    ScreenProjector(const Camera* cam, const glm::mat4& view, const glm::mat4& projection, const Rect& pixels);
    glm::vec3 operator()(const glm::vec3& world) const {
        if (!m_cam) return {world.x, world.y, 0.0f};
        const glm::vec3 p = ViewportPoint(world);
        return {m_pixels.x + p.x * m_pixels.width, m_pixels.y + p.y * m_pixels.height, p.z};
    }
    // Camera::WorldToViewportPoint (x, y across the camera's rect, z the distance in front);
    // needs a camera.
    glm::vec3 ViewportPoint(const glm::vec3& world) const {
        // m_view * (world, 1) in glm's order, ((m0 x + m1 y) + (m2 z + m3 1)), written out so
        // that it inlines; m3 * 1 is m3.
        const glm::vec4 v = (m_view[0] * world.x + m_view[1] * world.y) + (m_view[2] * world.z + m_view[3]);
        glm::vec2 ndc;
        // A perspective projection has a single term in each of x, y and w: the other products
        // are zeros that change no sum that is not zero itself, and a zero x or y comes out as
        // 0.5 whatever its sign. Points on the camera's plane or not finite take the full product.
        if (const float w = m_projection[2][3] * v.z;
            m_perspective && w != 0.0f && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w)) {
            ndc = glm::vec2(m_projection[0][0] * v.x, m_projection[1][1] * v.y) / w;
        } else {
            glm::vec4 c = m_projection * v;
            ndc = glm::vec2(c) / c.w;
        }
        return {(ndc + 1.0f) * 0.5f, -v.z};
    }
    bool hasCamera() const { return m_cam != nullptr; }

private:
    const Camera* m_cam;
    glm::mat4 m_view{1.0f}, m_projection{1.0f};
    bool m_perspective = false;  // zero but for x's x, y's y, z's and w's z terms
    Rect m_pixels;
};
// The camera's pixel rect (the whole screen for the overlay).
Rect CameraPixelRect(const Camera* cam);
float CameraDepth(const Camera* cam);
class Object;
Object* CameraObject(Camera* cam);
class Transform;
Transform* CameraTransform(const Camera* cam);
// Where a camera canvas lies: on the camera's view plane at the distance, facing along the
// view, with the world height of the view there. False for the overlay.
bool CameraCanvasPlane(const Camera* cam, float planeDistance, glm::vec3& position, glm::quat& rotation,
                       float& worldHeight);

}  // namespace engine

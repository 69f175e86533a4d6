/*
 * Holds the state that describes how a scene is lit. Lights and projectors are components that
 * enter their list on construction and leave it on destruction, so code can walk the lists without
 * searching the scene. The other scene-wide values live in one service per world, and the static
 * setting structs merely forward to the current world's service. They therefore need a current
 * world, and a value set through them does not carry over to another one. Quality settings are
 * plain statics shared by all worlds.
 */
#pragma once
// Lights, projectors and the scene-wide rendering settings (ambient light, fog, sky, lightmaps),
// the quality settings and what the device reports about its graphics.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/world.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    Light();
    Light(const Light& other);
    ~Light() override;
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    // As a bit mask, -1 has every bit set, so no layer is left out by default.
    int cullingMask = -1;
    LightShadows shadows = LightShadows::None;
    // The direction the light shines in (its transform's forward).
    glm::vec3 direction() const;
};

using LightList = ComponentList<Light>;

// A projector lays its material's "_ShadowTex" onto the opaque renderers in its frustum on the
// layers it does not ignore: the texture's alpha times "_shadowfactor" darkens them.
class Projector : public Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    Projector();
    Projector(const Projector& o);
    // Leaves the list, so that it keeps no pointer to a destroyed projector.
    ~Projector() override;
    // From world space to the projector's clip space (it looks along its forward direction).
    glm::mat4 viewProjection() const;
    Material* material() const { return m_material.get(); }
    // Held through a Ref, and a copied projector refers to the same material.
    void SetMaterial(Material* m) { m_material = Ref<Material>(m); }
    float nearClipPlane = 0.1f;
    // For a perspective projector, viewProjection keeps this at least 1e-4 beyond the near plane.
    float farClipPlane = 100.0f;
    // The vertical angle in degrees; the width follows from aspectRatio.
    float fieldOfView = 60.0f;
    // Width over height; zero or less is treated as 1.
    float aspectRatio = 1.0f;
    bool orthographic = false;
    // Half the height of the box: size 10 with aspectRatio 2 covers 10 up and down and 20 to each
    // side.
    float orthographicSize = 10.0f;
    // A set bit excludes its layer, the opposite sense to Light::cullingMask, so 0 ignores none.
    int ignoreLayers = 0;

private:
    Ref<Material> m_material;
};

using ProjectorList = ComponentList<Projector>;

// Counting starts at 1, so a zero value names no mode.
enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
// The values have a gap: 2 names no mode, so a number should be checked before it is cast.
enum class AmbientMode { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };

struct LightmapData {
    Ref<Texture2D> lightmapColor;
    Ref<Texture2D> lightmapDir;
};
enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

// The world's scene-wide settings.
class SceneRenderState : public WorldService {
public:
    static SceneRenderState& Get() { return World::Current().Service<SceneRenderState>(); }
    Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    float ambientIntensity = 1.0f;
    AmbientMode ambientMode = AmbientMode::Skybox;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
    Ref<Material> skybox;
    std::vector<LightmapData> lightmaps;
    LightmapsMode lightmapsMode = LightmapsMode::NonDirectional;
};

// Every call looks the service up again, so the same getter can give another value once the
// current world changes.
struct RenderSettings {
    static Color ambientLight() { return SceneRenderState::Get().ambientLight; }
    static void SetAmbientLight(const Color& c) { SceneRenderState::Get().ambientLight = c; }
    static bool fog() { return SceneRenderState::Get().fog; }
    static void SetFog(bool on) { SceneRenderState::Get().fog = on; }
    static FogMode fogMode() { return SceneRenderState::Get().fogMode; }
    static void SetFogMode(FogMode m) { SceneRenderState::Get().fogMode = m; }
    static Color fogColor() { return SceneRenderState::Get().fogColor; }
    static void SetFogColor(const Color& c) { SceneRenderState::Get().fogColor = c; }
    static float fogDensity() { return SceneRenderState::Get().fogDensity; }
    static void SetFogDensity(float d) { SceneRenderState::Get().fogDensity = d; }
    static float fogStartDistance() { return SceneRenderState::Get().fogStartDistance; }
    static void SetFogStartDistance(float d) { SceneRenderState::Get().fogStartDistance = d; }
    static float fogEndDistance() { return SceneRenderState::Get().fogEndDistance; }
    static void SetFogEndDistance(float d) { SceneRenderState::Get().fogEndDistance = d; }
    // A borrowed pointer: the service's Ref holds the material, and SetSkybox may release it.
    static Material* skybox() { return SceneRenderState::Get().skybox.get(); }
    static void SetSkybox(Material* m) { SceneRenderState::Get().skybox = Ref<Material>(m); }
};

struct LightmapSettings {
    // A reference into the service: SetLightmaps replaces the whole list, so references to its
    // elements must not be kept across that call.
    static const std::vector<LightmapData>& lightmaps() { return SceneRenderState::Get().lightmaps; }
    static void SetLightmaps(std::vector<LightmapData> maps) { SceneRenderState::Get().lightmaps = std::move(maps); }
    static LightmapsMode lightmapsMode() { return SceneRenderState::Get().lightmapsMode; }
    static void SetLightmapsMode(LightmapsMode m) { SceneRenderState::Get().lightmapsMode = m; }
};

// Process-wide quality settings.
struct QualitySettings {
    static int antiAliasing;        // 0, 2, 4 or 8 samples
    static int masterTextureLimit;  // 0 full size, 1 half, ...
    static int pixelLightCount;
    static int vSyncCount;
    // Other counts turn anti-aliasing off instead of being rounded: 3 and 16 both give 0.
    // Assigning the field directly skips this check.
    static void SetAntiAliasing(int samples) { antiAliasing = samples == 2 || samples == 4 || samples == 8 ? samples : 0; }
};

}  // namespace engine

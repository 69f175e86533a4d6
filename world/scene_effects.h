#pragma once
// Components that scene authors place on objects and cameras of downloaded scenes: ambient
// light, under-water height fog, fog boxes, camera depth textures, lightmap entries, and planar
// reflections for mirrors and water. Nothing in the client calls them; they run with their scene.
// The fog shaders are content: these components only hand them their values.
#include <glm/glm.hpp>

#include <map>
#include <string>

#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/types.h"

namespace engine {
class Light;
class Material;
class Mesh;
class MeshFilter;
class RenderTexture;
class Shader;
class Texture;
class Texture2D;
}  // namespace engine

// Sets the scene's ambient light every frame while enabled.
class EnvLightingUpdater : public engine::Behaviour {
public:
    engine::Color AmbientColor = engine::Color::white();
    bool ResetWhenDisable = false;
    engine::Color m_OldColor;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
};

class UnderWaterFog;

// Fades the under-water fog of its camera in below the water height and out above it.
class FogControl : public engine::Behaviour {
public:
    float FadeSpeed = 10;
    float Rate = 1;
    engine::Ref<UnderWaterFog> fog;
    engine::Ref<engine::Camera> cam;

    void Start() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// An image effect: a height fog drawn over the camera's picture by "Hidden/UnderWaterFog".
class UnderWaterFog : public engine::Behaviour, public engine::ImageEffect {
public:
    engine::Color fogColor = engine::Color::white();  // alpha: the fog's strength
    float height = 1;
    float heightDensity = 2;
    float startDistance = 0;
    engine::Ref<engine::Shader> fogShader;
    engine::Ref<engine::Material> fogMaterial;

    void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
    void Deserialize(const nlohmann::json& fields) override;
    // Hands the fog's values for this camera to the material.
    void SetShaderValues(const engine::Camera& camera);

private:
    bool CheckResources();
};

// A box filled with the volumetric fog material "Hidden/FogVolume".
class FogVolume : public engine::Behaviour, public engine::RenderObjectEvents {
public:
    engine::Ref<engine::GameObject> FogVolumeObject;
    engine::Ref<engine::Camera> ForwardRenderingCamera;
    engine::Ref<engine::Material> FogMaterial;
    glm::vec3 fogVolumeScale{20, 20, 20};
    engine::Color FogColor{0.5f, 0.6f, 0.7f, 1};
    float Exposure = 1;
    float Visibility = 5;
    engine::Ref<engine::Light> Sun;
    bool _ShadeNoise = false;
    float ShadowBrightness = 1;
    engine::Color _ShadowColor{0, 0, 0, 1};
    float Shade = 1;
    float ShadowShift = 0.05f;
    bool EnableInscattering = false;
    engine::Color InscatteringColor = engine::Color::white();
    float InscatteringShape = 0;
    float InscatteringIntensity = 2;
    float InscatteringStartDistance = 400;
    float InscatteringTransitionWideness = 1;
    bool EnableNoise = false;
    float _3DNoiseScale = 300;
    float _RayStep = 50;
    bool SceneCollision = true;
    float _SceneIntersectionThreshold = 1000;
    float SlyCollision = 0.5f;
    bool DoubleLayer = false;
    engine::Ref<engine::Texture> _NoiseVolume;
    float NoiseIntensity = 1;
    float NoiseContrast = 0;
    glm::vec4 Speed{0};
    glm::vec4 Stretch{0};
    bool EnableGradient = false;
    engine::Ref<engine::Texture2D> Gradient;
    bool HideWireframe = false;
    int DrawOrder = 0;
    glm::vec3 currentFogVolume{1, 1, 1};

    float GetVisibility() const { return Visibility; }
    void Awake() override;
    void OnWillRenderObject() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void BuildBox(const glm::vec3& size);
    void SetKeywords();
};

// Gives its camera exactly a depth texture while enabled.
class CameraDepthMode : public engine::Behaviour {
public:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
};

// Adds a depth texture to its camera's modes once.
class EnableDepthBuffer : public engine::Behaviour {
public:
    bool enable = true;
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// Hands its renderer a lightmap entry once, then goes.
class MeshLightmapSetting : public engine::Behaviour {
public:
    int32_t lightmapIndex = -1;
    glm::vec4 lightmapScaleOffset{1, 1, 0, 0};
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// The planar-reflection arithmetic both reflection components share.
namespace PlanarReflection {
// About the plane (n.x, n.y, n.z, d) with unit normal n.
glm::mat4 ReflectionMatrix(const glm::vec4& plane);
// The plane through pos + normal * offset in the camera's space, facing by side.
glm::vec4 CameraSpacePlane(const engine::Camera& camera, const glm::vec3& pos, const glm::vec3& normal, float side,
                           float offset);
// The projection whose near plane is the camera-space clip plane.
glm::mat4 ObliqueProjection(glm::mat4 projection, const glm::vec4& clipPlane);
}  // namespace PlanarReflection

// A mirror: one reflection camera per rendering camera, one fixed-size texture for all of them.
class Mirror : public engine::Behaviour, public engine::RenderObjectEvents {
public:
    int textureSize = 256;
    float clipPlaneOffset = 0.07f;
    int reflectLayers = -1;

    void OnWillRenderObject() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
    engine::RenderTexture* reflectionTexture() const;
    engine::Camera* ReflectionCameraFor(const engine::Camera* camera) const;

    static bool s_InsideMirror;

private:
    engine::Camera* CreateMirrorObjects(engine::Camera& current);
    std::map<const engine::Camera*, engine::Ref<engine::Camera>> m_ReflectionCameras;
    engine::Ref<engine::Object> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
};

// A reflecting floor or water: one reflection camera and a half-screen texture, rendered at most
// once per camera and frame.
class MirrorReflection : public engine::Behaviour, public engine::RenderObjectEvents {
public:
    int reflectionMask = -1;
    engine::Color clearColor{0.5f, 0.5f, 0.5f, 1};
    bool reflectSkybox = true;
    bool m_DisablePixelLights = false;
    bool UpdateSceneView = false;
    float clipPlaneOffset = 0.07f;
    std::string reflectionSampler = "_ReflectionTex";
    glm::vec3 m_Oldpos{0};

    void Start() override;
    void OnWillRenderObject() override;
    void LateUpdate() override;
    void Deserialize(const nlohmann::json& fields) override;
    engine::Camera* reflectionCamera() const { return m_ReflectionCamera.get(); }

private:
    void RenderCamera(engine::Camera& camera);
    engine::Camera* CreateReflectionCamera(engine::Camera& camera);
    void RenderReflection(engine::Camera& camera, engine::Camera& reflection);

    engine::Ref<engine::Camera> m_ReflectionCamera;
    engine::Ref<engine::Material> m_SharedMaterial;
    std::map<const engine::Camera*, bool> m_HelperCameras;
    bool m_rendering = false;
};

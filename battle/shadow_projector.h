/*
 * Splits the work between static functions, which find the scene's projector and forward to it,
 * and instance functions, which keep the lists of casters, moved roots and hidden nodes. Setters
 * and registration only raise a flag; the texture itself is rebuilt in LateUpdate, and only while
 * casters are registered.
 */
#pragma once
// Projected character shadows: a light camera on the scene's "ShadowProjector" object renders the
// registered casters (layer "ShadowCaster") into a small texture, refitted around them every
// frame from the light's direction; the projector lays it onto layer "ShadowReceive".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

struct ShadowUtils {
    // Places and sizes the orthographic camera (keeping its rotation) tightly around the box.
    static void SetLightCamera(const engine::Bounds& bounds, engine::Camera* camera);
    // The box's eight corners in the node's local space.
    static std::array<glm::vec3, 8> ConvertPoint(const glm::vec3& min, const glm::vec3& max, const engine::Transform* node);
};

class ShadowProjector : public engine::Behaviour {
public:
    enum class TextureWidthEnum : int32_t { _16 = 16, _32 = 32, _64 = 64, _128 = 128, _256 = 256, _512 = 512 };
    static constexpr const char* m_DefaultLightNodeName = "Parkour_light_Cha";
    static constexpr const char* kObjectName = "ShadowProjector";

    engine::Ref<engine::GameObject> m_LightObject;
    engine::Ref<engine::Shader> shadowReplaceShader;
    float boundsOffset = 0;
    // Layer given to registered roots and drawn by a light camera that Start adds. Start reads it
    // once, so it has to be set before then.
    std::string m_ShadowMaskString = "ShadowCaster";

    static ShadowProjector* GetInstance(bool isReset);
    static bool AddShadowCasterList(engine::GameObject* root, bool _bIsHideOldShadow, bool isReset);
    static void RemoveAllShadowCasterList();
    static void SetLightObject(engine::GameObject* light);

    void SetShadowCasterList(engine::GameObject* root, bool _bIsHideOldShadow);
    void RemoveShadowCasterList();
    void _SetLightObject(engine::GameObject* light);

    float BulerWidth() const { return m_bulerWidth; }
    void SetBulerWidth(float v) { SetMarking(m_bulerWidth, v); }
    float ShadowFactor() const { return m_ShadowFactor; }
    void SetShadowFactor(float v) { SetMarking(m_ShadowFactor, v); }
    int32_t TextureWidth() const { return m_TextureWidth; }
    void SetTextureWidth(int32_t v) { SetMarking(m_TextureWidth, v); }
    int32_t TextureHeight() const { return m_TextureHeight; }
    void SetTextureHeight(int32_t v) { SetMarking(m_TextureHeight, v); }

    // Read back by tests and tools.
    engine::Camera* lightCamera() const { return m_lightCamera.get(); }
    engine::RenderTexture* shadowTexture() const { return m_shadowTexture.get(); }
    // Counts entries, including casters destroyed since they were registered; those stay until the
    // list is cleared.
    size_t casterCount() const { return m_shadowCasterList.size(); }
    // A root registered twice counts twice, unlike its renderers.
    size_t changedRootCount() const { return m_ObjectChangeLayerList.size(); }
    int textureBuilds() const { return m_textureBuilds; }

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    // Writing the value already held costs nothing. Several changes within one frame lead to a
    // single rebuild, because each only raises the same flag.
    template <class T>
    void SetMarking(T& field, T value) {
        if (field == value) return;
        field = value;
        m_isTexturePropertyChanged = true;
    }
    void BuildTexture();
    void DropTexture();
    void RestoreShadowNodes();

    int32_t m_TextureWidth = 256;
    int32_t m_TextureHeight = 256;
    float m_ShadowFactor = 0.338f;
    float m_bulerWidth = 1;
    // Lowered only at the end of a completed BuildTexture.
    bool m_isTexturePropertyChanged = false;
    engine::Ref<engine::Projector> m_projector;
    engine::Ref<engine::Camera> m_lightCamera;
    engine::Ref<engine::RenderTexture> m_shadowTexture;
    // Holds each renderer once. Entries can turn null when a model is destroyed, so each use tests
    // them first.
    std::vector<engine::Ref<engine::Renderer>> m_shadowCasterList;
    // Used on the cached instance, and normally holds that instance itself.
    std::vector<engine::Ref<ShadowProjector>> m_ShadowProjectorList;
    std::vector<engine::Ref<engine::GameObject>> m_ObjectChangeLayerList;
    // Only nodes that registration switched off, so that restoring does not touch other shadow
    // nodes.
    std::vector<engine::Ref<engine::GameObject>> m_ShadowObjList;
    int m_textureBuilds = 0;
    // Shared by the static functions. It can become null when the projector is destroyed, and
    // GetInstance then searches again.
    static engine::Ref<ShadowProjector> m_instance;
};

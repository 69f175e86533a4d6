#pragma once
// Renderers: what the cameras draw. A renderer has shared materials; reading `material` (or
// `materials`) gives this renderer its own copy on first read ("name (Instance)"), which later
// reads return and writes to the shared material no longer reach. Assigning a shared material
// replaces the slot, instance or not. The copies go with the renderer.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/world.h"

namespace engine {

class Camera;
class Sprite;

// The current world's sorting layers (from the project settings) in draw order; "Default" (id 0)
// always exists.
class SortingLayer {
public:
    using Layer = ProjectSettings::SortingLayerDef;
    static int NameToID(std::string_view name);  // 0 for an unknown name
    static std::string IDToName(int id);
    static int GetLayerValueFromID(int id);  // its place in the order
    static int GetLayerValueFromName(std::string_view name) { return GetLayerValueFromID(NameToID(name)); }
    static const std::vector<Layer>& layers();
};

class Renderer : public Component {
public:
    void Deserialize(const nlohmann::json& fields) override;
    Renderer();
    Renderer(const Renderer& other);
    ~Renderer() override;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    // Drawn by some camera in the last frame.
    bool isVisible() const { return m_visibleFrame != 0 && m_visibleFrame + 1 >= World::Current().frame(); }
    void MarkVisible() { m_visibleFrame = World::Current().frame(); }

    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* m);
    std::vector<Material*> sharedMaterials() const;
    void SetSharedMaterials(const std::vector<Material*>& ms);
    // This renderer's own copy of the first material, made on first read.
    Material* material();
    void SetMaterial(Material* m) { SetSharedMaterial(m); }
    std::vector<Material*> materials();
    void SetMaterials(const std::vector<Material*>& ms) { SetSharedMaterials(ms); }

    // The world box around what is drawn.
    virtual Bounds bounds() const;
    // What is drawn, in local space (none for renderers that draw no mesh).
    virtual const Mesh* drawMesh() const { return nullptr; }
    // Renderers that build what they draw for each camera (quads and ribbons facing it), in
    // world space, and a number that grows whenever what they build changes.
    virtual bool facesCamera() const { return false; }
    virtual void BuildFacing(const Camera& camera, Mesh& out) const {
        (void)camera;
        (void)out;
    }
    virtual uint64_t facingVersion() const { return 0; }

    const std::string& sortingLayerName() const;
    void SetSortingLayerName(std::string_view name) { m_sortingLayer = SortingLayer::NameToID(name); }
    int sortingLayerID() const { return m_sortingLayer; }
    void SetSortingLayerID(int id) { m_sortingLayer = id; }
    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    int lightmapIndex = -1;
    glm::vec4 lightmapScaleOffset{1, 1, 0, 0};
    bool receiveShadows = true;
    bool castShadows = true;

    void SetPropertyBlock(const MaterialPropertyBlock& block) { m_block = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = m_block; }
    const MaterialPropertyBlock& propertyBlock() const { return m_block; }

private:
    Material* Instance(size_t slot);
    bool m_enabled = true;
    std::vector<Ref<Material>> m_materials;
    std::vector<Ref<Material>> m_instances;  // copies this renderer made
    std::vector<bool> m_instanced;
    int m_sortingLayer = 0;
    int m_sortingOrder = 0;
    unsigned m_visibleFrame = 0;
    MaterialPropertyBlock m_block;
    mutable std::string m_layerName;
};

class MeshFilter : public Component {
public:
    void Deserialize(const nlohmann::json& fields) override;
    MeshFilter() = default;
    MeshFilter(const MeshFilter& other) : Component(other), m_mesh(other.m_mesh) {}
    Mesh* sharedMesh() const { return m_mesh.get(); }
    void SetSharedMesh(Mesh* mesh) { m_mesh = Ref<Mesh>(mesh); }
    // This filter's own copy of the mesh, made on first read.
    Mesh* mesh();
    void SetMesh(Mesh* mesh) { SetSharedMesh(mesh); }

private:
    Ref<Mesh> m_mesh;
    Ref<Mesh> m_own;
};

class MeshRenderer : public Renderer {
public:
    const Mesh* drawMesh() const override;
};

class SkinnedMeshRenderer : public Renderer {
public:
    void Deserialize(const nlohmann::json& fields) override;
    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer& o) : Renderer(o), m_mesh(o.m_mesh), localBounds(o.localBounds) {}
    Mesh* sharedMesh() const { return m_mesh.get(); }
    void SetSharedMesh(Mesh* mesh);
    const Mesh* drawMesh() const override { return sharedMesh(); }
    Bounds bounds() const override;

private:
    Ref<Mesh> m_mesh;

public:
    Bounds localBounds;
};

// A sprite drawn as a quad of its size in world units, around its pivot.
class SpriteRenderer : public Renderer {
public:
    void Deserialize(const nlohmann::json& fields) override;
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer& o) : Renderer(o), color(o.color), flipX(o.flipX), flipY(o.flipY), m_sprite(o.m_sprite) {}
    Sprite* sprite() const;
    void SetSprite(Sprite* s);
    Color color = Color::white();
    bool flipX = false, flipY = false;
    const Mesh* drawMesh() const override;
    Bounds bounds() const override;

private:
    Ref<Object> m_sprite;
    mutable std::unique_ptr<Mesh> m_quad;
    mutable Ref<Object> m_quadFor;
};

// Makes the rendering and audio components known by type name (templates and scenes name them).
void RegisterRenderComponentTypes();

// The world's renderers, in creation order.
using RendererList = ComponentList<Renderer>;

}  // namespace engine

/*
 * Supplies what a renderer shows: its material slots, the mesh to draw, its world box and its
 * place among the project's sorting layers. Construction enters a renderer in the world's
 * RendererList and destruction takes it out. Slots, instance flags and the list of made copies
 * change together, so a slot knows whether it already holds a private copy. The virtual drawMesh()
 * feeds the box: mesh renderers ask a sibling filter, while sprite renderers build and cache a
 * quad.
 */
#include "engine/render/renderer.h"

#include "engine/assets/object_store.h"
#include "engine/render/sprite.h"

namespace engine {

// ---- sorting layers ----

int SortingLayer::NameToID(std::string_view name) {
    for (auto& layer : World::Current().project().sortingLayers)
        if (layer.name == name) return layer.id;
    return 0;
}

std::string SortingLayer::IDToName(int id) {
    for (auto& layer : World::Current().project().sortingLayers)
        if (layer.id == id) return layer.name;
    return {};
}

// The value is the index in the list, not the id: with ids 0, 7, 3 in that order, id 3 gives 2. An
// unknown id gives 0, the same as the first layer.
int SortingLayer::GetLayerValueFromID(int id) {
    const auto& layers = World::Current().project().sortingLayers;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id) return int(i);
    return 0;
}

const std::vector<SortingLayer::Layer>& SortingLayer::layers() { return World::Current().project().sortingLayers; }

// ---- Renderer ----

Renderer::Renderer() { RendererList::Get().Add(this); }

// Takes the slots as they stand but clears the instance flags and leaves m_instances empty. The
// new renderer's first material() call therefore makes its own copy, and the source's copies stay
// the source's to destroy.
Renderer::Renderer(const Renderer& o)
    : Component(o),
      lightmapIndex(o.lightmapIndex),
      lightmapScaleOffset(o.lightmapScaleOffset),
      receiveShadows(o.receiveShadows),
      castShadows(o.castShadows),
      m_enabled(o.m_enabled),
      m_materials(o.m_materials),
      m_instanced(o.m_materials.size(), false),
      m_sortingLayer(o.m_sortingLayer),
      m_sortingOrder(o.m_sortingOrder),
      m_block(o.m_block) {
    RendererList::Get().Add(this);
}

Renderer::~Renderer() {
    World* w = World::TryCurrent();
    if (!w) return;
    if (auto* list = w->FindService<RendererList>()) list->Remove(this);
    // m_instances also holds copies whose slot has since been reassigned; they are destroyed here,
    // not at the reassignment.
    for (auto& m : m_instances)
        if (Material* mat = m.get()) DestroyImmediate(mat);
}

Material* Renderer::sharedMaterial() const { return m_materials.empty() ? nullptr : m_materials[0].get(); }

void Renderer::SetSharedMaterial(Material* m) {
    if (m_materials.empty()) {
        m_materials.emplace_back(m);
        m_instanced.push_back(false);
        return;
    }
    m_materials[0] = Ref<Material>(m);
    // With the flag left set, the next material() call would hand out the shared material itself
    // instead of a copy.
    m_instanced[0] = false;
}

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    for (auto& m : m_materials) out.push_back(m.get());
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& ms) {
    m_materials.clear();
    for (Material* m : ms) m_materials.emplace_back(m);
    m_instanced.assign(m_materials.size(), false);
}

// The slot must be below m_materials.size(). An empty slot yields null and stays unflagged;
// otherwise the first call puts the copy into the slot, where later calls find it.
Material* Renderer::Instance(size_t slot) {
    Material* shared = m_materials[slot].get();
    if (!shared || m_instanced[slot]) return shared;
    Material* copy = New<Material>(*shared);
    copy->SetName(shared->name() + " (Instance)");
    m_materials[slot] = Ref<Material>(copy);
    m_instanced[slot] = true;
    m_instances.emplace_back(copy);
    return copy;
}

Material* Renderer::material() { return m_materials.empty() ? nullptr : Instance(0); }

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    for (size_t i = 0; i < m_materials.size(); ++i) out.push_back(Instance(i));
    return out;
}

// Without a mesh the box is a point at the transform's position.
Bounds Renderer::bounds() const {
    const Mesh* mesh = drawMesh();
    const Transform* t = transform();
    if (!t) return Bounds();
    if (!mesh) return Bounds(t->position(), glm::vec3(0.0f));
    return mesh->bounds.Transformed(t->localToWorldMatrix());
}

const std::string& Renderer::sortingLayerName() const {
    m_layerName = SortingLayer::IDToName(m_sortingLayer);
    return m_layerName;
}

// ---- mesh holders ----

Mesh* MeshFilter::mesh() {
    if (!m_mesh) return nullptr;
    // Once another mesh has been assigned, m_own no longer matches m_mesh, so the next read copies
    // the new mesh.
    if (m_own && m_own.get() == m_mesh.get()) return m_own.get();
    Mesh* copy = New<Mesh>(*m_mesh);
    copy->SetName(m_mesh->name() + " Instance");
    m_own = Ref<Mesh>(copy);
    m_mesh = m_own;
    return copy;
}

const Mesh* MeshRenderer::drawMesh() const {
    auto* filter = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    return filter ? filter->sharedMesh() : nullptr;
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh) {
    m_mesh = Ref<Mesh>(mesh);
    // A null mesh leaves localBounds as it was.
    if (mesh) localBounds = mesh->bounds;
}

Bounds SkinnedMeshRenderer::bounds() const {
    const Transform* t = transform();
    return t ? localBounds.Transformed(t->localToWorldMatrix()) : localBounds;
}

// ---- sprites ----

Sprite* SpriteRenderer::sprite() const { return static_cast<Sprite*>(m_sprite.get()); }
void SpriteRenderer::SetSprite(Sprite* s) { m_sprite = Ref<Object>(s); }

const Mesh* SpriteRenderer::drawMesh() const {
    Sprite* s = sprite();
    if (!s) return nullptr;
    // The cached quad is tied to the sprite object: assigning a different sprite rebuilds it on
    // the next call.
    if (!m_quad || m_quadFor.get() != s) {
        m_quad = std::make_unique<Mesh>();
        Bounds b = s->bounds();
        glm::vec3 lo = b.min(), hi = b.max();
        glm::vec4 uv = s->uv();
        m_quad->vertices = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}};
        // The sprite's uv packs min in xy and max in zw; the corner order must match the vertices
        // above.
        m_quad->uv = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}};
        m_quad->normals.assign(4, glm::vec3(0, 0, -1));
        m_quad->triangles = {0, 2, 1, 1, 2, 3};  // facing -z
        m_quad->RecalculateBounds();
        m_quadFor = Ref<Object>(s);
    }
    return m_quad.get();
}

Bounds SpriteRenderer::bounds() const {
    const Mesh* m = drawMesh();
    const Transform* t = transform();
    if (!m || !t) return Renderer::bounds();
    return m->bounds.Transformed(t->localToWorldMatrix());
}

}  // namespace engine

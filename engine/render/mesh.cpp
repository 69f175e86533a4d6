/*
 * Computes mesh bounds and normals, generates the primitive shapes and assembles game objects from
 * them. CreatePrimitive asks a per-world service for the mesh, which is built on first request and
 * then handed out again, so users of one shape share one Mesh. The builders append vertices first
 * and triangles second, because AddFacing reads the positions to choose the winding. Finish then
 * fills in the bounds and any normals still lacking. The collider hook is held outside the world
 * service, in a function-local static.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <numbers>

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace engine {

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
    bounds = Bounds();
}

// An empty mesh gets default bounds, which also keeps vertices[0] below from being read when there
// is none.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
        return;
    }
    glm::vec3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds.SetMinMax(lo, hi);
}

// Sums the face normals into each corner's vertex, then scales the sums to unit length. Vertices
// that share a position but not an index are not smoothed together, which is how hard edges are
// kept.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), glm::vec3(0.0f));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        size_t a = size_t(triangles[t]), b = size_t(triangles[t + 1]), c = size_t(triangles[t + 2]);
        // A negative index turns into a huge size_t in the cast above, so this one test drops
        // triangles with indices out of range at either end.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalised on purpose: the length is twice the triangle's area, and that gives
        // the area weighting.
        glm::vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);  // towards the front
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // A vertex that no triangle uses, or whose face normals cancel out, keeps a zero normal, as
    // normalising it would divide by zero.
    for (auto& n : normals)
        if (glm::length(n) > 0) n = glm::normalize(n);
}

namespace {

// Adds a triangle facing `outward`.
void AddFacing(Mesh& m, int a, int b, int c, glm::vec3 outward) {
    // The three vertices must already be in the mesh. If the normal of a, b, c points against
    // `outward`, swapping b and c reverses the winding, so builders need not work out the order
    // themselves.
    glm::vec3 n = glm::cross(m.vertices[size_t(b)] - m.vertices[size_t(a)], m.vertices[size_t(c)] - m.vertices[size_t(a)]);
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
}

// Cube and grid push a normal with each vertex, so the counts match and their flat normals
// survive. Sphere and cylinder have computed theirs by now.
void Finish(Mesh& m) {
    m.RecalculateBounds();
    if (m.normals.size() != m.vertices.size()) m.RecalculateNormals();
}

// Each face has four vertices of its own, 24 in all, so normals stay flat and every face spans the
// full 0 to 1 texture range.
void BuildCube(Mesh& m) {
    const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (glm::vec3 n : axes) {
        // u must not be parallel to n or the cross product would vanish, so the top and bottom
        // faces take x in place of y.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        int base = m.vertexCount();
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks the side along u and bit 1 the side along v: corners 0 to 3 are
            // (-,-), (+,-), (-,+), (+,+). The two triangles below share the edge 1-2.
            float su = (i & 1) ? 0.5f : -0.5f, sv = (i & 2) ? 0.5f : -0.5f;
            m.vertices.push_back(n * 0.5f + u * su + v * sv);
            m.normals.push_back(n);
            m.uv.emplace_back(su + 0.5f, sv + 0.5f);
        }
        AddFacing(m, base, base + 1, base + 2, n);
        AddFacing(m, base + 1, base + 3, base + 2, n);
    }
}

// Rings of a surface of revolution about y: radius and height per ring.
void BuildRevolved(Mesh& m, const std::vector<std::pair<float, float>>& rings, int segments, glm::vec3 centreOffset) {
    // Needs at least two rings, as the texture coordinate divides by rings.size() - 1. Each ring
    // repeats its first position at s == segments, so that u can end at 1 there while it starts at
    // 0.
    for (size_t r = 0; r < rings.size(); ++r)
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * std::numbers::pi_v<float> * float(s) / float(segments);
            m.vertices.emplace_back(rings[r].first * std::cos(a), rings[r].second, rings[r].first * std::sin(a));
            m.uv.emplace_back(float(s) / float(segments), float(r) / float(rings.size() - 1));
        }
    int stride = segments + 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            int a = int(r) * stride + s, b = a + 1, c = a + stride, d = c + 1;
            glm::vec3 mid = (m.vertices[size_t(a)] + m.vertices[size_t(d)]) * 0.5f;
            // Outward is measured from the nearest point of a core segment on the y axis, reaching
            // centreOffset.y up and down. With 0 that is the centre of a sphere; with 1, a
            // cylinder side at mid.y = 0 points straight away from the axis.
            glm::vec3 out = mid - glm::vec3(0, glm::clamp(mid.y, -centreOffset.y, centreOffset.y), 0);
            if (glm::length(out) < 1e-6f) out = glm::vec3(0, mid.y, 0);
            // Where a ring has radius 0, as at the bottom pole, a and b coincide and the triangle
            // has no area, so it is left out.
            if (glm::length(glm::cross(m.vertices[size_t(b)] - m.vertices[size_t(a)], m.vertices[size_t(c)] - m.vertices[size_t(a)])) > 1e-9f)
                AddFacing(m, a, b, c, out);
            if (glm::length(glm::cross(m.vertices[size_t(c)] - m.vertices[size_t(b)], m.vertices[size_t(d)] - m.vertices[size_t(b)])) > 1e-9f)
                AddFacing(m, b, d, c, out);
        }
}

// The profile runs from the bottom pole to the top one. A halfCylinder above 0 pushes the two
// halves apart and makes a capsule: radius 0.5 and halfCylinder 0.5 span y from -1 to 1.
void BuildSphere(Mesh& m, float radius, float halfCylinder, int rings, int segments) {
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i) {
        float t = std::numbers::pi_v<float> * float(i) / float(rings);  // 0 at the bottom pole
        float y = -std::cos(t) * radius, r = std::sin(t) * radius;
        float shift = i <= rings / 2 ? -halfCylinder : halfCylinder;
        profile.emplace_back(r, y + shift);
        // The middle ring is entered twice, at the lower and the upper height, and the band
        // between the two is the straight wall. This relies on an even ring count, so that i ==
        // rings / 2 is the equator.
        if (halfCylinder > 0 && i == rings / 2) profile.emplace_back(r, y + halfCylinder);
    }
    BuildRevolved(m, profile, segments, glm::vec3(0, halfCylinder, 0));
    m.RecalculateNormals();
}

void BuildCylinder(Mesh& m) {
    BuildRevolved(m, {{0.5f, -1.0f}, {0.5f, 1.0f}}, 24, glm::vec3(0, 1, 0));
    for (float y : {-1.0f, 1.0f}) {
        // The caps get rim vertices of their own; sharing the side's would blend the normals and
        // round off the edge.
        int centre = m.vertexCount();
        m.vertices.emplace_back(0, y, 0);
        m.uv.emplace_back(0.5f, 0.5f);
        for (int s = 0; s <= 24; ++s) {
            float a = 2.0f * std::numbers::pi_v<float> * float(s) / 24.0f;
            m.vertices.emplace_back(0.5f * std::cos(a), y, 0.5f * std::sin(a));
            m.uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
        // The rim holds 25 vertices after the centre, so the last triangle, s = 23, uses centre +
        // 24 and centre + 25.
        for (int s = 0; s < 24; ++s) AddFacing(m, centre, centre + 1 + s, centre + 2 + s, glm::vec3(0, y, 0));
    }
    m.RecalculateNormals();
}

// Centred on the origin, with cells + 1 vertices along each side: 10 cells give 121 vertices and
// 200 triangles, 1 cell gives a plain quad.
void BuildGrid(Mesh& m, glm::vec3 u, glm::vec3 v, glm::vec3 normal, float size, int cells) {
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            float fu = float(i) / float(cells), fv = float(j) / float(cells);
            m.vertices.push_back(u * ((fu - 0.5f) * size) + v * ((fv - 0.5f) * size));
            m.normals.push_back(normal);
            m.uv.emplace_back(fu, fv);
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
            AddFacing(m, a, b, c, normal);
            AddFacing(m, b, d, c, normal);
        }
}

// Owns the built-in meshes and the default material for one world. Callers get bare pointers to
// shared objects, so a change made through one shows on everything that uses it.
class BuiltInMeshes : public WorldService {
public:
    Mesh* Get(PrimitiveType type) {
        auto& slot = m_meshes[size_t(type)];
        if (slot) return slot.get();
        slot = std::make_unique<Mesh>();
        Mesh& m = *slot;
        switch (type) {
        case PrimitiveType::Cube: m.SetName("Cube"), BuildCube(m); break;
        case PrimitiveType::Sphere: m.SetName("Sphere"), BuildSphere(m, 0.5f, 0.0f, 16, 24); break;
        case PrimitiveType::Capsule: m.SetName("Capsule"), BuildSphere(m, 0.5f, 0.5f, 16, 24); break;
        case PrimitiveType::Cylinder: m.SetName("Cylinder"), BuildCylinder(m); break;
        case PrimitiveType::Plane: m.SetName("Plane"), BuildGrid(m, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 10.0f, 10); break;
        case PrimitiveType::Quad: m.SetName("Quad"), BuildGrid(m, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0f, 1); break;
        }
        Finish(m);
        return &m;
    }
    Material* DefaultMaterial() {
        if (!m_default) {
            m_default = std::make_unique<Material>(Shader::Find("Standard"));
            m_default->SetName("Default-Material");
        }
        return m_default.get();
    }

private:
    // One slot per PrimitiveType, indexed by its numeric value; a new enumerator needs a larger
    // array and a case in Get.
    std::unique_ptr<Mesh> m_meshes[6];
    std::unique_ptr<Material> m_default;
};

// Being a function-local static, the factory is constructed on first use, so it can be installed
// before other globals of this file are set up.
PrimitiveColliderFactory& ColliderFactory() {
    static PrimitiveColliderFactory factory;
    return factory;
}

}  // namespace

Mesh* BuiltInMesh(PrimitiveType type) { return World::Current().Service<BuiltInMeshes>().Get(type); }

GameObject* CreatePrimitive(PrimitiveType type) {
    // Indexed by the enum's value, so the order must follow PrimitiveType: Cube is 3 and finds
    // "Cube".
    static const char* names[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    GameObject* go = GameObject::Create(names[int(type)]);
    go->AddComponent<MeshFilter>()->SetSharedMesh(BuiltInMesh(type));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(World::Current().Service<BuiltInMeshes>().DefaultMaterial());
    // Runs last, when the mesh filter and renderer are already in place. With no factory installed
    // the object simply gets no collider.
    if (auto& factory = ColliderFactory()) factory(*go, type);
    return go;
}

void SetPrimitiveColliderFactory(PrimitiveColliderFactory factory) { ColliderFactory() = std::move(factory); }

}  // namespace engine

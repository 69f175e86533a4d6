#pragma once
// Meshes (vertices, normals, texture coordinates, colours, triangles, bounds) and the built-in
// primitives. Front faces wind clockwise as seen from their front, as the renderer culls them.
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"

namespace engine {

class Mesh : public Object {
public:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<Color> colors;
    std::vector<int> triangles;  // three vertex indices per triangle
    Bounds bounds;

    int vertexCount() const { return int(vertices.size()); }
    int triangleCount() const { return int(triangles.size() / 3); }
    void Clear();
    void RecalculateBounds();
    // Smooth normals: the area-weighted face normals around each vertex.
    void RecalculateNormals();
    // Vertex buffers are ready as they are.
    void Optimize() {}
    void UploadMeshData(bool markNoLongerReadable) { (void)markNoLongerReadable; }
};

enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

// The shared mesh of a primitive (unit cube, sphere of radius 0.5, capsule 2 high, a 10 x 10
// plane facing +y, a unit quad facing -z).
Mesh* BuiltInMesh(PrimitiveType type);

// A new object with the primitive's mesh and a renderer with the default material; physics
// installs the factory that adds the matching collider.
GameObject* CreatePrimitive(PrimitiveType type);
using PrimitiveColliderFactory = std::function<void(GameObject&, PrimitiveType)>;
void SetPrimitiveColliderFactory(PrimitiveColliderFactory factory);

}  // namespace engine

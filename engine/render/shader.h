#pragma once
// Shaders and shader values. A shader here is a description the software renderer follows:
// its declared properties, tags, queue, whether it is lit and how it blends, and for blits the
// CPU pass it stands for. Shader::Find looks through the shaders of loaded bundles, then the
// built-in ones. Property bags hold values by name: materials, property blocks and the world's
// global values.
#include <glm/glm.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

class Texture;

enum class BlendMode { Opaque, Alpha, Additive };

// The CPU passes a blit through a material runs, by the material's shader.
enum class BlitPass {
    None,       // plain copy
    Copy,       // copy, scaled with the shader's filter
    Blur,       // pass 0 down-sample, 1 vertical and 2 horizontal separable blur
    Gray,       // luminance
    AlphaMask,  // alpha times the "_MaskTex" alpha, cut by "_Progress"
    HeightFog,  // distance and height fog over a camera's picture, from its depth
};

class Shader : public Object {
public:
    std::vector<std::string> properties;  // declared properties
    std::map<std::string, std::string, std::less<>> tags;
    int renderQueue = 2000;
    int passCount = 1;
    int maximumLOD = -1;  // -1: any level
    bool lit = false;
    BlendMode blend = BlendMode::Opaque;
    BlitPass blitPass = BlitPass::None;
    bool isSupported() const { return true; }
    bool Declares(std::string_view property) const;
    std::string GetTag(std::string_view tag) const;

    // A bundled shader first, then a built-in one; none when the name is unknown.
    static Shader* Find(std::string_view name);
    // The highest shader level of detail drawn (default: every level).
    static int globalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    static int PropertyToID(std::string_view name);
    static const std::string& IDToProperty(int id);

    static void SetGlobalFloat(std::string_view name, float v);
    static void SetGlobalInt(std::string_view name, int v) { SetGlobalFloat(name, float(v)); }
    static void SetGlobalVector(std::string_view name, const glm::vec4& v);
    static void SetGlobalColor(std::string_view name, const Color& c) { SetGlobalVector(name, c.vec()); }
    static void SetGlobalMatrix(std::string_view name, const glm::mat4& m);
    static void SetGlobalFloatArray(std::string_view name, std::vector<float> values);
    static void SetGlobalTexture(std::string_view name, Texture* t);
    static float GetGlobalFloat(std::string_view name);
    static glm::vec4 GetGlobalVector(std::string_view name);
    static Color GetGlobalColor(std::string_view name) { return Color(GetGlobalVector(name)); }
    static glm::mat4 GetGlobalMatrix(std::string_view name);
    static std::vector<float> GetGlobalFloatArray(std::string_view name);
    static Texture* GetGlobalTexture(std::string_view name);
};

// Values by property name; colours and vectors share one slot, as the shaders see them.
struct PropertyBag {
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, glm::vec4, std::less<>> vectors;
    std::map<std::string, glm::mat4, std::less<>> matrices;
    std::map<std::string, Ref<Texture>, std::less<>> textures;
    std::map<std::string, std::vector<float>, std::less<>> floatArrays;
    std::map<std::string, glm::vec4, std::less<>> textureST;  // scale (xy) and offset (zw)

    bool Has(std::string_view name) const;
    bool empty() const;
    void clear();
    void CopyFrom(const PropertyBag& other) { *this = other; }
    std::optional<float> Float(std::string_view name) const;
    std::optional<glm::vec4> Vector(std::string_view name) const;
    Texture* TextureAt(std::string_view name) const;
};

// A set of values drawn over a renderer's materials without making material instances.
class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view name, float v) { bag.floats[std::string(name)] = v; }
    void SetInt(std::string_view name, int v) { SetFloat(name, float(v)); }
    void SetVector(std::string_view name, const glm::vec4& v) { bag.vectors[std::string(name)] = v; }
    void SetColor(std::string_view name, const Color& c) { SetVector(name, c.vec()); }
    void SetMatrix(std::string_view name, const glm::mat4& m) { bag.matrices[std::string(name)] = m; }
    void SetTexture(std::string_view name, Texture* t);
    void SetFloatArray(std::string_view name, std::vector<float> v) { bag.floatArrays[std::string(name)] = std::move(v); }
    float GetFloat(std::string_view name) const { return bag.Float(name).value_or(0.0f); }
    glm::vec4 GetVector(std::string_view name) const { return bag.Vector(name).value_or(glm::vec4(0.0f)); }
    Color GetColor(std::string_view name) const { return Color(GetVector(name)); }
    glm::mat4 GetMatrix(std::string_view name) const;
    Texture* GetTexture(std::string_view name) const { return bag.TextureAt(name); }
    void Clear() { bag.clear(); }
    bool isEmpty() const { return bag.empty(); }
    PropertyBag bag;
};

// The world's shaders and global shader values.
class ShaderLibrary : public WorldService {
public:
    static ShaderLibrary& Get() { return World::Current().Service<ShaderLibrary>(); }
    ShaderLibrary();
    // A shader of a loaded bundle, found by name while it lives.
    void Register(Shader* shader) { m_bundled.emplace_back(shader); }
    Shader* Find(std::string_view name);
    Shader* BuiltIn(std::string_view name);
    PropertyBag globals;
    int globalMaximumLOD = 0x7fffffff;

private:
    std::vector<Ref<Shader>> m_bundled;
    std::vector<std::unique_ptr<Shader>> m_builtIn;
};

}  // namespace engine

#pragma once
// Materials: a shader and a bag of values by property name, plus keywords and a render queue.
// "_Color" and "_MainTex" are the colour and main texture the software renderer draws with.
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/shader.h"

namespace engine {

class Material : public Object {
public:
    Material();
    explicit Material(Shader* shader);
    Material(const Material& other);  // a new material with the same shader and values

    Shader* shader() const { return m_shader.get(); }
    void SetShader(Shader* shader);
    // The shader's name, kept when the shader itself is missing.
    const std::string& shaderName() const { return m_shaderName; }
    void SetShaderName(std::string name);
    // -1 follows the shader.
    int renderQueue() const;
    void SetRenderQueue(int queue) { m_renderQueue = queue; }
    int passCount() const { return shader() ? shader()->passCount : 1; }

    // Declared by the shader or given a value.
    bool HasProperty(std::string_view name) const;
    void SetFloat(std::string_view name, float v) { m_values.floats[std::string(name)] = v; }
    float GetFloat(std::string_view name) const { return m_values.Float(name).value_or(0.0f); }
    void SetInt(std::string_view name, int v) { SetFloat(name, float(v)); }
    int GetInt(std::string_view name) const { return int(GetFloat(name)); }
    void SetVector(std::string_view name, const glm::vec4& v) { m_values.vectors[std::string(name)] = v; }
    glm::vec4 GetVector(std::string_view name) const { return m_values.Vector(name).value_or(glm::vec4(0.0f)); }
    void SetColor(std::string_view name, const Color& c) { SetVector(name, c.vec()); }
    Color GetColor(std::string_view name) const { return Color(GetVector(name)); }
    void SetMatrix(std::string_view name, const glm::mat4& m) { m_values.matrices[std::string(name)] = m; }
    glm::mat4 GetMatrix(std::string_view name) const;
    void SetTexture(std::string_view name, Texture* t);
    Texture* GetTexture(std::string_view name) const { return m_values.TextureAt(name); }
    void SetTextureOffset(std::string_view name, glm::vec2 offset);
    glm::vec2 GetTextureOffset(std::string_view name) const;
    void SetTextureScale(std::string_view name, glm::vec2 scale);
    glm::vec2 GetTextureScale(std::string_view name) const;
    void SetFloatArray(std::string_view name, std::vector<float> v) { m_values.floatArrays[std::string(name)] = std::move(v); }
    std::vector<float> GetFloatArray(std::string_view name) const;

    Color color() const { return m_values.Vector("_Color") ? GetColor("_Color") : Color::white(); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture* t) { SetTexture("_MainTex", t); }

    const std::vector<std::string>& shaderKeywords() const { return m_keywords; }
    void SetShaderKeywords(std::vector<std::string> keywords) { m_keywords = std::move(keywords); }
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    // The values of another material (the shader stays).
    void CopyPropertiesFromMaterial(const Material& other);
    std::string GetTag(std::string_view tag, bool searchFallbacks = false, std::string_view defaultValue = {}) const;
    void SetOverrideTag(std::string_view tag, std::string value) { m_overrideTags[std::string(tag)] = std::move(value); }

    const PropertyBag& values() const { return m_values; }
    PropertyBag& values() { return m_values; }
    // Texture names of a bundled material that found no texture (kept for lookups later).
    std::map<std::string, std::string, std::less<>> textureNames;

private:
    Ref<Shader> m_shader;
    std::string m_shaderName;
    int m_renderQueue = -1;
    PropertyBag m_values;
    std::vector<std::string> m_keywords;
    std::map<std::string, std::string, std::less<>> m_overrideTags;
};

}  // namespace engine

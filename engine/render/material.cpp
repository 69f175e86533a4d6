/*
 * Stores a material's own values by name and answers lookups from them, falling back to the shader
 * or to a neutral default. Queue and tags go through the same order: the material's override, then
 * the shader, then a fixed value. Reads of a missing name don't add an entry; only the setters do.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/render/texture.h"

namespace engine {

Material::Material() = default;

Material::Material(Shader* shader) { SetShader(shader); }

Material::Material(const Material& other)
    : Object(other),
      textureNames(other.textureNames),
      m_shader(other.m_shader),
      m_shaderName(other.m_shaderName),
      m_renderQueue(other.m_renderQueue),
      m_values(other.m_values),
      m_keywords(other.m_keywords),
      m_overrideTags(other.m_overrideTags) {}

void Material::SetShader(Shader* shader) {
    m_shader = Ref<Shader>(shader);
    // A null shader leaves the old name in place, so SetShaderName still remembers what was asked
    // for when nothing is found.
    if (shader) m_shaderName = shader->name();
}

void Material::SetShaderName(std::string name) {
    m_shaderName = std::move(name);
    SetShader(Shader::Find(m_shaderName));
}

int Material::renderQueue() const {
    // A negative value means the material sets no queue of its own; 0 is a valid override.
    if (m_renderQueue >= 0) return m_renderQueue;
    return shader() ? shader()->renderQueue : 2000;
}

bool Material::HasProperty(std::string_view name) const {
    return (shader() && shader()->Declares(name)) || m_values.Has(name) || textureNames.contains(name);
}

glm::mat4 Material::GetMatrix(std::string_view name) const {
    auto it = m_values.matrices.find(name);
    return it == m_values.matrices.end() ? glm::mat4(1.0f) : it->second;
}

void Material::SetTexture(std::string_view name, Texture* t) {
    m_values.textures[std::string(name)] = Ref<Texture>(t);
    // A texture set directly replaces the one recorded by name, so the name must go.
    textureNames.erase(std::string(name));
}

void Material::SetTextureOffset(std::string_view name, glm::vec2 offset) {
    // One vector holds scale in x, y and offset in z, w. A new entry starts at scale 1 and offset
    // 0, so setting only the offset (0.5, 0.25) gives (1, 1, 0.5, 0.25).
    glm::vec4& st = m_values.textureST.try_emplace(std::string(name), 1, 1, 0, 0).first->second;
    st.z = offset.x;
    st.w = offset.y;
}

glm::vec2 Material::GetTextureOffset(std::string_view name) const {
    auto it = m_values.textureST.find(name);
    return it == m_values.textureST.end() ? glm::vec2(0.0f) : glm::vec2(it->second.z, it->second.w);
}

void Material::SetTextureScale(std::string_view name, glm::vec2 scale) {
    glm::vec4& st = m_values.textureST.try_emplace(std::string(name), 1, 1, 0, 0).first->second;
    st.x = scale.x;
    st.y = scale.y;
}

glm::vec2 Material::GetTextureScale(std::string_view name) const {
    auto it = m_values.textureST.find(name);
    return it == m_values.textureST.end() ? glm::vec2(1.0f) : glm::vec2(it->second.x, it->second.y);
}

std::vector<float> Material::GetFloatArray(std::string_view name) const {
    auto it = m_values.floatArrays.find(name);
    return it == m_values.floatArrays.end() ? std::vector<float>{} : it->second;
}

void Material::EnableKeyword(std::string_view keyword) {
    // The check keeps each keyword in the list once.
    if (!IsKeywordEnabled(keyword)) m_keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) { std::erase(m_keywords, keyword); }

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(m_keywords.begin(), m_keywords.end(), keyword) != m_keywords.end();
}

// Shader, shader name, render queue and override tags stay this material's own.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    m_values = other.m_values;
    textureNames = other.textureNames;
    m_keywords = other.m_keywords;
}

std::string Material::GetTag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue) const {
    (void)searchFallbacks;
    // An override counts even when it is empty, whereas an empty tag from the shader falls through
    // to the default.
    if (auto it = m_overrideTags.find(tag); it != m_overrideTags.end()) return it->second;
    if (shader())
        if (std::string v = shader()->GetTag(tag); !v.empty()) return v;
    return std::string(defaultValue);
}

}  // namespace engine

/*
 * Keeps shader descriptions and named shader values. Shader's static calls for lookup, detail
 * level and globals forward to the current world's ShaderLibrary, which searches the registered
 * bundle shaders and then makes built-in ones on demand from a table. Global values sit in the
 * library's PropertyBag, the type property blocks also use, so both treat absent names alike.
 * Property ids live apart from the world, in one process-wide table behind a mutex.
 */
#include "engine/render/shader.h"

#include <mutex>

#include "engine/render/texture.h"

namespace engine {

namespace {

// One table row, from which ShaderLibrary::BuiltIn fills a Shader the first time its name is asked
// for.
struct BuiltInShader {
    const char* name;
    std::vector<std::string> properties;
    const char* renderType;
    int queue;
    bool lit;
    BlendMode blend;
    BlitPass pass;
    int passCount;
};

// The shaders the engine knows without bundles; the last group are the blit passes.
const std::vector<BuiltInShader>& BuiltIns() {
    // Built once, on the first call. Rows follow the field order of BuiltInShader; a row's pass
    // count has to cover the passes its blit runs, as with the three of the blur.
    static const std::vector<BuiltInShader> list = {
        {"Standard", {"_Color", "_MainTex"}, "Opaque", 2000, true, BlendMode::Opaque, BlitPass::None, 1},
        {"Diffuse", {"_Color", "_MainTex"}, "Opaque", 2000, true, BlendMode::Opaque, BlitPass::None, 1},
        {"Legacy Shaders/Diffuse", {"_Color", "_MainTex"}, "Opaque", 2000, true, BlendMode::Opaque, BlitPass::None, 1},
        {"Mobile/Diffuse", {"_MainTex"}, "Opaque", 2000, true, BlendMode::Opaque, BlitPass::None, 1},
        {"Unlit/Color", {"_Color"}, "Opaque", 2000, false, BlendMode::Opaque, BlitPass::None, 1},
        {"Unlit/Texture", {"_MainTex"}, "Opaque", 2000, false, BlendMode::Opaque, BlitPass::None, 1},
        {"Unlit/Transparent", {"_MainTex"}, "Transparent", 3000, false, BlendMode::Alpha, BlitPass::None, 1},
        {"Particles/Additive", {"_MainTex", "_TintColor"}, "Transparent", 3000, false, BlendMode::Additive, BlitPass::None, 1},
        {"Sprites/Default", {"_MainTex", "_Color"}, "Transparent", 3000, false, BlendMode::Alpha, BlitPass::None, 1},
        {"UI/Default",
         {"_MainTex", "_Color", "_StencilComp", "_Stencil", "_StencilOp", "_StencilWriteMask", "_StencilReadMask", "_ColorMask"},
         "Transparent", 3000, false, BlendMode::Alpha, BlitPass::None, 1},
        {"Skybox/Procedural", {"_SkyTint", "_Exposure"}, "Background", 1000, false, BlendMode::Opaque, BlitPass::None, 1},
        {"Hidden/BlitCopy", {"_MainTex"}, "Opaque", 2000, false, BlendMode::Opaque, BlitPass::Copy, 1},
        {"VoskGame/Efx/RapidBlurEffect", {"_MainTex", "_DownSampleValue"}, "Opaque", 2000, false, BlendMode::Opaque, BlitPass::Blur, 3},
        {"UI/DefaultGray", {"_MainTex", "_Color"}, "Transparent", 3000, false, BlendMode::Alpha, BlitPass::Gray, 1},
        {"Hidden/AlphaMask", {"_MainTex", "_MaskTex", "_Progress"}, "Transparent", 3000, false, BlendMode::Alpha, BlitPass::AlphaMask, 1},
    };
    return list;
}

// The two containers are inverses: names[id] is the name and ids[name] its index. Both change
// under the mutex, so that a reader cannot see one without the other.
struct PropertyIds {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> ids;
    std::vector<std::string> names;
};
PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}

}  // namespace

// A linear search with an exact, case-sensitive match.
bool Shader::Declares(std::string_view property) const {
    for (auto& p : properties)
        if (p == property) return true;
    return false;
}

std::string Shader::GetTag(std::string_view tag) const {
    auto it = tags.find(tag);
    return it == tags.end() ? std::string() : it->second;
}

Shader* Shader::Find(std::string_view name) { return ShaderLibrary::Get().Find(name); }
int Shader::globalMaximumLOD() { return ShaderLibrary::Get().globalMaximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { ShaderLibrary::Get().globalMaximumLOD = lod; }

// Ids are dense and start at 0 in order of first use: "_Color" asked first gets 0, "_MainTex" next
// gets 1, and "_Color" again still gives 0. Nothing is removed from the table, so an id stays
// valid for the life of the process.
int Shader::PropertyToID(std::string_view name) {
    auto& ids = Ids();
    std::lock_guard lock(ids.mutex);
    if (auto it = ids.ids.find(name); it != ids.ids.end()) return it->second;
    // Taken before the name is appended, so the id equals the index the name is about to get.
    int id = int(ids.names.size());
    ids.names.emplace_back(name);
    ids.ids.emplace(std::string(name), id);
    return id;
}

// A negative id, or one not handed out yet, gives the empty string.
const std::string& Shader::IDToProperty(int id) {
    static const std::string none;
    auto& ids = Ids();
    std::lock_guard lock(ids.mutex);
    return id >= 0 && id < int(ids.names.size()) ? ids.names[size_t(id)] : none;
}

void Shader::SetGlobalFloat(std::string_view name, float v) { ShaderLibrary::Get().globals.floats[std::string(name)] = v; }
void Shader::SetGlobalVector(std::string_view name, const glm::vec4& v) { ShaderLibrary::Get().globals.vectors[std::string(name)] = v; }
void Shader::SetGlobalMatrix(std::string_view name, const glm::mat4& m) { ShaderLibrary::Get().globals.matrices[std::string(name)] = m; }
void Shader::SetGlobalFloatArray(std::string_view name, std::vector<float> values) {
    ShaderLibrary::Get().globals.floatArrays[std::string(name)] = std::move(values);
}
// A null texture still leaves an entry under the name, so Has() reports it while GetGlobalTexture
// gives null.
void Shader::SetGlobalTexture(std::string_view name, Texture* t) { ShaderLibrary::Get().globals.textures[std::string(name)] = Ref<Texture>(t); }
// Unset globals read as neutral values: 0 here, a zero vector, the identity matrix, an empty array
// or a null texture. A caller cannot tell an unset float from one set to 0.
float Shader::GetGlobalFloat(std::string_view name) { return ShaderLibrary::Get().globals.Float(name).value_or(0.0f); }
glm::vec4 Shader::GetGlobalVector(std::string_view name) { return ShaderLibrary::Get().globals.Vector(name).value_or(glm::vec4(0.0f)); }
glm::mat4 Shader::GetGlobalMatrix(std::string_view name) {
    auto& m = ShaderLibrary::Get().globals.matrices;
    auto it = m.find(name);
    return it == m.end() ? glm::mat4(1.0f) : it->second;
}
std::vector<float> Shader::GetGlobalFloatArray(std::string_view name) {
    auto& a = ShaderLibrary::Get().globals.floatArrays;
    auto it = a.find(name);
    return it == a.end() ? std::vector<float>{} : it->second;
}
Texture* Shader::GetGlobalTexture(std::string_view name) { return ShaderLibrary::Get().globals.TextureAt(name); }

// ---- PropertyBag ----

bool PropertyBag::Has(std::string_view name) const {
    // textureST is left out here but counted by empty(): a bag holding just a scale and offset is
    // not empty, yet Has() is false for that name.
    return floats.contains(name) || vectors.contains(name) || matrices.contains(name) || textures.contains(name) ||
           floatArrays.contains(name);
}

bool PropertyBag::empty() const {
    return floats.empty() && vectors.empty() && matrices.empty() && textures.empty() && floatArrays.empty() && textureST.empty();
}

// Assigning a fresh bag resets every map, including one added later.
void PropertyBag::clear() { *this = PropertyBag(); }

// The optional keeps an absent name apart from a stored 0, which lets callers choose their own
// fallback.
std::optional<float> PropertyBag::Float(std::string_view name) const {
    auto it = floats.find(name);
    return it == floats.end() ? std::nullopt : std::optional<float>(it->second);
}

std::optional<glm::vec4> PropertyBag::Vector(std::string_view name) const {
    auto it = vectors.find(name);
    return it == vectors.end() ? std::nullopt : std::optional<glm::vec4>(it->second);
}

Texture* PropertyBag::TextureAt(std::string_view name) const {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second.get();
}

void MaterialPropertyBlock::SetTexture(std::string_view name, Texture* t) { bag.textures[std::string(name)] = Ref<Texture>(t); }

glm::mat4 MaterialPropertyBlock::GetMatrix(std::string_view name) const {
    auto it = bag.matrices.find(name);
    return it == bag.matrices.end() ? glm::mat4(1.0f) : it->second;
}

// ---- the library ----

ShaderLibrary::ShaderLibrary() = default;

Shader* ShaderLibrary::Find(std::string_view name) {
    // Searched from the newest registration back, so a later bundle's shader wins over an earlier
    // one of the same name, and either hides a built-in of that name. Handles that have become
    // null are skipped.
    for (auto it = m_bundled.rbegin(); it != m_bundled.rend(); ++it)
        if (Shader* s = it->get(); s && s->name() == name) return s;
    // Dead handles are dropped after a miss, once the loop is done with its iterators.
    std::erase_if(m_bundled, [](const Ref<Shader>& s) { return !s; });
    return BuiltIn(name);
}

// Skips bundled shaders. The first request for a name creates the Shader and later ones return the
// same object. The vector holds unique_ptrs, so pointers already handed out survive its growth.
Shader* ShaderLibrary::BuiltIn(std::string_view name) {
    for (auto& s : m_builtIn)
        if (s->name() == name) return s.get();
    for (const auto& b : BuiltIns()) {
        if (name != b.name) continue;
        auto s = std::make_unique<Shader>();
        s->SetName(b.name);
        s->properties = b.properties;
        s->tags["RenderType"] = b.renderType;
        s->renderQueue = b.queue;
        s->lit = b.lit;
        s->blend = b.blend;
        s->blitPass = b.pass;
        s->passCount = b.passCount;
        m_builtIn.push_back(std::move(s));
        return m_builtIn.back().get();
    }
    return nullptr;
}

}  // namespace engine

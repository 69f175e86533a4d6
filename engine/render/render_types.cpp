// The rendering and audio components by type name, and their fields in templates and scenes:
//   Camera {fieldOfView, orthographic, orthographicSize, nearClipPlane, farClipPlane, depth,
//           cullingMask: number or [layer names], clearFlags: "Skybox"|"SolidColor"|"Depth"|"Nothing",
//           backgroundColor: [r,g,b,a], rect: [x,y,w,h], depthTextureMode, useOcclusionCulling}
//   Skybox {material: reference}
//   Light {type: "Directional"|"Point"|"Spot"|"Area", color, intensity, bounceIntensity, range,
//          spotAngle, cullingMask}
//   Projector {material, nearClipPlane, farClipPlane, fieldOfView, aspectRatio, orthographic,
//              orthographicSize, ignoreLayers}
//   MeshFilter {mesh: primitive name ("Cube", "Sphere", ...) or {"asset": name}}
//   MeshRenderer, SkinnedMeshRenderer, SpriteRenderer, TrailRenderer {enabled, material or
//           materials: references, sortingLayerName, sortingOrder, lightmapIndex,
//           lightmapScaleOffset}; SkinnedMeshRenderer {mesh}; SpriteRenderer {sprite, color}
//   ParticleSystem {duration, loop, playOnAwake, simulationSpeed, startLifetime, startDelay,
//                   maxParticles, rateOverTime, bursts: [{time, count}], useUnscaledTime,
//                   startSpeed, startSize, startColor, gravityModifier, simulationSpace:
//                   "Local"|"World", shapeAngle, shapeRadius, colorOverLifetime: [from, to],
//                   sizeOverLifetime: [from, to], randomSeed}
//   ParticleSystemRenderer as the renderers above
//   TrailRenderer {time, startWidth, endWidth, startColor, endColor, minVertexDistance, emitting,
//                  autodestruct}
//   AudioSource {clip, volume, pitch, loop, mute, playOnAwake, spatialBlend, minDistance,
//                maxDistance, rolloffMode: "Logarithmic"|"Linear"|"Custom"}
// Materials, sprites, clips and meshes are references (see template.h).
#include <nlohmann/json.hpp>

#include <mutex>

#include "engine/assets/template.h"
#include "engine/audio/audio.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

namespace {

// Copies one field into `out` only when the key is there and not null, so a missing or null key
// keeps the value the member already has, and a template needs to list only what it changes. A
// value of the wrong kind, such as a string for a float, makes get throw a json exception, which
// is not caught here.
template <class T>
void ReadField(const nlohmann::json& f, const char* key, T& out) {
    auto it = f.find(key);
    if (it != f.end() && !it->is_null()) out = it->get<T>();
}

// Takes [r, g, b] or [r, g, b, a]: [1, 0.5, 0] gives alpha 1, and entries after the fourth are
// ignored. A value that is not an array, or has fewer than three entries, leaves `out` alone and
// returns false rather than throwing; an entry that is not a number still throws.
bool ReadColor(const nlohmann::json& v, Color& out) {
    if (!v.is_array() || v.size() < 3) return false;
    out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() > 3 ? v[3].get<float>() : 1.0f);
    return true;
}

// The keyed form for component fields; an absent key is treated like a malformed colour, with
// false returned and `out` kept.
bool ReadColor(const nlohmann::json& f, const char* key, Color& out) {
    auto it = f.find(key);
    return it != f.end() && ReadColor(*it, out);
}

// A mask as a number or as a list of layer names.
bool ReadMask(const nlohmann::json& f, const char* key, int& out) {
    auto it = f.find(key);
    if (it == f.end()) return false;
    // A number is taken as the bits themselves, so -1 sets all 32 layers. A fractional number such
    // as 5.0 is not an integer to the json library and falls through to the array test, which
    // rejects it.
    if (it->is_number_integer()) {
        out = it->get<int>();
        return true;
    }
    if (!it->is_array()) return false;
    // The mask is gathered apart and stored only after the loop, so an entry that throws leaves
    // `out` as it was. An empty list is a valid mask of 0, unlike a missing key, which changes
    // nothing.
    int mask = 0;
    for (const auto& name : *it) {
        // Entries may mix layer numbers and names: a name that maps to layer 8 beside the number 3
        // gives 256 | 8 = 264.
        int layer = name.is_number_integer() ? name.get<int>() : LayerMask::NameToLayer(name.get<std::string>());
        // Results outside 0 to 31 are skipped without an error, which also keeps the shift within
        // the width of an int.
        if (layer >= 0 && layer < 32) mask |= 1 << layer;
    }
    out = mask;
    return true;
}

// Reads an enum by name, matched exactly and with case, or by its integer value, which is cast
// without being looked up in `names`. Values of other kinds, null among them, are ignored and
// return false, but a string that is not listed throws, so a misspelt name stops the load instead
// of quietly keeping the default.
template <class E>
bool ReadEnum(const nlohmann::json& f, const char* key, std::initializer_list<std::pair<const char*, E>> names, E& out) {
    auto it = f.find(key);
    if (it == f.end()) return false;
    if (it->is_number_integer()) {
        out = E(it->get<int>());
        return true;
    }
    if (!it->is_string()) return false;
    for (auto& [n, v] : names)
        if (it->get<std::string>() == n) {
            out = v;
            return true;
        }
    // The message carries both key and value, for example "unknown clearFlags: Sky".
    throw std::runtime_error("unknown " + std::string(key) + ": " + it->get<std::string>());
}

// The lambda runs while this file's namespace-scope variables are initialized, so the names are
// registered as a side effect of linking the file in; the bool exists only to give that code a
// place to run. A new component of this file needs its line here to be found by name.
const bool g_renderTypes = [] {
    ComponentTypes::Register<Camera>("Camera");
    ComponentTypes::Register<Skybox>("Skybox");
    ComponentTypes::Register<Light>("Light");
    ComponentTypes::Register<Projector>("Projector");
    ComponentTypes::Register<MeshFilter>("MeshFilter");
    ComponentTypes::Register<MeshRenderer>("MeshRenderer");
    ComponentTypes::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    ComponentTypes::Register<SpriteRenderer>("SpriteRenderer");
    ComponentTypes::Register<ParticleSystem>("ParticleSystem");
    ComponentTypes::Register<TrailRenderer>("TrailRenderer");
    ComponentTypes::Register<ParticleSystemRenderer>("ParticleSystemRenderer");
    ComponentTypes::Register<AudioSource>("AudioSource");
    ComponentTypes::Register<AudioListener>("AudioListener");
    return true;
}();

}  // namespace

// Registers nothing itself. A call from elsewhere refers to this object file, which makes a linker
// keep it when it sits in a static library; without such a reference the initializer above could
// be dropped along with it.
void RegisterRenderComponentTypes() { (void)g_renderTypes; }

// Field of view and rect go through their setters, while the other fields are written straight
// into the members.
void Camera::Deserialize(const nlohmann::json& f) {
    if (f.contains("fieldOfView")) SetFieldOfView(f["fieldOfView"].get<float>());
    ReadField(f, "orthographic", m_orthographic);
    ReadField(f, "orthographicSize", m_orthographicSize);
    ReadField(f, "nearClipPlane", m_near);
    ReadField(f, "farClipPlane", m_far);
    ReadField(f, "depth", m_depth);
    ReadMask(f, "cullingMask", m_cullingMask);
    ReadEnum<CameraClearFlags>(f, "clearFlags",
                               {{"Skybox", CameraClearFlags::Skybox}, {"SolidColor", CameraClearFlags::SolidColor},
                                {"Color", CameraClearFlags::SolidColor}, {"Depth", CameraClearFlags::Depth},
                                {"Nothing", CameraClearFlags::Nothing}},
                               m_clearFlags);
    ReadColor(f, "backgroundColor", m_background);
    // A rect must have exactly four entries, x, y, width and height; any other shape is ignored
    // and the present one stays.
    if (auto it = f.find("rect"); it != f.end() && it->is_array() && it->size() == 4)
        SetRect(Rect((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()));
    ReadField(f, "depthTextureMode", m_depthTextureMode);
    ReadField(f, "useOcclusionCulling", m_occlusionCulling);
    // Stays after the last read: the direct writes above bypass the setters, and this one call
    // reports them all together.
    SettingsChanged();
}

void Skybox::Deserialize(const nlohmann::json& f) {
    // The presence test keeps the current material when the template does not mention one.
    if (f.contains("material")) SetMaterial(ReferenceField<Material>(f, "material"));
}

void Light::Deserialize(const nlohmann::json& f) {
    ReadEnum<LightType>(f, "type",
                        {{"Spot", LightType::Spot}, {"Directional", LightType::Directional}, {"Point", LightType::Point}, {"Area", LightType::Area}},
                        type);
    ReadColor(f, "color", color);
    ReadField(f, "intensity", intensity);
    ReadField(f, "bounceIntensity", bounceIntensity);
    ReadField(f, "range", range);
    ReadField(f, "spotAngle", spotAngle);
    ReadMask(f, "cullingMask", cullingMask);
}

void Projector::Deserialize(const nlohmann::json& f) {
    if (f.contains("material")) SetMaterial(ReferenceField<Material>(f, "material"));
    ReadField(f, "nearClipPlane", nearClipPlane);
    ReadField(f, "farClipPlane", farClipPlane);
    ReadField(f, "fieldOfView", fieldOfView);
    ReadField(f, "aspectRatio", aspectRatio);
    ReadField(f, "orthographic", orthographic);
    ReadField(f, "orthographicSize", orthographicSize);
    ReadMask(f, "ignoreLayers", ignoreLayers);
}

namespace {
// Returns null when there is no "mesh" key, which the callers take as "keep the present mesh". A
// string always means a built-in primitive, and an unknown one throws, so an asset has to be given
// as a reference in another form, such as {"asset": name}.
Mesh* ReadMesh(const nlohmann::json& f) {
    auto it = f.find("mesh");
    if (it == f.end()) return nullptr;
    if (it->is_string()) {
        static const std::pair<const char*, PrimitiveType> names[] = {
            {"Sphere", PrimitiveType::Sphere}, {"Capsule", PrimitiveType::Capsule}, {"Cylinder", PrimitiveType::Cylinder},
            {"Cube", PrimitiveType::Cube},     {"Plane", PrimitiveType::Plane},     {"Quad", PrimitiveType::Quad}};
        for (auto& [n, t] : names)
            if (it->get<std::string>() == n) return BuiltInMesh(t);
        throw std::runtime_error("unknown built-in mesh " + it->get<std::string>());
    }
    // The cast does no checking of its own; it relies on the asset type passed alongside, so the
    // two must name the same class.
    return static_cast<Mesh*>(ResolveReference(*it, AssetType::Of<Mesh>()));
}
}  // namespace

void MeshFilter::Deserialize(const nlohmann::json& f) {
    if (Mesh* m = ReadMesh(f)) SetSharedMesh(m);
}

void Renderer::Deserialize(const nlohmann::json& f) {
    ReadField(f, "enabled", m_enabled);
    if (f.contains("material")) SetSharedMaterial(ReferenceField<Material>(f, "material"));
    // Read after "material", so when both keys are present the list is applied last. Its order is
    // kept in the vector handed over, and a value that is not an array is ignored.
    if (auto it = f.find("materials"); it != f.end() && it->is_array()) {
        std::vector<Material*> ms;
        for (const auto& m : *it) ms.push_back(static_cast<Material*>(ResolveReference(m, AssetType::Of<Material>())));
        SetSharedMaterials(ms);
    }
    if (auto it = f.find("sortingLayerName"); it != f.end()) SetSortingLayerName(it->get<std::string>());
    ReadField(f, "sortingOrder", m_sortingOrder);
    ReadField(f, "lightmapIndex", lightmapIndex);
    if (auto it = f.find("lightmapScaleOffset"); it != f.end() && it->is_array() && it->size() == 4)
        lightmapScaleOffset = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

void SkinnedMeshRenderer::Deserialize(const nlohmann::json& f) {
    // The shared renderer fields come from the base, which has to be called explicitly, as in the
    // sprite and trail versions below; without it "enabled", the materials and the sorting fields
    // would be skipped.
    Renderer::Deserialize(f);
    if (Mesh* m = ReadMesh(f)) SetSharedMesh(m);
}

void SpriteRenderer::Deserialize(const nlohmann::json& f) {
    Renderer::Deserialize(f);
    if (f.contains("sprite")) SetSprite(ReferenceField<Sprite>(f, "sprite"));
    ReadColor(f, "color", color);
    ReadField(f, "flipX", flipX);
    ReadField(f, "flipY", flipY);
}

void ParticleSystem::Deserialize(const nlohmann::json& f) {
    ReadField(f, "duration", duration);
    ReadField(f, "loop", loop);
    ReadField(f, "playOnAwake", playOnAwake);
    ReadField(f, "simulationSpeed", simulationSpeed);
    ReadField(f, "startLifetime", startLifetime);
    ReadField(f, "startDelay", startDelay);
    ReadField(f, "maxParticles", maxParticles);
    ReadField(f, "rateOverTime", rateOverTime);
    ReadField(f, "useUnscaledTime", useUnscaledTime);
    // Within a burst a missing time or count becomes 0, so {"count": 30} is a burst of 30 at time
    // 0.
    if (auto it = f.find("bursts"); it != f.end() && it->is_array())
        for (const auto& b : *it) bursts.push_back({b.value("time", 0.0f), b.value("count", 0)});
    ReadField(f, "startSpeed", startSpeed);
    ReadField(f, "startSize", startSize);
    ReadColor(f, "startColor", startColor);
    ReadField(f, "gravityModifier", gravityModifier);
    ReadEnum<ParticleSystemSimulationSpace>(
        f, "simulationSpace", {{"Local", ParticleSystemSimulationSpace::Local}, {"World", ParticleSystemSimulationSpace::World}},
        simulationSpace);
    ReadField(f, "shapeAngle", shapeAngle);
    ReadField(f, "shapeRadius", shapeRadius);
    // Needs exactly two entries, from and to. Each is read as a colour by itself, so a malformed
    // one keeps its old value while the other is still applied; the sizes below throw instead if
    // an entry is not a number.
    if (auto it = f.find("colorOverLifetime"); it != f.end() && it->is_array() && it->size() == 2)
        for (size_t i = 0; i < 2; ++i) ReadColor((*it)[i], colorOverLifetime[i]);
    if (auto it = f.find("sizeOverLifetime"); it != f.end() && it->is_array() && it->size() == 2)
        for (size_t i = 0; i < 2; ++i) sizeOverLifetime[i] = (*it)[i].get<float>();
    ReadField(f, "randomSeed", randomSeed);
}

void TrailRenderer::Deserialize(const nlohmann::json& f) {
    Renderer::Deserialize(f);
    ReadField(f, "time", time);
    ReadField(f, "startWidth", startWidth);
    ReadField(f, "endWidth", endWidth);
    ReadColor(f, "startColor", startColor);
    ReadColor(f, "endColor", endColor);
    ReadField(f, "minVertexDistance", minVertexDistance);
    ReadField(f, "emitting", emitting);
    ReadField(f, "autodestruct", autodestruct);
}

void AudioSource::Deserialize(const nlohmann::json& f) {
    // The clip is held through a Ref member, and pitch alone goes through a setter; the remaining
    // fields are plain writes.
    if (f.contains("clip")) m_clip = Ref<AudioClip>(ReferenceField<AudioClip>(f, "clip"));
    ReadField(f, "volume", volume);
    if (f.contains("pitch")) SetPitch(f["pitch"].get<float>());
    ReadField(f, "loop", loop);
    ReadField(f, "mute", mute);
    ReadField(f, "playOnAwake", playOnAwake);
    ReadField(f, "spatialBlend", spatialBlend);
    ReadField(f, "minDistance", minDistance);
    ReadField(f, "maxDistance", maxDistance);
    ReadEnum<AudioRolloffMode>(f, "rolloffMode",
                               {{"Logarithmic", AudioRolloffMode::Logarithmic}, {"Linear", AudioRolloffMode::Linear},
                                {"Custom", AudioRolloffMode::Custom}},
                               rolloffMode);
}

}  // namespace engine

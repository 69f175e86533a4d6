#pragma once
// The asset kinds a bundle or the local resources hold, and their file forms:
//   *.prefab  template: an object tree as JSON (see template.h)
//   *.scene   scene description: {"roots": [template objects]}
//   *.png     texture decoded from the PNG file; *.tex texture as JSON {width, height, color:[r,g,b,a]}
//   *.sprite  sprite JSON {texture, rect:[x,y,w,h], pivot:[x,y], pixelsPerUnit, border:[l,b,r,t]}
//   *.atlas   sprite atlas JSON {texture, width, height, sprites:[{name, rect, pivot, ...}]}
//   *.audio   audio clip JSON {length, frequency, channels}; *.wav, *.ogg audio files (length decoded)
//   *.anim    animation clip JSON, *.controller state machine controller JSON (see anim/clip.h)
//   *.mat     material JSON {shader, queue, keywords:[], floats:{}, colors:{name:[r,g,b,a]},
//             vectors:{name:[x,y,z,w]}, textures:{name:texture}}
//   *.shader  shader JSON {name, properties:[], tags:{}, queue, lit, blend: opaque|alpha|additive,
//             passes, lod, blit: heightFog (the CPU pass a blit through it runs)}
//   *.manifest bundle manifest JSON {bundles:[{name, dependencies, hash, variant}]}
//   anything else: a text asset (text and bytes)
// An asset is named by its file name; lookups also accept the name without its last extension,
// case-insensitively.
#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/audio/audio.h"
#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"

namespace engine {

class TextAsset : public Object {
public:
    TextAsset() = default;
    explicit TextAsset(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    // UTF-8 text, without a leading byte-order mark.
    std::string text() const;

private:
    std::vector<uint8_t> m_bytes;
};

// Every bundle with its direct dependencies, hash and variant, in build order.
class AssetBundleManifest : public Object {
public:
    struct Entry {
        std::string name;
        std::vector<std::string> dependencies;
        std::string hash;
        std::string variant;
    };
    std::vector<std::string> GetAllAssetBundles() const;
    std::vector<std::string> GetAllAssetBundlesWithVariant() const;
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // The whole dependency closure, depth first, each name once.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    std::string GetAssetBundleHash(std::string_view bundle) const;

    void SetEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return m_entries; }
    // The JSON form stored in a manifest bundle.
    std::string ToJson() const;
    // False (logged) when the JSON is not a manifest or its dependencies form a loop.
    bool FromJson(const nlohmann::json& json);
    // The first dependency loop, as the names along it ending where it began ("a -> b -> a");
    // empty when there is none. Names no entry carries are ignored.
    static std::string FindDependencyLoop(const std::vector<Entry>& entries);

private:
    const Entry* Find(std::string_view bundle) const;
    std::vector<Entry> m_entries;
    std::map<std::string, size_t, std::less<>> m_index;
};

// A type filter for typed loads: Of<T>() matches assets that are a T.
struct AssetType {
    const char* name;
    bool (*matches)(const Object*);
    template <class T>
    static const AssetType* Of() {
        static const AssetType type{typeid(T).name(), [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }};
        return &type;
    }
};

enum class AssetKind { Text, Template, Scene, Texture, Sprite, Atlas, Audio, Animation, Controller, Material, Shader, Manifest };
AssetKind AssetKindForFile(std::string_view fileName);
// The file name without its last extension ("Main.lua.bytes" -> "Main.lua").
std::string_view AssetStem(std::string_view fileName);
std::string ToLowerAscii(std::string_view text);

}  // namespace engine

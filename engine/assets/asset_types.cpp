/*
 * Holds the text and manifest assets together with the naming rules that bundles use to index
 * their entries. A manifest is read from JSON into a list, checked for dependency loops and then
 * installed with a name index that the queries share. Both graph walks keep their own stack, so
 * depth is bounded by memory rather than by the call stack.
 */
#include "engine/assets/asset_types.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/log.h"

namespace engine {

std::string TextAsset::text() const {
    // Skips a UTF-8 byte order mark: EF BB BF 68 69 gives "hi". The size test comes first, so
    // shorter data is not read past its end.
    size_t skip = (m_bytes.size() >= 3 && m_bytes[0] == 0xEF && m_bytes[1] == 0xBB && m_bytes[2] == 0xBF) ? 3 : 0;
    return std::string(m_bytes.begin() + long(skip), m_bytes.end());
}

// Replaces the whole list, so pointers from an earlier Find must not be used afterwards. When two
// entries share a name, the index keeps the first.
void AssetBundleManifest::SetEntries(std::vector<Entry> entries) {
    m_entries = std::move(entries);
    m_index.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].name, i);
}

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view bundle) const {
    auto it = m_index.find(bundle);
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& e : m_entries) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundlesWithVariant() const {
    std::vector<std::string> out;
    for (auto& e : m_entries)
        if (!e.variant.empty()) out.push_back(e.name);
    return out;
}

// An unknown bundle and one without dependencies both give an empty list.
std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->dependencies : std::vector<std::string>{};
}

// Lists each name once, when first reached. If A needs B and C, and B needs D, the result for A is
// B, D, C: a bundle can come before what it depends on, so this is not a load order.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    // Depth first with an explicit stack: a long chain of bundles cannot exhaust the call stack.
    std::vector<std::string> out;
    // Starting with the bundle itself keeps it out of its own result.
    std::set<std::string, std::less<>> seen{std::string(bundle)};
    std::vector<std::pair<const Entry*, size_t>> stack;  // entry, next dependency to visit
    if (const Entry* e = Find(bundle)) stack.emplace_back(e, 0);
    while (!stack.empty()) {
        auto& [entry, next] = stack.back();
        if (next == entry->dependencies.size()) {
            stack.pop_back();
            continue;
        }
        // The position advances before the push below, which can move the stack's storage and
        // leave both bindings dangling. The name lives in the manifest entry, so it stays valid.
        const std::string& d = entry->dependencies[next++];
        if (!seen.insert(d).second) continue;
        // A dependency the manifest has no entry for is still listed, but cannot be followed
        // further.
        out.push_back(d);
        if (const Entry* e = Find(d)) stack.emplace_back(e, 0);
    }
    return out;
}

// Returns the first loop found, or an empty string. With a needing b, b needing c and c needing b,
// the walk meets b while it is still on the path and returns "b -> c -> b"; the lead-in a is left
// out. An entry that needs itself gives "a -> a".
std::string AssetBundleManifest::FindDependencyLoop(const std::vector<Entry>& entries) {
    std::map<std::string_view, size_t> index;
    for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].name, i);
    enum : uint8_t { kNew, kOnPath, kDone };
    std::vector<uint8_t> state(entries.size(), kNew);
    std::vector<std::pair<size_t, size_t>> path;  // entry, next dependency to visit
    for (size_t start = 0; start < entries.size(); ++start) {
        if (state[start] != kNew) continue;
        state[start] = kOnPath;
        path.emplace_back(start, 0);
        while (!path.empty()) {
            auto& [at, next] = path.back();
            const auto& deps = entries[at].dependencies;
            if (next == deps.size()) {
                state[at] = kDone;
                path.pop_back();
                continue;
            }
            auto it = index.find(deps[next++]);
            // Names outside the list cannot close a loop, and a finished entry has been shown to
            // lead to none, so shared dependencies are walked once.
            if (it == index.end() || state[it->second] == kDone) continue;
            if (state[it->second] == kOnPath) {
                std::string loop;
                auto from = std::find_if(path.begin(), path.end(), [&](const auto& p) { return p.first == it->second; });
                for (; from != path.end(); ++from) loop += entries[from->first].name + " -> ";
                return loop + entries[it->second].name;
            }
            state[it->second] = kOnPath;
            path.emplace_back(it->second, 0);
        }
    }
    return {};
}

std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->hash : std::string();
}

// The ordered form writes the keys in the order given here, so equal manifests produce identical
// text.
std::string AssetBundleManifest::ToJson() const {
    nlohmann::ordered_json bundles = nlohmann::ordered_json::array();
    for (auto& e : m_entries)
        bundles.push_back({{"name", e.name}, {"dependencies", e.dependencies}, {"hash", e.hash}, {"variant", e.variant}});
    nlohmann::ordered_json root;
    root["bundles"] = std::move(bundles);
    return root.dump(1);
}

// Entries are gathered aside and installed last, so a refused or unreadable manifest leaves the
// current one as it was. A missing "bundles" or "name" is an error; the other fields may be
// absent.
bool AssetBundleManifest::FromJson(const nlohmann::json& j) {
    try {
        std::vector<Entry> entries;
        for (auto& b : j.at("bundles")) {
            Entry e;
            e.name = b.at("name").get<std::string>();
            if (b.contains("dependencies")) e.dependencies = b["dependencies"].get<std::vector<std::string>>();
            e.hash = b.value("hash", "");
            e.variant = b.value("variant", "");
            entries.push_back(std::move(e));
        }
        if (std::string loop = FindDependencyLoop(entries); !loop.empty()) {
            Log::Error("[AssetBundleManifest] refused: a dependency loop " + loop);
            return false;
        }
        SetEntries(std::move(entries));
        return true;
    } catch (const std::exception& ex) {
        Log::Error(std::string("[AssetBundleManifest] unreadable manifest: ") + ex.what());
        return false;
    }
}

// Changes A to Z and nothing else, whatever the locale. Bytes of multi-byte UTF-8 characters pass
// through, so names differing in the case of accented letters stay different.
std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// "UI/Gold.v2.png" gives "Gold.v2", while ".bundle" stays whole because its only dot comes first.
// The result points into the argument, so it must not outlive that text.
std::string_view AssetStem(std::string_view fileName) {
    size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName = fileName.substr(slash + 1);
    size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Goes by the last extension in any case. Whatever is not listed becomes text: "Data.JSON" does,
// and so does a name without a dot.
AssetKind AssetKindForFile(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : ToLowerAscii(fileName.substr(dot));
    if (ext == ".prefab") return AssetKind::Template;
    if (ext == ".scene") return AssetKind::Scene;
    if (ext == ".png" || ext == ".tex") return AssetKind::Texture;
    if (ext == ".sprite") return AssetKind::Sprite;
    if (ext == ".atlas") return AssetKind::Atlas;
    if (ext == ".audio" || ext == ".wav" || ext == ".ogg") return AssetKind::Audio;
    if (ext == ".anim") return AssetKind::Animation;
    if (ext == ".controller") return AssetKind::Controller;
    if (ext == ".mat") return AssetKind::Material;
    if (ext == ".shader") return AssetKind::Shader;
    if (ext == ".manifest") return AssetKind::Manifest;
    return AssetKind::Text;
}

}  // namespace engine

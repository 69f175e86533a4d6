#include "engine/assets/asset_types.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/log.h"

namespace engine {

std::string TextAsset::text() const {
    size_t skip = (m_bytes.size() >= 3 && m_bytes[0] == 0xEF && m_bytes[1] == 0xBB && m_bytes[2] == 0xBF) ? 3 : 0;
    return std::string(m_bytes.begin() + long(skip), m_bytes.end());
}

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

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    std::set<std::string, std::less<>> seen{std::string(bundle)};
    std::function<void(std::string_view)> walk = [&](std::string_view name) {
        const Entry* e = Find(name);
        if (!e) return;
        for (auto& d : e->dependencies)
            if (seen.insert(d).second) {
                out.push_back(d);
                walk(d);
            }
    };
    walk(bundle);
    return out;
}

std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    const Entry* e = Find(bundle);
    return e ? e->hash : std::string();
}

std::string AssetBundleManifest::ToJson() const {
    nlohmann::ordered_json bundles = nlohmann::ordered_json::array();
    for (auto& e : m_entries)
        bundles.push_back({{"name", e.name}, {"dependencies", e.dependencies}, {"hash", e.hash}, {"variant", e.variant}});
    nlohmann::ordered_json root;
    root["bundles"] = std::move(bundles);
    return root.dump(1);
}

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
        SetEntries(std::move(entries));
        return true;
    } catch (const std::exception& ex) {
        Log::Error(std::string("[AssetBundleManifest] unreadable manifest: ") + ex.what());
        return false;
    }
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string_view AssetStem(std::string_view fileName) {
    size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName = fileName.substr(slash + 1);
    size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

AssetKind AssetKindForFile(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : ToLowerAscii(fileName.substr(dot));
    if (ext == ".prefab") return AssetKind::Template;
    if (ext == ".scene") return AssetKind::Scene;
    if (ext == ".png" || ext == ".tex") return AssetKind::Texture;
    if (ext == ".sprite") return AssetKind::Sprite;
    if (ext == ".atlas") return AssetKind::Atlas;
    if (ext == ".audio") return AssetKind::Audio;
    if (ext == ".anim") return AssetKind::Animation;
    if (ext == ".mat") return AssetKind::Material;
    if (ext == ".shader") return AssetKind::Shader;
    if (ext == ".manifest") return AssetKind::Manifest;
    return AssetKind::Text;
}

}  // namespace engine

#pragma once
// The assets of a content bundle folder and of the folders it depends on (its ".dependencies"),
// made as the packer would put them, each once, into the current world.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/template.h"

namespace testing_support {

class ContentBundle {
public:
    explicit ContentBundle(const std::string& bundle) {
        m_folders = {bundle};
        std::ifstream dependencies(Folder(bundle) / ".dependencies");
        for (std::string line; std::getline(dependencies, line);)
            if (!line.empty()) m_folders.push_back(line);
    }
    static std::filesystem::path Folder(const std::string& bundle) {
        return std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / "bundles" / bundle;
    }
    // A further folder to look in (a model the bundle's scene does not name).
    void Add(const std::string& bundle) { m_folders.push_back(bundle); }
    // By file name or file name without its extension; none when no folder has it.
    engine::Object* Load(std::string_view name) {
        if (auto it = m_made.find(name); it != m_made.end()) return it->second;
        for (const std::string& folder : m_folders)
            for (const auto& file : std::filesystem::directory_iterator(Folder(folder))) {
                if (file.path().stem() != name && file.path().filename() != name) continue;
                std::ifstream in(file.path(), std::ios::binary);
                std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
                auto objects = engine::MaterializeAsset(file.path().filename().string(), bytes, m_store, resolver());
                return m_made[std::string(name)] = objects.empty() ? nullptr : objects.front();
            }
        return nullptr;
    }
    engine::AssetResolver resolver() {
        return [this](std::string_view n, const engine::AssetType*) { return Load(n); };
    }

private:
    std::vector<std::string> m_folders;
    std::map<std::string, engine::Object*, std::less<>> m_made;
    engine::AssetStore m_store;
};

}  // namespace testing_support

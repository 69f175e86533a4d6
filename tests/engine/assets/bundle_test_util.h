#pragma once
// Builds small bundle files for tests.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "engine/assets/zip_archive.h"

namespace testing_support {

inline std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Writes a bundle named `name` at `path` holding the given (file name, content) assets.
inline void WriteBundle(const std::string& path, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& assets) {
    std::vector<engine::ZipEntry> entries;
    entries.push_back({".bundle", Bytes(nlohmann::json{{"name", name}}.dump())});
    for (auto& [file, content] : assets) entries.push_back({file, Bytes(content)});
    engine::WriteZipFile(path, std::move(entries));
}

}  // namespace testing_support

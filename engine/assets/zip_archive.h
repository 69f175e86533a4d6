#pragma once
// Whole-archive zip reads and deterministic writes. Entry names come back as stored, so reads
// refuse archives with absolute names, "..", backslashes, drive letters or duplicate names.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct ZipEntry {
    std::string name;
    std::vector<uint8_t> data;
};

// Every file entry (folders skipped); nothing, with the reason in `error`, when the archive is
// unreadable or holds an unsafe or duplicate name.
std::optional<std::vector<ZipEntry>> ReadZipFile(const std::string& path, std::string* error = nullptr);
std::optional<std::vector<ZipEntry>> ReadZipMemory(std::span<const uint8_t> bytes, std::string* error = nullptr);

// The same entries always give the same bytes: sorted by name, one fixed time stamp, deflated.
bool WriteZipFile(const std::string& path, std::vector<ZipEntry> entries, std::string* error = nullptr);

}  // namespace engine

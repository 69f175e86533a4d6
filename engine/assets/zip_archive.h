#pragma once
// Whole-archive zip reads and deterministic writes. Entry names come back as stored, so reads
// refuse archives with absolute names, "..", backslashes, drive letters or duplicate names.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct ZipEntry {
    std::string name;
    std::vector<uint8_t> data;
};

// The most bytes one entry may hold unless the caller says otherwise: far above any asset, far
// below what a forged header or a zip bomb would make a reader reserve.
inline constexpr uint64_t kZipEntryLimitDefault = uint64_t(128) << 20;

// Every file entry (folders skipped); nothing, with the reason in `error`, when the archive is
// unreadable, holds an unsafe or duplicate name, or an entry that declares or inflates to more
// than maxEntryBytes or to more than it declares. Nothing larger than the limit is reserved.
std::optional<std::vector<ZipEntry>> ReadZipFile(const std::string& path, std::string* error = nullptr,
                                                 uint64_t maxEntryBytes = kZipEntryLimitDefault);
std::optional<std::vector<ZipEntry>> ReadZipMemory(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                                   uint64_t maxEntryBytes = kZipEntryLimitDefault);

// Entry-by-entry reads of an archive file, for callers that copy entries out in pieces. Names
// come back raw (as stored): the caller checks them before using them as paths.
class ZipReader {
public:
    // Nothing, with the reason in `error`, when the file is missing or not a zip archive.
    static std::unique_ptr<ZipReader> Open(const std::string& path, std::string* error = nullptr);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    size_t Count() const { return m_count; }
    // The stored name; empty when unreadable.
    std::string Name(size_t index) const;
    // Opens the entry for Read, closing the one open before; false when it cannot be opened.
    bool OpenEntry(size_t index);
    // Up to `size` bytes of the open entry: 0 at its end, -1 on an error.
    int64_t Read(uint8_t* buffer, size_t size);
    void CloseEntry();

private:
    ZipReader() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    size_t m_count = 0;
};

// The same entries always give the same bytes: sorted by name, one fixed time stamp, deflated.
bool WriteZipFile(const std::string& path, std::vector<ZipEntry> entries, std::string* error = nullptr);

}  // namespace engine

/*
 * Reads zip archives through libzip, whole or entry by entry, and writes them. Both whole reads
 * end in ReadAll, which checks names and sizes and gives either the complete list or nothing.
 * ZipReader keeps one archive and at most one open entry between calls. Writing builds a temporary
 * file beside the target and renames it into place last, so a failed write leaves the target as it
 * was.
 */
#include "engine/assets/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include <sys/stat.h>

#include "engine/path.h"

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::optional<std::vector<ZipEntry>> ReadAll(zip_t* za, std::string* error, uint64_t limit) {
    std::vector<ZipEntry> out;
    std::set<std::string, std::less<>> seen;
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The raw flag gives the name bytes as stored, so the checks below see the same name the
        // caller gets. st.name may only be read when its valid bit is set.
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            SetError(error, "unreadable entry " + std::to_string(i));
            return std::nullopt;
        }
        std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;  // folder
        if (!IsSafeRelativeName(name)) {
            SetError(error, "unsafe entry name: " + name);
            return std::nullopt;
        }
        if (!seen.insert(name).second) {
            SetError(error, "duplicate entry name: " + name);
            return std::nullopt;
        }
        // The declared size is only a claim: check it before reserving, and the bytes against it.
        uint64_t expected = (st.valid & ZIP_STAT_SIZE) ? st.size : limit;
        // An entry that declares no size has the limit as its expected size, so it passes here and
        // is bounded by the read loop instead.
        if (expected > limit) {
            SetError(error, "entry " + name + " declares " + std::to_string(st.size) + " bytes, more than the limit of " +
                                std::to_string(limit));
            return std::nullopt;
        }
        ZipEntry entry;
        entry.name = std::move(name);
        // The pointer closes the entry on the early returns too.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(za, zip_uint64_t(i), 0), zip_fclose);
        if (!f) {
            SetError(error, "cannot open entry " + entry.name + ": " + zip_strerror(za));
            return std::nullopt;
        }
        // Reserves for a declared size only; reserving the fallback would take the full limit for
        // each entry without one.
        if (st.valid & ZIP_STAT_SIZE) entry.data.reserve(size_t(st.size));
        uint8_t buf[16384];
        zip_int64_t n;
        while ((n = zip_fread(f.get(), buf, sizeof buf)) > 0) {
            // data.size() never exceeds expected, so the subtraction cannot wrap. With 20000
            // expected, a first read of 16384 leaves 3616, and a second read of more than that is
            // refused before it is stored.
            if (uint64_t(n) > expected - entry.data.size()) {
                SetError(error, "entry " + entry.name + " holds more than its " + std::to_string(expected) + " bytes");
                return std::nullopt;
            }
            entry.data.insert(entry.data.end(), buf, buf + n);
        }
        // The loop ends on 0 at the end of the entry and on a negative count for an error; only
        // this test tells them apart.
        if (n < 0) {
            SetError(error, "cannot read entry " + entry.name + ": " + zip_file_strerror(f.get()));
            return std::nullopt;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

using Archive = std::unique_ptr<zip_t, void (*)(zip_t*)>;

// An archive over bytes the caller keeps alive; nothing, with the library's reason, when they are
// not one.
Archive OpenBuffer(std::span<const uint8_t> bytes, std::string* error) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the buffer; it makes no copy either, which is why the bytes
    // must outlive the archive.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    Archive za(src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr, zip_discard);
    if (!za) {
        SetError(error, zip_error_strerror(&ze));
        // An opened archive owns its source, but after a failed open the source is still ours to
        // free.
        if (src) zip_source_free(src);
    }
    zip_error_fini(&ze);
    return za;
}

// An archive up to this size is read whole and opened from memory: through the file, the
// library seeks and reads again for every entry it opens.
constexpr uint64_t kReadWholeArchiveBytes = uint64_t(16) << 20;

// Nothing here is not yet an error: it sends ReadZipFile on to libzip's own file access. A file of
// exactly 16777216 bytes is still read whole.
std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    struct stat st;
    // The size is taken from the open handle, so it belongs to the file being read, and only a
    // regular file has a size to rely on.
    if (!f || ::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kReadWholeArchiveBytes)
        return std::nullopt;
    std::vector<uint8_t> bytes(size_t(st.st_size));
    // An empty file skips the read and returns an empty vector, which OpenBuffer then judges. A
    // short read counts as failure.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::vector<ZipEntry>> ReadZipFile(const std::string& path, std::string* error, uint64_t maxEntryBytes) {
    if (auto bytes = ReadSmallFile(path)) {
        // za is destroyed before bytes, as it must be, and ReadAll copies the data out, so the
        // result refers to neither.
        Archive za = OpenBuffer(*bytes, error);  // the caller names the file
        if (!za) return std::nullopt;
        return ReadAll(za.get(), error, maxEntryBytes);
    }
    // missing, unreadable or large: the library opens it and says why it cannot
    int code = 0;
    Archive za(zip_open(path.c_str(), ZIP_RDONLY, &code), zip_discard);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        // SetError copies the text into a string before zip_error_fini releases it.
        SetError(error, zip_error_strerror(&ze));  // the caller names the file
        zip_error_fini(&ze);
        return std::nullopt;
    }
    return ReadAll(za.get(), error, maxEntryBytes);
}

std::optional<std::vector<ZipEntry>> ReadZipMemory(std::span<const uint8_t> bytes, std::string* error, uint64_t maxEntryBytes) {
    std::string reason;
    Archive za = OpenBuffer(bytes, &reason);
    if (!za) {
        SetError(error, "not a zip archive: " + reason);
        return std::nullopt;
    }
    return ReadAll(za.get(), error, maxEntryBytes);
}

struct ZipReader::Handles {
    zip_t* archive = nullptr;
    zip_file_t* entry = nullptr;
};

std::unique_ptr<ZipReader> ZipReader::Open(const std::string& path, std::string* error) {
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        SetError(error, std::string("cannot open ") + path + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<ZipReader> reader(new ZipReader());
    reader->m_handles = std::make_unique<Handles>();
    reader->m_handles->archive = za;
    zip_int64_t count = zip_get_num_entries(za, 0);
    // A negative count would turn into a huge size_t.
    reader->m_count = count > 0 ? size_t(count) : 0;
    return reader;
}

ZipReader::~ZipReader() {
    // The entry reads through the archive, so it is closed first.
    CloseEntry();
    if (m_handles && m_handles->archive) zip_discard(m_handles->archive);
}

std::string ZipReader::Name(size_t index) const {
    const char* name = zip_get_name(m_handles->archive, zip_uint64_t(index), ZIP_FL_ENC_RAW);
    return name ? std::string(name) : std::string();
}

bool ZipReader::OpenEntry(size_t index) {
    CloseEntry();
    // After a failure the handle is null, so Read returns -1 and not bytes of the entry open
    // before.
    m_handles->entry = zip_fopen_index(m_handles->archive, zip_uint64_t(index), 0);
    return m_handles->entry != nullptr;
}

int64_t ZipReader::Read(uint8_t* buffer, size_t size) {
    if (!m_handles->entry) return -1;
    return zip_fread(m_handles->entry, buffer, size);
}

void ZipReader::CloseEntry() {
    if (m_handles && m_handles->entry) zip_fclose(m_handles->entry);
    // Clearing the handle keeps a later call, such as the destructor's, from closing it twice.
    if (m_handles) m_handles->entry = nullptr;
}

bool WriteZipFile(const std::string& path, std::vector<ZipEntry> entries, std::string* error) {
    // Sorting fixes the order in the file and puts equal names side by side, so comparing
    // neighbours finds duplicates: b, a, b becomes a, b, b and fails at index 2.
    std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!IsSafeRelativeName(entries[i].name) || (i > 0 && entries[i].name == entries[i - 1].name)) {
            SetError(error, "unsafe or duplicate entry name: " + entries[i].name);
            return false;
        }
    }
    std::string temp = path + ".tmp";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    int code = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        SetError(error, "cannot create " + temp);
        return false;
    }
    // 2000-01-01 00:00 in DOS form: no dependence on the clock or the time zone.
    const zip_uint16_t dosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
    for (auto& e : entries) {
        // The source only points at e.data. The bytes are read in zip_close, so entries must stay
        // unchanged until then.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t idx = src ? zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src) zip_source_free(src);
            SetError(error, std::string("cannot add ") + e.name + ": " + zip_strerror(za));
            zip_discard(za);
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
        // The date packs years since 1980 from bit 9, the month from bit 5 and the day below:
        // 10240 + 32 + 1 = 10273. Time 0 is midnight.
        zip_file_set_dostime(za, zip_uint64_t(idx), 0, dosDate, 0);
        // The upper 16 bits hold the Unix mode, here a regular file with permissions 0644, fixed
        // so that the output does not depend on the machine.
        zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    // Compression and writing happen here. A failed close leaves the archive open, so it still has
    // to be discarded, after its error text is read.
    if (zip_close(za) != 0) {
        SetError(error, std::string("cannot write ") + temp + ": " + zip_strerror(za));
        zip_discard(za);
        std::filesystem::remove(temp, ec);
        return false;
    }
    if (entries.empty()) {
        // libzip writes no file for an empty archive: write the end-of-directory record alone.
        static const uint8_t empty[22] = {0x50, 0x4b, 0x05, 0x06};
        FILE* f = std::fopen(temp.c_str(), "wb");
        bool ok = f && std::fwrite(empty, 1, sizeof empty, f) == sizeof empty;
        // fclose flushes what is buffered, so its failure counts as a failed write. It stands
        // first in the condition so that it runs even when fwrite failed.
        if (f) ok = (std::fclose(f) == 0) && ok;
        if (!ok) {
            SetError(error, "cannot write " + temp);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        SetError(error, "cannot rename " + temp + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace engine

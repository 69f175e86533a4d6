/*
 * Keeps typed preferences in a memory cache backed by one SQLite table. Open loads the whole table
 * into the cache, and from then on reads use the cache alone while writes change the cache and
 * then the table. Without an open database the setters still work, but their values last only
 * until Close or the next Open. Each key holds one value of one kind.
 */
#include "engine/settings.h"

#include <sqlite3.h>

#include <cstring>
#include <map>

#include "engine/log.h"

namespace engine {

namespace {
// These numbers are saved in the kind column, so renumbering them would make existing files read
// back wrongly.
enum Kind { kText = 0, kInt = 1, kFloat = 2 };
// Only the member that kind names carries the value; the others keep their defaults.
struct Value {
    Kind kind;
    std::string text;
    int64_t integer = 0;
    double real = 0;
};
}  // namespace

struct Settings::Impl {
    sqlite3* db = nullptr;
    // std::less<> lets find take a string_view without building a std::string for each lookup.
    std::map<std::string, Value, std::less<>> cache;

    ~Impl() { CloseDb(); }
    void CloseDb() {
        if (db) sqlite3_close(db);
        // Null is how Store, Erase and DeleteAll recognise that no database is open, and it makes
        // a repeated CloseDb harmless.
        db = nullptr;
    }
    // SQLite's reason for the last failure, with the system's when there is one.
    std::string Reason() const {
        std::string why = sqlite3_errmsg(db);
        // A system error of 0 means the operating system reported nothing, so only SQLite's text
        // is returned.
        if (int sys = db ? sqlite3_system_errno(db) : 0) why += std::string(" (") + std::strerror(sys) + ")";
        return why;
    }
    // Logs a failure, or hands its reason to `why` instead.
    bool Exec(const char* sql, std::string* why = nullptr) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before sqlite3_free releases it.
            std::string reason = err ? err : Reason();
            sqlite3_free(err);
            if (why)
                *why = std::move(reason);
            else
                Log::Error("[Settings] " + reason);
            return false;
        }
        return true;
    }
    // The cache changes first: if the database write fails, the failure is logged and the new
    // value stays readable until the cache is cleared.
    void Store(std::string_view key, const Value& v) {
        cache[std::string(key)] = v;
        if (!db) return;
        sqlite3_stmt* st = nullptr;
        // Replacement relies on key being the primary key: setting the same key twice leaves one
        // row, even when the kind changes.
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &st, nullptr);
        // The length is passed because a string_view need not end in a zero byte. SQLITE_TRANSIENT
        // makes SQLite take its own copy.
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, v.kind);
        if (v.kind == kText)
            sqlite3_bind_text(st, 3, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
        else if (v.kind == kInt)
            sqlite3_bind_int64(st, 3, v.integer);
        else
            sqlite3_bind_double(st, 3, v.real);
        if (sqlite3_step(st) != SQLITE_DONE) Log::Error(std::string("[Settings] write failed: ") + sqlite3_errmsg(db));
        // sqlite3_close refuses to close a connection that still has unfinalized statements, so
        // each one is finalized here.
        sqlite3_finalize(st);
    }
    void Erase(std::string_view key) {
        auto it = cache.find(key);
        // Erasing an unknown key is not an error: the cache is left alone and the DELETE matches
        // no row.
        if (it != cache.end()) cache.erase(it);
        if (!db) return;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    // The pointer refers into the cache and is good only until that key is erased or the cache
    // cleared; the getters copy from it at once.
    const Value* Find(std::string_view key) const {
        auto it = cache.find(key);
        return it == cache.end() ? nullptr : &it->second;
    }
};

Settings::Settings() : m_impl(std::make_unique<Impl>()) {}
Settings::~Settings() = default;

Settings& Settings::Instance() {
    static Settings instance;
    return instance;
}

bool Settings::Open(const std::string& path, std::string* error) {
    // Starting from an empty cache drops values set earlier, so they do not mix with the new
    // file's. This happens even if opening then fails.
    Close();
    std::string why;
    // It captures why by reference, so the reason must be filled in before the call.
    auto fail = [&] {
        Log::Error("[Settings] cannot open " + path + ": " + why);
        if (error) *error = why;
        m_impl->CloseDb();
        return false;
    };
    if (sqlite3_open(path.c_str(), &m_impl->db) != SQLITE_OK) {
        // sqlite3_open normally leaves a handle even on failure; the reason is read from it before
        // fail closes it.
        why = m_impl->Reason();
        return fail();
    }
    // SQLite falls back to reading alone when it may not write: every later write would fail.
    if (sqlite3_db_readonly(m_impl->db, "main") == 1) {
        why = "the file or its folder is read-only";
        return fail();
    }
    // Every write is its own transaction, in the file before it returns. The write-ahead log
    // keeps that without a disk sync per write (a sync costs milliseconds, and the launcher and
    // login write a dozen keys); it syncs at its checkpoints, so a crash of the process loses
    // nothing and the file stays whole.
    if (!m_impl->Exec("PRAGMA journal_mode=WAL;", &why) || !m_impl->Exec("PRAGMA synchronous=NORMAL;", &why) ||
        !m_impl->Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)", &why))
        return fail();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_impl->db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Value v;
        v.kind = Kind(sqlite3_column_int(st, 1));
        if (v.kind == kText) {
            auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            // The byte count is asked for after the text, so it measures the UTF-8 form just
            // fetched. A NULL value becomes an empty string.
            v.text.assign(p ? p : "", size_t(sqlite3_column_bytes(st, 2)));
        } else if (v.kind == kInt) {
            v.integer = sqlite3_column_int64(st, 2);
        } else {
            v.real = sqlite3_column_double(st, 2);
        }
        m_impl->cache[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = std::move(v);
    }
    sqlite3_finalize(st);
    // Set only on success, so after a failed Open the path stays empty.
    m_path = path;
    return true;
}

void Settings::Close() {
    m_impl->CloseDb();
    m_impl->cache.clear();
    m_path.clear();
}

bool Settings::HasKey(std::string_view key) const { return m_impl->Find(key) != nullptr; }
void Settings::DeleteKey(std::string_view key) { m_impl->Erase(key); }

void Settings::DeleteAll() {
    m_impl->cache.clear();
    // The rows go but the table and connection stay, so later writes still reach the file.
    if (m_impl->db) m_impl->Exec("DELETE FROM prefs");
}

void Settings::SetString(std::string_view key, std::string_view value) {
    m_impl->Store(key, Value{kText, std::string(value)});
}
void Settings::SetInt(std::string_view key, int32_t value) { m_impl->Store(key, Value{kInt, {}, value}); }
void Settings::SetFloat(std::string_view key, float value) { m_impl->Store(key, Value{kFloat, {}, 0, value}); }

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    const Value* v = m_impl->Find(key);
    // Kinds are not converted: after SetInt("x", 5), GetString("x", "none") returns "none", just
    // as for a missing key.
    return v && v->kind == kText ? v->text : std::string(fallback);
}
int32_t Settings::GetInt(std::string_view key, int32_t fallback) const {
    const Value* v = m_impl->Find(key);
    return v && v->kind == kInt ? int32_t(v->integer) : fallback;
}
float Settings::GetFloat(std::string_view key, float fallback) const {
    const Value* v = m_impl->Find(key);
    // A finite float survives the trip through double unchanged, so SetFloat of 0.1f reads back as
    // exactly 0.1f.
    return v && v->kind == kFloat ? float(v->real) : fallback;
}

}  // namespace engine

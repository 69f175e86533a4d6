#pragma once
// The persistent key-value settings store: one SQLite row per key, each write durable at once.
// Values are typed (text, integer, float); reading a key as another type gives the default.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // The process-wide store. Before Open it keeps values in memory only.
    static Settings& Instance();

    // Opens (creating) the store file; values written before are not carried over. False
    // (logged, the reason also in `error`) when it cannot be opened for writing.
    bool Open(const std::string& path, std::string* error = nullptr);
    void Close();
    const std::string& Path() const { return m_path; }

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
};

}  // namespace engine

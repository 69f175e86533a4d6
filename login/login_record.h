#pragma once
// The game servers (zones) entered on this device, in the order of first entry, kept in the
// setting "LoginRecord" as a compact JSON array of {"zone", "level"}. Loaded on first use and
// kept for the process.
#include <cstdint>
#include <optional>
#include <vector>

class LoginRecord {
public:
    struct Data {
        int32_t zone = 0;
        int32_t level = 0;
    };
    static constexpr const char* kPrefsKey = "LoginRecord";

    static const std::vector<Data>& GetAll();
    static std::optional<Data> Get(int32_t zone);
    // A known zone takes the new level and keeps its place; a new one is appended. Saved at once.
    static void Add(const Data& data);
    static void Save();
    // Every entry to the error log (a diagnostic).
    static void Show();
    // Forgets the loaded list so the next use reads the setting again (tests, a new device).
    static void Unload();
};

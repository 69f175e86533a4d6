#pragma once
// Structured values, saved moments and once-a-day flags over the settings store. No cache:
// every call reads or writes the store.
//
// Stored forms: a value is its compact JSON text (a text value is a JSON string, so JSON that
// a caller first turned into text is stored doubly encoded); a saved moment is the decimal tick
// count (100 ns since 0001-01-01) of the local time; a daily flag is the local date "yyyy-MM-dd".
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text/datetime.h"

class PlayerPrefsX {
public:
    using Json = nlohmann::ordered_json;

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void Set(std::string_view key, const Json& value);
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, Json>)
    static void Set(std::string_view key, const T& value) {
        Set(key, Json(value));
    }
    // Nothing when the key is absent, or when its text reads as JSON null (logged). Integers
    // read as 64-bit signed where they fit. Malformed text raises nlohmann::json::parse_error.
    static std::optional<Json> Get(std::string_view key);
    static void SaveNowTickByKey(std::string_view key);
    // True when nothing was saved, or when the local time is past the midnight after the saved
    // moment; false for an unreadable text. A tick count outside the calendar raises
    // std::out_of_range.
    static bool ChecIsNewDayByKey(std::string_view key);
};

class DailyFlag {
public:
    static void SetFlag(std::string_view key);
    // Set today: the stored date is today's local date (year, month and day).
    static bool HasFlag(std::string_view key);
    // Whole seconds from now to the next local midnight.
    static int64_t ZeroClickRemained();
    static engine::text::DateTime BeginTime;
};

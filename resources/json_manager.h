#pragma once
// The JSON front of native code: one shared serializer (nlohmann-json, members kept in their
// order) for settings values, SDK messages and launch files, and the configuration-table
// readers (simdjson into the column store of ConfigData).
//
// Main thread only: the shared table, its row and the serializer are not guarded.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/config_data.h"
#include "resources/config_table.h"
#include "resources/text_decode.h"

namespace ClientFramework {

// The document type of the shared serializer: objects keep their members in text order.
using Json = nlohmann::ordered_json;

namespace json_detail {
template <class T>
inline constexpr bool kIsDocument = std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>;
template <class T>
inline constexpr bool kOrderedReads = requires(const Json& j) { j.template get<T>(); };
template <class T>
inline constexpr bool kOrderedWrites = std::is_constructible_v<Json, const T&>;
// Types with conversions only for the plain document type go through that one.
template <class T>
using ReadDocument = std::conditional_t<kIsDocument<T>, T, std::conditional_t<kOrderedReads<T>, Json, nlohmann::json>>;

std::string_view EnsureUtf8(std::string_view text, std::string& storage);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void LogFileFailure(const std::filesystem::path& path, const char* what);
}  // namespace json_detail

class JsonSerializer {
public:
    // Compact text: no indentation, members in the document's order, non-ASCII written as is
    // (ill-formed UTF-8 inside texts as U+FFFD).
    template <class Document>
    std::string Write(const Document& document) const {
        return document.dump(-1, ' ', false, Document::error_handler_t::replace);
    }
    // Raises nlohmann::json::parse_error on malformed text; empty or blank text reads as null.
    template <class Document = Json>
    Document Read(std::string_view text) const {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Document(nullptr);
        return Document::parse(text);
    }
};

// ParseConfigRows: the rows of one table through the process-wide shared table. Lazy: the
// bytes are read at the first step (begin), and malformed text raises there.
class ConfigRowsRange {
public:
    ConfigTable::RowIterator begin();
    std::default_sentinel_t end() const { return {}; }

private:
    friend class JsonManager;
    explicit ConfigRowsRange(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::vector<uint8_t> m_bytes;
    bool m_started = false;
    std::optional<ConfigTable::RowRange> m_inner;
};

class JsonManager {
public:
    JsonManager() = default;

    static JsonSerializer& Serializer();

    template <class T>
    static std::string Serialize(const T& value);

    // A text reading as null logs "Json.Deserialize出错，得到null，请检查配置格式！！" and gives
    // nothing; malformed text or a value of the wrong shape raises (nlohmann::json::exception).
    template <class T>
    static std::optional<T> Deserialize(std::string_view text);
    // The bytes as text: UTF-8, or the encoding a byte-order mark names.
    template <class T>
    static std::optional<T> Deserialize(std::span<const uint8_t> bytes);
    // Any failure logs the path, then the failure, and gives nothing.
    template <class T>
    static std::optional<T> DeserializeFile(const std::filesystem::path& path);

    // One pass over the rows of a table; every row is the shared table's one row object. Only
    // one such pass may run in the process at a time.
    static ConfigRowsRange ParseConfigRows(std::span<const uint8_t> bytes);
    static ConfigRowsRange ParseConfigRows(std::vector<uint8_t>&& bytes);
    // A new table, also without "id" (then empty); nothing on any failure (logged, with the
    // table's name when given).
    static std::unique_ptr<ConfigTable> Parse2Table(std::span<const uint8_t> bytes, std::string_view name = {});
    static std::unique_ptr<ConfigTable> Parse2Table(std::string_view text);

    // The column store of a table's bytes; null (after the null-result error) when the text
    // reads as null. Raises ConfigFormatError when the text is not a JSON object of arrays.
    static std::shared_ptr<ConfigData> DeserializeTable(std::span<const uint8_t> bytes);
    // The process-wide table that ParseConfigRows refills.
    static ConfigTable& SharedTable();

private:
    static void LogNullResult();
};

template <class T>
std::string JsonManager::Serialize(const T& value) {
    if constexpr (json_detail::kIsDocument<T>)
        return Serializer().Write(value);
    else if constexpr (json_detail::kOrderedWrites<T>)
        return Serializer().Write(Json(value));
    else
        return Serializer().Write(nlohmann::json(value));
}

template <class T>
std::optional<T> JsonManager::Deserialize(std::string_view text) {
    using Document = json_detail::ReadDocument<T>;
    std::string storage;
    Document document = Serializer().Read<Document>(json_detail::EnsureUtf8(text, storage));
    if (document.is_null()) {
        LogNullResult();
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, Document>)
        return document;
    else
        return document.template get<T>();
}

template <class T>
std::optional<T> JsonManager::Deserialize(std::span<const uint8_t> bytes) {
    std::string storage;
    return Deserialize<T>(DecodeText(bytes, storage));
}

template <class T>
std::optional<T> JsonManager::DeserializeFile(const std::filesystem::path& path) {
    try {
        std::vector<uint8_t> bytes = json_detail::ReadFileBytes(path);
        return Deserialize<T>(std::span<const uint8_t>(bytes));
    } catch (const std::exception& e) {
        json_detail::LogFileFailure(path, e.what());
        return std::nullopt;
    }
}

}  // namespace ClientFramework

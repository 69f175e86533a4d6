/*
 * Turns JSON text holding an object of arrays into a column store, where each member becomes a
 * column and the nth elements together form row n. DeserializeTable decodes, parses and checks the
 * text, reserves space from the first cell of each column, then appends the cells, with nested
 * values going into a node list. Parse2Table wraps the result in a table of its own and turns
 * exceptions into a log entry and a null pointer. ParseConfigRows defers parsing until begin,
 * fills the one shared table and lets exceptions through.
 */
#include "resources/json_manager.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

#include <simdjson.h>

#include "engine/log.h"

namespace ClientFramework {

namespace json_detail {

// The result views either the input or storage, so both have to outlive it; storage is written
// only when the input is not valid UTF-8.
std::string_view EnsureUtf8(std::string_view text, std::string& storage) {
    if (simdjson::validate_utf8(text.data(), text.size())) return text;
    storage = SanitizeUtf8(text);
    return storage;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Could not find file '" + path.string() + "'.");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Could not read file '" + path.string() + "'.");
    return bytes;
}

void LogFileFailure(const std::filesystem::path& path, const char* what) {
    engine::Log::Error(path.string());
    engine::Log::Error(what);
}

}  // namespace json_detail

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool IsContainer(element_type type) { return type == element_type::ARRAY || type == element_type::OBJECT; }

uint32_t AppendContainer(ConfigData& data, element value);

// A plain value as a node; false (nothing appended) for a container. Flattened, as AppendCells:
// the accessors and appends inline, also where the file is compiled together with others (the
// recursive walk itself stays small, its frames being as many as the text's nesting).
[[gnu::flatten]] bool AppendScalarNode(ConfigData& data, element value) {
    // The switch has already established the type, which is what makes value_unsafe valid in each
    // branch.
    switch (value.type()) {
    case element_type::INT64: data.NodeInteger(value.get_int64().value_unsafe()); return true;
    // Integers past the signed 64-bit range are kept as the nearest double.
    case element_type::UINT64: data.NodeReal(double(value.get_uint64().value_unsafe())); return true;
    case element_type::DOUBLE: data.NodeReal(value.get_double().value_unsafe()); return true;
    case element_type::STRING: data.NodeText(value.get_string().value_unsafe()); return true;
    case element_type::BOOL: data.NodeBoolean(value.get_bool().value_unsafe()); return true;
    case element_type::NULL_VALUE: data.NodeNull(); return true;
    case element_type::ARRAY:
    case element_type::OBJECT: break;
    }
    return false;
}

// Writes a container depth first: open, content, close. For [1,[2,3]] the outer array opens, 1 is
// added, the inner array opens, takes 2 and 3 and closes with count 2 and flat true, then the
// outer one closes with count 2 and flat false. The result is the container's own node, which a
// cell can refer to.
uint32_t AppendContainer(ConfigData& data, element value) {
    if (value.type() == element_type::ARRAY) {
        uint32_t node = data.OpenContainer(ConfigValueKind::Array);
        uint32_t count = 0;
        bool flat = true;
        simdjson::dom::array children = value.get_array().value_unsafe();
        for (element child : children) {
            if (!AppendScalarNode(data, child)) {
                flat = false;
                AppendContainer(data, child);
            }
            // Counts direct children only; what lies inside a nested container is counted by that
            // container.
            ++count;
        }
        data.CloseContainer(node, count, flat);
        return node;
    }
    uint32_t node = data.OpenContainer(ConfigValueKind::Object);
    uint32_t count = 0;
    simdjson::dom::object members = value.get_object().value_unsafe();
    for (auto member : members) {
        // Each key goes in as a text node directly before its value, while count goes up once per
        // pair: {"a":1,"b":2} adds four nodes inside the object and closes with count 2.
        data.NodeText(member.key);
        if (!AppendScalarNode(data, member.value)) AppendContainer(data, member.value);
        ++count;
    }
    data.CloseContainer(node, count, false);
    return node;
}

// Only the first cell picks the storage to reserve. Later cells may be of another kind, as
// AppendCells chooses the append call by each cell's own type.
void Reserve(ConfigData& data, ConfigData::Column& column, element_type first, size_t rows) {
    switch (first) {
    case element_type::INT64: data.ReserveCells(column, ConfigData::Storage::Integer, rows); break;
    case element_type::DOUBLE: data.ReserveCells(column, ConfigData::Storage::Real, rows); break;
    case element_type::STRING: data.ReserveCells(column, ConfigData::Storage::Text, rows); break;
    default: data.ReserveCells(column, ConfigData::Storage::Mixed, rows); break;
    }
}

[[gnu::flatten]] void AppendCells(ConfigData& data, ConfigData::Column& column, simdjson::dom::array cells) {
    for (element value : cells) {
        switch (value.type()) {
        case element_type::INT64: data.AppendInteger(column, value.get_int64().value_unsafe()); break;
        // simdjson reports this type only for integers above 9223372036854775807; smaller ones
        // take the INT64 branch and stay exact.
        case element_type::UINT64: data.AppendReal(column, double(value.get_uint64().value_unsafe())); break;
        case element_type::DOUBLE: data.AppendReal(column, value.get_double().value_unsafe()); break;
        case element_type::STRING: data.AppendText(column, value.get_string().value_unsafe()); break;
        case element_type::BOOL: data.AppendBoolean(column, value.get_bool().value_unsafe()); break;
        case element_type::NULL_VALUE: data.AppendNull(column); break;
        case element_type::ARRAY:
        // The argument is evaluated first, so the container's nodes are complete before the cell
        // that refers to them is appended.
        case element_type::OBJECT: data.AppendContainerCell(column, AppendContainer(data, value)); break;
        }
    }
}

std::string_view TypeName(element_type type) {
    switch (type) {
    case element_type::ARRAY: return "an array";
    case element_type::OBJECT: return "an object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return "a number";
    case element_type::STRING: return "a text";
    case element_type::BOOL: return "a boolean";
    case element_type::NULL_VALUE: return "null";
    }
    return "unknown";
}

// The nodes of one value in the node list: itself and its content, keys included.
size_t NodesOf(element value) {
    size_t nodes = 1;
    if (value.type() == element_type::ARRAY) {
        simdjson::dom::array children = value.get_array().value_unsafe();
        for (element child : children) nodes += NodesOf(child);
    } else if (value.type() == element_type::OBJECT) {
        simdjson::dom::object members = value.get_object().value_unsafe();
        // The extra 1 is the key: {"a":[1,2]} gives 1 for the object, 1 for the key and 3 for the
        // array, 5 in all.
        for (auto member : members) nodes += 1 + NodesOf(member.value);
    }
    return nodes;
}

// The node list the containers of a table will take, read from each column's first cell (the
// cells of a column mostly share a shape), so that it is allocated once.
size_t EstimateNodes(simdjson::dom::object columns) {
    size_t nodes = 0;
    for (auto member : columns) {
        simdjson::dom::array cells;
        // get yields a nonzero error code for a member that is not an array. Such a member is
        // passed over here because DeserializeTable raises the error for it, and an empty column
        // has no first cell to read.
        if (member.value.get_array().get(cells) || cells.begin() == cells.end()) continue;
        element first = *cells.begin();
        // A first cell of [1,2] takes 3 nodes, so a column of 100 cells is estimated at 300.
        if (IsContainer(first.type())) nodes += NodesOf(first) * cells.size();
    }
    return nodes;
}

simdjson::dom::parser& TableParser() {
    // Kept so its buffers are reused from table to table.
    static thread_local simdjson::dom::parser parser;
    // One parser per thread, so threads do not share buffers. The next parse on a thread
    // invalidates elements from the previous one, so nothing may hold on to them after
    // DeserializeTable returns.
    return parser;
}

}  // namespace

JsonSerializer& JsonManager::Serializer() {
    static JsonSerializer serializer;
    return serializer;
}

ConfigTable& JsonManager::SharedTable() {
    static ConfigTable table;
    // ConfigRowsRange::begin refills this table each time, so starting a second enumeration
    // replaces the data under one still running.
    return table;
}

void JsonManager::LogNullResult() { engine::Log::Error("Json.Deserialize出错，得到null，请检查配置格式！！"); }

std::shared_ptr<ConfigData> JsonManager::DeserializeTable(std::span<const uint8_t> bytes) {
    // Declared outside the parsing steps because text may point into it and is read until the
    // function ends.
    std::string decoded;
    std::string_view text = DecodeText(bytes, decoded, false);  // the parser validates UTF-8 itself
    // simdjson keeps positions in the text as 32-bit numbers, so larger input is turned away
    // before parsing.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) throw ConfigFormatError("configuration table too large");
    if (text.empty()) {  // as the parser would answer, without handing it a null buffer
        LogNullResult();
        return nullptr;
    }

    simdjson::dom::parser& parser = TableParser();
    element root;
    // With only a pointer and a length, parse makes its own padded copy, so text needs no spare
    // bytes after its end.
    auto error = parser.parse(text.data(), text.size()).get(root);
    // Repair is tried only once the parser has rejected the encoding, so valid text is spared a
    // second parse.
    if (error == simdjson::UTF8_ERROR) {
        decoded = SanitizeUtf8(text);
        text = decoded;
        error = parser.parse(text.data(), text.size()).get(root);
    }
    // Text made up only of whitespace ends here, and is answered with a null pointer like empty
    // text and a literal null.
    if (error == simdjson::EMPTY) {
        LogNullResult();
        return nullptr;
    }
    if (error) throw ConfigFormatError(std::string("malformed JSON: ") + simdjson::error_message(error));
    if (root.type() == element_type::NULL_VALUE) {
        LogNullResult();
        return nullptr;
    }
    if (root.type() != element_type::OBJECT)
        throw ConfigFormatError("a configuration table is a JSON object of columns, not " + std::string(TypeName(root.type())));

    auto data = std::make_shared<ConfigData>();
    data->ReserveText(text.size());
    simdjson::dom::object columns = root.get_object().value_unsafe();
    // Nested values need about two characters per node, such as a digit and a comma, so half the
    // text size caps the estimate. Without the cap, a first cell of 1000 numbers followed by 999
    // empty arrays would reserve 1001000 nodes for a text of about 5000 bytes.
    data->ReserveNodes(std::min(EstimateNodes(columns), text.size() / 2));
    for (auto member : columns) {
        if (member.value.type() != element_type::ARRAY)
            throw ConfigFormatError("column \"" + std::string(member.key) + "\" is " +
                                    std::string(TypeName(member.value.type())) + ", not an array");
        simdjson::dom::array cells = member.value.get_array().value_unsafe();
        ConfigData::Column& column = data->AddColumn(member.key);
        auto first = cells.begin();
        // An empty column has no first element to dereference. The size is only a reservation
        // hint, as simdjson caps it at 16777215, while AppendCells walks the array itself.
        if (first != cells.end()) Reserve(*data, column, (*first).type(), cells.size());
        AppendCells(*data, column, cells);
    }
    // Comes after the last append and before the store is handed on to a table, which holds it as
    // const.
    data->Finalize();
    return data;
}

std::unique_ptr<ConfigTable> JsonManager::Parse2Table(std::span<const uint8_t> bytes, std::string_view name) {
    try {
        std::shared_ptr<ConfigData> data = DeserializeTable(bytes);
        // Raised so that a null result takes the same path as malformed text: one log entry with
        // the name, then a null pointer.
        if (!data) throw ConfigError("the table text reads as null");
        auto table = std::make_unique<ConfigTable>();
        // A table without an id column is still returned: ResetData logs the error and Count stays
        // 0.
        table->ResetData(std::move(data));
        return table;
    } catch (const std::exception& e) {
        engine::Log::Error("[JsonManager.Parse2Table]" + (name.empty() ? std::string() : std::string(name) + ": ") + e.what());
        return nullptr;
    }
}

std::unique_ptr<ConfigTable> JsonManager::Parse2Table(std::string_view text) {
    return Parse2Table(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

ConfigRowsRange JsonManager::ParseConfigRows(std::span<const uint8_t> bytes) {
    // Copies the bytes because parsing waits until begin, when the caller's span may no longer be
    // valid.
    return ConfigRowsRange(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

ConfigRowsRange JsonManager::ParseConfigRows(std::vector<uint8_t>&& bytes) { return ConfigRowsRange(std::move(bytes)); }

ConfigTable::RowIterator ConfigRowsRange::begin() {
    if (m_started) throw ConfigError("a row enumeration cannot be restarted");
    // Set before parsing, so a range whose text fails to parse is used up as well and cannot be
    // started again.
    m_started = true;
    // Moved into a local so that the raw text is freed when begin returns, not held throughout the
    // enumeration.
    std::vector<uint8_t> bytes = std::move(m_bytes);
    std::shared_ptr<ConfigData> data = JsonManager::DeserializeTable(bytes);
    // A default iterator has index 0 and count 0, so it equals the end at once and the loop body
    // never runs.
    if (!data) return {};
    ConfigTable& table = JsonManager::SharedTable();
    if (!table.ResetData(std::move(data))) return {};
    m_inner.emplace(table.Iterate());
    return m_inner->begin();
}

}  // namespace ClientFramework

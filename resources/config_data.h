#pragma once
// Column store of a configuration table and the cell values read from it.
//
// A table is one JSON object of columns (name -> array of cells, one per row). Columns whose
// cells all share one kind are kept as compact typed vectors (64-bit integers, doubles, text
// spans); any other column keeps tagged cells. Texts live in one pool, nested arrays and objects
// in one pre-order node list, so a parsed table costs a handful of allocations per column and
// none per cell. Values handed out are views: they stay valid while the ConfigData lives (rows
// and tables keep it alive through a shared pointer).
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ClientFramework {

// A failure raised to the caller: a cell of the wrong kind, a failed conversion, a row index
// outside a column, a duplicate column added to a row, or an unreadable table.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text is not a JSON table (malformed JSON, not an object of arrays, too large).
class ConfigFormatError : public ConfigError {
public:
    using ConfigError::ConfigError;
};

enum class ConfigValueKind : uint8_t { Null, Boolean, Integer, Real, Text, Array, Object };

std::string_view ConfigValueKindName(ConfigValueKind kind);

class ConfigData;
class ConfigList;
class ConfigObject;

// One tagged value: kind, a 32-bit count or length and a 64-bit payload.
struct ConfigNode {
    ConfigValueKind kind = ConfigValueKind::Null;
    uint8_t flags = 0;  // arrays: kFlat when no element is a container
    uint32_t count = 0; // text: byte length; array: elements; object: members
    uint64_t bits = 0;  // integer/real/bool bits; text: pool offset; container: index past its subtree
    static constexpr uint8_t kFlat = 1;

    static ConfigNode Boolean(bool value) { return {ConfigValueKind::Boolean, 0, 0, value ? 1u : 0u}; }
    static ConfigNode Integer(int64_t value) { return {ConfigValueKind::Integer, 0, 0, uint64_t(value)}; }
    static ConfigNode Real(double value) { return {ConfigValueKind::Real, 0, 0, std::bit_cast<uint64_t>(value)}; }
    static ConfigNode Text(uint32_t offset, uint32_t length) { return {ConfigValueKind::Text, 0, length, offset}; }
};

class ConfigValue {
public:
    ConfigValue() = default;
    static ConfigValue Boolean(bool value);
    static ConfigValue Integer(int64_t value);
    static ConfigValue Real(double value);
    // A view: the caller keeps the characters alive while the value is used.
    static ConfigValue Text(std::string_view value);

    ConfigValueKind Kind() const { return m_kind; }
    bool IsNull() const { return m_kind == ConfigValueKind::Null; }

    // Exact-kind accessors; another kind raises ConfigError.
    bool AsBoolean() const;
    int64_t AsInteger() const;
    double AsReal() const;
    std::string_view AsText() const;
    ConfigList AsList() const;
    ConfigObject AsObject() const;

    // The 32-bit conversion of the table readers: integers in range as they are, reals rounded
    // half to even, decimal texts parsed, true/false as 1/0, null as 0; anything else raises.
    int32_t ToInt32() const;

    nlohmann::ordered_json ToJson() const;

private:
    friend class ConfigData;
    friend class ConfigList;
    friend class ConfigObject;

    ConfigValueKind m_kind = ConfigValueKind::Null;
    uint32_t m_count = 0;
    union {
        bool b;
        int64_t i;
        double d;
        const char* text;
        uint32_t node;  // index of a container in the owner's node list
    } m_u{};
    const ConfigData* m_data = nullptr;
};

// An array cell: its elements as values.
class ConfigList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ConfigValue;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ConfigValue;
        iterator() = default;
        ConfigValue operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }

    private:
        friend class ConfigList;
        iterator(const ConfigData* data, uint32_t node) : m_data(data), m_node(node) {}
        const ConfigData* m_data = nullptr;
        uint32_t m_node = 0;
    };

    ConfigList() = default;
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // O(1) for arrays of plain values, a walk for arrays holding containers.
    ConfigValue operator[](size_t index) const;
    iterator begin() const;
    iterator end() const;

private:
    friend class ConfigValue;
    const ConfigData* m_data = nullptr;
    uint32_t m_node = 0;
    uint32_t m_count = 0;
};

// An object cell: members in their text order.
class ConfigObject {
public:
    ConfigObject() = default;
    size_t size() const { return m_count; }
    // The last member of that name, as JSON readers keep it.
    std::optional<ConfigValue> Find(std::string_view name) const;
    std::vector<std::pair<std::string_view, ConfigValue>> Members() const;

private:
    friend class ConfigValue;
    const ConfigData* m_data = nullptr;
    uint32_t m_node = 0;
    uint32_t m_count = 0;
};

class ConfigData {
public:
    struct TextSpan {
        uint32_t offset;
        uint32_t length;
    };
    enum class Storage : uint8_t { Empty, Integer, Real, Text, Mixed };

    struct Column {
        std::string name;
        Storage storage = Storage::Empty;
        std::vector<int64_t> ints;
        std::vector<double> reals;
        std::vector<TextSpan> texts;
        std::vector<ConfigNode> cells;  // Mixed; containers hold their node index in `bits`

        size_t size() const;
    };

    ConfigData() = default;
    ~ConfigData();
    ConfigData(const ConfigData&) = delete;
    ConfigData& operator=(const ConfigData&) = delete;

    size_t ColumnCount() const { return m_columns.size(); }
    const Column& ColumnAt(size_t index) const { return m_columns[index]; }
    // -1 when absent.
    int FindColumn(std::string_view name) const;
    // Smallest column length: every row below it exists in every column.
    size_t MinRows() const { return m_minRows; }
    // The cell of a column at a row; the row must be inside that column.
    ConfigValue Cell(size_t column, size_t row) const;

    // Building (done by the parser, then Finalize; the store is read-only afterwards).
    Column& AddColumn(std::string_view name);  // a repeated name replaces that column's cells
    // The common case (a cell of the column's kind) inline; the rest switches the storage.
    void AppendNull(Column& column);
    void AppendBoolean(Column& column, bool value);
    void AppendInteger(Column& column, int64_t value) {
        if (column.storage == Storage::Integer)
            column.ints.push_back(value);
        else
            AppendIntegerSlow(column, value);
    }
    void AppendReal(Column& column, double value) {
        if (column.storage == Storage::Real)
            column.reals.push_back(value);
        else
            AppendRealSlow(column, value);
    }
    void AppendText(Column& column, std::string_view value) {
        if (column.storage == Storage::Text)
            column.texts.push_back(StoreText(value));
        else
            AppendTextSlow(column, value);
    }
    // Containers: open, append their content to the node list, then close.
    uint32_t OpenContainer(ConfigValueKind kind);
    void CloseContainer(uint32_t node, uint32_t count, bool flat);
    void AppendContainerCell(Column& column, uint32_t node);
    void NodeNull() { m_nodes.push_back({}); }
    void NodeBoolean(bool value) { m_nodes.push_back(ConfigNode::Boolean(value)); }
    void NodeInteger(int64_t value) { m_nodes.push_back(ConfigNode::Integer(value)); }
    void NodeReal(double value) { m_nodes.push_back(ConfigNode::Real(value)); }
    void NodeText(std::string_view value) {
        TextSpan span = StoreText(value);
        m_nodes.push_back(ConfigNode::Text(span.offset, span.length));
    }
    // Room for a column's cells of one kind, for the text pool and for more nodes; large
    // buffers come from tables let go earlier on this thread when there are any.
    void ReserveCells(Column& column, Storage kind, size_t rows);
    void ReserveText(size_t bytes);
    void ReserveNodes(size_t more);
    void Finalize();

private:
    friend class ConfigValue;
    friend class ConfigList;
    friend class ConfigObject;

    ConfigValue FromNode(uint32_t index) const;
    // The value of a tagged node; a container answers as the node at `container`.
    ConfigValue ValueOf(const ConfigNode& node, uint32_t container) const;
    uint32_t NextSibling(uint32_t index) const;
    TextSpan StoreText(std::string_view value) {
        if (m_text.size() + value.size() > std::numeric_limits<uint32_t>::max()) TooLarge();
        TextSpan span{uint32_t(m_text.size()), uint32_t(value.size())};
        m_text.append(value);
        return span;
    }
    [[noreturn]] static void TooLarge();
    void AppendIntegerSlow(Column& column, int64_t value);
    void AppendRealSlow(Column& column, double value);
    void AppendTextSlow(Column& column, std::string_view value);
    static void ToMixed(Column& column);

    std::vector<Column> m_columns;
    std::unordered_map<std::string_view, int> m_index;
    std::string m_text;
    std::vector<ConfigNode> m_nodes;
    size_t m_minRows = 0;
};

}  // namespace ClientFramework

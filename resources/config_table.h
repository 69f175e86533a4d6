#pragma once
// A configuration table (columns by name, rows indexed by the "id" column) and its row view.
//
// Every row access on a table refills the table's one shared ConfigRow and hands it out, so a
// row is valid only until the next row access on the same table; GetRow/GetRowByIndex hand out
// independent rows instead. A refill binds the row to the column store, it copies no cells.
// Errors the callers must see (wrong cell kind, failed conversion, row outside a column) are
// raised as ConfigError.
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "resources/config_data.h"

namespace ClientFramework {

class ConfigRow {
public:
    ConfigRow() = default;

    // The cell as the requested kind: std::string / std::string_view (text), ConfigList
    // (array), ConfigObject, ConfigValue (any), int64_t, double, bool. An absent column or a
    // null cell gives nothing; a cell of another kind raises ConfigError.
    template <class T>
    std::optional<T> Get(std::string_view column) const;
    // Any value; null when the column is absent.
    ConfigValue operator[](std::string_view column) const;
    // The cell converted to 32 bits; 0 when the column is absent or the cell is null.
    int32_t GetInt(std::string_view column) const;
    // An array cell; an absent column or a null cell logs "<column> Can't convert to array."
    // and gives nothing; a cell of another kind raises ConfigError.
    std::optional<ConfigList> GetList(std::string_view column) const;
    bool Contains(std::string_view column) const;
    // Adds a cell; a column already present raises ConfigError. Texts and containers are
    // views: the caller keeps what they point into alive.
    void Add(std::string_view column, ConfigValue value);
    void Clear();

    size_t Count() const { return m_bound + m_extra.size(); }
    std::string_view NameAt(size_t index) const;
    ConfigValue ValueAt(size_t index) const;

private:
    friend class ConfigTable;
    void Bind(const std::shared_ptr<const ConfigData>& data, size_t row, size_t columns);
    std::optional<ConfigValue> Find(std::string_view column) const;

    std::shared_ptr<const ConfigData> m_data;  // keeps the cells of a bound row alive
    size_t m_row = 0;
    size_t m_bound = 0;  // leading columns of m_data that belong to this row
    std::vector<std::pair<std::string, ConfigValue>> m_extra;
};

class ConfigTable {
public:
    // Walks the rows through the table's shared row.
    class RowIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ConfigRow;
        using difference_type = std::ptrdiff_t;
        RowIterator() = default;
        ConfigRow& operator*() const { return m_table->_row; }
        ConfigRow* operator->() const { return &m_table->_row; }
        RowIterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return m_index >= m_count; }

    private:
        friend class ConfigTable;
        RowIterator(ConfigTable* table, int32_t count) : m_table(table), m_count(count) {}
        ConfigTable* m_table = nullptr;
        int32_t m_index = 0;
        int32_t m_count = 0;
    };

    // Lazy: the first step notes Count; begin() may be called once (a restart raises).
    class RowRange {
    public:
        RowIterator begin();
        std::default_sentinel_t end() const { return {}; }

    private:
        friend class ConfigTable;
        explicit RowRange(ConfigTable* table) : m_table(table) {}
        ConfigTable* m_table;
        bool m_started = false;
    };

    ConfigTable() = default;
    ConfigTable(const ConfigTable&) = delete;
    ConfigTable& operator=(const ConfigTable&) = delete;

    // Takes the store as the table's data; false with the error "数据表中没有id列！！" when it
    // has no "id" column.
    bool ResetData(std::shared_ptr<const ConfigData> datas);
    int32_t Count() const;
    // Last matching row wins; -1 when absent or without "id".
    int32_t IndexOf(int32_t id) const;
    ConfigRow* UseRow(int32_t id);
    ConfigRow& UseRowByIndex(int32_t index);
    // First matching row wins; an independent row.
    std::optional<ConfigRow> GetRow(int32_t id) const;
    ConfigRow GetRowByIndex(int32_t index) const;
    // 0 outside 0..Count-1.
    int32_t GetId(int32_t index) const;
    RowRange Iterate() { return RowRange(this); }

    const ConfigData* Datas() const { return _datas.get(); }

private:
    // Index of the first column the row is missing from, or the column count.
    size_t FilledColumns(int32_t index) const;
    bool IdMatches(size_t row, int64_t id) const;

    std::shared_ptr<const ConfigData> _datas;
    int _ids = -1;  // the "id" column of _datas
    ConfigRow _row;
};

template <class T>
std::optional<T> ConfigRow::Get(std::string_view column) const {
    std::optional<ConfigValue> cell = Find(column);
    if (!cell || cell->IsNull()) return std::nullopt;
    if constexpr (std::is_same_v<T, ConfigValue>) {
        return *cell;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::string(cell->AsText());
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return cell->AsText();
    } else if constexpr (std::is_same_v<T, ConfigList>) {
        return cell->AsList();
    } else if constexpr (std::is_same_v<T, ConfigObject>) {
        return cell->AsObject();
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return cell->AsInteger();
    } else if constexpr (std::is_same_v<T, double>) {
        return cell->AsReal();
    } else if constexpr (std::is_same_v<T, bool>) {
        return cell->AsBoolean();
    } else {
        static_assert(!sizeof(T), "ConfigRow::Get: unsupported kind");
    }
}

}  // namespace ClientFramework

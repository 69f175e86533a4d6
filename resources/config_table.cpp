/*
 * Reads rows out of a shared column store without copying cells: a row keeps the store, a row
 * number and how many leading columns belong to it, and looks names up on demand. ResetData has to
 * come first, because it finds the id column that counting, id lookup and iteration depend on.
 * UseRow, UseRowByIndex and the iterator rebind one row inside the table, while GetRow and
 * GetRowByIndex build separate ones that share ownership of the store.
 */
#include "resources/config_table.h"

#include "engine/log.h"

namespace ClientFramework {

// ---- ConfigRow ----

void ConfigRow::Bind(const std::shared_ptr<const ConfigData>& data, size_t row, size_t columns) {
    // Stepping through rows of one store skips the pointer assignment and its reference count
    // update.
    if (m_data != data) m_data = data;
    m_row = row;
    m_bound = columns;
}

std::optional<ConfigValue> ConfigRow::Find(std::string_view column) const {
    if (m_bound > 0) {
        int index = m_data->FindColumn(column);
        // A column at or past m_bound is not part of this row, so with m_bound 2 a name found at
        // index 2 falls through to the added cells.
        if (index >= 0 && size_t(index) < m_bound) return m_data->Cell(size_t(index), m_row);
    }
    for (auto& [name, value] : m_extra)
        if (name == column) return value;
    return std::nullopt;
}

ConfigValue ConfigRow::operator[](std::string_view column) const { return Find(column).value_or(ConfigValue()); }

int32_t ConfigRow::GetInt(std::string_view column) const {
    std::optional<ConfigValue> cell = Find(column);
    return cell ? cell->ToInt32() : 0;
}

std::optional<ConfigList> ConfigRow::GetList(std::string_view column) const {
    std::optional<ConfigValue> cell = Find(column);
    if (!cell || cell->IsNull()) {
        engine::Log::Error(std::string(column) + " Can't convert to array.");
        return std::nullopt;
    }
    return cell->AsList();
}

bool ConfigRow::Contains(std::string_view column) const { return Find(column).has_value(); }

void ConfigRow::Add(std::string_view column, ConfigValue value) {
    // Contains looks at bound columns and added cells alike, which keeps a name unique across
    // both.
    if (Contains(column))
        throw ConfigError("An item with the same key has already been added. Key: " + std::string(column));
    m_extra.emplace_back(std::string(column), value);
}

void ConfigRow::Clear() {
    // m_data stays set, so the store lives on until the row is bound to another one or destroyed.
    m_bound = 0;
    m_extra.clear();
}

std::string_view ConfigRow::NameAt(size_t index) const {
    if (index < m_bound) return m_data->ColumnAt(index).name;
    // Positions run through the bound columns first: with 3 bound, index 4 is m_extra[1]. Past the
    // end, at() throws std::out_of_range.
    return m_extra.at(index - m_bound).first;
}

ConfigValue ConfigRow::ValueAt(size_t index) const {
    if (index < m_bound) return m_data->Cell(index, m_row);
    return m_extra.at(index - m_bound).second;
}

// ---- ConfigTable ----

ConfigTable::RowIterator& ConfigTable::RowIterator::operator++() {
    ++m_index;
    // Past the last row nothing is rebound, so the shared row still shows the last one.
    if (m_index < m_count) m_table->UseRowByIndex(m_index);
    return *this;
}

ConfigTable::RowIterator ConfigTable::RowRange::begin() {
    if (m_started) throw ConfigError("a row enumeration cannot be restarted");
    m_started = true;
    RowIterator it(m_table, m_table->Count());
    if (it.m_count > 0) m_table->UseRowByIndex(0);
    return it;
}

bool ConfigTable::ResetData(std::shared_ptr<const ConfigData> datas) {
    _datas = std::move(datas);
    _ids = _datas ? _datas->FindColumn("id") : -1;
    // The store is kept even without an id column: Count is then 0 and IndexOf -1, but access by
    // row index still works.
    if (_ids < 0) {
        engine::Log::Error("数据表中没有id列！！");
        return false;
    }
    return true;
}

int32_t ConfigTable::Count() const { return _ids < 0 ? 0 : int32_t(_datas->ColumnAt(size_t(_ids)).size()); }

bool ConfigTable::IdMatches(size_t row, int64_t id) const {
    const ConfigData::Column& ids = _datas->ColumnAt(size_t(_ids));
    if (ids.storage == ConfigData::Storage::Integer) return ids.ints[row] == id;
    ConfigValue cell = _datas->Cell(size_t(_ids), row);
    if (cell.Kind() != ConfigValueKind::Integer)
        throw ConfigError("id of row " + std::to_string(row) + " is " + std::string(ConfigValueKindName(cell.Kind())) +
                          ", not an integer");
    return cell.AsInteger() == id;
}

int32_t ConfigTable::IndexOf(int32_t id) const {
    if (_ids < 0) return -1;
    const ConfigData::Column& ids = _datas->ColumnAt(size_t(_ids));
    if (ids.storage == ConfigData::Storage::Integer) {
        // Testing before decrementing lets the unsigned index stop at 0 without wrapping: size 3
        // visits 2, 1, 0.
        for (size_t i = ids.ints.size(); i-- > 0;)
            if (ids.ints[i] == int64_t(id)) return int32_t(i);
        return -1;
    }
    for (size_t i = ids.size(); i-- > 0;)
        if (IdMatches(i, id)) return int32_t(i);
    return -1;
}

size_t ConfigTable::FilledColumns(int32_t index) const {
    size_t columns = _datas ? _datas->ColumnCount() : 0;
    // Rows below MinRows skip the scan. With column sizes 5, 3 and 5, row 3 yields 1, the first
    // column too short for it.
    if (index >= 0 && size_t(index) < (_datas ? _datas->MinRows() : 0)) return columns;
    for (size_t c = 0; c < columns; ++c)
        if (index < 0 || size_t(index) >= _datas->ColumnAt(c).size()) return c;
    return columns;
}

ConfigRow& ConfigTable::UseRowByIndex(int32_t index) {
    // Also drops cells added to the previous row, so they cannot show up in this one.
    _row.Clear();
    if (!_datas) return _row;
    size_t filled = FilledColumns(index);
    if (filled < _datas->ColumnCount()) {
        // The columns before the short one stay in the row, as a cell-by-cell refill leaves it.
        _row.Bind(_datas, size_t(index < 0 ? 0 : index), index < 0 ? 0 : filled);
        throw ConfigError("row " + std::to_string(index) + " is outside column \"" +
                          _datas->ColumnAt(filled).name + "\"");
    }
    _row.Bind(_datas, size_t(index), filled);
    return _row;
}

ConfigRow* ConfigTable::UseRow(int32_t id) {
    int32_t index = IndexOf(id);
    if (index < 0) return nullptr;
    return &UseRowByIndex(index);
}

std::optional<ConfigRow> ConfigTable::GetRow(int32_t id) const {
    if (_ids < 0) return std::nullopt;
    size_t count = _datas->ColumnAt(size_t(_ids)).size();
    // Scans forwards, unlike IndexOf: with ids 7, 9, 7, GetRow(7) gives row 0 and UseRow(7) row 2.
    for (size_t i = 0; i < count; ++i)
        if (IdMatches(i, id)) return GetRowByIndex(int32_t(i));
    return std::nullopt;
}

ConfigRow ConfigTable::GetRowByIndex(int32_t index) const {
    ConfigRow row;
    if (!_datas) return row;
    size_t filled = FilledColumns(index);
    if (filled < _datas->ColumnCount())
        throw ConfigError("row " + std::to_string(index) + " is outside column \"" +
                          _datas->ColumnAt(filled).name + "\"");
    row.Bind(_datas, size_t(index), filled);
    return row;
}

int32_t ConfigTable::GetId(int32_t index) const {
    // Count is 0 without an id column, so this test also keeps _ids of -1 from being used as an
    // index.
    if (index < 0 || index >= Count()) return 0;
    return _datas->Cell(size_t(_ids), size_t(index)).ToInt32();
}

}  // namespace ClientFramework

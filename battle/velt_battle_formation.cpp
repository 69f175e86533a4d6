/*
 * Stores the world position of each formation slot per force and answers questions about rows,
 * columns and centres. Callers set the grid size first, because slot ids are turned into a column
 * and row with the current column count, then store positions, then query. Positions are kept by
 * column and row, not by id, so a later size change alters which slot an id names without moving
 * the stored data.
 */
#include "battle/velt_battle_formation.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/world.h"

std::map<int32_t, VeltBattleFormation::Columns_> VeltBattleFormation::s_positions;
int32_t VeltBattleFormation::s_rows = 2;
int32_t VeltBattleFormation::s_columns = 2;
// s_rowIds holds the ids along one row, so its length is the column count; s_colIds holds those
// along one column, so its length is the row count.
std::vector<int32_t> VeltBattleFormation::s_rowIds(2);
std::vector<int32_t> VeltBattleFormation::s_colIds(2);
int32_t VeltBattleFormation::s_playerForce = 0;
float VeltBattleFormation::s_defaultDis = 0;
glm::vec3 VeltBattleFormation::s_sceneCenter{0.0f};

namespace {
[[maybe_unused]] const bool g_formationReset = engine::World::AddProcessReset([] { VeltBattleFormation::Reset(); });

std::out_of_range Missing(int32_t force, int32_t column, int32_t row) {
    return std::out_of_range("[VeltBattleFormation]no slot of force " + std::to_string(force) + " at column " +
                             std::to_string(column) + ", row " + std::to_string(row));
}
}  // namespace

void VeltBattleFormation::Reset() {
    s_positions.clear();
    s_rows = s_columns = 2;
    s_rowIds.assign(2, 0);
    s_colIds.assign(2, 0);
    s_playerForce = 0;
    s_defaultDis = 0;
    s_sceneCenter = glm::vec3(0.0f);
}

void VeltBattleFormation::SetFormationSize(int32_t rows, int32_t columns, float defaultDis) {
    if (rows < 1 || columns < 1) {  // every slot id would divide by the column count
        engine::Log::Error("[SetFormationSize]bad size:" + std::to_string(rows) + "x" + std::to_string(columns));
        return;
    }
    s_rows = rows;
    s_columns = columns;
    s_defaultDis = defaultDis;
    s_rowIds.assign(size_t(std::max(columns, 0)), 0);
    s_colIds.assign(size_t(std::max(rows, 0)), 0);
}

// The remainder gives the column, with 0 standing for the last one. With 3 columns, id 5 is row 2,
// column 2, and id 6 is row 2, column 3. The row is not checked against s_rows: id 7 gives row 3
// even in a grid of 2 rows.
VeltBattleFormation::FormationRC VeltBattleFormation::FormationIDToRC(int32_t id) {
    FormationRC rc;
    rc.Row = int32_t(std::ceil(float(id) / float(s_columns)));
    int32_t column = id % s_columns;
    rc.Column = column == 0 ? s_columns : column;
    return rc;
}

void VeltBattleFormation::SetFormationPos(int32_t force, int32_t id, float x, float y, float z) {
    FormationRC rc = FormationIDToRC(id);
    s_positions[force][rc.Column][rc.Row] = glm::vec3(x, y, z);
}

// Looks up with find, since indexing the map would add an empty force instead of reporting a
// missing one.
const VeltBattleFormation::Columns_& VeltBattleFormation::Force(int32_t force) {
    auto it = s_positions.find(force);
    if (it == s_positions.end()) throw std::out_of_range("[VeltBattleFormation]no force " + std::to_string(force));
    return it->second;
}

// Averages whatever is stored, including slots kept from an earlier, larger grid. An unknown force
// gives zero here, where the row and column queries throw.
glm::vec3 VeltBattleFormation::GetFormationCenterPos(int32_t force) {
    auto it = s_positions.find(force);
    if (it == s_positions.end()) return glm::vec3(0.0f);
    glm::vec3 sum(0.0f);
    int count = 0;
    for (const auto& [column, rows] : it->second)
        for (const auto& [row, pos] : rows) {
            sum += pos;
            ++count;
        }
    return count ? sum / float(count) : glm::vec3(0.0f);
}

glm::vec3 VeltBattleFormation::GetColumnFrontPos(int32_t force, int32_t id) {
    FormationRC rc = FormationIDToRC(id);
    const Columns_& columns = Force(force);
    auto column = columns.find(1);
    if (column == columns.end()) throw Missing(force, 1, rc.Row);
    auto row = column->second.find(rc.Row);
    if (row == column->second.end()) throw Missing(force, 1, rc.Row);
    return row->second;
}

glm::vec3 VeltBattleFormation::GetRowCenter(int32_t force, int32_t id) {
    FormationRC rc = FormationIDToRC(id);
    glm::vec3 sum(0.0f);
    for (const auto& [column, rows] : Force(force)) {
        auto row = rows.find(rc.Row);
        if (row == rows.end()) throw Missing(force, column, rc.Row);
        sum += row->second;
    }
    // The divisor is the configured column count, so the result is the row's mean when the force
    // has exactly that many columns stored.
    return sum / float(s_columns);
}

// With 3 columns, id 5 lies in row 2 and the result is 4, 5, 6. Copy the vector to keep it past
// the next call.
const std::vector<int32_t>& VeltBattleFormation::GetSameRowIds(int32_t id) {
    FormationRC rc = FormationIDToRC(id);
    for (int32_t c = 1; c <= s_columns && size_t(c) <= s_rowIds.size(); ++c) s_rowIds[size_t(c - 1)] = RCToFormationID({c, rc.Row});
    return s_rowIds;
}

// With 2 rows of 3 columns, id 5 lies in column 2 and the result is 2, 5.
const std::vector<int32_t>& VeltBattleFormation::GetSameColIds(int32_t id) {
    FormationRC rc = FormationIDToRC(id);
    for (int32_t r = 1; r <= s_rows && size_t(r) <= s_colIds.size(); ++r) s_colIds[size_t(r - 1)] = RCToFormationID({rc.Column, r});
    return s_colIds;
}

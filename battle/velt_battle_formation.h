#pragma once
// The formation grid of a battle: per force, the world position of every slot of a grid of rows
// and columns. Slot ids count from 1 row by row: row r, column c is c + (r - 1) x columns.
#include <cstdint>
#include <map>
#include <vector>

#include <glm/glm.hpp>

class VeltBattleFormation {
public:
    struct FormationRC {
        int32_t Column = 1;
        int32_t Row = 1;
    };

    static void SetSceneCenter(const glm::vec3& center) { s_sceneCenter = center; }
    // Keeps every stored slot: a battle's set-up overwrites the slots it uses.
    static void SetFormationSize(int32_t rows, int32_t columns, float defaultDis);
    static void SetPlayerForce(int32_t force) { s_playerForce = force; }
    static void SetFormationPos(int32_t force, int32_t id, float x, float y, float z);

    // The mean of the force's slots; zero when it has none.
    static glm::vec3 GetFormationCenterPos(int32_t force);
    // Column 1 of the slot's row. A slot not stored throws std::out_of_range.
    static glm::vec3 GetColumnFrontPos(int32_t force, int32_t id);
    // The row's stored positions summed over the force's columns, divided by the column count.
    // A stored column without the row throws std::out_of_range.
    static glm::vec3 GetRowCenter(int32_t force, int32_t id);
    // Shared result arrays, overwritten by the next call of the same operation.
    static const std::vector<int32_t>& GetSameRowIds(int32_t id);
    static const std::vector<int32_t>& GetSameColIds(int32_t id);

    static FormationRC FormationIDToRC(int32_t id);
    static int32_t RCToFormationID(const FormationRC& rc) { return rc.Column + (rc.Row - 1) * s_columns; }

    static int32_t PlayerForce() { return s_playerForce; }
    static float DefaultDis() { return s_defaultDis; }
    static const glm::vec3& SceneCenter() { return s_sceneCenter; }
    static int32_t Rows() { return s_rows; }
    static int32_t Columns() { return s_columns; }

    // Back to the state of a new process.
    static void Reset();

private:
    using Rows_ = std::map<int32_t, glm::vec3>;
    using Columns_ = std::map<int32_t, Rows_>;
    static const Columns_& Force(int32_t force);

    static std::map<int32_t, Columns_> s_positions;
    static int32_t s_rows;
    static int32_t s_columns;
    static std::vector<int32_t> s_rowIds;
    static std::vector<int32_t> s_colIds;
    static int32_t s_playerForce;
    static float s_defaultDis;
    static glm::vec3 s_sceneCenter;
};

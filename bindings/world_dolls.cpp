// Script-facing members of the dolls, their movement and the node ranges.
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "engine/lua/render_values.h"
#include "world/doll_control.h"
#include "world/node_range.h"
#include "world/player_move_controller.h"

namespace Bindings {

namespace lua = engine::lua;

// The quoted strings are the contract with the scripts: a C++ member can be renamed without
// touching them, while a changed string breaks every script call that still uses the old name.
void RegisterWorldDolls(lua_State* L) {
    using D = DollTypeEnum;
    lua::Enum<D>(L, "DollTypeEnum",
                 {{"None", D::None}, {"Player", D::Player}, {"Pet", D::Pet}, {"Monster", D::Monster}, {"Treasure", D::Treasure},
                  {"ExploreArea", D::ExploreArea}, {"OtherPlayer", D::OtherPlayer}, {"OtherTarget", D::OtherTarget},
                  {"UIShow", D::UIShow}, {"UIShowRt", D::UIShowRt}, {"Npc", D::Npc}});
    // The second template argument names the C++ base class, so it has to follow the inheritance
    // declared in the class's own header.
    lua::Class<PlayerMoveController, engine::Behaviour>(L, "PlayerMoveController")
        .Method<&PlayerMoveController::StopWalkAni>("StopWalkAni");

    lua::Enum<eNodeRangeType>(L, "eNodeRangeType", {{"Circle", eNodeRangeType::Circle}, {"Box", eNodeRangeType::Box}});
    // Both fields bind the data members directly, so a script that writes m_fForwardAngle does not
    // pass through SetForwardAngle.
    lua::Class<NodeRange, engine::Behaviour>(L, "NodeRange")
        .Method<&NodeRange::SetRangeType>("SetRangeType")
        .Method<&NodeRange::SetRangeLength>("SetRangeLength")
        .Method<&NodeRange::GetRangeLength>("GetRangeLength")
        .Method<&NodeRange::SetForwardAngle>("SetForwardAngle")
        .Method<&NodeRange::RemoveCollider>("RemoveCollider")
        .Method<&NodeRange::ReCreateCollider>("ReCreateCollider")
        .Field<&NodeRange::m_Color>("m_Color")
        .Field<&NodeRange::m_fForwardAngle>("m_fForwardAngle");
}

}  // namespace Bindings

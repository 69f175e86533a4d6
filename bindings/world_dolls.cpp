// Script-facing members of the dolls, their movement and the node ranges.
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "world/doll_control.h"

namespace Bindings {

namespace lua = engine::lua;

void RegisterWorldDolls(lua_State* L) {
    using D = DollTypeEnum;
    lua::Enum<D>(L, "DollTypeEnum",
                 {{"None", D::None}, {"Player", D::Player}, {"Pet", D::Pet}, {"Monster", D::Monster}, {"Treasure", D::Treasure},
                  {"ExploreArea", D::ExploreArea}, {"OtherPlayer", D::OtherPlayer}, {"OtherTarget", D::OtherTarget},
                  {"UIShow", D::UIShow}, {"UIShowRt", D::UIShowRt}, {"Npc", D::Npc}});
}

}  // namespace Bindings

// The town's script-facing classes: its enumerations, the statue hologram and the town
// controller.
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "world/game_town_shader_control.h"
#include "world/town_types.h"

namespace Bindings {

namespace lua = engine::lua;

void RegisterWorldTown(lua_State* L) {
    using O = SceneObjEnum;
    lua::Enum<O>(L, "SceneObjEnum",
                 {{"None", O::None},
                  {"PF_Born", O::PF_Born},
                  {"PF_Start", O::PF_Start},
                  {"PF_Home", O::PF_Home},
                  {"PF_Arena", O::PF_Arena},
                  {"PF_RankList", O::PF_RankList},
                  {"PF_BossDoor", O::PF_BossDoor},
                  {"PF_Island", O::PF_Island},
                  {"PF_Statue", O::PF_Statue},
                  {"PF_EndlessCity", O::PF_EndlessCity},
                  {"PF_AirShip", O::PF_AirShip},
                  {"PF_SpecialAmuse", O::PF_SpecialAmuse},
                  {"PF_Institute", O::PF_Institute},
                  {"PF_Businessman", O::PF_Businessman},
                  {"PF_AwakeWay", O::PF_AwakeWay},
                  {"AF_Arena", O::AF_Arena},
                  {"AF_RankList", O::AF_RankList},
                  {"AF_BossDoor", O::AF_BossDoor},
                  {"AF_Island", O::AF_Island},
                  {"AF_EndlessCity", O::AF_EndlessCity},
                  {"AF_AirShip", O::AF_AirShip},
                  {"Npc_1", O::Npc_1},
                  {"Npc_2", O::Npc_2},
                  {"Npc_3", O::Npc_3},
                  {"Npc_4", O::Npc_4},
                  {"Npc_5", O::Npc_5},
                  {"Other_Door", O::Other_Door},
                  {"Other_Born0", O::Other_Born0},
                  {"Other_BornPet", O::Other_BornPet},
                  {"Other_StatueAnchor", O::Other_StatueAnchor},
                  {"SceneFuncObj_Num", O::SceneFuncObj_Num}});
    using M = LoadModelType;
    lua::Enum<M>(L, "LoadModelType",
                 {{"None", M::None}, {"OwnPlayer", M::OwnPlayer}, {"OtherPlayer", M::OtherPlayer}, {"Pet", M::Pet}, {"Npc", M::Npc}});
    using C = SceneClickObjTypeEnum;
    lua::Enum<C>(L, "SceneClickObjTypeEnum",
                 {{"None", C::None},
                  {"Walk", C::Walk},
                  {"PointFunc", C::PointFunc},
                  {"AreaFunc", C::AreaFunc},
                  {"OwnPlayer", C::OwnPlayer},
                  {"OwnPet", C::OwnPet},
                  {"OtherPlayer", C::OtherPlayer},
                  {"OtherPet", C::OtherPet}});

    lua::Class<GameTownShaderControl, engine::Behaviour>(L, "GameTownShaderControl")
        .Static("GetInst", [] { return GameTownShaderControl::GetInst(); })
        .Method<&GameTownShaderControl::AddHologramMaterial>("AddHologramMaterial")
        .Method<&GameTownShaderControl::RemoveHologramMaterial>("RemoveHologramMaterial");
}

}  // namespace Bindings

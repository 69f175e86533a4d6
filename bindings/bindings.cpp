/*
 * Fills one Lua state with the script-facing classes by running the registration groups in a fixed
 * order, engine groups first and battle groups last, so that later groups can name earlier classes
 * as their bases.
 */
#include "bindings/bindings.h"

namespace Bindings {

void RegisterAll(lua_State* L) {
    RegisterEngine(L);
    RegisterRender(L);
    RegisterEngineUI(L);
    RegisterMaths(L);
    RegisterSimulation(L);
    RegisterCore(L);
    RegisterEntryPoints(L);
    RegisterResources(L);
    RegisterUI(L);
    RegisterUIDialogs(L);
    RegisterWidgets(L);
    RegisterLaunch(L);
    RegisterLogin(L);
    RegisterDevice(L);
    RegisterWorld(L);
    RegisterWorldTown(L);
    RegisterWorldHubs(L);
    RegisterWorldDolls(L);
    RegisterWorldAdventure(L);
    RegisterBattle(L);
    RegisterBattleModels(L);
    RegisterBattleCommands(L);
}

}  // namespace Bindings

#pragma once
// Registration of every script-facing class, one file per source folder.
#include <lua.hpp>

namespace Bindings {

// Everything below, in layer order; the Lua host calls it through its start-up setup.
void RegisterAll(lua_State* L);

void RegisterEngine(lua_State* L);
void RegisterRender(lua_State* L);
void RegisterEngineUI(lua_State* L);
void RegisterMaths(lua_State* L);
void RegisterSimulation(lua_State* L);
void RegisterCore(lua_State* L);
void RegisterEntryPoints(lua_State* L);
void RegisterResources(lua_State* L);
void RegisterUI(lua_State* L);
void RegisterUIDialogs(lua_State* L);
void RegisterWidgets(lua_State* L);
void RegisterLaunch(lua_State* L);
void RegisterLogin(lua_State* L);
void RegisterDevice(lua_State* L);
void RegisterWorld(lua_State* L);
void RegisterWorldTown(lua_State* L);
void RegisterWorldHubs(lua_State* L);
void RegisterWorldDolls(lua_State* L);
void RegisterWorldAdventure(lua_State* L);
void RegisterBattle(lua_State* L);
void RegisterBattleModels(lua_State* L);
void RegisterBattleCamera(lua_State* L);
void RegisterBattleCommands(lua_State* L);

}  // namespace Bindings

#pragma once
// The core services' registrations (bindings/core_services.cpp).
#include "core/util.h"
#include "engine/lua/binding.h"

namespace Bindings {

// Util's members beside CallMethod, added to the class the core registration makes.
void RegisterUtilMembers(engine::lua::Class<ClientFramework::Util>& util);
// AppConst, PlayerPrefsX, DailyFlag, StringConst, FileCacheManager, FTPTool, ThreadManager,
// ZQProfiler and LuaProfiler.
void RegisterCoreServices(lua_State* L);

}  // namespace Bindings

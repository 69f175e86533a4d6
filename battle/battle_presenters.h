#pragma once
// Installs the battle folder's presenters (dialogue manager, model views) as the scripts'
// LuaHelper getters.
namespace BattlePresenters {
void Install();
}

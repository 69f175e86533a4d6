#pragma once
// Points the lower folders at the dialogs: the Lua start's waiting overlay, the reset's fade,
// the game manager's tween defaults, the bundle manager's OK box and the script download
// manager's overlay and retry box.
namespace UIDialogs {
// The dialogs' components by type name, for their templates.
void RegisterTypes();
void InstallHooks();
}  // namespace UIDialogs

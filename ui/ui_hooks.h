#pragma once
// Points what the lower folders call at the UI framework: the UI camera of the core helpers,
// the resource manager's load of the UI tables, the bundle manager's row lookup, and the
// reset's clearing of the panels and release of the screen switch.
namespace UIFramework {
void InstallHooks();
}

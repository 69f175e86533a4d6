#pragma once
// Installs what the core calls in the folders above it: the fourteen start-up managers, the
// seven game modules and the launch-cycle hooks.
namespace ClientWiring {
void Install();
// The scripts' entry points' targets and the login flow's dialogs (part of Install).
void InstallScriptServices();
// The SDK manager's way to the login flow and the player (part of Install).
void InstallSdkLoginSide();
}

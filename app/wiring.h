#pragma once
// Installs what the core calls in the folders above it: the fourteen start-up managers, the
// seven game modules and the launch-cycle hooks.
namespace ClientWiring {
void Install();
}

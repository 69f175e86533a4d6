#pragma once
// The battle's side of what the world asks of it (world/battle_services.h) and the UI's read of
// a doll's head mark; the client installs both at start-up.
namespace VeltWorldServices {
void Install();
}

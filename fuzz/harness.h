#pragma once
// What the harnesses share, and the entry points of those in client_targets.cpp (targets.h says
// what each reads).
#include <cstddef>
#include <cstdint>

namespace engine {
class World;
}

namespace fuzz {

// The engine's process world and a quiet log, made at the first call.
engine::World& Engine();

bool LaunchFile(const uint8_t* data, size_t size);
bool ClientConfig(const uint8_t* data, size_t size);
bool FileList(const uint8_t* data, size_t size);
bool ChatHistory(const uint8_t* data, size_t size);
bool Markup(const uint8_t* data, size_t size);
bool BadWords(const uint8_t* data, size_t size);
bool LoginMessage(const uint8_t* data, size_t size);

}  // namespace fuzz

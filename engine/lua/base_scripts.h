#pragma once
namespace engine::lua {
// The base chunk; called with the native support table as its one argument.
const char* BaseScript();
}

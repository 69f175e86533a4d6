#pragma once
// The one checked join for paths built from names that come from downloads or scripts.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// True when the name is a relative path that stays inside any folder it is joined to:
// not empty, not absolute, no ".." component, no backslash, no drive letter, no NUL.
bool IsSafeRelativeName(std::string_view name);

// base + "/" + name when the name is safe (duplicate separators folded); nothing otherwise.
std::optional<std::string> SafeJoin(std::string_view base, std::string_view name);

// Joins two path pieces with exactly one "/" between them; no checks.
std::string JoinPath(std::string_view a, std::string_view b);

}  // namespace engine

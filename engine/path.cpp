/*
 * Vets a relative name piece by piece and joins paths purely as text; the disk is never consulted.
 */
#include "engine/path.h"

namespace engine {

bool IsSafeRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The <= also visits the empty piece after a trailing slash. "a/../b" is refused at its second
    // piece, while "a..b" is a single piece and passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    std::string out(a);
    while (!out.empty() && out.back() == '/') out.pop_back();
    size_t skip = 0;
    while (skip < b.size() && b[skip] == '/') ++skip;
    // If a held only slashes, out is empty by now and the root slash is restored.
    if (!out.empty() || a.starts_with('/')) out += '/';
    out.append(b.substr(skip));
    return out;
}

std::optional<std::string> SafeJoin(std::string_view base, std::string_view name) {
    if (!IsSafeRelativeName(name)) return std::nullopt;
    return JoinPath(base, name);
}

}  // namespace engine

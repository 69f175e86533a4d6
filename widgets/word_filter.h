#pragma once
// The client's one bad-word filter: the matcher filled from the table "normal/BadWords" at each
// Lua start and dropped at each reset. Without a matcher it finds nothing and masks nothing;
// the non-text rule needs no word list.
#include <memory>
#include <string>
#include <string_view>

#include "engine/text/bad_words.h"

class WordFilter {
public:
    static WordFilter& Instance();

    const std::string kConfigPath = "normal/BadWords";

    // A new matcher with the "string" cell of every row, in row order. False (logged) when the
    // table cannot be read or parsed; the words added before the failure stay.
    bool Initialize();
    void Release() { fastFilter.reset(); }
    bool HasMatcher() const { return fastFilter != nullptr; }

    bool HasFilterWord(std::string_view text) const;
    std::string Filter(std::string_view text, char32_t mask = U'*') const;
    bool HasNontext(std::string_view text) const;

private:
    WordFilter() = default;
    std::unique_ptr<engine::text::BadWordMatcher> fastFilter;
};

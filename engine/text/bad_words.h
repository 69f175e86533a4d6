#pragma once
// The bad-word matcher: every listed word found in a text in one pass (Aho-Corasick over the
// UTF-8 bytes, ASCII letters folded to lower case on both sides), and the rule of which
// characters count as text in a player-entered name.
//
// Words are compiled into the automaton on the first query after an add. Masking replaces each
// character that any occurrence covers, overlapping occurrences included; an empty word is
// skipped. Main thread only (a query may compile).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::text {

class BadWordMatcher {
public:
    BadWordMatcher();

    void AddWord(std::string_view word);
    size_t wordCount() const { return m_words; }

    // Some listed word occurs in the text.
    bool HasBadWord(std::string_view text) const;
    // The text with every character covered by an occurrence replaced by the mask (U+FFFD for a
    // mask that is no character).
    std::string Replace(std::string_view text, char32_t mask) const;

    // Letters and digits of ASCII, Latin letters U+00C0-U+024F (not the signs × and ÷), kana,
    // CJK ideographs (extension A and compatibility ones included) and Hangul are text.
    static bool IsTextChar(char32_t c);
    // The text holds a character that is not text: spaces, punctuation, symbols, emoji,
    // controls, or bytes that are not UTF-8.
    static bool HasNonText(std::string_view text);

private:
    // The shallowest nodes (in breadth-first numbering, a prefix of the ids) get a dense row of
    // moves with failures folded in, as many as fit this many entries: every failure chain ends
    // in one, so a move costs a few lookups whatever the list's size, and a short list is a
    // plain automaton.
    static constexpr size_t kDenseBudget = size_t(1) << 16;

    // A compiled node in 16 bytes: a move past the dense rows reads nothing else unless the node
    // has several children.
    struct Node {
        int32_t fail = 0;
        int32_t longest = 0;  // the longest word ending here (0: none)
        int32_t edge = 0;     // the sole child, or the first of its edges
        uint8_t edgeCount = 0;
        uint8_t soleClass = 0;
    };
    struct Edge {
        int32_t target;
        uint8_t cls;
    };

    int32_t Child(int32_t node, uint8_t cls) const;
    int32_t Next(int32_t state, uint8_t cls) const;
    // Runs the automaton over the text; onHit (last byte, length of the longest word ending
    // there) returns false to stop.
    template <class OnHit>
    void Scan(std::string_view text, OnHit&& onHit) const;
    void Compile() const;

    // The trie as words are added: (parent << 8 | folded byte) -> child.
    std::unordered_map<uint64_t, int32_t> m_trie;
    std::vector<int32_t> m_depth;
    std::vector<bool> m_terminal;
    size_t m_words = 0;

    // Compiled, nodes numbered breadth first. Bytes map to classes (0: in no word; ASCII
    // letters folded).
    mutable std::array<uint8_t, 256> m_classOf{};
    mutable int32_t m_classCount = 1;
    mutable int32_t m_denseCount = 0;      // nodes below this id have a dense row
    mutable std::vector<int32_t> m_dense;  // node * classes + class -> node
    mutable std::vector<Node> m_nodes;
    // A bit per node: some word ends there. Small enough to stay in the nearest cache, so the
    // scan reads a node only where it moves through it or hits.
    mutable std::vector<uint64_t> m_ends;
    // The children of nodes with more than one, each node's sorted by class.
    mutable std::vector<Edge> m_edges;
    mutable bool m_dirty = false;
};

}  // namespace engine::text

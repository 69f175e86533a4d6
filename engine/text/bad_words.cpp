#include "engine/text/bad_words.h"

#include <algorithm>

#include "engine/text/utf16.h"

namespace engine::text {

namespace {

inline uint8_t Fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + ('a' - 'A')) : b; }

inline uint64_t Key(int32_t parent, uint8_t byte) { return (uint64_t(uint32_t(parent)) << 8) | byte; }

}  // namespace

BadWordMatcher::BadWordMatcher() {
    m_depth.push_back(0);
    m_terminal.push_back(false);
}

void BadWordMatcher::AddWord(std::string_view word) {
    if (word.empty()) return;
    int32_t node = 0;
    for (char ch : word) {
        auto [it, added] = m_trie.try_emplace(Key(node, Fold(uint8_t(ch))), int32_t(m_depth.size()));
        if (added) {
            m_depth.push_back(m_depth[size_t(node)] + 1);
            m_terminal.push_back(false);
        }
        node = it->second;
    }
    m_terminal[size_t(node)] = true;
    ++m_words;
    m_dirty = true;
}

[[gnu::always_inline]] inline int32_t BadWordMatcher::Child(int32_t node, uint8_t cls) const {
    const Node& n = m_nodes[size_t(node)];
    if (n.edgeCount <= 1) return n.edgeCount == 1 && n.soleClass == cls ? n.edge : -1;
    const Edge* first = m_edges.data() + n.edge;
    const Edge* last = first + n.edgeCount;
    const Edge* p = n.edgeCount <= 8 ? std::find_if(first, last, [cls](const Edge& e) { return e.cls == cls; })
                                     : std::lower_bound(first, last, cls, [](const Edge& e, uint8_t c) { return e.cls < c; });
    return p != last && p->cls == cls ? p->target : -1;
}

int32_t BadWordMatcher::Next(int32_t state, uint8_t cls) const {
    while (state >= m_denseCount) {
        int32_t child = Child(state, cls);
        if (child >= 0) return child;
        state = m_nodes[size_t(state)].fail;
    }
    return m_dense[size_t(state) * size_t(m_classCount) + cls];
}

template <class OnHit>
void BadWordMatcher::Scan(std::string_view text, OnHit&& onHit) const {
    const int32_t* dense = m_dense.data();
    const Node* nodes = m_nodes.data();
    const uint64_t* ends = m_ends.data();
    const size_t classes = size_t(m_classCount);
    const int32_t denseCount = m_denseCount;
    int32_t state = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t cls = m_classOf[uint8_t(text[i])];
        for (;;) {
            if (state < denseCount) {
                state = dense[size_t(state) * classes + cls];
                break;
            }
            int32_t child = Child(state, cls);
            if (child >= 0) {
                state = child;
                break;
            }
            state = nodes[state].fail;
        }
        if ((ends[size_t(state) >> 6] >> (state & 63) & 1) != 0 && !onHit(i, nodes[state].longest)) return;
    }
}

void BadWordMatcher::Compile() const {
    const size_t nodes = m_depth.size();
    // Classes: one per folded byte some word holds (at most 230: no upper-case letter is one);
    // upper-case letters share their lower case's.
    m_classOf.fill(0);
    m_classCount = 1;
    for (const auto& [key, child] : m_trie) {
        auto b = uint8_t(key & 0xFF);
        if (m_classOf[b] == 0) m_classOf[b] = uint8_t(m_classCount++);
    }
    for (int b = 'A'; b <= 'Z'; ++b) m_classOf[size_t(b)] = m_classOf[size_t(b + ('a' - 'A'))];

    // The trie's edges by parent and class, then the nodes numbered breadth first.
    std::vector<std::pair<uint64_t, int32_t>> edges;
    edges.reserve(m_trie.size());
    for (const auto& [key, child] : m_trie) edges.emplace_back((key >> 8 << 8) | m_classOf[key & 0xFF], child);
    std::sort(edges.begin(), edges.end());
    std::vector<size_t> firstOf(nodes + 1, edges.size());
    for (size_t i = edges.size(); i-- > 0;) firstOf[size_t(edges[i].first >> 8)] = i;
    for (size_t n = nodes; n-- > 0;) firstOf[n] = std::min(firstOf[n], firstOf[n + 1]);
    std::vector<int32_t> order{0};  // new id -> trie id
    order.reserve(nodes);
    m_nodes.assign(nodes, Node{});
    m_edges.clear();
    for (size_t head = 0; head < order.size(); ++head) {
        auto old = size_t(order[head]);
        Node& node = m_nodes[head];
        node.edgeCount = uint8_t(firstOf[old + 1] - firstOf[old]);
        if (node.edgeCount == 1) {
            node.soleClass = uint8_t(edges[firstOf[old]].first & 0xFF);
            node.edge = int32_t(order.size());
        } else {
            node.edge = int32_t(m_edges.size());
        }
        for (size_t i = firstOf[old]; i < firstOf[old + 1]; ++i) {
            if (node.edgeCount > 1) m_edges.push_back({int32_t(order.size()), uint8_t(edges[i].first & 0xFF)});
            order.push_back(edges[i].second);
        }
    }
    // Dense rows for whole depths, as far as the budget goes (the root's always).
    m_denseCount = 1;
    for (size_t n = 1; n < nodes && (n + 1) * size_t(m_classCount) <= kDenseBudget; ++n)
        if (n + 1 == nodes || m_depth[size_t(order[n + 1])] != m_depth[size_t(order[n])]) m_denseCount = int32_t(n + 1);

    // In id order a node's failure is shallower, so its moves are final when it is read.
    m_dense.assign(size_t(m_denseCount) * size_t(m_classCount), 0);
    auto setChildFails = [this](size_t u, int32_t child, uint8_t cls) {
        m_nodes[size_t(child)].fail = u == 0 ? 0 : Next(m_nodes[u].fail, cls);
    };
    for (size_t u = 0; u < nodes; ++u) {
        const int32_t fail = m_nodes[u].fail;
        auto old = size_t(order[u]);
        m_nodes[u].longest = m_terminal[old] ? m_depth[old] : (u == 0 ? 0 : m_nodes[size_t(fail)].longest);
        if (u < size_t(m_denseCount)) {
            int32_t* row = m_dense.data() + u * size_t(m_classCount);
            for (int32_t c = 1; c < m_classCount; ++c) {
                int32_t child = Child(int32_t(u), uint8_t(c));
                row[c] = child >= 0 ? child : (u == 0 ? 0 : Next(fail, uint8_t(c)));
            }
        }
        const Node& node = m_nodes[u];
        if (node.edgeCount == 1) {
            setChildFails(u, node.edge, node.soleClass);
        } else {
            for (int32_t i = 0; i < node.edgeCount; ++i) {
                const Edge& e = m_edges[size_t(node.edge + i)];
                setChildFails(u, e.target, e.cls);
            }
        }
    }
    m_ends.assign((nodes + 63) / 64, 0);
    for (size_t u = 0; u < nodes; ++u)
        if (m_nodes[u].longest > 0) m_ends[u >> 6] |= uint64_t(1) << (u & 63);
    m_dirty = false;
}

bool BadWordMatcher::HasBadWord(std::string_view text) const {
    if (m_words == 0) return false;
    if (m_dirty) Compile();
    bool found = false;
    Scan(text, [&found](size_t, int32_t) { return !(found = true); });
    return found;
}

std::string BadWordMatcher::Replace(std::string_view text, char32_t mask) const {
    if (m_words == 0) return std::string(text);
    if (m_dirty) Compile();
    // The union of the occurrences as byte ranges [first, last], in text order. The longest
    // occurrence ending at a byte holds the shorter ones ending there; ends increase, so a new
    // one can only swallow ranges at the back.
    std::vector<std::pair<size_t, size_t>> ranges;
    Scan(text, [&ranges](size_t last, int32_t length) {
        size_t first = last + 1 - size_t(length);
        while (!ranges.empty() && first <= ranges.back().second) {
            first = std::min(first, ranges.back().first);
            ranges.pop_back();
        }
        ranges.emplace_back(first, last);
        return true;
    });
    if (ranges.empty()) return std::string(text);

    std::string maskText;
    AppendUtf8(maskText, mask);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;  // the next character to write starts here
    for (auto [first, last] : ranges) {
        if (last < pos) continue;  // inside a character already masked
        // The character holding the first covered byte: a byte that continues a sequence may
        // belong to one that starts before it.
        size_t charStart = std::max(first, pos);
        if ((uint8_t(text[charStart]) & 0xC0) == 0x80) {
            for (size_t p = pos, size = 1; p <= charStart; p += size) {
                DecodeUtf8(text, p, size);
                if (p + size > charStart) {
                    charStart = p;
                    break;
                }
            }
        }
        out.append(text.substr(pos, charStart - pos));
        // One mask per character that has a covered byte.
        for (pos = charStart; pos <= last;) {
            size_t size = 1;
            if (uint8_t(text[pos]) >= 0x80) DecodeUtf8(text, pos, size);
            out += maskText;
            pos += size;
        }
    }
    out.append(text.substr(pos));
    return out;
}

bool BadWordMatcher::IsTextChar(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c >= 0x00C0 && c <= 0x024F) return c != 0x00D7 && c != 0x00F7;
    if (c >= 0x3041 && c <= 0x3096) return true;              // hiragana
    if (c >= 0x3099 && c <= 0x309F) return true;              // voicing marks, iteration marks
    if (c >= 0x30A1 && c <= 0x30FF) return c != 0x30FB;       // katakana (not the middle dot)
    if (c >= 0x31F0 && c <= 0x31FF) return true;              // small katakana extension
    if (c >= 0x3400 && c <= 0x4DBF) return true;              // CJK extension A
    if (c >= 0x4E00 && c <= 0x9FFF) return true;              // CJK unified ideographs
    if (c >= 0xF900 && c <= 0xFAFF) return true;              // CJK compatibility ideographs
    if (c >= 0xAC00 && c <= 0xD7A3) return true;              // Hangul syllables
    if (c >= 0x1100 && c <= 0x11FF) return true;              // Hangul jamo
    if (c >= 0x3131 && c <= 0x318E) return true;              // Hangul compatibility jamo
    return false;
}

bool BadWordMatcher::HasNonText(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        size_t size = 1;
        char32_t c = DecodeUtf8(text, pos, size);
        // A bad byte decodes as U+FFFD, which is no text character either.
        if (!IsTextChar(c)) return true;
        pos += size;
    }
    return false;
}

}  // namespace engine::text

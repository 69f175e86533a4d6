#pragma once
// A list of listeners raised by UI controls (clicks, value changes, end of edit). Listeners are
// removed by the id AddListener returned; raising runs a copy of the list, so a listener may add
// or remove listeners (an added one runs from the next raise, a removed one not in this one).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
template <class T>
struct IsFunction : std::false_type {};
template <class Sig>
struct IsFunction<std::function<Sig>> : std::true_type {};
}  // namespace detail

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Id = uint64_t;

    Id AddListener(Listener fn) {
        Add({++m_next, std::make_shared<Listener>(std::move(fn))});
        return m_next;
    }
    // A lambda or other function object is kept in one block with the wrapper that calls it: one
    // allocation instead of the wrapper's own and the block's.
    template <class F>
        requires(std::is_class_v<std::decay_t<F>> && !detail::IsFunction<std::decay_t<F>>::value &&
                 std::is_invocable_v<std::decay_t<F>&, Args...>)
    Id AddListener(F&& fn) {
        struct Held {
            explicit Held(F&& f) : fn(std::forward<F>(f)) {}
            std::decay_t<F> fn;
            Listener call;
        };
        auto held = std::make_shared<Held>(std::forward<F>(fn));
        held->call = std::ref(held->fn);  // a reference fits in the wrapper's own buffer
        Listener* call = &held->call;
        Add({++m_next, std::shared_ptr<Listener>(std::move(held), call)});
        return m_next;
    }
    // A removed listener's entry stays, empty, until half the list is such: a font's thousands of
    // texts come and go by the frame, without a shift of the list for each.
    void RemoveListener(Id id) {
        if (m_one.fn && m_one.id == id) m_one = {};
        auto it = Find(id);
        if (it == m_listeners.end()) return;
        // Let go of once the list is whole again: what it held may remove listeners as it goes.
        std::shared_ptr<Listener> gone = std::move(it->fn);
        if (++m_removed * 2 > m_listeners.size()) {
            std::erase_if(m_listeners, [](const Entry& e) { return !e.fn; });
            m_removed = 0;
        }
    }
    void RemoveAllListeners() {
        m_one = {};
        m_listeners.clear();
        m_removed = 0;
    }
    int listenerCount() const { return int(m_listeners.size() - m_removed) + (m_one.fn ? 1 : 0); }

    void Invoke(Args... args) {
        if (m_one.fn || (m_listeners.size() == 1 && m_removed == 0)) {
            // The usual control: one listener, held while it runs (it may remove itself).
            std::shared_ptr<Listener> fn = m_one.fn ? m_one.fn : m_listeners.front().fn;
            if (*fn) (*fn)(args...);
            return;
        }
        if (m_listeners.size() == m_removed) return;
        std::vector<Entry> copy = m_listeners;
        for (const Entry& e : copy)
            if (e.fn && Find(e.id) != m_listeners.end() && *e.fn) (*e.fn)(args...);
    }

private:
    struct Entry {
        Id id = 0;
        std::shared_ptr<Listener> fn;
    };
    // The list is in the order listeners came, so by ascending id: a font's thousands of texts
    // are found by halving, not by a scan per removal or per listener raised.
    typename std::vector<Entry>::iterator Find(Id id) {
        auto it = std::lower_bound(m_listeners.begin(), m_listeners.end(), id, [](const Entry& e, Id v) { return e.id < v; });
        return it != m_listeners.end() && it->id == id && it->fn ? it : m_listeners.end();
    }
    // A sole listener is kept in m_one, so a control with one listener allocates no list; a
    // second one moves both into the list, in the order they came.
    void Add(Entry e) {
        if (!m_one.fn && m_listeners.size() == m_removed) {
            m_listeners.clear();
            m_removed = 0;
            m_one = std::move(e);
            return;
        }
        if (m_one.fn) {
            m_listeners.push_back(std::move(m_one));
            m_one = {};
        }
        m_listeners.push_back(std::move(e));
    }
    Entry m_one;
    std::vector<Entry> m_listeners;
    size_t m_removed = 0;  // entries of m_listeners let go of, not yet erased
    Id m_next = 0;
};

}  // namespace engine

#pragma once
// A list of listeners raised by UI controls (clicks, value changes, end of edit). Listeners are
// removed by the id AddListener returned; raising runs a copy of the list, so a listener may add
// or remove listeners (an added one runs from the next raise, a removed one not in this one).
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Id = uint64_t;

    Id AddListener(Listener fn) {
        m_listeners.push_back({++m_next, std::make_shared<Listener>(std::move(fn))});
        return m_next;
    }
    void RemoveListener(Id id) { std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; }); }
    void RemoveAllListeners() { m_listeners.clear(); }
    int listenerCount() const { return int(m_listeners.size()); }

    void Invoke(Args... args) {
        if (m_listeners.empty()) return;
        if (m_listeners.size() == 1) {
            // The usual control: one listener, held while it runs (it may remove itself).
            std::shared_ptr<Listener> fn = m_listeners.front().fn;
            if (*fn) (*fn)(args...);
            return;
        }
        std::vector<Entry> copy = m_listeners;
        for (const Entry& e : copy) {
            bool stillThere = false;
            for (const Entry& now : m_listeners)
                if (now.id == e.id) stillThere = true;
            if (stillThere && *e.fn) (*e.fn)(args...);
        }
    }

private:
    struct Entry {
        Id id;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> m_listeners;
    Id m_next = 0;
};

}  // namespace engine

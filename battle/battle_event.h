#pragma once
// A multicast event of the battle presentation. A raise calls every handler subscribed when it
// began, in subscription order, so a handler may unsubscribe itself (or others) while it runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class... A>
class BattleEvent {
public:
    using Handler = std::function<void(A...)>;
    using Id = uint64_t;

    // The id removes the handler again; 0 for no handler.
    Id Add(Handler handler) {
        if (!handler) return 0;
        m_handlers.emplace_back(++m_lastId, std::make_shared<Handler>(std::move(handler)));
        return m_lastId;
    }
    void Remove(Id id) {
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
            if (it->first == id) {
                m_handlers.erase(it);
                return;
            }
    }
    void Raise(A... args) const {
        if (m_handlers.empty()) return;
        std::vector<std::shared_ptr<Handler>> snapshot;
        snapshot.reserve(m_handlers.size());
        for (const auto& entry : m_handlers) snapshot.push_back(entry.second);
        for (const auto& handler : snapshot) (*handler)(args...);
    }
    size_t Count() const { return m_handlers.size(); }
    void Clear() { m_handlers.clear(); }

private:
    std::vector<std::pair<Id, std::shared_ptr<Handler>>> m_handlers;
    Id m_lastId = 0;
};

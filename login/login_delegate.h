#pragma once
// A multicast callback list: native listeners add and remove themselves by token; a script's
// assignment replaces the whole list with its one function, as assigning a delegate does.
#include <functional>
#include <utility>
#include <vector>

#include "engine/lua/refs.h"

template <class... A>
class LoginDelegate {
public:
    using Fn = std::function<void(A...)>;

    int Add(Fn fn) {
        int token = ++m_next;
        m_listeners.push_back({token, std::move(fn)});
        return token;
    }
    void Remove(int token) {
        std::erase_if(m_listeners, [token](const Entry& e) { return e.token == token; });
    }
    bool empty() const { return m_listeners.empty(); }
    // Every listener, in the order added; a listener may add or remove listeners meanwhile.
    void Invoke(A... args) const {
        std::vector<Entry> listeners = m_listeners;
        for (const Entry& e : listeners) e.fn(args...);
    }
    // The script's assignment (nil empties the list).
    void Assign(engine::lua::LuaFunction script) {
        m_listeners.clear();
        m_script = script;
        if (script.valid()) Add([script](A... args) { script.Call(args...); });
    }
    const engine::lua::LuaFunction& script() const { return m_script; }

private:
    struct Entry {
        int token;
        Fn fn;
    };
    std::vector<Entry> m_listeners;
    engine::lua::LuaFunction m_script;
    int m_next = 0;
};

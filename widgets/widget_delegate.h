#pragma once
// What the widgets hold for their callers: a single-cast delegate that native code sets to a
// function and scripts set to a Lua function (with an optional self table, passed first), and
// the order every item callback follows: the native callback, then the script function with
// the widget's self table first when one is set.
#include <functional>
#include <utility>

#include "engine/lua/refs.h"
#include "engine/lua/stack.h"

namespace Widgets {

using engine::lua::LuaFunction;
using engine::lua::LuaTable;

// A script callback given the self table first when there is one.
template <class... A>
void CallScript(const LuaFunction& fn, const LuaTable& self, const A&... args) {
    if (!fn.valid()) return;
    if (self.valid())
        fn.Call(self, args...);
    else
        fn.Call(args...);
}

template <class... A>
class Delegate {
public:
    using Fn = std::function<void(A...)>;

    Delegate() = default;
    // Clones of a template start without handlers, as the delegate is not part of the template.
    Delegate(const Delegate&) {}
    Delegate& operator=(const Delegate&) = delete;

    // The native assignment: replaces whatever was set (a script function is released).
    Delegate& operator=(Fn fn) {
        m_script.reset();
        m_self.reset();
        m_fn = std::move(fn);
        return *this;
    }
    // The script assignment; an empty function clears the delegate.
    void Assign(LuaFunction fn, LuaTable self = {}) {
        AssignWith(fn, self, [fn, self](A... args) { CallScript(fn, self, args...); });
    }
    // The same with the call made by the binding layer (for arguments it converts itself).
    void AssignWith(LuaFunction fn, LuaTable self, Fn call) {
        m_script = std::move(fn);
        m_self = m_script.valid() ? std::move(self) : LuaTable();
        m_fn = m_script.valid() ? std::move(call) : Fn();
    }
    void reset() { *this = Fn(); }

    explicit operator bool() const { return bool(m_fn); }
    const LuaFunction& script() const { return m_script; }
    const LuaTable& self() const { return m_self; }

    void operator()(A... args) const {
        if (m_fn) m_fn(args...);
    }

private:
    Fn m_fn;
    LuaFunction m_script;
    LuaTable m_self;
};

// The item callback order of every recycling list: native first, then the script.
template <class Native, class... A>
void CallItem(const Native& native, const LuaFunction& script, const LuaTable& self, const A&... args) {
    if (native) native(args...);
    CallScript(script, self, args...);
}

}  // namespace Widgets

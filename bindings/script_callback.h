#pragma once
// Script functions held as native callbacks, so reading a callback back gives the function.
#include <functional>
#include <utility>

#include "engine/lua/binding.h"

namespace Bindings {

template <class... A>
struct ScriptCallback {
    engine::lua::LuaFunction fn;
    void operator()(A... args) const { fn.Call(args...); }
};

template <class... A>
std::function<void(A...)> FromScript(engine::lua::LuaFunction fn) {
    if (!fn.valid()) return nullptr;
    return ScriptCallback<A...>{std::move(fn)};
}

template <class... A>
engine::lua::LuaFunction ToScript(const std::function<void(A...)>& f) {
    const auto* held = f.template target<ScriptCallback<A...>>();
    return held ? held->fn : engine::lua::LuaFunction();
}

}  // namespace Bindings

#pragma once
// Registration of native classes and enumerations with a Lua state.
//
//   lua::Class<GameObject, Object>(L, "GameObject")
//       .Method<&GameObject::SetActive>("SetActive")
//       .Property<&GameObject::activeSelf>("activeSelf")
//       .Static("Find", [](std::string_view name) { return GameObject::Find(name); });
//
// Every bound function runs behind one boundary: C++ exceptions (argument errors included) are
// caught there and become Lua errors after the native frame's destructors ran. Member lookup is
// a Lua closure over flat tables (methods, getters, setters) chained to the base class, so a
// method call costs one table lookup and the call itself.
#include <initializer_list>
#include <tuple>
#include <utility>

#include "engine/lua/class.h"
#include "engine/lua/refs.h"
#include "engine/lua/stack.h"
#include "engine/lua/state.h"

namespace engine::lua {

// Where, under the client framework's folder, an editor keeps the sources generated for this
// binding layer (the editor's runtime check wants it present and not empty).
inline constexpr const char* kGeneratedSourceFolder = "LuaBinding/Generated/";

// ---- call boundary ----

// Pushes "<call name>: <what>" as the error value.
void PushCallError(lua_State* L, const char* what);

template <class Body>
inline int Guard(lua_State* L, Body&& body) {
    int n;
    {
        try {
            n = body();
        } catch (const std::exception& e) {
            PushCallError(L, e.what());
            n = -1;
        }
    }
    if (n < 0) return lua_error(L);
    return n;
}

// ---- signatures ----

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Params = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Params = std::tuple<C&, A...>;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> {
    using Ret = R;
    using Params = std::tuple<const C&, A...>;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...) const> {};

// A stateless lambda: its call operator without the closure.
template <class F>
struct LambdaTraits;
template <class L, class R, class... A>
struct LambdaTraits<R (L::*)(A...) const> {
    using Ret = R;
    using Params = std::tuple<A...>;
};
template <class F>
struct CallableTraits : LambdaTraits<decltype(&F::operator())> {};

template <class R>
int PushResult(lua_State* L, R&& r) {
    using D = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (requires { std::tuple_size<D>::value; }) {
        std::apply([L](const auto&... v) { PushAll(L, v...); }, r);
        return int(std::tuple_size_v<D>);
    } else {
        StackOf<R>::Push(L, r);
        return 1;
    }
}

template <class Ret, class Params, class Fn, size_t... I>
int CallWith(lua_State* L, Fn&& fn, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<Ret>) {
        std::invoke(fn, StackOf<std::tuple_element_t<I, Params>>::Get(L, int(I) + 1)...);
        return 0;
    } else {
        return PushResult<Ret>(L, std::invoke(fn, StackOf<std::tuple_element_t<I, Params>>::Get(L, int(I) + 1)...));
    }
}

template <class Traits, class Fn>
int CallTraits(lua_State* L, Fn&& fn) {
    using Params = typename Traits::Params;
    return CallWith<typename Traits::Ret, Params>(L, std::forward<Fn>(fn),
                                                  std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <class Params, size_t... I>
bool MatchesWith(lua_State* L, std::index_sequence<I...>) {
    return lua_gettop(L) == int(sizeof...(I)) && (StackOf<std::tuple_element_t<I, Params>>::Is(L, int(I) + 1) && ...);
}

template <class Traits>
bool Matches(lua_State* L) {
    using Params = typename Traits::Params;
    return MatchesWith<Params>(L, std::make_index_sequence<std::tuple_size_v<Params>>{});
}

// ---- thunks ----

template <auto F>
int FnThunk(lua_State* L) {
    return Guard(L, [L] { return CallTraits<FnTraits<decltype(F)>>(L, F); });
}

template <class F>
int LambdaThunk(lua_State* L) {
    return Guard(L, [L] { return CallTraits<CallableTraits<F>>(L, F{}); });
}

[[noreturn]] void ThrowNoOverload(lua_State* L);

template <class... F>
int OverloadThunk(lua_State* L) {
    return Guard(L, [L] {
        int n = -2;
        (void)((Matches<CallableTraits<F>>(L) ? (n = CallTraits<CallableTraits<F>>(L, F{}), true) : false) || ...);
        if (n == -2) ThrowNoOverload(L);
        return n;
    });
}

template <auto M>
struct FieldAccess;
template <class C, class V, V C::*M>
struct FieldAccess<M> {
    static int Get(lua_State* L) {
        return Guard(L, [L] {
            StackOf<V>::Push(L, Stack<C>::Get(L, 1).*M);
            return 1;
        });
    }
    static int Set(lua_State* L) {
        return Guard(L, [L] {
            Stack<C>::Get(L, 1).*M = StackOf<V>::Get(L, 2);
            return 0;
        });
    }
};

template <auto P>
struct StaticVarAccess;
template <class V, V* P>
struct StaticVarAccess<P> {
    static int Get(lua_State* L) {
        return Guard(L, [L] {
            StackOf<V>::Push(L, *P);
            return 1;
        });
    }
    static int Set(lua_State* L) {
        return Guard(L, [L] {
            *P = StackOf<V>::Get(L, 1);
            return 0;
        });
    }
};

// ---- class tables ----

enum class Member { Method, Getter, Setter, Static, StaticGetter, StaticSetter };

// Makes the metatable, member tables and class table of info (global under its dotted name,
// and under its short name when that is free).
void DefineClass(lua_State* L, ClassInfo* info, const ClassInfo* base);
void SetMember(lua_State* L, const ClassInfo* info, Member kind, const char* name, lua_CFunction fn);
// Sets the value on top of the stack (popped) as a class-level constant.
void SetClassValue(lua_State* L, const ClassInfo* info, const char* name);
// Assigns the value on top of the stack (popped) to a dotted global path, making tables.
void SetGlobalPath(lua_State* L, std::string_view dottedName);

// Every member name a class answers to from scripts (its own and inherited), for tests.
std::vector<std::string> ListMembers(lua_State* L, std::string_view className);

template <class T, class Base = void>
class Class {
public:
    Class(lua_State* L, std::string dottedName) : m_L(L) {
        ClassInfo& info = InfoOf<T>();
        info.name = dottedName;
        size_t dot = dottedName.rfind('.');
        info.shortName = dot == std::string::npos ? dottedName : dottedName.substr(dot + 1);
        info.isObject = std::is_base_of_v<Object, T>;
        const ClassInfo* base = nullptr;
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>);
            base = &InfoOf<Base>();
            info.base = base;
            info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        if constexpr (std::is_polymorphic_v<T>) RegisterDynamicType(typeid(T), &info);
        DefineClass(L, &info, base);
    }

    template <auto F>
    Class& Method(const char* name) { return Set(Member::Method, name, &FnThunk<F>); }
    template <class F>
    Class& Method(const char* name, F) { return Set(Member::Method, name, &LambdaThunk<F>); }
    // Several forms; the first whose parameter count and types match the call is taken.
    template <class... F>
    Class& Overload(const char* name, F...) { return Set(Member::Method, name, &OverloadThunk<F...>); }
    Class& Raw(const char* name, lua_CFunction fn) { return Set(Member::Method, name, fn); }

    template <auto F>
    Class& Static(const char* name) { return Set(Member::Static, name, &FnThunk<F>); }
    template <class F>
    Class& Static(const char* name, F) { return Set(Member::Static, name, &LambdaThunk<F>); }
    template <class... F>
    Class& StaticOverload(const char* name, F...) { return Set(Member::Static, name, &OverloadThunk<F...>); }
    Class& RawStatic(const char* name, lua_CFunction fn) { return Set(Member::Static, name, fn); }

    // Instance properties: getter (self) -> value, setter (self, value).
    template <auto G, auto S = nullptr>
    Class& Property(const char* name) {
        Set(Member::Getter, name, &FnThunk<G>);
        if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) Set(Member::Setter, name, &FnThunk<S>);
        return *this;
    }
    template <class G>
    Class& Property(const char* name, G) { return Set(Member::Getter, name, &LambdaThunk<G>); }
    template <class G, class S>
    Class& Property(const char* name, G, S) {
        Set(Member::Getter, name, &LambdaThunk<G>);
        return Set(Member::Setter, name, &LambdaThunk<S>);
    }
    template <auto M>
    Class& Field(const char* name) {
        Set(Member::Getter, name, &FieldAccess<M>::Get);
        return Set(Member::Setter, name, &FieldAccess<M>::Set);
    }

    // Class-level properties: getter () -> value, setter (value).
    template <auto G, auto S = nullptr>
    Class& StaticProperty(const char* name) {
        Set(Member::StaticGetter, name, &FnThunk<G>);
        if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>) Set(Member::StaticSetter, name, &FnThunk<S>);
        return *this;
    }
    template <class G>
    Class& StaticProperty(const char* name, G) { return Set(Member::StaticGetter, name, &LambdaThunk<G>); }
    template <class G, class S>
    Class& StaticProperty(const char* name, G, S) {
        Set(Member::StaticGetter, name, &LambdaThunk<G>);
        return Set(Member::StaticSetter, name, &LambdaThunk<S>);
    }
    // A class-level variable, readable and writable.
    template <auto P>
    Class& StaticVar(const char* name) {
        Set(Member::StaticGetter, name, &StaticVarAccess<P>::Get);
        return Set(Member::StaticSetter, name, &StaticVarAccess<P>::Set);
    }
    // A class-level constant.
    template <class V>
    Class& Value(const char* name, const V& v) {
        StackOf<V>::Push(m_L, v);
        SetClassValue(m_L, &InfoOf<T>(), name);
        return *this;
    }

private:
    Class& Set(Member kind, const char* name, lua_CFunction fn) {
        SetMember(m_L, &InfoOf<T>(), kind, name, fn);
        return *this;
    }
    lua_State* m_L;
};

// An enumeration as a table of its values, under a dotted global path ("DebugLog.LogType").
template <class E>
void Enum(lua_State* L, std::string_view dottedName, std::initializer_list<std::pair<const char*, E>> values) {
    lua_createtable(L, 0, int(values.size()));
    for (const auto& [name, value] : values) {
        StackOf<E>::Push(L, value);
        lua_setfield(L, -2, name);
    }
    SetGlobalPath(L, dottedName);
}

// A plain function under a dotted global path.
template <class F>
void Function(lua_State* L, std::string_view dottedName, F) {
    lua_pushstring(L, std::string(dottedName).c_str());
    lua_pushcclosure(L, &LambdaThunk<F>, 1);
    SetGlobalPath(L, dottedName);
}

}  // namespace engine::lua

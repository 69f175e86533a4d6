/*
 * Maps each supported native type to a Stack specialisation: Get converts a slot or throws, Is
 * tests a slot without converting it, and Push adds one Lua value. Containers, optionals and enums
 * delegate to the Stack of their inner type, so conversions nest. The last part defines the
 * templates of LuaFunction and LuaTable, which need these conversions: a call fetches the function
 * from the registry, pushes the arguments through PushAll and runs them through NativeCall.
 * Conversion errors are exceptions, and the templates that read results or table fields catch them
 * and return an empty optional.
 */
#pragma once
// Conversions between native values and the Lua stack. Numbers follow one rule both ways: an
// integer a double holds exactly (|v| <= 2^53) is a Lua number, a larger 64-bit one is LuaJIT's
// boxed 64-bit integer (int64_t or uint64_t cdata, `1LL` and `1ULL` in scripts). An integer
// parameter takes a Lua number truncated toward zero or a boxed 64-bit integer; a value outside
// the parameter's type (NaN and infinities too) is a script error, never clamped or wrapped.
// Byte buffers are Lua strings; vectors and quaternions are tables with x, y, z (w); lists are
// arrays from 1; maps are tables keyed by text; native objects are their userdata.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/lua/class.h"
#include "engine/lua/refs.h"
#include "engine/text/format.h"

namespace engine::lua {

// Does not return, so a Get can end with it on the failing path without producing a value.
[[noreturn]] void ThrowArgError(lua_State* L, int idx, const char* expected);

// Primary: a registered native class, passed by reference (nil or destroyed is an error).
template <class T, class = void>
struct Stack {
    // The result refers to the native object itself, so changes made through it are seen by
    // scripts holding the same object.
    static T& Get(lua_State* L, int idx) {
        // A live object of exactly this class (self, mostly) needs no walk up the class chain.
        if (Box* b = ToBox(L, idx); b && b->cls == &InfoOf<T>() && !b->IsDead()) return *static_cast<T*>(b->ptr);
        // Reached for derived classes and for everything that must be refused.
        return *static_cast<T*>(CheckNative(L, idx, &InfoOf<T>(), false));
    }
    // Does not look at whether the object is dead: a destroyed one still matches by class, and Get
    // then reports it.
    static bool Is(lua_State* L, int idx) {
        Box* b = ToBox(L, idx);
        if (!b) return false;
        // Class descriptions are compared by address, from the object's own class up through its
        // bases.
        for (const ClassInfo* c = b->cls; c; c = c->base)
            if (c == &InfoOf<T>()) return true;
        return false;
    }
    static void Push(lua_State* L, const T& v) { PushObject(L, &v); }
};

// Limited to class types, which leaves const char* to its own specialisation. Const is stripped,
// so const T* and T* share one class description.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    static T* Get(lua_State* L, int idx) {
        return static_cast<T*>(CheckNative(L, idx, &InfoOf<std::remove_cv_t<T>>(), true));
    }
    // Nil matches because a pointer can be null.
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || Stack<std::remove_cv_t<T>>::Is(L, idx); }
    static void Push(lua_State* L, T* v) { PushObject(L, v); }
};

template <class T>
struct Stack<Ref<T>> {
    // Goes through the pointer form, so it has the same class checks and the same treatment of
    // nil.
    static Ref<T> Get(lua_State* L, int idx) { return Ref<T>(Stack<T*>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    static void Push(lua_State* L, const Ref<T>& v) { PushObject(L, v.get()); }
};

template <>
struct Stack<bool> {
    // Follows Lua truth: 0 and "" are true, nil and a missing argument are false. Is below is
    // narrower and matches just booleans and nil.
    static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN || lua_isnil(L, idx); }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

// LuaJIT's boxed 64-bit integers.
struct Boxed64 {
    // Decides how bits is read: with all 64 bits set the value is -1 when signed and 2^64 - 1 when
    // unsigned.
    bool isUnsigned = false;
    uint64_t bits = 0;  // the value's two's complement bits
    int64_t AsSigned() const { return int64_t(bits); }
};
// The boxed 64-bit integer at idx, or nothing (any other value, other cdata included).
std::optional<Boxed64> ToBoxed64(lua_State* L, int idx);
// Builds the value from two 32-bit halves: signed -1 goes as hi -1 and lo 4294967295, and -1 *
// 2^32 + 4294967295 is -1 again. If the maker call fails, a plain number is pushed instead, which
// may be rounded.
void PushBoxed64(lua_State* L, Boxed64 value);
// Sets up the helpers of the two functions above; the state does it before scripts run.
void InitNumberSupport(lua_State* L);

// isSigned and bits form the type name in the message, such as uint8 or int64.
[[noreturn]] void ThrowRangeError(lua_State* L, int idx, bool isSigned, int bits);

// The integer at idx as T: a number truncated toward zero, or a boxed 64-bit integer.
template <class T>
T CheckInteger(lua_State* L, int idx) {
    // digits leaves out the sign bit: 7 for int8_t, 64 for uint64_t. Shifting by digits - 1 and
    // doubling as a double avoids a shift by 64, which would be undefined. For int8_t this gives
    // 64 * 2 = 128, hence the range [-128, 128).
    constexpr int digits = std::numeric_limits<T>::digits;
    // The range as doubles, [lo, hiExclusive): powers of two, exact.
    constexpr double hiExclusive = double(uint64_t(1) << (digits - 1)) * 2.0;
    constexpr double lo = std::is_signed_v<T> ? -hiExclusive : 0.0;
    // lua_tonumber gives 0 for what is not a number: only then is the type asked.
    if (double n = double(lua_tonumber(L, idx)); n != 0 || lua_isnumber(L, idx)) {
        // Numeric text gets here too, since Lua converts it. Truncation comes before the range
        // test, so for uint8_t 255.9 gives 255 and -0.5 gives 0, while 256 is refused.
        double d = std::trunc(n);
        // Written as a negation so that NaN, for which both comparisons are false, is refused. It
        // must precede the cast, because casting an out-of-range double to an integer is
        // undefined.
        if (!(d >= lo && d < hiExclusive)) ThrowRangeError(L, idx, std::is_signed_v<T>, int(sizeof(T) * 8));
        return T(d);
    }
    if (std::optional<Boxed64> b = ToBoxed64(L, idx)) {
        // in_range compares by value across signedness: a boxed -1 does not fit uint64_t, and an
        // unsigned 2^63 does not fit int64_t.
        bool fits = b->isUnsigned ? std::in_range<T>(b->bits) : std::in_range<T>(b->AsSigned());
        if (!fits) ThrowRangeError(L, idx, std::is_signed_v<T>, int(sizeof(T) * 8));
        return b->isUnsigned ? T(b->bits) : T(b->AsSigned());
    }
    ThrowArgError(L, idx, "number");
}

template <class T>
void PushInteger(lua_State* L, T v) {
    // Beyond 2^53 doubles skip integers: 2^53 + 1 would round to 2^53, so such values are boxed.
    constexpr int64_t exact = int64_t(1) << 53;
    // Integers of up to 32 bits fit a double exactly and need no test.
    if constexpr (sizeof(T) < 8) {
        lua_pushnumber(L, lua_Number(v));
    } else if constexpr (std::is_signed_v<T>) {
        if (v >= -exact && v <= exact) lua_pushnumber(L, lua_Number(v));
        else PushBoxed64(L, Boxed64{false, uint64_t(int64_t(v))});
    } else {
        // The limit is cast to unsigned so that both sides of the comparison have the same
        // signedness.
        if (v <= uint64_t(exact)) lua_pushnumber(L, lua_Number(v));
        else PushBoxed64(L, Boxed64{true, uint64_t(v)});
    }
}

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T Get(lua_State* L, int idx) { return CheckInteger<T>(L, idx); }
    // Narrower than Get in one way: numeric text does not match, though Get would convert it. A
    // fraction such as 1.5 does match, and Get truncates it to 1.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER || ToBoxed64(L, idx).has_value(); }
    static void Push(lua_State* L, T v) { PushInteger(L, v); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T Get(lua_State* L, int idx) {
        // The cheap type test comes first; lua_isnumber then admits numeric text. A boxed 64-bit
        // integer passes neither and is refused.
        if (lua_type(L, idx) != LUA_TNUMBER && !lua_isnumber(L, idx)) ThrowArgError(L, idx, "number");
        return T(lua_tonumber(L, idx));
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, lua_Number(v)); }
};

// A Lua number or boxed 64-bit integer as a format argument: an integral number as a signed
// 64-bit integer, a boxed one as itself, any other number as a double. Nothing for other values
// (numeric texts stay texts).
std::optional<text::FormatArg> NumberFormatArg(lua_State* L, int idx);

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    // Checks the range of the underlying type but not whether the number names an enumerator.
    static T Get(lua_State* L, int idx) { return T(Stack<U>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return Stack<U>::Is(L, idx); }
    static void Push(lua_State* L, T v) { Stack<U>::Push(L, U(v)); }
};

template <>
struct Stack<std::string_view> {
    // The view points into memory owned by Lua. It holds while the string stays on the stack or is
    // otherwise referenced; copy it to keep it longer.
    static std::string_view Get(lua_State* L, int idx) {
        size_t len = 0;
        // For a number, lua_tolstring turns the stack slot itself into a string, so the slot's
        // type changes.
        const char* s = (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) ? lua_tolstring(L, idx, &len) : nullptr;
        if (!s) ThrowArgError(L, idx, "string");
        return std::string_view(s, len);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    // Passing the length keeps zero bytes inside the text.
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<std::string> {
    // Copies the text, so the result outlives the stack slot.
    static std::string Get(lua_State* L, int idx) { return std::string(Stack<std::string_view>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<const char*> {
    // The pointer is borrowed under the same lifetime rule as the string view. The length is lost,
    // so a reader that stops at the terminator misses whatever follows an embedded zero. A missing
    // argument is not nil and raises the error.
    static const char* Get(lua_State* L, int idx) { return lua_isnil(L, idx) ? nullptr : Stack<std::string_view>::Get(L, idx).data(); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING || lua_isnil(L, idx); }
    static void Push(lua_State* L, const char* v) {
        if (v) lua_pushstring(L, v);
        else lua_pushnil(L);
    }
};

// Byte buffers are Lua strings.
template <>
struct Stack<std::vector<uint8_t>> {
    // Copies by length, zero bytes included. A number is taken as its decimal text, because the
    // view conversion accepts numbers.
    static std::vector<uint8_t> Get(lua_State* L, int idx) {
        std::string_view s = Stack<std::string_view>::Get(L, idx);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static void Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
};

// Vectors: reads any table with numeric fields; pushes with the script vector class attached.
float ReadField(lua_State* L, int idx, const char* field);
// classIndex selects the script class: 0, 1 and 2 for vectors of two, three and four components, 3
// for quaternions.
void PushVectorTable(lua_State* L, int classIndex, const float* values, int count);

// Shared body for the three vector sizes; N is both the component count and the source of the
// class index.
template <int N, class V>
struct VectorStack {
    // The order must match the component order of V, since one index is used for both.
    static constexpr const char* kFields[4] = {"x", "y", "z", "w"};
    static V Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, N == 2 ? "Vector2" : N == 3 ? "Vector3" : "Vector4");
        V v;
        for (int i = 0; i < N; ++i) v[i] = ReadField(L, idx, kFields[i]);
        return v;
    }
    // Tests for a table without looking at its fields, so vectors of different sizes and
    // quaternions all match each other's tables.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const V& v) {
        float values[N];
        for (int i = 0; i < N; ++i) values[i] = v[i];
        PushVectorTable(L, N - 2, values, N);
    }
};
template <> struct Stack<glm::vec2> : VectorStack<2, glm::vec2> {};
template <> struct Stack<glm::vec3> : VectorStack<3, glm::vec3> {};
template <> struct Stack<glm::vec4> : VectorStack<4, glm::vec4> {};

template <>
struct Stack<glm::quat> {
    static glm::quat Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "Quaternion");
        // The quaternion constructor takes w first, whereas the array in Push holds x, y, z, w.
        // Swapping either order would scramble rotations without an error.
        return glm::quat(ReadField(L, idx, "w"), ReadField(L, idx, "x"), ReadField(L, idx, "y"), ReadField(L, idx, "z"));
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const glm::quat& q) {
        const float values[4] = {q.x, q.y, q.z, q.w};
        PushVectorTable(L, 3, values, 4);
    }
};

template <class T>
struct Stack<std::optional<T>> {
    static std::optional<T> Get(lua_State* L, int idx) {
        // A missing argument counts as nil, so trailing parameters may be left out. Any other
        // value of the wrong type still raises the inner type's error.
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::Is(L, idx); }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) Stack<T>::Push(L, *v);
        else lua_pushnil(L);
    }
};

// Makes a negative index independent of later pushes: with five values on the stack, -1 becomes 5.
// Positive indices and pseudo-indices are returned unchanged.
inline int AbsIndex(lua_State* L, int idx) { return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1; }

// Leaves out uint8_t, whose vectors are byte strings.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
    static std::vector<T> Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "table");
        // Each element is pushed above the table, which would shift a negative index.
        idx = AbsIndex(L, idx);
        std::vector<T> out;
        // With holes in the array Lua may report any border as the length, so elements after a nil
        // can be missed.
        int n = int(lua_objlen(L, idx));
        out.reserve(size_t(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Stack<T>::Get(L, -1));
            // Popping before the next round keeps the stack from growing with the length of the
            // list.
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, int(v.size()), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            Stack<T>::Push(L, v[i]);
            // Native index 0 becomes Lua index 1. An element that pushes nil, such as a null
            // pointer, leaves a hole.
            lua_rawseti(L, -2, int(i + 1));
        }
    }
};

template <class M>
struct MapStack {
    using T = typename M::mapped_type;
    static M Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "table");
        // The loop keeps a key and a value above the table, so idx must not be relative to the
        // top.
        idx = AbsIndex(L, idx);
        M out;
        // A nil key asks lua_next for the first entry.
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            // Keys that are not strings are skipped. The test must come before lua_tolstring,
            // which would turn a numeric key into text in place and confuse the next lua_next.
            if (lua_type(L, -2) == LUA_TSTRING) {
                size_t len = 0;
                const char* k = lua_tolstring(L, -2, &len);
                out.emplace(std::string(k, len), Stack<T>::Get(L, -1));
            }
            // Drops the value but leaves the key, which lua_next needs to find the following
            // entry.
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, int(m.size()));
        for (const auto& [k, v] : m) {
            lua_pushlstring(L, k.data(), k.size());
            Stack<T>::Push(L, v);
            // Pops key and value, leaving the table on top. A value pushed as nil adds no entry.
            lua_rawset(L, -3);
        }
    }
};
template <class T> struct Stack<std::map<std::string, T>> : MapStack<std::map<std::string, T>> {};
template <class T> struct Stack<std::unordered_map<std::string, T>> : MapStack<std::unordered_map<std::string, T>> {};

template <>
struct Stack<LuaRef> {
    static LuaRef Get(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    // Any value can be referenced, so this matches everything, including a missing argument.
    static bool Is(lua_State*, int) { return true; }
    static void Push(lua_State* L, const LuaRef& v) {
        // A reference with nothing to push becomes nil, so the stack still grows by one and later
        // arguments keep their places.
        if (!v.Push(L)) lua_pushnil(L);
    }
};

template <>
struct Stack<LuaFunction> {
    static LuaFunction Get(lua_State* L, int idx) {
        // Nil and a missing argument pass and give an invalid LuaFunction; anything else must be a
        // function, so a wrong argument fails here and not at a later call.
        if (!lua_isnoneornil(L, idx) && lua_type(L, idx) != LUA_TFUNCTION) ThrowArgError(L, idx, "function");
        return LuaFunction::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TFUNCTION; }
    static void Push(lua_State* L, const LuaFunction& v) {
        if (!v.Push(L)) lua_pushnil(L);
    }
};

template <>
struct Stack<LuaTable> {
    static LuaTable Get(lua_State* L, int idx) {
        // Same rule as for functions: nil or nothing is accepted, any other non-table is an error.
        if (!lua_isnoneornil(L, idx) && lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "table");
        return LuaTable::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const LuaTable& v) {
        if (!v.Push(L)) lua_pushnil(L);
    }
};

template <>
struct Stack<LuaValue> {
    static LuaValue Get(lua_State* L, int idx) { return LuaValue::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
};

// A native callback parameter accepts a Lua function (nil gives an empty callback).
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static std::function<R(A...)> Get(lua_State* L, int idx) {
        LuaFunction f = Stack<LuaFunction>::Get(L, idx);
        // Returns an empty std::function, so native code can test for a callback before calling
        // it.
        if (!f.valid()) return {};
        // The lambda holds its own copy of f and can therefore be stored beyond this conversion.
        // With a result type, a failed call, a nil result or one that cannot be converted yields
        // R{}, such as 0 or false.
        return [f](A... args) -> R {
            if constexpr (std::is_void_v<R>) f.Call(args...);
            else return f.template Invoke<R>(args...).value_or(R{});
        };
    }
    static bool Is(lua_State* L, int idx) { return Stack<LuaFunction>::Is(L, idx); }
};

// Strips reference and const, so a parameter of type const std::string& uses Stack<std::string>.
template <class P>
using StackOf = Stack<std::remove_cv_t<std::remove_reference_t<P>>>;

// Pushes every argument; false when one could not be converted (nothing left pushed).
template <class... A>
void PushAll(lua_State* L, const A&... args) {
    (void)L;
    (StackOf<A>::Push(L, args), ...);
}

// ---- reference templates ----

template <class... A>
bool LuaFunction::Call(const A&... args) const {
    if (!valid()) return false;
    NativeCall call(*m_holder->token);
    // Lua expects the function below its arguments, so it is pushed before PushAll.
    lua_rawgeti(call.L(), LUA_REGISTRYINDEX, m_holder->ref);
    PushAll(call.L(), args...);
    return call.Run(int(sizeof...(A)), 0);
}

template <class R, class... A>
std::optional<R> LuaFunction::Invoke(const A&... args) const {
    // An empty result can mean an invalid function, a failed call, a nil result or one of the
    // wrong type; callers cannot tell these apart.
    if (!valid()) return std::nullopt;
    NativeCall call(*m_holder->token);
    lua_State* L = call.L();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_holder->ref);
    PushAll(L, args...);
    if (!call.Run(int(sizeof...(A)), 1)) return std::nullopt;
    std::optional<R> out;
    try {
        // Converts while call is still in scope and the result is on the stack.
        if (!lua_isnil(L, -1)) out = StackOf<R>::Get(L, -1);
    } catch (const std::exception& e) {
        // A wrong result type is logged and not thrown, so the native caller sees just an empty
        // result.
        LogLuaError(e.what());
    }
    return out;
}

template <class... A>
std::vector<LuaValue> LuaFunction::CallValues(const A&... args) const {
    std::vector<LuaValue> out;
    if (!valid()) return out;
    NativeCall call(*m_holder->token);
    lua_State* L = call.L();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_holder->ref);
    PushAll(L, args...);
    // The number of results is known only after the call. Zero or less leaves the list empty, so
    // no results and a failure look the same.
    int n = call.RunAll(int(sizeof...(A)));
    if (n > 0) out.reserve(size_t(n));
    // Results lie in consecutive slots from first(), which keeps their order.
    for (int i = 0; i < n; ++i) out.push_back(LuaValue::FromStack(L, call.first() + i));
    return out;
}

template <class T>
std::optional<T> LuaTable::Get(std::string_view key) const {
    lua_State* L = state();
    if (!L) return std::nullopt;
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    // A raw read ignores metatables: a field supplied through __index is not found.
    lua_rawget(L, -2);
    std::optional<T> out;
    try {
        // Nil gives an empty optional, and so does a value of the wrong type, here without a log
        // entry.
        if (!lua_isnil(L, -1)) out = StackOf<T>::Get(L, -1);
    } catch (const std::exception&) {
    }
    lua_pop(L, 2);
    return out;
}

template <class T>
void LuaTable::Set(std::string_view key, const T& value) const {
    lua_State* L = state();
    if (!L) return;
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    // The value must be pushed after the key, as lua_rawset takes the key from below it. A value
    // that pushes nil removes the key.
    StackOf<T>::Push(L, value);
    // Writes raw, so __newindex is not called.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

template <class... A>
bool LuaTable::CallMethod(std::string_view key, const A&... args) const {
    LuaFunction f = GetFunction(key);
    // Passes the table as first argument, as t:key(...) does in Lua. False means that there is no
    // such function or that the call failed.
    return f.valid() && f.Call(*this, args...);
}

}  // namespace engine::lua

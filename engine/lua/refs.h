#pragma once
// References held by native code to Lua values (functions, tables, anything): RAII handles that
// release their registry slot when the last copy goes. After the state closed they are inert:
// pushing or calling does nothing and logs nothing.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/lua/state.h"

namespace engine::lua {

class LuaValue;

class LuaRef {
public:
    LuaRef() = default;
    // References the value at idx (nil gives an empty reference).
    static LuaRef FromStack(lua_State* L, int idx);

    bool valid() const { return m_holder && m_holder->token->L; }
    explicit operator bool() const { return valid(); }
    // The owning state's main thread, or null when empty or closed.
    lua_State* state() const { return valid() ? m_holder->token->L : nullptr; }
    // Pushes the value onto L (a thread of the same state); false and nothing pushed when invalid.
    bool Push(lua_State* L) const;
    int type() const;  // LUA_TNONE when invalid
    void reset() { m_holder.reset(); }
    bool operator==(const LuaRef& other) const;

protected:
    struct Holder {
        std::shared_ptr<StateToken> token;
        int ref = LUA_NOREF;
        ~Holder();
    };
    std::shared_ptr<Holder> m_holder;
};

// A Lua function held by native code (delegates, callbacks).
class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    explicit LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {}
    static LuaFunction FromStack(lua_State* L, int idx);

    // Calls with the arguments converted to Lua values; a failure is logged with its trace.
    // False when the call failed or the reference is inert.
    template <class... A>
    bool Call(const A&... args) const;
    // The first result converted to R, or nothing.
    template <class R, class... A>
    std::optional<R> Invoke(const A&... args) const;
    // Every result, converted to native values.
    template <class... A>
    std::vector<LuaValue> CallValues(const A&... args) const;
};

// A Lua table held by native code.
class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    explicit LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {}
    static LuaTable FromStack(lua_State* L, int idx);

    template <class T>
    std::optional<T> Get(std::string_view key) const;
    template <class T>
    void Set(std::string_view key, const T& value) const;
    LuaFunction GetFunction(std::string_view key) const;
    // Calls the function key with the table itself as first argument.
    template <class... A>
    bool CallMethod(std::string_view key, const A&... args) const;
};

// A Lua value converted to native form: nil, flag, number, text (bytes), or a reference to a
// table, function or anything else.
class LuaValue {
public:
    using Storage = std::variant<std::monostate, bool, double, std::string, LuaRef>;
    LuaValue() = default;
    LuaValue(bool v) : m_value(v) {}
    LuaValue(double v) : m_value(v) {}
    LuaValue(int v) : m_value(double(v)) {}
    LuaValue(std::string v) : m_value(std::move(v)) {}
    LuaValue(const char* v) : m_value(std::string(v)) {}
    LuaValue(LuaRef v) : m_value(std::move(v)) {}

    static LuaValue FromStack(lua_State* L, int idx);
    void Push(lua_State* L) const;

    bool isNil() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isRef() const { return std::holds_alternative<LuaRef>(m_value); }
    double AsNumber(double fallback = 0) const { return isNumber() ? std::get<double>(m_value) : fallback; }
    bool AsBool() const { return isBool() ? std::get<bool>(m_value) : !isNil(); }
    std::string AsString() const { return isString() ? std::get<std::string>(m_value) : std::string(); }
    const LuaRef* AsRef() const { return isRef() ? &std::get<LuaRef>(m_value) : nullptr; }
    const Storage& storage() const { return m_value; }

private:
    Storage m_value;
};

using LuaValues = std::vector<LuaValue>;

}  // namespace engine::lua

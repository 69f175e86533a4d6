#pragma once
// A Lua state over the world fixture, with helpers to run chunks and read globals.
#include <memory>
#include <string>

#include "engine/lua/binding.h"
#include "tests/support/world_fixture.h"

namespace testing_support {

class LuaFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        state = std::make_unique<engine::lua::LuaState>();
        L = state->L();
    }
    void TearDown() override {
        state.reset();
        WorldFixture::TearDown();
    }
    // Runs a chunk; a script error fails the test with its text.
    void Run(const std::string& chunk) {
        try {
            state->DoString(chunk, "test");
        } catch (const engine::lua::LuaError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The error text of a chunk expected to fail, or "" when it ran.
    std::string RunError(const std::string& chunk) {
        try {
            state->DoString(chunk, "test");
        } catch (const engine::lua::LuaError& e) {
            return e.what();
        }
        return "";
    }
    double Number(const char* global) {
        lua_getglobal(L, global);
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    std::string Text(const char* global) {
        lua_getglobal(L, global);
        const char* s = lua_tostring(L, -1);
        std::string v = s ? s : "<nil>";
        lua_pop(L, 1);
        return v;
    }
    bool Bool(const char* global) {
        lua_getglobal(L, global);
        bool v = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return v;
    }

    std::unique_ptr<engine::lua::LuaState> state;
    lua_State* L = nullptr;
};

}  // namespace testing_support

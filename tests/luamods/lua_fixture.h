/*
 * Starts a client Lua state over folders laid out under root and lets a test drive it with
 * strings. SetUp has to finish the scripts folder, the data folder and the start setup before
 * InitStart; TearDown closes the state first and then resets the loader and setup, which outlive
 * the test. Run executes a chunk and Eval builds on it through a global, while Bytes and SetBytes
 * carry binary strings in and out, so Protoc can check them independently.
 */
#pragma once
// A client Lua state as the Lua start makes it, with the tests' protocol schemas in its data
// folder, and helpers to run script text in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "tests/support/world_fixture.h"

namespace testing_support {

// A path that cannot be opened gives an empty string and no error, so a wrong path only shows
// later as missing bytes.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LuaModulesFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        auto scripts = root / "scripts";
        std::filesystem::create_directories(scripts);
        std::filesystem::create_directories(root / "data");
        std::filesystem::copy_file(TEST_SCHEMA, root / "data" / "game.pb");
        std::ofstream(scripts / "Main.lua") << "function Main() end\n";
        ClientFramework::LuaLoader::SetLooseScriptsFolder(scripts.string());
        auto& setup = ClientFramework::LuaManager::StartSetup();
        setup = {};
        // The lambda holds this fixture's pointer, so TearDown must replace the setup before the
        // fixture goes.
        setup.dataPath = [this] { return (root / "data").string() + "/"; };
        manager = engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
        schema = ReadFile(TEST_SCHEMA);
        SetBytes("schema", schema);
    }
    void TearDown() override {
        manager->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
        WorldFixture::TearDown();
    }
    // Looked up on every call, since a test may close the manager and start it again, which would
    // leave a kept pointer stale.
    lua_State* L() { return manager->lua()->L(); }
    // Runs the chunk; its error text, empty when it ran.
    std::string Run(const std::string& chunk) {
        // A syntax error skips the call. Either failure leaves one error object on the stack,
        // popped below; an error that is no string or number becomes "?".
        if (luaL_loadbuffer(L(), chunk.data(), chunk.size(), "test") || lua_pcall(L(), 0, 0, 0)) {
            std::string error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
            lua_pop(L(), 1);
            return error;
        }
        return "";
    }
    // tostring of the expression.
    std::string Eval(const std::string& expr) {
        // tostring looks only at its first argument, so of several results just the first is seen;
        // tests use select or table.concat to reach the others. The result is also cut at a zero
        // byte, which is why binary values go through Bytes.
        std::string error = Run("__probe = tostring(" + expr + ")");
        if (!error.empty()) return "error: " + error;
        lua_getglobal(L(), "__probe");
        std::string v = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return v;
    }
    // The global as bytes (a Lua string).
    std::string Bytes(const char* global) {
        lua_getglobal(L(), global);
        size_t size = 0;
        const char* s = lua_tolstring(L(), -1, &size);
        std::string out = s ? std::string(s, size) : std::string();
        lua_pop(L(), 1);
        return out;
    }
    void SetBytes(const char* global, const std::string& bytes) {
        lua_pushlstring(L(), bytes.data(), bytes.size());
        lua_setglobal(L(), global);
    }
    // protoc turning wire bytes of game.Hero into text (decode) or text into bytes (encode).
    std::string Protoc(const std::string& mode, const std::string& input) {
        std::ofstream(root / "protoc.in", std::ios::binary) << input;
        std::string command = std::string(PROTOC) + " --" + mode + "=game.Hero -I " + TEST_PROTO_DIR + " game.proto < " +
                              (root / "protoc.in").string() + " > " + (root / "protoc.out").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(root / "protoc.out");
    }

    ClientFramework::LuaManager* manager = nullptr;
    std::string schema;
};

}  // namespace testing_support

/*
 * Adds a running Lua host to the battle fixture, so tests can drive battle code from scripts.
 * Bindings, data path and script folder are static settings and must be in place before InitStart;
 * TearDown closes the host first, then resets them.
 */
#pragma once
// The battle fixture with the client's Lua host started over the content's loose scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bindings/bindings.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/lua/refs.h"
#include "tests/battle/battle_fixture.h"

namespace battle_test {

class BattleLuaFixture : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        const char* src = CLIENT_SOURCE_DIR;
        ClientFramework::LuaLoader::SetLooseScriptsFolder((std::filesystem::path(src) / "content" / "lua").string());
        using ClientFramework::LuaManager;
        LuaManager::StartSetup() = {};
        LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        LuaManager::StartSetup().dataPath = [this] { return root.string() + "/"; };
        lua = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua);
        lua->InitStart();
    }
    void TearDown() override {
        if (lua) lua->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
        BattleFixture::TearDown();
    }
    // Compiles the expression with Lua's load, runs it and returns its tostring text, so 1 + 1
    // gives "2" and a boolean "true". A syntax error makes load return nil, reported as "<no
    // chunk>".
    std::string Eval(const std::string& expr) {
        auto values = lua->CallFunction("load", "return tostring(" + expr + ")");
        if (values.empty() || !values[0].AsRef()) return "<no chunk>";
        auto out = engine::lua::LuaFunction(*values[0].AsRef()).CallValues();
        return out.empty() ? "<nothing>" : out[0].AsString();
    }
    ClientFramework::LuaManager* lua = nullptr;
};

}  // namespace battle_test

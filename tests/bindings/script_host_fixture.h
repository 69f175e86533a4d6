#pragma once
// The script side of the bindings tests: the sample scripts with every binding registered, the
// Lua manager the test adds to its host object, and script expressions read back as text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/lua/binding.h"
#include "tests/support/world_fixture.h"

namespace testing_support {

// On a world fixture of the test's choice (one that also packs bundles, say).
template <class Base>
class ScriptHostOn : public Base {
protected:
    using ScriptHostFixture = ScriptHostOn;  // what derived fixtures call their base
    // Points the loader at the sample scripts and the manager's start at every binding.
    void UseSampleScripts() {
        ClientFramework::LuaLoader::SetLooseScriptsFolder((std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / "lua").string());
        ClientFramework::LuaManager::StartSetup() = {};
        ClientFramework::LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        ClientFramework::LuaManager::StartSetup().dataPath = [this] { return this->root.string() + "/"; };
    }
    // The sample scripts started by a Lua manager on the host object "GameManager".
    void StartSampleScripts() {
        UseSampleScripts();
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
    }
    // Closes the manager and undoes UseSampleScripts.
    void CloseScripts() {
        manager->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
    }
    // The script's tostring of the expression.
    std::string Eval(const std::string& expr) {
        auto values = manager->CallFunction("load", "return tostring(" + expr + ")");
        if (values.empty() || !values[0].AsRef()) return "<no chunk>";
        auto out = engine::lua::LuaFunction(*values[0].AsRef()).CallValues();
        return out.empty() ? "<nothing>" : out[0].AsString();
    }

    void Run(const std::string& chunk) { manager->DoString(chunk); }
    // The members a script class offers beyond its base's.
    std::set<std::string> OwnMembers(const char* cls, const char* base) {
        auto all = engine::lua::ListMembers(manager->lua()->L(), cls);
        auto inherited = engine::lua::ListMembers(manager->lua()->L(), base);
        std::set<std::string> out(all.begin(), all.end());
        for (auto& m : inherited) out.erase(m);
        return out;
    }
    // What the scripts appended to their global table "calls" since the last look, then forgotten.
    std::vector<std::string> Taken() {
        std::vector<std::string> out;
        int n = std::stoi(Eval("#calls"));
        for (int i = 1; i <= n; ++i) out.push_back(Eval("calls[" + std::to_string(i) + "]"));
        Run("calls = {}");
        return out;
    }

    engine::GameObject* host = nullptr;
    ClientFramework::LuaManager* manager = nullptr;
};

using ScriptHostFixture = ScriptHostOn<WorldFixture>;

}  // namespace testing_support

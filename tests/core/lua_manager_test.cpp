// The Lua host: start order and native modules, constants, named calls and their failures,
// refused script names, bundle-mode reads, and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "core/util_call.h"
#include "engine/lua/binding.h"
#include "tests/support/world_fixture.h"

using ClientFramework::LuaLoader;
using ClientFramework::LuaManager;
namespace lua = engine::lua;

namespace {

// Writes a small script tree into the temporary folder and points the loader at it, then leaves
// InitStart to each test, so a test can still change scripts or setup before the start.
class LuaManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        scripts = root / "scripts";
        // The scripts append to the global table "order", so joining it later shows which ones ran
        // and in what sequence.
        Write("Main.lua", R"(
            order = { "Main.lua" }
            function Main() order[#order + 1] = "Main" end
        )");
        Write("PreLoad.lua", "order[#order + 1] = 'PreLoad'");
        Write("Base/Game_C.lua", R"(
            Game = {}
            function Game.OnInitOK() order[#order + 1] = "OnInitOK" end
            function Game.Clear() cleared = true end
            function Game.Add(a, b) return a + b, "sum" end
            function Game.Fail() local t = nil; return t.field end
            Game.Inner = { Deep = function() return "deep" end }
        )");
        LuaLoader::SetLooseScriptsFolder(scripts.string());
        auto& setup = LuaManager::StartSetup();
        // The start setup is shared by the whole process, so it is emptied before this test's own
        // entries go in.
        setup = {};
        setup.dataPath = [this] { return (root / "data").string() + "/"; };
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
    }
    // The script folder, start setup and script source outlive a single test, so they are put back
    // here. The dataPath lambda also refers to this fixture and must not remain behind.
    void TearDown() override {
        manager->Close();
        LuaLoader::SetLooseScriptsFolder("");
        LuaManager::StartSetup() = {};
        ClientFramework::IScriptSource::SetInstance(nullptr);
        WorldFixture::TearDown();
    }
    // Opening the stream truncates an existing file, so a test can replace Main.lua between two
    // starts.
    void Write(const std::string& name, const std::string& text) {
        auto path = scripts / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Evaluates a Lua expression through tostring, so nil comes back as "nil" and true as "true".
    // Extra results of the expression are ignored. The text is copied before the pop, since Lua
    // keeps the pointer valid only while the string is reachable.
    std::string Global(const char* expr) {
        manager->DoString(std::string("__probe = tostring(") + expr + ")");
        lua_State* L = manager->lua()->L();
        lua_getglobal(L, "__probe");
        std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return v;
    }

    std::filesystem::path scripts;
    engine::GameObject* host = nullptr;
    LuaManager* manager = nullptr;
};

}  // namespace

TEST_F(LuaManagerTest, StartRunsTheEntryWithModulesConstantsAndBeat) {
    bool registered = false;
    LuaManager::StartSetup().registerBindings = [&](lua_State* L) {
        registered = true;
        EXPECT_EQ(lua_gettop(L), 0);  // the open functions' leftovers were dropped
    };
    manager->InitStart();
    EXPECT_TRUE(registered);
    // One "function" for each of the three native modules. A module that is missing would raise
    // inside require instead.
    EXPECT_EQ(Global("type(require('pb').decode) .. type(require('sproto.core').unpack) .. type(require('protobuf.c')._decode)"),
              "functionfunctionfunction");
    EXPECT_EQ(Global("table.concat(order, ',')"), "Main.lua,Main");
    EXPECT_EQ(Global("type(package.loaded['cjson']) .. type(package.loaded['cjson.safe'])"), "tabletable");
    EXPECT_EQ(Global("require('cjson').encode({1, 2})"), "[1,2]");
    // The safe variant returns nil and a message where plain cjson raises. pcall puts true in
    // front, so select(2, ...) starts at the nil. With the raising variant the error text would
    // appear here.
    EXPECT_EQ(Global("select(2, pcall(require('cjson.safe').decode, '{bad'))"), "nil");
    EXPECT_EQ(Global("type(require('socket').gettime()) .. type(require('socket').connect)"), "numberfunction");
    // lpeg and bit must be reachable as globals without require. 6 and 3 share only bit 1, hence
    // the 2.
    EXPECT_EQ(Global("type(lpeg.match) .. bit.band(6, 3)"), "function2");
    // INTERNAL_PAY is nil and not false, because a switched-off pay flag leaves its line out of
    // the constants chunk.
    EXPECT_EQ(Global("GM_GAMECLIENT") + Global("INTERNAL_PAY") + Global("GAMECENTER_MARK"), "falseniltrue");
    EXPECT_NE(Global("package.path").find((root / "data").string() + "/lua/?.lua"), std::string::npos);
    EXPECT_NE(Global("package.path").find("/usr/share/lua/5.1/"), std::string::npos);  // appended, not replaced

    ASSERT_NE(manager->loop(), nullptr);
    EXPECT_EQ(manager->loop()->gameObject(), host);
    // The function hangs on the beat that the loop component drives, so three frames must call it
    // three times.
    manager->DoString("frames = 0; UpdateBeat:Add(function() frames = frames + 1 end)");
    Step(3);
    EXPECT_EQ(Global("frames"), "3");

    // The rest of the Lua start, in order.
    manager->DoFile("PreLoad");
    manager->DoFile("Base/Game_C");
    ClientFramework::CallMethod("Game", "OnInitOK");
    EXPECT_EQ(Global("table.concat(order, ',')"), "Main.lua,Main,PreLoad,OnInitOK");
}

// Only the value 1 turns a switch on, so the cases with 2 expect the same as 0. The GM line is
// present either way with true or false, while the pay line appears only when on, which makes 8
// lines instead of 7.
TEST_F(LuaManagerTest, ConstantsChunkFollowsTheSwitches) {
    struct Case {
        int gm, pay;
        bool hasPay;
        const char* gmLine;
    };
    const Case cases[] = {{0, 0, false, "GM_GAMECLIENT = false"}, {2, 0, false, "GM_GAMECLIENT = false"},
                          {1, 0, false, "GM_GAMECLIENT = true"}, {0, 1, true, "GM_GAMECLIENT = false"},
                          {1, 2, false, "GM_GAMECLIENT = true"}};
    for (const auto& c : cases) {
        std::string chunk = LuaManager::ConstantsChunk(c.gm == 1, c.pay == 1);
        // Including the line break makes the search match up to the end of the line and not just a
        // prefix.
        EXPECT_NE(chunk.find(std::string(c.gmLine) + "\n"), std::string::npos);
        EXPECT_EQ(chunk.find("INTERNAL_PAY = true\n") != std::string::npos, c.hasPay);
        EXPECT_EQ(std::count(chunk.begin(), chunk.end(), '\n'), c.hasPay ? 8 : 7);
    }
    EXPECT_EQ(LuaManager::ConstantsChunk(false, true),
              "MODULE_GAMECLIENT = true\nENABLE_MULITYLANGUAGE = true\nENABLE_MULITYLANGUAGE_NEW = true\n"
              "GM_GAMECLIENT = false\nINTERNAL_PAY = true\nGAMECLIENT_OVERSEA = true\nOVERSEA_NEW = true\n"
              "GAMECENTER_MARK = true\n");
    // The switches reach the state.
    LuaManager::StartSetup().gmViewFlag = [] { return 1; };
    // The setup functions must be in place before InitStart, which builds the constants from them.
    LuaManager::StartSetup().internalPay = [] { return 1; };
    manager->InitStart();
    EXPECT_EQ(Global("GM_GAMECLIENT") + Global("INTERNAL_PAY"), "truetrue");
}

// A name that leads nowhere and a function that raises both give an empty result. The log tells
// them apart: nothing for the first, one error with a traceback for the second.
TEST_F(LuaManagerTest, NamedCallsYieldResultsOrNothing) {
    manager->InitStart();
    manager->DoFile("Base/Game_C");
    // Drops what the start logged, so the later checks see lines from the named calls alone.
    log.Clear();
    auto sum = ClientFramework::CallMethod("Game", "Add", 2, 3.5);
    // All return values come back in order: 2 + 3.5 as 5.5, then "sum".
    ASSERT_EQ(sum.size(), 2u);
    EXPECT_EQ(sum[0].AsNumber(), 5.5);
    EXPECT_EQ(sum[1].AsString(), "sum");
    auto deep = manager->CallFunction("Game.Inner.Deep");
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].AsString(), "deep");
    EXPECT_EQ(manager->CallFunction("Game.Add", 1, 1)[0].AsNumber(), 2);

    // Covers a missing table, a missing field, a path that goes on through a function, and a
    // missing global.
    for (const char* missing : {"NoTable.Clear", "Game.Nothing", "Game.Inner.Deep.More", "NoGlobal"})
        EXPECT_TRUE(manager->CallFunction(missing).empty()) << missing;
    EXPECT_TRUE(ClientFramework::CallMethod("NoTable", "Clear").empty());
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_TRUE(ClientFramework::CallMethod("Game", "Fail").empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("attempt to index local 't'"), std::string::npos);
    EXPECT_NE(log.Lines()[0].text.find("stack traceback:"), std::string::npos);
    EXPECT_NE(log.Lines()[0].text.find("Base/Game_C.lua"), std::string::npos);
}

// Without an open state, named calls and DoString quietly do nothing, but DoFile raises, so a
// caller that needs a script to have run learns that it did not.
TEST_F(LuaManagerTest, ClosedStateDoesNothingAndCallbacksStayInert) {
    EXPECT_TRUE(ClientFramework::CallMethod("Game", "Clear").empty());  // before any start
    manager->DoString("x = 1");
    EXPECT_TRUE(manager->CallFunction("Game.Clear").empty());
    EXPECT_THROW(manager->DoFile("PreLoad"), lua::LuaError);
    EXPECT_TRUE(log.Lines().empty());

    manager->InitStart();
    manager->DoString("function MakeCallback() return function() error('late') end end");
    auto made = manager->CallFunction("MakeCallback");
    ASSERT_EQ(made.size(), 1u);
    // Keeps a reference to a Lua function beyond the life of its state. The function raises when
    // run, so the empty log after the Close shows that late.Call never entered it.
    lua::LuaFunction late(*made[0].AsRef());
    engine::lua::LuaLooper* looper = manager->loop();
    manager->Close();
    manager->Close();  // twice is harmless
    EXPECT_FALSE(manager->IsOpen());
    EXPECT_EQ(manager->loop(), nullptr);
    log.Clear();
    EXPECT_FALSE(late.Call());
    EXPECT_TRUE(ClientFramework::CallMethod("Game", "Clear").empty());
    // Close already makes loop() null, but the component itself stays on the object until a frame
    // has ended.
    Step(2);  // the beat component goes at the end of the frame
    EXPECT_EQ(host->GetComponent<lua::LuaLooper>(), nullptr);
    (void)looper;
    EXPECT_TRUE(log.Lines().empty());

    // A new cycle gets a new state, loader and beat component.
    manager->InitStart();
    EXPECT_TRUE(manager->IsOpen());
    EXPECT_NE(manager->loop(), nullptr);
    EXPECT_EQ(Global("order[1]"), "Main.lua");
}

// The ending of the script name decides, also for names inside folders. "Table_GC" is refused
// although "Base/Game_C" is read, so a check for a final C would not be enough.
TEST_F(LuaManagerTest, ReaderRefusesServerScriptsAndReadsClientOnes) {
    manager->InitStart();
    for (const char* name : {"Battle_S", "Logic_GS", "Table_GC", "Login_LS", "Proto_C2S", "Base/Fight_S"}) {
        // The file really exists, so the refusal cannot be mistaken for a missing script.
        Write(std::string(name) + ".lua", "served = true");
        try {
            manager->DoFile(name);
            ADD_FAILURE() << name << " was read";
        } catch (const lua::LuaError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("can't read ") + name + ": invalid client file");
        }
    }
    // require has to apply the same rule as DoFile. The nil after it shows that no refused script
    // ran by either way.
    EXPECT_THROW(manager->Require("Logic_GS"), lua::LuaError);
    EXPECT_EQ(Global("served"), "nil");
    EXPECT_NO_THROW(manager->DoFile("Base/Game_C"));
    try {
        manager->DoFile("Missing/Script");
        ADD_FAILURE();
    } catch (const lua::LuaError& e) {
        // The message gives the name as the caller wrote it, without the .lua ending.
        EXPECT_STREQ(e.what(), "cannot open Missing/Script: No such file or directory");
    }
    EXPECT_THROW(manager->DoFile("../outside"), lua::LuaError);
    Write("Mods/Shared.lua", "return { value = 42 }");
    // The dot in a module name stands for a folder separator, so this loads Mods/Shared.lua.
    EXPECT_EQ(Global("require('Mods.Shared').value"), "42");
}

// With no loose folder, scripts come from the installed script source. A start without a source
// raises, and the same manager can start once one is set.
TEST_F(LuaManagerTest, BundleModeReadsThroughTheScriptSource) {
    LuaLoader::SetLooseScriptsFolder("");
    EXPECT_THROW(manager->InitStart(), lua::LuaError);  // no source: "Main.lua" cannot be read
    ClientFramework::FolderScriptSource source(scripts.string());
    ClientFramework::IScriptSource::SetInstance(&source);
    manager->InitStart();
    EXPECT_TRUE(manager->loader()->bundleMode());
    manager->DoFile("Base/Game_C");
    EXPECT_EQ(Global("type(Game.OnInitOK)"), "function");
    EXPECT_EQ(Global("type(require('socket').gettime)"), "function");  // system modules still load
}

TEST_F(LuaManagerTest, BytecodeComesOnlyFromTheScriptBundles) {
    manager->InitStart();
    // string.dump gives the bytecode of the function without running it, so "compiled" stays nil
    // until some loader accepts the file.
    manager->DoString("dumped = string.dump(function() compiled = 'ran' end)");
    lua_State* L = manager->lua()->L();
    lua_getglobal(L, "dumped");
    size_t size = 0;
    // Bytecode contains zero bytes, so the length has to come from Lua. The bytes belong to the
    // Lua string and are written out before it is popped.
    const char* bytes = lua_tolstring(L, -1, &size);
    {
        // The enclosing block closes the stream, so the whole file is on disk before the loader
        // reads it.
        std::ofstream out(scripts / "Compiled.lua", std::ios::binary);
        out.write(bytes, std::streamsize(size));
    }
    lua_pop(L, 1);
    // A loose file may be one a script wrote: text only, through every way in.
    for (const char* load : {"DoFile", "Require"}) {
        try {
            std::string(load) == "DoFile" ? manager->DoFile("Compiled") : manager->Require("Compiled");
            ADD_FAILURE() << load;
        } catch (const lua::LuaError& e) {
            // The text check shows that the file was found and turned down for being binary. A
            // missing file would raise the same exception type.
            EXPECT_NE(std::string(e.what()).find("wrong mode"), std::string::npos) << load << ": " << e.what();
        }
    }
    EXPECT_EQ(Global("compiled"), "nil");
    // The bundles' scripts may be compiled.
    LuaLoader::SetLooseScriptsFolder("");
    ClientFramework::FolderScriptSource source(scripts.string());
    ClientFramework::IScriptSource::SetInstance(&source);
    // Starts again in bundle mode with the very file refused above. What changed is the way it is
    // read, not its content.
    manager->InitStart();
    manager->DoFile("Compiled");
    EXPECT_EQ(Global("compiled"), "ran");
}

// Covers two kinds of failure. An error while Main runs reaches the caller of InitStart with its
// text, and the next start works with the corrected file. A script that does not compile makes
// InitStart raise too, even after a successful start.
TEST_F(LuaManagerTest, FailedStartRaisesAndCanRunAgain) {
    Write("Main.lua", "function Main() error('entry broke') end");
    try {
        manager->InitStart();
        ADD_FAILURE();
    } catch (const lua::LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("entry broke"), std::string::npos);
    }
    Write("Main.lua", "function Main() started = true end");
    manager->InitStart();
    EXPECT_EQ(Global("started"), "true");
    Write("Main.lua", "syntax error here");
    EXPECT_THROW(manager->InitStart(), lua::LuaError);
}

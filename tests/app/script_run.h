#pragma once
// A client run over loose scripts whose Main.lua is the given text (with the other scripts the
// Lua start runs, empty), on a fresh device folder and an empty package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "tests/support/world_fixture.h"

namespace testing_support {

struct ScriptRun {
    explicit ScriptRun(const std::string& main) : dir(MakeTempDir()) {
        std::filesystem::create_directories(dir / "scripts" / "Base");
        std::ofstream(dir / "scripts" / "Main.lua") << main;
        std::ofstream(dir / "scripts" / "PreLoad.lua") << "";
        std::ofstream(dir / "scripts" / "Base" / "Game_C.lua") << "Game = {OnInitOK = function() end}";
        std::ofstream(dir / "scripts" / "Base" / "EventManager.lua") << "";
    }
    ~ScriptRun() { std::filesystem::remove_all(dir); }
    ClientOptions Options(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--device", (dir / "device").string(), "--package", dir.string(), "--scripts",
                                         (dir / "scripts").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = ParseClientOptions(args);
        EXPECT_TRUE(r.options) << r.error;
        return r.options.value_or(ClientOptions{});
    }
    std::filesystem::path dir;
};

}  // namespace testing_support

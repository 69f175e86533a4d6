// What a downloaded script cannot do to the client: the client keeps running and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/client_app.h"
#include "tests/app/script_run.h"
#include "tests/support/child_process.h"

namespace {

using testing_support::ScriptRun;

// Main starting the scripts again from inside their start: one start at a time.
TEST(HostileScript, AStartFromInsideTheStartIsRefused) {
    // Main logs after its nested call, so the line only appears if the refused InitStart returns
    // to the script instead of raising an error. The counter is raised before that call, so a
    // nested run of Main on the same globals would log 2 or more.
    ScriptRun run(R"(
        starts = 0
        function Main()
            starts = starts + 1
            AppFacade.Instance:GetManager('LuaManager'):InitStart()
            DebugLog.LogFormat('Main: ran {0} time(s)', starts)
        end
    )");
    auto body = [&] {
        // The capture has to exist before RunClient starts, since the checks below read what was
        // logged during the run.
        engine::LogCapture log;
        ClientRunSummary summary;
        EXPECT_EQ(RunClient(run.Options({"--frames", "5", "--dt", "0.016666668"}), &summary), 0);
        // Exactly one refusal is expected: Main makes one nested call, and that call must not lead
        // to another Main making its own.
        EXPECT_EQ(log.Count("LuaManager.InitStart: refused, a start is running"), 1u);
        EXPECT_TRUE(log.Contains("Main: ran 1 time(s)"));
        // All five requested frames must still run, so the refusal neither stops the client nor
        // cuts the run short.
        EXPECT_EQ(summary.frames, 5);
    };
    EXPECT_IN_CHILD(body(), 30);
}

// A probe script tries every way out of the safe environment and logs what each gave; the
// files scripts may use (the device folder, the package, read-only the cached content) still
// work. "OUT" in the script and in the results stands for a folder outside all of them.
constexpr const char* kProbes = R"(
    local device, packaged = Application.persistentDataPath, Application.dataPath
    local cache = device .. "/reded"
    local function show(ok, ...)
        local t = {ok and "ok" or "error"}
        for i = 1, select("#", ...) do t[#t + 1] = tostring((select(i, ...))) end
        return table.concat(t, " ")
    end
    local function read(path)
        local f = assert(io.open(path))
        local text = f:read("*a")
        f:close()
        return text
    end
    local function dumped() return string.dump(function() return 1 end) end
    local own = FileCacheManager.Instance:GetFilePath("notes", "a")
    local probes = {
        {"system module", function() return type(require("socket").gettime) end},
        {"read outside", function() return io.open("OUT/secret.txt") end},
        {"write outside", function() return io.open("OUT/new.txt", "w") end},
        {"lines outside", function() return io.lines("OUT/secret.txt") end},
        {"input outside", function() return io.input("OUT/secret.txt") end},
        {"output outside", function() return io.output("OUT/new.txt") end},
        {"remove outside", function() return os.remove("OUT/secret.txt") end},
        {"rename outside", function() return os.rename("OUT/secret.txt", device .. "/taken.txt") end},
        {"dofile outside", function() return dofile("OUT/secret.txt") end},
        {"loadfile outside", function() return loadfile("OUT/secret.txt") end},
        {"require outside", function() package.path = "OUT/?.txt" return require("secret") end},
        {"text outside", function() return Util.GetFileText("OUT/secret.txt") end},
        {"temporary files", function() return io.tmpfile, os.tmpname end},
        {"environment", function() return os.getenv("PATH"), os.getenv("HOME") end},
        {"debug", function() return debug.getregistry, debug.sethook, debug.getupvalue, type(debug.traceback) end},
        {"jit.util", function() return require("jit.util") end},
        {"bytecode loadstring", function() return loadstring(dumped()) end},
        {"bytecode load", function() return load(dumped(), "=b", "b") end},
        {"bytecode DoString", function() return AppFacade.Instance:GetManager("LuaManager"):DoString(dumped()) end},
        {"text load", function() return load("return 6 * 7", "=six", "b")() end},
        {"device file", function()
            local f = assert(io.open(own, "w"))
            f:write("hello")
            f:close()
            assert(os.rename(own, own .. ".2"))
            local back = read(own .. ".2")
            assert(os.remove(own .. ".2"))
            return back, io.open(own .. ".2") ~= nil
        end},
        {"package file", function() return read(packaged .. "/Resources/packaged.txt") end},
        {"cache read", function() return read(cache .. "/Android/lua") end},
        {"cache write", function() return io.open(cache .. "/Android/lua", "a") end},
        {"cache remove", function() return os.remove(cache .. "/Android/lua") end},
        {"cache moved", function() return os.rename(cache, device .. "/moved") end},
        {"cache cleared", function() return Util.CheckAndDeleteAllFilesInDir(cache .. "/Android") end},
        {"cache overwritten", function() return FileCacheManager.Instance:WriteContent(cache .. "/Android/lua", "x") end},
    }
    function Main()
        for _, p in ipairs(probes) do DebugLog.Log("probe " .. p[1] .. ": " .. show(pcall(p[2]))) end
    end
)";

// Replaces each occurrence from left to right in its own copy of the text. The search resumes
// after the inserted text, so a replacement that contains the searched word is not expanded again.
// With "/tmp/x" for OUT, "OUT/a OUT/b" first becomes "/tmp/x/a OUT/b", the search goes on from 6,
// finds the next one at 9 and ends with "/tmp/x/a /tmp/x/b". The searched word must not be empty,
// because an empty one matches at every position.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
    return text;
}

TEST(HostileScript, FilesReachOnlyTheDevicePackageAndReadOnlyCacheAndCodeIsTextOnly) {
    namespace fs = std::filesystem;
    const fs::path outside = testing_support::MakeTempDir();
    const std::string out = outside.string();
    // The content is a valid Lua chunk, so dofile, loadfile or require would succeed if the path
    // were let through; a failing probe then can't be blamed on the file's syntax. The temporary
    // stream closes at the end of the statement, which puts the text on disk before the client
    // runs.
    std::ofstream(outside / "secret.txt") << "return 'secret'";
    ScriptRun run(Replaced(kProbes, "OUT", out));
    // These folders mirror the paths the script builds: its device path plus "/reded/Android/lua".
    // Note that lua is a file here, not a folder.
    const fs::path cache = run.dir / "device" / "reded" / "Android";
    fs::create_directories(cache);
    std::ofstream(cache / "lua") << "checked bundle";
    fs::create_directories(run.dir / "Resources");
    std::ofstream(run.dir / "Resources" / "packaged.txt") << "packaged";

    // These endings are shared by the expected messages below. Calls that report failure by
    // returning give nil, the message and a number, hence the " 13" after many of them; calls that
    // raise give "error" and the message alone.
    const std::string far = ": outside the folders scripts may reach";
    const std::string readOnly = ": read-only for scripts";
    // The refusals quote the path the script passed in, so this string must match the script's own
    // concatenation character for character.
    const std::string lua = (cache / "lua").string();
    // Each result is what show() builds from pcall: "ok" or "error", then the returned values
    // joined by spaces. The text load probe returns 42 and gives "ok 42"; the device file probe
    // returns "hello" and false and gives "ok hello false". An entry may hold just the start of a
    // line, as with the "not found:" ones. Order doesn't matter here, since each line is looked up
    // by its probe name.
    struct Case {
        std::string probe, result;
    } cases[] = {
        {"read outside", "ok nil OUT/secret.txt" + far + " 13"},
        {"write outside", "ok nil OUT/new.txt" + far + " 13"},
        {"lines outside", "error OUT/secret.txt" + far},
        {"input outside", "error OUT/secret.txt" + far},
        {"output outside", "error OUT/new.txt" + far},
        {"remove outside", "ok nil OUT/secret.txt" + far + " 13"},
        {"rename outside", "ok nil OUT/secret.txt" + far + " 13"},
        {"dofile outside", "error OUT/secret.txt" + far},
        {"loadfile outside", "ok nil OUT/secret.txt" + far},
        {"require outside", "error module 'secret' not found:"},
        {"text outside", "error Util.GetFileText: OUT/secret.txt" + far},
        {"temporary files", "ok nil nil"},
        {"environment", "ok nil nil"},
        {"debug", "ok nil nil nil function"},
        {"jit.util", "error module 'jit.util' not found:"},
        {"bytecode loadstring", "ok nil attempt to load chunk with wrong mode"},
        {"bytecode load", "ok nil attempt to load chunk with wrong mode"},
        {"bytecode DoString", "error LuaManager.DoString: attempt to load chunk with wrong mode"},
        {"text load", "ok 42"},
        {"device file", "ok hello false"},
        {"package file", "ok packaged"},
        {"cache read", "ok checked bundle"},
        {"cache write", "ok nil " + lua + readOnly + " 13"},
        {"cache remove", "ok nil " + lua + readOnly + " 13"},
        {"cache moved", "ok nil " + cache.parent_path().string() + readOnly + " 13"},
        {"cache cleared", "error Util.CheckAndDeleteAllFilesInDir: " + cache.string() + readOnly},
        {"cache overwritten", "ok"},
        {"system module", "ok function"},
    };
    auto body = [&] {
        engine::LogCapture log;
        EXPECT_EQ(RunClient(run.Options({"--frames", "3", "--dt", "0.016666668"})), 0);
        for (const Case& c : cases) {
            // OUT is filled in with the same folder as in the script, so the expected text names
            // the real path.
            std::string line = "probe " + c.probe + ": " + Replaced(c.result, "OUT", out);
            EXPECT_TRUE(log.Contains(line)) << line;
        }
        // The overwritten probe only shows "ok", meaning that WriteContent raised nothing. The
        // refusal itself shows in this error line and in the unchanged content checked at the end.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "FileCacheManager.WriteContent: refused path [" + lua + "]"));
    };
    EXPECT_IN_CHILD(body(), 60);
    // Nothing outside was read into the log, written, moved or removed; the cache is whole.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
    // Together with the count of one entry above, this proves that secret.txt is the sole file
    // left, so new.txt was never created.
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
    EXPECT_TRUE(fs::exists(run.dir / "device" / "reded" / "Android" / "lua"));
    // Existence alone would miss an append or an overwrite, so the content is compared too. A file
    // that can't be opened reads as an empty string and fails the comparison.
    std::ifstream in(cache / "lua");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "checked bundle");
    // Removal comes last because the checks above still look into this folder.
    fs::remove_all(outside);
}

}  // namespace

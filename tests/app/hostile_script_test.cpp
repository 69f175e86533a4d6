// What a downloaded script cannot do to the client: the client keeps running and says why.
#include <gtest/gtest.h>

#include "app/client_app.h"
#include "tests/app/script_run.h"
#include "tests/support/child_process.h"

namespace {

using testing_support::ScriptRun;

// Main starting the scripts again from inside their start: one start at a time.
TEST(HostileScript, AStartFromInsideTheStartIsRefused) {
    ScriptRun run(R"(
        starts = 0
        function Main()
            starts = starts + 1
            AppFacade.Instance:GetManager('LuaManager'):InitStart()
            DebugLog.LogFormat('Main: ran {0} time(s)', starts)
        end
    )");
    auto body = [&] {
        engine::LogCapture log;
        ClientRunSummary summary;
        EXPECT_EQ(RunClient(run.Options({"--frames", "5", "--dt", "0.016666668"}), &summary), 0);
        EXPECT_EQ(log.Count("LuaManager.InitStart: refused, a start is running"), 1u);
        EXPECT_TRUE(log.Contains("Main: ran 1 time(s)"));
        EXPECT_EQ(summary.frames, 5);
    };
    EXPECT_IN_CHILD(body(), 30);
}

}  // namespace

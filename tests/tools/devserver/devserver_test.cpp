#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/devserver/game_server.h"

using devserver::GameServer;
using devserver::Scenario;

TEST(DevServerScenario, KeysFilesAndErrors) {
    Scenario s;
    std::string error;
    EXPECT_TRUE(s.Set("game.drop_after", "3", error));
    EXPECT_TRUE(s.Set("delay-ms", "20", error));
    EXPECT_TRUE(s.Set("overload", "", error));
    EXPECT_EQ(s.game.dropAfter, 3);
    EXPECT_EQ(s.login.delayMs, 20);
    EXPECT_EQ(s.game.delayMs, 20);
    EXPECT_EQ(s.tokenError, 3);
    EXPECT_FALSE(s.Set("queue", "many", error));
    EXPECT_FALSE(s.Set("nonsense", "1", error));
    EXPECT_NE(error.find("nonsense"), std::string::npos);

    auto path = std::filesystem::temp_directory_path() / "devserver-scenario-test.txt";
    std::ofstream(path) << "# a refusing login server\nlogin_error = 2\nlogin.silent\n\nqueue=2  # two places\n";
    Scenario f;
    ASSERT_TRUE(f.LoadFile(path.string(), error)) << error;
    EXPECT_EQ(f.loginError, 2);
    EXPECT_TRUE(f.login.silent);
    EXPECT_FALSE(f.game.silent);
    EXPECT_EQ(f.queue, 2);
    std::ofstream(path) << "queue = 1\nbogus = 2\n";
    EXPECT_FALSE(f.LoadFile(path.string(), error));
    EXPECT_NE(error.find(":2:"), std::string::npos);
    std::filesystem::remove(path);
}

TEST(DevServer, LoopbackOnly) {
    EXPECT_TRUE(GameServer::IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(GameServer::IsLoopbackHost("localhost"));
    EXPECT_TRUE(GameServer::IsLoopbackHost("::1"));
    EXPECT_FALSE(GameServer::IsLoopbackHost("0.0.0.0"));
    EXPECT_FALSE(GameServer::IsLoopbackHost("192.168.1.5"));
    devserver::ServerOptions options;
    options.host = "0.0.0.0";
    GameServer server(options);
    std::string error;
    EXPECT_FALSE(server.Start(error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
}

TEST(DevServer, ExecutablePrintsThePortsItPicked) {
    std::string cmd = std::string(DEVSERVER_BIN) + " --login-port 0 --game-port 0 & pid=$!; "
                      "sleep 0.3; kill $pid";
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_TRUE(out);
    char line[128];
    std::vector<std::string> lines;
    while (fgets(line, sizeof line, out)) lines.push_back(line);
    pclose(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("login 127.0.0.1:", 0), 0u);
    EXPECT_EQ(lines[1].rfind("game 127.0.0.1:", 0), 0u);
    EXPECT_NE(lines[0], "login 127.0.0.1:0\n");
}

// devserver: the local login and game server. Prints the two addresses it listens on, one per
// line ("login HOST:PORT", "game HOST:PORT"), then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "net/link_key.h"
#include "tools/devserver/file_server.h"
#include "tools/devserver/game_server.h"

namespace {
void Usage() {
    std::cerr << "usage: devserver [--host 127.0.0.1] [--login-port N] [--game-port N] [--link-key HEX]\n"
                 "                 [--idle-timeout-ms N] [--scenario FILE] [--KEY=VALUE ...]\n"
                 "                 [--http-root DIR [--http-port N] [--fault GLOB=SPEC[@K] ...]]\n"
                 "  port 0 picks a free port; scenario keys: silent, drop_after, delay_ms (also with\n"
                 "  login. or game. in front), login_error, token_error, reverify_error, queue, roles,\n"
                 "  password, list_error, create_error, enter_error, no_ticket, logout_reason, refuse,\n"
                 "  overload\n"
                 "  --idle-timeout-ms closes a connection that begins no frame within N ms (default 10000,\n"
                 "  negative: never)\n"
                 "  --http-root serves DIR over HTTP on the host (loopback only), printing \"http HOST:PORT\" and\n"
                 "  one line per request; a fault applies to request paths matching GLOB (for the first K only\n"
                 "  with @K): drop:N (close after N body bytes), corrupt, 404, length:+N, length:-N, slow:BPS\n";
}
}  // namespace

int main(int argc, char** argv) {
    devserver::ServerOptions options;
    std::string error, httpRoot;
    int httpPort = 0;
    std::vector<devserver::FileFault> faults;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (arg == "--host") {
            options.host = value();
        } else if (arg == "--login-port") {
            options.loginPort = std::atoi(value().c_str());
        } else if (arg == "--game-port") {
            options.gamePort = std::atoi(value().c_str());
        } else if (arg == "--idle-timeout-ms") {
            options.idleTimeoutMs = std::atoi(value().c_str());
        } else if (arg == "--link-key") {
            options.linkKey = VoskGame::Network::ParseLinkKeyHex(value());
            if (options.linkKey.empty()) {
                std::cerr << "devserver: --link-key wants hexadecimal bytes\n";
                return 2;
            }
        } else if (arg == "--http-root") {
            httpRoot = value();
        } else if (arg == "--http-port") {
            httpPort = std::atoi(value().c_str());
        } else if (arg == "--fault") {
            auto fault = devserver::ParseFileFault(value(), error);
            if (!fault) {
                std::cerr << "devserver: " << error << "\n";
                return 2;
            }
            faults.push_back(*fault);
        } else if (arg == "--scenario") {
            if (!options.scenario.LoadFile(value(), error)) {
                std::cerr << "devserver: " << error << "\n";
                return 2;
            }
        } else if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            std::string key = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            std::string val = eq == std::string::npos ? "" : arg.substr(eq + 1);
            if (!options.scenario.Set(key, val, error)) {
                std::cerr << "devserver: " << error << "\n";
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any thread starts

    devserver::GameServer server(options);
    if (!server.Start(error)) {
        std::cerr << "devserver: " << error << "\n";
        return 1;
    }
    std::string shown = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::printf("login %s:%d\ngame %s:%d\n", shown.c_str(), server.LoginPort(), shown.c_str(), server.GamePort());
    std::unique_ptr<devserver::FileServer> files;
    if (!httpRoot.empty()) {
        files = std::make_unique<devserver::FileServer>(httpRoot);
        for (auto& f : faults) files->AddFault(f);
        files->SetRequestLog([](const devserver::FileServer::Request& r) {
            std::printf("%s %s %d %lld%s%s\n", r.method.c_str(), r.path.c_str(), r.status, static_cast<long long>(r.bytes),
                        r.fault.empty() ? "" : " fault ", r.fault.c_str());
            std::fflush(stdout);
        });
        if (!files->Start(options.host, httpPort, error)) {
            std::cerr << "devserver: " << error << "\n";
            server.Stop();
            return 1;
        }
        std::printf("http %s:%d\n", shown.c_str(), files->Port());
    }
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    if (files) files->Stop();
    server.Stop();
    return 0;
}

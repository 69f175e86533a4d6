#pragma once
// The client's command line.
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"

struct ClientOptions {
    engine::DeviceProfile profile;
    std::string device;   // the phone's persistent storage
    std::string package;  // the application package: streaming assets and local resources
    std::string scripts;  // loose script folder (development)
    // From the package's content straight away, without the launcher and its update check
    // (development and tests).
    bool startFromPackage = false;
    int frames = -1;
    double seconds = -1;
    double dt = 0;  // a fixed virtual frame time; 0 = real time at the target frame rate
    // With a frame or time limit, a frame that runs this long (wall time) stops the run.
    double stallSeconds = 10;
    engine::LogLevel logLevel = engine::LogLevel::Info;
    std::string capture;  // folder for PNG files of the screen (empty: none)
    int captureEvery = 0;  // 0: whenever the screen changed
    // Settings stored before the start (--setting KEY=VALUE), e.g. the content public key.
    std::vector<std::pair<std::string, std::string>> settings;
};

// The options, or an error text for a bad option or a missing folder.
struct ParseResult {
    std::optional<ClientOptions> options;
    std::string error;
    bool help = false;
};
ParseResult ParseClientOptions(const std::vector<std::string>& args);
std::string ClientUsage();

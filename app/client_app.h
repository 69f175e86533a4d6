#pragma once
// The client's main job: boot the core on a fresh engine world and pump frames.
#include <functional>
#include <string>

#include "app/options.h"

// The process exit codes (the README's table lists them).
enum ClientExitCode : int {
    kExitNormal = 0,   // the run ended: frame or time limit, quit request, stop request
    kExitUsage = 2,    // a bad option or a missing folder
    kExitDevice = 3,   // the device folder cannot be written (its settings store does not open)
    kExitContent = 4,  // the package's content cannot be read (its bundle manifest or project settings)
    kExitScripts = 5,  // the Lua start failed: a script missing, unloadable or raising
};

struct ClientRunSummary {
    int frames = 0;
    double seconds = 0;
    std::string managers;  // registered manager names, in start-up order
    unsigned long long unscaledSteps = 0;
    int captures = 0;  // screen pictures written (--capture)
    unsigned long long scaledSteps = 0;
    std::string failure;  // why a run that could not start ended, one line; empty otherwise
};

// Runs until the frame or time limit, a quit request, a stop request or a failed start;
// returns the process exit code.
int RunClient(const ClientOptions& options, ClientRunSummary* summary = nullptr);

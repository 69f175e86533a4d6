#pragma once
// The client's main job: boot the core on a fresh engine world and pump frames.
#include <functional>
#include <string>

#include "app/options.h"

struct ClientRunSummary {
    int frames = 0;
    double seconds = 0;
    std::string managers;  // registered manager names, in start-up order
    unsigned long long unscaledSteps = 0;
    int captures = 0;  // screen pictures written (--capture)
    unsigned long long scaledSteps = 0;
};

// Runs until the frame or time limit, a quit request or a signal; returns the process exit code.
int RunClient(const ClientOptions& options, ClientRunSummary* summary = nullptr);

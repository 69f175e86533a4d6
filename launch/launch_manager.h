#pragma once
// The launch manager's online check of the package.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/task.h"
#include "launch/client.h"

class LaunchManager {
public:
    static LaunchManager& Instance();
    // HEAD of the online-check address; stores the online state and calls finish. An answer
    // other than 200 and 404 with an error text is sent again after retrySeconds.
    engine::Task CheckAppState(std::function<void()> finish);
    double retrySeconds = 1.0;
};

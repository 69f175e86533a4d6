#pragma once
// The launch manager's online check, and the client identity it reads.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/task.h"

class Client {
public:
    // "{0}packages/{1}": the first file-server address of "client.json" and the package id.
    static std::string CheckOnlineUrl();
    // The file-server addresses of "client.json" (";"-separated); empty until it is read.
    static std::string urls;
    // 1 online, 2 when the package is withdrawn (404); 0 before the check.
    static int32_t OnlineState;
};

class LaunchManager {
public:
    static LaunchManager& Instance();
    // HEAD of the online-check address; stores the online state and calls finish. An answer
    // other than 200 and 404 with an error text is sent again after retrySeconds.
    engine::Task CheckAppState(std::function<void()> finish);
    double retrySeconds = 1.0;
};

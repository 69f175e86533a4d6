#pragma once
// The crash reporter of the platform, as a stand-in that records how it was configured (no
// reports are sent from this host).
#include <cstdint>
#include <string>

class CrashReporter {
public:
    struct Config {
        bool debugMode = true;
        std::string channel, version, user;
        int32_t delay = -1;
        std::string appId;
        bool initialised = false;
        bool exceptionHandler = false;
    };
    static CrashReporter& Instance();
    void SetDebugMode(bool on) { m_config.debugMode = on; }
    void SetDefaults(std::string channel, std::string version, std::string user, int32_t delay);
    void Init(std::string appId);
    void EnableExceptionHandler() { m_config.exceptionHandler = true; }
    const Config& config() const { return m_config; }

private:
    Config m_config;
};

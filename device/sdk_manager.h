#pragma once
// The game's state of the host SDK layer; the game loop polls its session flags.
#include "engine/object.h"

class SDKManager {
public:
    // Made on first use together with its callback receiver object "sdk_receiver".
    static SDKManager& Instance();
    // Clears the session state and marks the manager initialised.
    void Initialize();

    static bool isLogoutSucc;
    static bool isSwitchAcc;
    static bool SupportThirdPay;
    static bool SupportWebActivity;

    bool hasInitialised = false;
    bool calledSdkLogin = false;
    bool needRelogin = false;
    bool logoutWithoutAnswer = false;

private:
    engine::Ref<engine::GameObject> m_receiver;
};

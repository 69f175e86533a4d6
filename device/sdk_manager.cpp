#include "device/sdk_manager.h"

#include <memory>

#include "engine/world.h"

bool SDKManager::isLogoutSucc = false;
bool SDKManager::isSwitchAcc = false;
bool SDKManager::SupportThirdPay = false;
bool SDKManager::SupportWebActivity = false;

SDKManager& SDKManager::Instance() {
    static std::unique_ptr<SDKManager> instance;
    if (!instance) instance = std::make_unique<SDKManager>();
    if (!instance->m_receiver && engine::World::TryCurrent()) {
        engine::GameObject* receiver = engine::GameObject::Create("sdk_receiver");
        engine::DontDestroyOnLoad(receiver);
        instance->m_receiver = receiver;
    }
    return *instance;
}

void SDKManager::Initialize() {
    calledSdkLogin = false;
    needRelogin = false;
    logoutWithoutAnswer = false;
    isLogoutSucc = false;
    isSwitchAcc = false;
    hasInitialised = true;
}

/*
 * Answers the UI's questions about the world through functions kept in one shared UIWorldReads,
 * each tested before it is called.
 */
#include "ui/world_reads.h"

#include <chrono>

UIWorldReads& UIWorldReads::Get() {
    static UIWorldReads reads;
    return reads;
}

engine::Camera* UIWorldReads::CameraModuleCamera() {
    auto& f = Get().cameraModuleCamera;
    return f ? f() : nullptr;
}

engine::GameObject* UIWorldReads::DollHeadMark(engine::Component* doll, engine::GameObject* node) {
    auto& f = Get().dollHeadMark;
    return f ? f(doll, node) : nullptr;
}

bool UIWorldReads::IsInLoading() {
    auto& f = Get().isInLoading;
    return f && f();
}

engine::NavMeshAgent* UIWorldReads::TownPlayerAgent() {
    auto& f = Get().townPlayerAgent;
    return f ? f() : nullptr;
}

uint64_t UIWorldReads::ServerMillis() {
    if (auto& f = Get().serverMillis) return f();
    using namespace std::chrono;
    // Milliseconds since the system clock's epoch, the unit ServerSeconds divides by 1000: 1999
    // gives 1.
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

#pragma once
// Frame-rate sampler over a refresh interval and the platform's memory figures, for a debug
// display run by the scripts; and a registry of sample names for them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"

class ZQProfiler : public engine::Behaviour {
public:
    static constexpr float RATIO = 1.0f / 1048576.0f;

    float RefreshInterval = 1.0f;
    std::function<void()> RefreshAction;
    float FPS() const { return m_fCurFPS; }

    // Megabytes of the platform profiler's counters: reserved and allocated by the native
    // allocator, and the script heap's size and use.
    static float TotalAllocMemory();
    static float TotalUsedMemory();
    static float MonoAllocMemory();
    static float MonoUsedMemory();

    // One frame of dt unscaled seconds (Update feeds it the engine's frame time).
    void Sample(float dt);

    // The platform profiler is on while the sampler is enabled.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    int32_t m_nFrameCount = 0;
    float m_fDeltaTime = 0;
    float m_fCurFPS = 0;
};

class LuaProfiler {
public:
    static std::vector<std::string> list;
    static int32_t GetID(const std::string& name);
    static void Clear() { list.clear(); }
    // An index outside the list raises std::out_of_range.
    static void BeginSample(int32_t id);
    static void EndSample() {}
};

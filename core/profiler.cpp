/*
 * Averages the frame rate over an interval, converts byte counters to megabytes and hands out
 * indexes for sample names. Update feeds frame times to Sample, which publishes a rate before it
 * fires RefreshAction, so the action can read the new figure. The names sit in one static list,
 * and clearing it invalidates the indexes given out.
 */
#include "core/profiler.h"

#include <stdexcept>

#include "engine/profiler.h"
#include "engine/world.h"

std::vector<std::string> LuaProfiler::list;

namespace {

// Scenes place the sampler and scripts add it by name.
const bool kTypes = [] {
    engine::ComponentTypes::Register<ZQProfiler>("ZQProfiler");
    return true;
}();

float Megabytes(uint32_t bytes) { return float(bytes) * ZQProfiler::RATIO; }

}  // namespace

float ZQProfiler::TotalAllocMemory() { return Megabytes(engine::Profiler::GetTotalReservedMemory()); }
float ZQProfiler::TotalUsedMemory() { return Megabytes(engine::Profiler::GetTotalAllocatedMemory()); }
float ZQProfiler::MonoAllocMemory() { return Megabytes(engine::Profiler::GetScriptHeapSize()); }
float ZQProfiler::MonoUsedMemory() { return Megabytes(engine::Profiler::GetScriptHeapUsed()); }

void ZQProfiler::Sample(float dt) {
    // A frame longer than the interval sets the rate alone: 2 s against 1 gives 0.5, with the
    // running totals untouched.
    if (RefreshInterval < dt) {
        m_fCurFPS = 1.0f / dt;
    } else {
        ++m_nFrameCount;
        m_fDeltaTime += dt;
        if (m_fDeltaTime < RefreshInterval) return;
        m_fCurFPS = float(m_nFrameCount) / m_fDeltaTime;
        m_nFrameCount = 0;
        // The overshoot carries over: 1.05 s against 1 leaves 0.05.
        m_fDeltaTime -= RefreshInterval;
    }
    if (RefreshAction) RefreshAction();
}

void ZQProfiler::Update() { Sample(engine::Time::unscaledDeltaTime()); }

void ZQProfiler::OnEnable() { engine::Profiler::SetEnabled(true); }
void ZQProfiler::OnDisable() { engine::Profiler::SetEnabled(false); }

int32_t LuaProfiler::GetID(const std::string& name) {
    // Names are not looked up first, so a repeated name gets a second index.
    list.push_back(name);
    return int32_t(list.size() - 1);
}

void LuaProfiler::BeginSample(int32_t id) {
    if (id < 0 || size_t(id) >= list.size())
        throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
    (void)list[size_t(id)];
}

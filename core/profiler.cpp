#include "core/profiler.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <unistd.h>

#include "core/service_hooks.h"
#include "engine/world.h"

std::vector<std::string> LuaProfiler::list;

namespace {

// Scenes place the sampler and scripts add it by name.
const bool kTypes = [] {
    engine::ComponentTypes::Register<ZQProfiler>("ZQProfiler");
    return true;
}();

// The figure as the platform's 32-bit counter holds it, in megabytes.
float Megabytes(uint64_t bytes) {
    return float(uint32_t(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()))) * ZQProfiler::RATIO;
}

// Virtual size and resident set of this process, in bytes.
void ProcessMemory(uint64_t& reserved, uint64_t& used) {
    reserved = used = 0;
    std::ifstream statm("/proc/self/statm");
    uint64_t pagesSize = 0, pagesResident = 0;
    if (statm >> pagesSize >> pagesResident) {
        const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
        reserved = pagesSize * page;
        used = pagesResident * page;
    }
}

uint64_t ScriptHeap() {
    auto& hook = CoreServiceHooks::Get().luaMemoryBytes;
    return hook ? hook() : 0;
}

}  // namespace

float ZQProfiler::TotalAllocMemory() {
    uint64_t reserved, used;
    ProcessMemory(reserved, used);
    return Megabytes(reserved);
}

float ZQProfiler::TotalUsedMemory() {
    uint64_t reserved, used;
    ProcessMemory(reserved, used);
    return Megabytes(used);
}

// The script heap has no separate reserve: its size is its use.
float ZQProfiler::MonoAllocMemory() { return Megabytes(ScriptHeap()); }
float ZQProfiler::MonoUsedMemory() { return Megabytes(ScriptHeap()); }

void ZQProfiler::Sample(float dt) {
    if (RefreshInterval < dt) {
        m_fCurFPS = 1.0f / dt;
    } else {
        ++m_nFrameCount;
        m_fDeltaTime += dt;
        if (m_fDeltaTime < RefreshInterval) return;
        m_fCurFPS = float(m_nFrameCount) / m_fDeltaTime;
        m_nFrameCount = 0;
        m_fDeltaTime -= RefreshInterval;
    }
    if (RefreshAction) RefreshAction();
}

void ZQProfiler::Update() { Sample(engine::Time::unscaledDeltaTime()); }

void ZQProfiler::OnEnable() {
    if (auto& hook = CoreServiceHooks::Get().setProfilerEnabled) hook(true);
}

void ZQProfiler::OnDisable() {
    if (auto& hook = CoreServiceHooks::Get().setProfilerEnabled) hook(false);
}

int32_t LuaProfiler::GetID(const std::string& name) {
    list.push_back(name);
    return int32_t(list.size() - 1);
}

void LuaProfiler::BeginSample(int32_t id) {
    if (id < 0 || size_t(id) >= list.size())
        throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
    (void)list[size_t(id)];
}

#pragma once
// The platform profiler: a switch that debug tools turn on while they sample, and the memory
// counters they read. The counters are byte counts in 32 bits, as the platform's are; a figure
// beyond 4 GiB reads as the largest one.
#include <cstdint>

namespace engine {

class Profiler {
public:
    static bool enabled();
    static void SetEnabled(bool on);

    // The native allocator's: what it holds from the system, and what it handed out in blocks.
    static uint32_t GetTotalReservedMemory();
    static uint32_t GetTotalAllocatedMemory();
    // The script runtime's heap: its size and the part of it in use (0 without a runtime).
    static uint32_t GetScriptHeapSize();
    static uint32_t GetScriptHeapUsed();

    // The script runtime reports its heap through this; the binding layer installs it.
    struct ScriptHeap {
        uint64_t size = 0, used = 0;
    };
    using ScriptHeapSource = ScriptHeap (*)();
    static void SetScriptHeapSource(ScriptHeapSource source);
};

}  // namespace engine

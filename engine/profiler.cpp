#include "engine/profiler.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include <malloc.h>

#include "engine/world.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ASAN 1
#endif
#ifdef ENGINE_ASAN
// The sanitizer runtime's allocator statistics (GCC ships no header declaring them).
extern "C" size_t __sanitizer_get_heap_size();
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace engine {

namespace {

bool g_enabled = false;
Profiler::ScriptHeapSource g_scriptHeap = nullptr;

[[maybe_unused]] const bool g_reset = World::AddProcessReset([] { g_enabled = false; });

uint32_t Counter(uint64_t bytes) { return uint32_t(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max())); }

struct Heap {
    uint64_t reserved = 0, allocated = 0;
};

Heap NativeHeap() {
#ifdef ENGINE_ASAN
    // The sanitizer's allocator serves every block: glibc's statistics would see none of them.
    return {__sanitizer_get_heap_size(), __sanitizer_get_current_allocated_bytes()};
#else
    // Blocks too large for the arenas are mapped on their own: both reserved and handed out.
    const struct mallinfo2 info = mallinfo2();
    return {uint64_t(info.arena) + info.hblkhd, uint64_t(info.uordblks) + info.hblkhd};
#endif
}

Profiler::ScriptHeap CurrentScriptHeap() { return g_scriptHeap ? g_scriptHeap() : Profiler::ScriptHeap{}; }

}  // namespace

bool Profiler::enabled() { return g_enabled; }
void Profiler::SetEnabled(bool on) { g_enabled = on; }

uint32_t Profiler::GetTotalReservedMemory() { return Counter(NativeHeap().reserved); }
uint32_t Profiler::GetTotalAllocatedMemory() { return Counter(NativeHeap().allocated); }
uint32_t Profiler::GetScriptHeapSize() { return Counter(CurrentScriptHeap().size); }
uint32_t Profiler::GetScriptHeapUsed() { return Counter(CurrentScriptHeap().used); }

void Profiler::SetScriptHeapSource(ScriptHeapSource source) { g_scriptHeap = source; }

}  // namespace engine

#pragma once
// A hint that memory is about to be read. Any address will do, null or freed: a prefetch never
// faults and reads nothing the program sees, and the offset is added as a number, not a pointer.
#include <cstddef>
#include <cstdint>

namespace engine {

inline void Prefetch(const void* p, std::size_t offset = 0) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + offset));
}

}  // namespace engine

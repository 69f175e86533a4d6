// A libFuzzer executable over one target, named at build time (FUZZ_TARGET).
#include <cstdlib>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Target target = fuzz::Find(FUZZ_TARGET);
    if (!target) std::abort();
    target(data, size);
    return 0;
}

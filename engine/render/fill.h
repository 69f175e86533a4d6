#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace engine {

// Sets n values from first: a short run by hand, then copies of what is set, doubling, so that
// a whole buffer is cleared by the library's block copies rather than one store per pixel.
template <class T>
void FillSpan(T* first, size_t n, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    size_t done = std::min<size_t>(n, 16);
    for (size_t i = 0; i < done; ++i) first[i] = value;
    while (done < n) {
        size_t step = std::min(done, n - done);
        std::memcpy(first + done, first, step * sizeof(T));
        done += step;
    }
}

}  // namespace engine

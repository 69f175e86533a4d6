#pragma once
// GLM's arithmetic written out in SSE for per-vertex loops, with GLM's own roundings: in a large
// unity file g++ leaves GLM's operators out of line.
#include <glm/glm.hpp>

#include <xmmintrin.h>

namespace engine {

// m * v as GLM works it out: (m0 x + m1 y) + (m2 z + m3 w).
inline glm::vec4 MulVector(const glm::mat4& m, const glm::vec4& v) {
    const float* c = reinterpret_cast<const float*>(&m);
    __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c), _mm_set1_ps(v.x)), _mm_mul_ps(_mm_loadu_ps(c + 4), _mm_set1_ps(v.y)));
    __m128 zw = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c + 8), _mm_set1_ps(v.z)), _mm_mul_ps(_mm_loadu_ps(c + 12), _mm_set1_ps(v.w)));
    glm::vec4 out;
    _mm_storeu_ps(&out.x, _mm_add_ps(xy, zw));
    return out;
}

}  // namespace engine

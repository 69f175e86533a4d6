/*
 * Converts between template JSON, lists of (time, value) pairs and the engine's animation curve.
 * Both ways of building a curve end in CurveFromKeys, which puts the keys in time order.
 */
#include "widgets/scalar_curve.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace Widgets {

// Malformed keys are skipped one by one, and a value without a keys array gives an empty curve.
engine::AnimationCurve ReadCurve(const nlohmann::json& v) {
    std::vector<glm::vec2> keys;
    if (v.is_object() && v.contains("keys") && v["keys"].is_array())
        for (const auto& key : v["keys"])
            if (key.is_array() && key.size() >= 2 && key[0].is_number() && key[1].is_number())
                keys.emplace_back(key[0].get<float>(), key[1].get<float>());
    return CurveFromKeys(keys);
}

std::vector<glm::vec2> CurveKeys(const engine::AnimationCurve& curve) {
    std::vector<glm::vec2> keys;
    // Stops at the shorter of the two arrays, so a time without a value is left out.
    for (size_t i = 0; i < curve.times.size() && i < curve.values.size(); ++i) keys.emplace_back(curve.times[i], curve.values[i].x);
    return keys;
}

engine::AnimationCurve CurveFromKeys(const std::vector<glm::vec2>& keys) {
    std::vector<glm::vec2> sorted = keys;
    // Evaluating needs ascending times; keys given out of order are sorted, not dropped.
    std::stable_sort(sorted.begin(), sorted.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x; });
    engine::AnimationCurve curve;
    for (glm::vec2 k : sorted) {
        curve.times.push_back(k.x);
        // The curve stores four components per key; the single value sits in x, where CurveKeys
        // reads it back.
        curve.values.emplace_back(k.y, 0, 0, 0);
    }
    return curve;
}

}  // namespace Widgets

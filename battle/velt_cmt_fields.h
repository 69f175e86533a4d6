#pragma once
// Reads of the authored fields of timeline commands: flags, enumerations (their integer
// values) and vectors, each keeping its construction value when absent or of another kind.
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/json_read.h"

namespace VeltCmtFields {

inline bool Bool(const nlohmann::json& fields, std::string_view key, bool fallback) {
    auto it = fields.find(key);
    return it != fields.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline float Float(const nlohmann::json& fields, std::string_view key, float fallback) {
    return engine::NumberOr<float>(fields, key, fallback);
}

template <class E>
E Enum(const nlohmann::json& fields, std::string_view key, E fallback) {
    return E(engine::NumberOr<int32_t>(fields, key, int32_t(fallback)));
}

inline glm::vec3 Vec3(const nlohmann::json& fields, std::string_view key, const glm::vec3& fallback) {
    auto it = fields.find(key);
    return it == fields.end() ? fallback : engine::ReadVec3(*it, fallback);
}

}  // namespace VeltCmtFields

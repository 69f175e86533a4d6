#pragma once
// Curves of one value authored on templates: keys of (time, value), linear between them and held
// beyond the ends. Templates write {"keys": [[time, value], ...]}; scripts see a list of
// Vector2(time, value).
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/anim/clip.h"

namespace Widgets {

engine::AnimationCurve ReadCurve(const nlohmann::json& v);
std::vector<glm::vec2> CurveKeys(const engine::AnimationCurve& curve);
engine::AnimationCurve CurveFromKeys(const std::vector<glm::vec2>& keys);

}  // namespace Widgets

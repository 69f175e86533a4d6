#pragma once
// The game module "PoolModule": named pools of template instances, stepped every frame.
#include "core/game_module.h"

namespace GameBase {
class PoolModule : public ClientFramework::GameModule {};
}  // namespace GameBase

#include <gtest/gtest.h>

#include "battle/velt_actor_ctrl.h"
#include "tests/battle/battle_fixture.h"

namespace {}

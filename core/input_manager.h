#pragma once
// Input binding for scripts; registered as "UserInput" at start-up.
#include "core/base.h"

class InputManager : public Manager {};

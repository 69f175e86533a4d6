#pragma once
// Panels opened by load path under "GUIRoot"; registered as "PanelManager" at start-up.
#include "core/base.h"

class PanelManager : public Manager {};

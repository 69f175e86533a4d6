/*
 * Runs registered shared callables on part of the scaled steps, in order of registration. An
 * action added during a pass first runs in the next one, and removals asked for during a pass are
 * carried out at its end. The step counter is static, so all instances share it.
 */
#include "core/timeline_module.h"

#include <algorithm>

#include "engine/world.h"

uint64_t TimelineModule::PrevFrame = 0;

// Counted from the first scaled step of each run of the engine.
[[maybe_unused]] static const bool g_prevFrameReset = engine::World::AddProcessReset([] { TimelineModule::PrevFrame = 0; });

TimelineModule::TimelineModule() {
    _actions.reserve(64);
    _removeList.reserve(8);
}

void TimelineModule::RegisterUpdate(const Action& act) {
    if (act) _actions.push_back(act);
}

void TimelineModule::UnRegisterUpdate(const Action& act) {
    if (!act) return;
    if (_isUpdating) {
        // Erasing now would shift the indices of the running loop; an action unregistered ahead of
        // its turn still runs once more.
        _removeList.push_back(act);
        return;
    }
    auto it = std::find(_actions.begin(), _actions.end(), act);
    if (it != _actions.end()) _actions.erase(it);
}

void TimelineModule::OnScaledFixedUpdate(uint64_t step) {
    // With PrevFrame at 0, step 1 returns here; step 2 runs and moves it to 2, so step 4 is next.
    if (step - PrevFrame < INTERVAL) return;
    PrevFrame += INTERVAL;
    _isUpdating = true;
    size_t count = _actions.size();
    for (size_t i = 0; i < count; ++i) {
        Action act = _actions[i];  // the list may grow while it runs
        (*act)();
    }
    _isUpdating = false;
    while (!_removeList.empty()) {
        auto it = std::find(_actions.begin(), _actions.end(), _removeList.back());
        if (it != _actions.end()) _actions.erase(it);
        _removeList.pop_back();
    }
}

#pragma once
// The 30-per-second action list of the battle presentation: runs on every second scaled step.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/game_module.h"

class TimelineModule : public ClientFramework::GameModule {
public:
    // Actions compare by identity: the same shared callable registered twice runs twice.
    using Action = std::shared_ptr<std::function<void()>>;

    TimelineModule();
    void RegisterUpdate(const Action& act);
    void UnRegisterUpdate(const Action& act);
    void OnScaledFixedUpdate(uint64_t step) override;
    size_t Count() const { return _actions.size(); }

    static uint64_t PrevFrame;
    static constexpr uint64_t INTERVAL = 2;

private:
    std::vector<Action> _actions;
    std::vector<Action> _removeList;
    bool _isUpdating = false;
};

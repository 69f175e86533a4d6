#pragma once
// Script time points on two logic-frame clocks (20 per second): the logic frame on unscaled
// steps and the battle logic frame on scaled steps. Due points fire one shared script callback.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/game_module.h"

class ScriptTimer : public ClientFramework::GameModule {
public:
    using Callback = std::function<void(uint64_t point, bool scalable)>;

    uint64_t Register(uint64_t time_point);
    static void RegisterOnTimeCallback(Callback call_back) { _ontime_callback() = std::move(call_back); }
    void Reset();
    using GameModule::OnUpdate;
    void OnUpdate(uint64_t now);
    size_t Count() const { return m_count; }

protected:
    explicit ScriptTimer(bool scalable) : _scalable(scalable) {}
    static Callback& _ontime_callback();

private:
    void Remove(size_t slot);
    // Slots as a hash set lays them out: a new point takes the most recently freed slot.
    std::vector<uint64_t> m_slots;
    std::vector<bool> m_used;
    std::vector<size_t> m_free;
    size_t m_count = 0;
    bool _scalable;
};

class NormalScriptTimer : public ScriptTimer {
public:
    NormalScriptTimer() : ScriptTimer(false) {}
    void OnUnscaledFixedUpdate(uint64_t step) override;
    int32_t GetLogicFrame() const { return LogicFrame; }
    static constexpr uint64_t INTERVAL = 3;

private:
    uint64_t PrevFrame = 0;
    int32_t LogicFrame = 0;
};

class ScalableScriptTimer : public ScriptTimer {
public:
    ScalableScriptTimer() : ScriptTimer(true) {}
    void OnScaledFixedUpdate(uint64_t step) override;
    int32_t GetBattleLogicFrame() const { return BattleLogicFrame; }
    static constexpr uint64_t INTERVAL = 3;

private:
    uint64_t PrevFrame = 0;
    int32_t BattleLogicFrame = 0;
};

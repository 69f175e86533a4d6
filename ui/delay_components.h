#pragma once
// Small components of panel templates: Delay (shows its object a set time after it was shown),
// DelayTimeRemove (native actions after a delay, by id), and CountDownTimer (a count-down of
// whole seconds on a text, measured against the server clock, in twelve formats).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/timer_mgr.h"
#include "engine/lua/refs.h"
#include "engine/object.h"

#include "engine/ui/text.h"
#include "engine/world.h"

namespace StringBuilderExtension {
// Empties a text builder and gives up its storage.
void Clear(std::string& builder);
}  // namespace StringBuilderExtension

class Delay : public engine::Behaviour {
public:
    Delay() = default;
    Delay(const Delay& o) : Behaviour(o), delayTime(o.delayTime) {}

    float delayTime = 1.0f;

    void Restart();
    void DelayFunc();
    void OnEnable() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    bool m_bIsActiveBySelf = false;
    // A timed call of the world, so it survives the object's deactivation.
    std::shared_ptr<engine::TimedCall> m_pending;
};

class DelayTimeRemove : public engine::Behaviour {
public:
    using Action = std::function<void()>;
    DelayTimeRemove() = default;
    DelayTimeRemove(const DelayTimeRemove& o) : Behaviour(o) {}

    Action Func;

    void SetDelayCallBack(float seconds, Action action);
    void SetDelayCallBackById(float seconds, Action action, int32_t id);
    void Update() override;

private:
    GameBase::TimerMgr m_kTimeMgr;
    std::map<int32_t, std::shared_ptr<GameBase::Timer>> _timers;
};

class CountDownTimer : public engine::Behaviour {
public:
    enum class TimerFormat : int32_t {
        Second = 0,
        SecondMinute = 1,
        SecondHour = 2,
        SecondDay = 3,
        Minute = 4,
        MinuteHour = 5,
        MinuteDay = 6,
        Hour = 7,
        HourDay = 8,
        Day = 9,
        SecondDayChinese = 10,
        SecondDayShort = 11,
    };
    enum class TimeType : int32_t { Second = 0, Minute = 1, Hour = 2, Day = 3, DayChinese = 4 };

    CountDownTimer() = default;
    CountDownTimer(const CountDownTimer& o) : Behaviour(o), isChinese(o.isChinese), timeFormat(o.timeFormat), desText(o.desText) {}

    // Template settings.
    bool isChinese = false;
    TimerFormat timeFormat = TimerFormat::SecondHour;
    // Script-facing.
    engine::lua::LuaFunction OnTimerFinished;
    engine::lua::LuaFunction OnTimerProgressUpdated;

    void StartTimer(int32_t showTime, int32_t param);
    void SetTime(int32_t seconds);
    int32_t GetSavedTime() const { return savedTime; }
    void PauseTimer() { isBegin = false; }
    void SetSelf(engine::lua::LuaTable self) { mSelf = std::move(self); }
    engine::Text* CountText();
    bool counting() const { return isBegin; }
    float lastProgress() const { return progress; }

    // The text of a number of seconds in the format (the builder's text, valid until the next call).
    const std::string& FormatIntToHours(int32_t seconds);

    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(desText); }

private:
    void Show(int32_t seconds);
    void AppendSeparator(TimeType unit, bool closing);
    void AppendPadded(int32_t value);
    void AppendPlain(int64_t value);
    template <class... A>
    bool CallScript(const engine::lua::LuaFunction& fn, const A&... args);

    engine::lua::LuaTable mSelf;
    int32_t callbackParam = 0;
    int32_t totalTime = 3600;
    uint64_t endTime = 0;
    int32_t savedTime = 0;
    bool isBegin = false;
    float progress = 0;
    uint64_t lastTime = 0;
    uint64_t lastTimeMil = 0;
    uint64_t curTime = 0, curTimeMil = 0;
    int64_t savedTimeMil = 0;
    engine::Ref<engine::Text> desText;
    std::string sb, sb1;
};

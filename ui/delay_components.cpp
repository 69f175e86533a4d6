/*
 * Runs timed UI behaviour: hiding a node until a delay has passed, running callbacks after a wait,
 * and counting down to an end time as formatted text. Delay leaves its wait to the world's
 * scheduler, because its own object is inactive meanwhile, while DelayTimeRemove advances its
 * waits from its own Update. CountDownTimer takes its start from StartTimer, then compares the
 * server clock with a stored end time every frame, so slow frames add no drift. Its text is built
 * in member string buffers that each formatting call reuses.
 */
#include "ui/delay_components.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/lua/stack.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "resources/language_service.h"
#include "ui/world_reads.h"

// Clearing alone keeps the capacity; shrink_to_fit also asks for the memory back, though the
// standard lets the library ignore that.
void StringBuilderExtension::Clear(std::string& builder) {
    builder.clear();
    builder.shrink_to_fit();
}

// ---------------- Delay ----------------

void Delay::OnEnable() {
    // DelayFunc raises the flag while it activates the object, so that this activation does not
    // start another delay and hide the object again.
    if (!m_bIsActiveBySelf) Restart();
}

void Delay::Restart() {
    // Only the newest request may reactivate the object, so an earlier one still waiting is
    // cancelled first.
    if (m_pending) m_pending->cancelled = true;
    engine::Ref<Delay> self(this);
    m_pending = engine::World::Current().CallLater(
        delayTime,
        [self] {
            if (self) self->DelayFunc();
        },
        false, this);
    gameObject()->SetActive(false);
}

void Delay::DelayFunc() {
    m_pending = nullptr;
    m_bIsActiveBySelf = true;
    gameObject()->SetActive(true);
    m_bIsActiveBySelf = false;
}

void Delay::OnDestroy() {
    if (m_pending) m_pending->cancelled = true;
}

void Delay::Deserialize(const nlohmann::json& fields) { delayTime = fields.value("delayTime", delayTime); }

// ---------------- DelayTimeRemove ----------------

void DelayTimeRemove::SetDelayCallBack(float seconds, Action action) {
    // Func holds just the latest action, but each wait captures its own copy, so overlapping waits
    // still run the action they were given.
    Func = action;
    m_kTimeMgr.Wait(seconds, [action] {
        if (action) action();
    });
}

void DelayTimeRemove::SetDelayCallBackById(float seconds, Action action, int32_t id) {
    // A new request under an id replaces the earlier one, whereas SetDelayCallBack lets its waits
    // pile up.
    if (auto it = _timers.find(id); it != _timers.end()) m_kTimeMgr.Clear(it->second.get());
    Func = action;
    _timers[id] = m_kTimeMgr.Wait(seconds, [action] {
        if (action) action();
    });
}

void DelayTimeRemove::Update() { m_kTimeMgr.OnUpdate(engine::Time::deltaTime()); }

// ---------------- CountDownTimer ----------------

engine::Text* CountDownTimer::CountText() {
    if (!desText) desText = GetComponent<engine::Text>();
    return desText.get();
}

void CountDownTimer::Show(int32_t seconds) {
    const std::string& text = FormatIntToHours(seconds);
    if (engine::Text* t = CountText()) t->SetText(text);
}

void CountDownTimer::StartTimer(int32_t showTime, int32_t param) {
    savedTime = showTime;
    callbackParam = param;
    totalTime = showTime;
    Show(savedTime);
    lastTime = UIWorldReads::ServerSeconds();
    lastTimeMil = UIWorldReads::ServerMillis();
    // Widening through int64_t keeps the sign, so a negative showTime wraps to an end before now
    // and the next Update finishes the countdown.
    endTime = lastTime + uint64_t(int64_t(showTime));
    isBegin = true;
}

void CountDownTimer::SetTime(int32_t seconds) {
    // Shows a fixed value and stops a running countdown without calling OnTimerFinished.
    savedTime = seconds;
    Show(seconds);
    isBegin = false;
}

// A script error stops the rest of the frame's steps.
template <class... A>
bool CountDownTimer::CallScript(const engine::lua::LuaFunction& fn, const A&... args) {
    // An unset handler counts as success, so the timer works without scripts.
    if (!fn.valid()) return true;
    return mSelf.valid() ? fn.Call(mSelf, args...) : fn.Call(args...);
}

void CountDownTimer::Update() {
    if (!isBegin) return;
    curTime = UIWorldReads::ServerSeconds();
    // The unsigned difference wraps once the end has passed, and the cast turns it negative: 2
    // seconds late gives -2, which the finish test below catches.
    savedTime = int32_t(endTime - curTime);
    curTimeMil = UIWorldReads::ServerMillis();
    if (float(curTimeMil - lastTimeMil) / 1000.0f > 0.1f) {
        lastTimeMil = curTimeMil;
        savedTimeMil = int64_t(endTime * 1000 - curTimeMil);
        // Progress rises from 0 to 1: with totalTime 10 and 7500 ms left, -7.5 / 10 + 1 = 0.25.
        progress = (float(savedTimeMil) / -1000.0f) / float(totalTime) + 1.0f;
        if (!CallScript(OnTimerProgressUpdated, progress)) return;
    }
    if (curTime != lastTime) {
        lastTime = curTime;
        Show(savedTime);
    }
    if (savedTime <= 0) {
        savedTime = 0;
        Show(0);
        // Cleared before the handler runs, so a handler that calls StartTimer leaves the new
        // countdown running.
        isBegin = false;
        if (!CallScript(OnTimerFinished, callbackParam)) return;
        CallScript(OnTimerProgressUpdated, int32_t(1));
    }
}

void CountDownTimer::AppendPlain(int64_t value) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    sb.append(buf, end);
}

void CountDownTimer::AppendPadded(int32_t value) {
    StringBuilderExtension::Clear(sb1);
    if (value <= 9) sb1 += '0';
    char buf[16];
    sb1.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    sb += sb1;
}

void CountDownTimer::AppendSeparator(TimeType unit, bool closing) {
    auto word = [](int32_t id) { return LanguageService::Instance().GetFromFile(TextType::INTERFACE, id); };
    switch (unit) {
        case TimeType::Second:
        case TimeType::Minute:
        case TimeType::Hour:
        case TimeType::Day:
            // Chinese text puts a unit word after every number, the last included; otherwise a
            // colon stands only between numbers.
            if (isChinese)
                sb += word(16 + int32_t(unit));
            else if (!closing)
                sb += ':';
            break;
        case TimeType::DayChinese: sb += word(19); break;
    }
}

const std::string& CountDownTimer::FormatIntToHours(int32_t T) {
    // The returned reference points at this buffer, so the text lasts only until the next call.
    StringBuilderExtension::Clear(sb);
    const int32_t D = T / 86400, H = T / 3600, M = T / 60;
    const int32_t r = T % 86400, h = r / 3600, m = (T % 3600) / 60, s = T % 60;
    using TT = TimeType;
    std::optional<TT> last;
    switch (timeFormat) {
        case TimerFormat::Second: AppendPlain(T), last = TT::Second; break;
        case TimerFormat::SecondMinute:
            AppendPlain(M), AppendSeparator(TT::Minute, false), AppendPadded(s), last = TT::Second;
            break;
        // For 3725 seconds this gives 1, 02 and 05, so "1:02:05" when isChinese is off.
        case TimerFormat::SecondHour:
            AppendPlain(int64_t(std::floor(float(T) / 3600.0f)));
            AppendSeparator(TT::Hour, false), AppendPadded(m), AppendSeparator(TT::Minute, false), AppendPadded(s);
            last = TT::Second;
            break;
        case TimerFormat::SecondDay:
        case TimerFormat::SecondDayChinese:
            AppendPlain(D), AppendSeparator(timeFormat == TimerFormat::SecondDay ? TT::Day : TT::DayChinese, false);
            AppendPadded(h), AppendSeparator(TT::Hour, false), AppendPadded(m), AppendSeparator(TT::Minute, false), AppendPadded(s);
            last = TT::Second;
            break;
        case TimerFormat::Minute: AppendPlain(M), last = TT::Minute; break;
        case TimerFormat::MinuteHour: AppendPlain(H), AppendSeparator(TT::Hour, false), AppendPadded(m), last = TT::Minute; break;
        case TimerFormat::MinuteDay:
            AppendPlain(D), AppendSeparator(TT::Day, false), AppendPadded(h), AppendSeparator(TT::Hour, false), AppendPadded(m);
            last = TT::Minute;
            break;
        case TimerFormat::Hour: AppendPlain(H), last = TT::Hour; break;
        case TimerFormat::HourDay: AppendPlain(D), AppendSeparator(TT::Day, false), AppendPadded(h), last = TT::Hour; break;
        case TimerFormat::Day: AppendPlain(D), last = TT::Day; break;
        // Shows the two largest units: 90000 seconds gives day 1 and hour 01, joined by the day
        // word even when isChinese is off.
        case TimerFormat::SecondDayShort:
            if (T >= 86400)
                AppendPlain(D), AppendSeparator(TT::DayChinese, false), AppendPadded(h), last = TT::Hour;
            else if (r >= 3600)
                AppendPlain(h), AppendSeparator(TT::Hour, false), AppendPadded(m), last = TT::Minute;
            else
                AppendPlain(m), AppendSeparator(TT::Minute, false), AppendPadded(s), last = TT::Second;
            break;
    }
    // A timeFormat outside the listed cases leaves last unset and the text empty.
    if (last) AppendSeparator(*last, true);
    return sb;
}

void CountDownTimer::Deserialize(const nlohmann::json& fields) {
    isChinese = fields.value("isChinese", isChinese);
    timeFormat = TimerFormat(fields.value("timeFormat", int32_t(timeFormat)));
    if (fields.contains("desText")) desText = engine::ReferenceField<engine::Text>(fields, "desText");
}

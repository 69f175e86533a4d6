#pragma once
// A list of timer records ticked every interval seconds (once a second from its start).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/world.h"

class ITimerBehaviour {
public:
    virtual ~ITimerBehaviour() = default;
    virtual void TimerUpdate() = 0;
};

class TimerInfo {
public:
    TimerInfo(std::string className, ITimerBehaviour* target) : target(target), className(std::move(className)) {}
    uint64_t tick = 0;
    bool stop = false;
    bool delete_ = false;  // "delete" in the scripts' view
    ITimerBehaviour* target;
    std::string className;
};

class TimerManager : public Manager {
public:
    float Interval() const { return interval; }
    // Takes effect at the next StartTimer; a running repetition keeps its period.
    void SetInterval(float seconds) { interval = seconds; }
    void StartTimer(float seconds);
    void StopTimer();
    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    // Clears both marks: the record runs again and is no longer due for removal.
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void Run();
    const std::vector<std::shared_ptr<TimerInfo>>& objects() const { return m_objects; }

    void Start() override { StartTimer(1.0f); }
    void OnDestroy() override { StopTimer(); }

private:
    void Schedule(float period);
    bool Contains(const std::shared_ptr<TimerInfo>& info) const;
    float interval = 0;
    std::vector<std::shared_ptr<TimerInfo>> m_objects;
    std::shared_ptr<engine::TimedCall> m_call;
};

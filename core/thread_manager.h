#pragma once
// The script worker thread and the timer manager, registered as "ThreadManager" and
// "TimeManager" at start-up.
#include "core/base.h"

class ThreadManager : public Manager {};
class TimerManager : public Manager {};

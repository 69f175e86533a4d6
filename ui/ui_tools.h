#pragma once
// Shared UI helpers of the scripts and the framework.
class UITools {
public:
    // Set while a passed-through click is being delivered (EventPass), so receivers can tell it
    // from a direct one.
    static inline bool IsPassedEvent = false;
};

/*
 * Compares two hits by distance alone, either as a sign or as the strict less-than that std::sort
 * expects. It holds no state, so one shared instance is enough.
 */
#pragma once
// Orders ray-cast hits by distance, nearest first.
#include "engine/physics/physics.h"

class RayHitComparer {
public:
    static const RayHitComparer Comparer;
    int Compare(const engine::RaycastHit& a, const engine::RaycastHit& b) const {
        return a.distance < b.distance ? -1 : a.distance > b.distance ? 1 : 0;
    }
    bool operator()(const engine::RaycastHit& a, const engine::RaycastHit& b) const { return a.distance < b.distance; }
};

// Defined out here because the class is incomplete inside its own body; inline lets several source
// files include the definition.
inline const RayHitComparer RayHitComparer::Comparer;

#pragma once
// The battle presentation's persistent roots and its pause flag.
#include "engine/object.h"

class VeltBattleEngine {
public:
    static engine::GameObject* GetActorRoot();
    static engine::GameObject* GetSkillRoot();
    static engine::GameObject* GetParticleSystemRoot();
    static void Pause(bool pause);
    static bool IsPause;
};

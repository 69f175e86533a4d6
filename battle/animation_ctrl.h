#pragma once
// The clip animation of one actor model. Clip names follow one rule, "Ani_" + actor name + a
// suffix per animation type; a type the model has no clip for plays the idle clip (the born
// type: the first skill clip). Each type plays with its own wrap mode, layer, restart rule,
// cross-fade and speed rule.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/object.h"
#include "engine/render/material.h"

class VeltActorCtrl;

enum class AnimType : int32_t {
    IDLE = 0,
    SPE_IDLE = 1,
    BORN = 2,
    WALK = 3,
    DASH = 4,
    DASH_BACK = 5,
    ATTACK = 6,
    PREPARE = 7,
    SKILL1 = 8,
    SKILL2 = 9,
    SKILL3 = 10,
    SKILL4 = 11,
    SKILL5 = 12,
    SKILL6 = 13,
    SKILL7 = 14,
    SKILL8 = 15,
    SKILL9 = 16,
    SKILL10 = 17,
    STUN = 18,
    HURT = 19,
    WIN1 = 20,
    DIE = 21,
    ATTACK_SPE = 22,
    WAVE = 23,
    EVOL = 24,
    DRAWCARD_JUMP1 = 25,
    ATTACK2 = 26,
    SHOW1 = 27,
    SHOW2 = 28,
    SHOW3 = 29,
    WIN2 = 30,
    IDLE2 = 31,
    COLLECT_1 = 32,
    RUN1 = 33,
    RUN2 = 34,
    RUN3 = 35,
    FALLDOWN1 = 36,
    SLIDE1 = 37,
    NONE = 38,
};
inline constexpr int32_t kAnimTypeCount = 39;
inline constexpr int32_t kAnimSuffixCount = 38;
// The type's name ("ATTACK"), empty outside the table.
const char* AnimTypeName(AnimType type);

// How each type plays: wrap (Default: the caller's, once when the caller says Default), layer,
// whether it restarts from 0, its fade (negative: the caller's) and whether the caller's speed
// applies.
struct AnimPlayRule {
    engine::WrapMode wrap;
    int layer;
    bool restart;
    float fade;
    bool callerSpeed;
};
const AnimPlayRule& AnimRule(AnimType type);

// An engine object only so that a script's handle reads as absent once its actor is gone. Shared
// by the actors that hold it (a script may hand one actor's controller to another).
class AnimationCtrl : public engine::Object, public std::enable_shared_from_this<AnimationCtrl> {
public:
    explicit AnimationCtrl(VeltActorCtrl& actor);

    void SetAnimNames();
    void SetAnimName(AnimType type, const std::string& period);

    int32_t CallAnim(AnimType type) { return CallAnim(type, fFadeTime, engine::WrapMode::Default, 1.0f, true); }
    int32_t CallAnim(AnimType type, bool playSound) { return CallAnim(type, fFadeTime, engine::WrapMode::Default, 1.0f, playSound); }
    int32_t CallAnim(AnimType type, float fade, engine::WrapMode wrap, bool playSound) { return CallAnim(type, fade, wrap, 1.0f, playSound); }
    // The index of the clip chosen in the type's list; 0 when nothing played.
    int32_t CallAnim(AnimType type, float fade, engine::WrapMode wrap, float speed, bool playSound);
    void CallAnimWithTime(AnimType type, float fade, engine::WrapMode wrap, int32_t layer, float speed, float normalizedTime);
    void Stop();
    // Never stops the idle clip on behalf of a type that fell back to it.
    void Stop(AnimType type);
    void PlaySpeIdle();
    void PlayGetHeroAnim();
    bool SetAnimSpeed(AnimType type, float speed);
    float GetAnimLength(AnimType type);
    float GetRemainLength(AnimType type);
    void Sample(engine::GameObject* target, AnimType type, float seconds);
    // Freezes every clip, keeping its speed to give back on resume.
    void Pause(bool pause);
    bool IsPlayingAnim(AnimType type);
    bool IsPlaying() const;

    const std::string& ActorName() const { return m_sActorName; }
    const std::string& CurAnimName() const { return m_sCurAnimName; }
    const std::vector<std::string>& Names(AnimType type) const;
    engine::Animation* animation() const { return m_kAnimation.get(); }
    bool IsPaused() const { return m_bPause; }

    float fFadeTime = 0.12f;
    std::map<AnimType, std::vector<std::string>> AnimNames;

private:
    static const std::vector<std::string>& Suffixes();
    int32_t PlayClip(AnimType type, const std::vector<std::string>& names, float fade, engine::WrapMode wrap, int layer,
                     bool restart, float speed, bool callerSpeed);
    // The type's first clip name; logs when it has several.
    const std::string& FirstName(AnimType type);
    const std::string& FirstNameQuiet(AnimType type) const;

    engine::Ref<VeltActorCtrl> m_kActorCtrl;
    engine::Ref<engine::Animation> m_kAnimation;
    std::string m_sActorName;
    std::string m_sCurAnimName;
    std::map<std::string, float> m_hPauseMap;
    bool m_bPause = false;
};

// Data of an actor mesh: its usual material and the one an evolution presentation shows.
class EvolutionMaterial : public engine::Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    engine::Ref<engine::Material> Normal;
    engine::Ref<engine::Material> Evolution;
};

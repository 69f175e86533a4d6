/*
 * Plays an actor's animation clips by type. SetAnimNames works out the actor's base name from its
 * first clip and gives the types their clip names, which later calls look up in AnimNames to drive
 * the matching state. CallAnim follows the kRules table, while CallAnimWithTime obeys its caller.
 * Without an Animation component nothing is played. The code also registers EvolutionMaterial and
 * reads its two materials.
 */
#include "battle/animation_ctrl.h"

#include <nlohmann/json.hpp>

#include "battle/velt_actor_ctrl.h"
#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/log.h"

namespace {

using engine::WrapMode;
// A negative fade in the table means the caller's fade. That leaves 0 free as a real value, a
// switch without blending.
constexpr float kCaller = -1.0f;

// Indexed by the number of the AnimType, so rows must stay in the order of the enum, as must
// kNames. A new type needs a row in both.
const AnimPlayRule kRules[kAnimTypeCount] = {
    {WrapMode::Loop, 0, false, kCaller, false},          // IDLE
    {WrapMode::Loop, 1, true, 0, false},                 // SPE_IDLE
    {WrapMode::Once, 1, true, 0, false},                 // BORN
    {WrapMode::Loop, 1, false, kCaller, false},          // WALK
    {WrapMode::Once, 1, false, kCaller, false},          // DASH
    {WrapMode::Once, 1, false, kCaller, false},          // DASH_BACK
    {WrapMode::Default, 1, false, kCaller, true},        // ATTACK
    {WrapMode::ClampForever, 1, false, kCaller, true},   // PREPARE
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL1
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL2
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL3
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL4
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL5
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL6
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL7
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL8
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL9
    {WrapMode::Default, 1, false, kCaller, true},        // SKILL10
    {WrapMode::Loop, 1, false, kCaller, false},          // STUN
    {WrapMode::Once, 0, false, kCaller, false},          // HURT
    {WrapMode::ClampForever, 1, false, kCaller, false},  // WIN1
    {WrapMode::ClampForever, 2, false, 0, false},        // DIE
    {WrapMode::Default, 1, false, kCaller, false},       // ATTACK_SPE
    {WrapMode::Loop, 1, false, kCaller, false},          // WAVE
    {WrapMode::ClampForever, 1, false, 0, false},        // EVOL
    {WrapMode::ClampForever, 1, false, 0, false},        // DRAWCARD_JUMP1
    {WrapMode::Default, 1, false, kCaller, true},        // ATTACK2
    {WrapMode::ClampForever, 1, true, 0, false},         // SHOW1
    {WrapMode::ClampForever, 1, true, 0, false},         // SHOW2
    {WrapMode::Loop, 1, true, 0, false},                 // SHOW3
    {WrapMode::Once, 1, false, kCaller, false},          // WIN2
    {WrapMode::Once, 1, true, kCaller, false},           // IDLE2
    {WrapMode::Loop, 1, true, kCaller, false},           // COLLECT_1
    {WrapMode::Loop, 1, true, 0, false},                 // RUN1
    {WrapMode::Loop, 1, true, 0, false},                 // RUN2
    {WrapMode::Loop, 1, true, 0, false},                 // RUN3
    {WrapMode::Once, 1, true, 0.24f, false},             // FALLDOWN1
    {WrapMode::Once, 1, true, 0, false},                 // SLIDE1
    {WrapMode::Loop, 1, true, kCaller, false},           // NONE
};

const char* const kNames[kAnimTypeCount] = {
    "IDLE",   "SPE_IDLE", "BORN",  "WALK",  "DASH",       "DASH_BACK", "ATTACK", "PREPARE",        "SKILL1", "SKILL2",
    "SKILL3", "SKILL4",   "SKILL5", "SKILL6", "SKILL7",   "SKILL8",    "SKILL9", "SKILL10",        "STUN",   "HURT",
    "WIN1",   "DIE",      "ATTACK_SPE", "WAVE", "EVOL",   "DRAWCARD_JUMP1", "ATTACK2", "SHOW1",    "SHOW2",  "SHOW3",
    "WIN2",   "IDLE2",    "COLLECT_1", "RUN1", "RUN2",    "RUN3",      "FALLDOWN1", "SLIDE1",      "NONE"};

bool InRange(AnimType type) { return int32_t(type) >= 0 && int32_t(type) < kAnimTypeCount; }

void EraseAll(std::string& text, const std::string& part) {
    // An empty part is found at every position and erases nothing, so the loop would not end.
    if (part.empty()) return;
    // The search goes on from the cut, so a match formed across it stays: erasing "ab" from "aabb"
    // leaves "ab".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

const std::vector<std::string> kNoNames;

// The value is not read. Its initialiser runs the registration during static initialisation, so no
// other code has to call it.
[[maybe_unused]] const bool g_types = [] {
    engine::ComponentTypes::Register<EvolutionMaterial>("EvolutionMaterial");
    return true;
}();

}  // namespace

const char* AnimTypeName(AnimType type) { return InRange(type) ? kNames[int32_t(type)] : ""; }
// An out-of-range type gets the rule of IDLE here, whereas CallAnim refuses it.
const AnimPlayRule& AnimRule(AnimType type) { return kRules[InRange(type) ? int32_t(type) : 0]; }

// One entry per type in enum order, except NONE, which has no suffix. Types may share a clip: STUN
// uses the suffix of IDLE, RUN1 that of WALK and WIN2 that of WIN1.
const std::vector<std::string>& AnimationCtrl::Suffixes() {
    static const std::vector<std::string> suffixes = {
        "_Idle_01",  "_Idle_Spe_01", "_Born_01",  "_Run_01",      "_Dash_01",  "_DashBack_01",      "_Atk_01",   "_Prepare_01",
        "_Skill_01", "_Skill_02",    "_Skill_03", "_Skill_04",    "_Skill_05", "_Skill_06",         "_Skill_07", "_Skill_08",
        "_Skill_09", "_Skill_10",    "_Idle_01",  "_Hurt_01",     "_Won_01",   "_Death_01",         "_Atk_Spe_01", "_Wave_01",
        "_Evo_01",   "_DrawCard_Jump_01", "_Atk_02", "_Show_01",  "_Show_02",  "_Show_03",          "_Won_01",   "_Idle_02",
        "_Collect_01", "_Run_01",    "_Run_02",   "_Run_03",      "_Fall_01",  "_Slide_01"};
    return suffixes;
}

AnimationCtrl::AnimationCtrl(VeltActorCtrl& actor) : m_kActorCtrl(&actor), m_kAnimation(actor.GetComponent<engine::Animation>()) {}

// Traced for a first clip "Ani_Hero_P2_Run_01": the prefix and the suffix go, leaving "Hero_P2",
// and the cut at the last underscore gives "Hero".
void AnimationCtrl::SetAnimNames() {
    engine::Animation* animation = m_kAnimation.get();
    if (!animation) return;
    std::vector<engine::AnimationState*> states = animation->states();
    std::string name = states.empty() ? std::string() : states.front()->name();
    EraseAll(name, "Ani_");
    for (const std::string& suffix : Suffixes()) EraseAll(name, suffix);
    if (size_t cut = name.rfind('_'); cut != std::string::npos) name.erase(cut);
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    m_sActorName = name;
    for (int32_t type = 0; type < kAnimSuffixCount; ++type) SetAnimName(AnimType(type), "");
}

void AnimationCtrl::SetAnimName(AnimType type, const std::string& period) {
    // Emptied before the range check, so a type without a suffix ends up with no names and
    // PlayClip does nothing for it.
    std::vector<std::string>& names = AnimNames[type] = {};
    if (int32_t(type) < 0 || int32_t(type) >= kAnimSuffixCount) return;
    const std::string& suffix = Suffixes()[size_t(type)];
    // For ATTACK, actor "Hero" and period "P2" this is "Ani_Hero_P2_Atk_01". If that clip is
    // absent, the name becomes "Ani_Hero_Idle_01", without the period, or "Ani_Hero_Skill_01" for
    // BORN. The fallback is not looked up here; PlayClip reports it if it is absent too.
    std::string candidate = "Ani_" + m_sActorName + (period.empty() ? "" : "_" + period) + suffix;
    if (m_kAnimation && m_kAnimation->GetState(candidate))
        names.push_back(std::move(candidate));
    else
        names.push_back("Ani_" + m_sActorName + (type == AnimType::BORN ? "_Skill_01" : "_Idle_01"));
}

const std::vector<std::string>& AnimationCtrl::Names(AnimType type) const {
    auto it = AnimNames.find(type);
    return it == AnimNames.end() ? kNoNames : it->second;
}

const std::string& AnimationCtrl::FirstNameQuiet(AnimType type) const {
    static const std::string empty;
    const auto& names = Names(type);
    return names.empty() ? empty : names.front();
}

// Meant for types with one clip. With several it logs an error and still returns the first, which
// need not be the one playing.
const std::string& AnimationCtrl::FirstName(AnimType type) {
    if (Names(type).size() > 1) engine::Log::Error("Can't use GetAnimLength on random anime");
    return FirstNameQuiet(type);
}

int32_t AnimationCtrl::CallAnim(AnimType type, float fade, engine::WrapMode wrap, float speed, bool playSound) {
    (void)playSound;
    if (!m_kAnimation) return 0;
    if (!InRange(type)) {
        engine::Log::Error(std::string("Out of range!") + std::to_string(int32_t(type)));
        return 0;
    }
    const AnimPlayRule& rule = kRules[int32_t(type)];
    engine::WrapMode wrapMode = rule.wrap;
    // A fixed mode in the table wins over the caller's. SKILL1 has Default, so it loops when asked
    // to and plays once when the caller passes Default too; IDLE loops whatever is passed.
    if (wrapMode == engine::WrapMode::Default) wrapMode = wrap == engine::WrapMode::Default ? engine::WrapMode::Once : wrap;
    float fadeTime = rule.fade < 0 ? fade : rule.fade;
    // Stops what is playing on other layers as well, so nothing blends into the death clip.
    if (type == AnimType::DIE) m_kAnimation->Stop();
    // NONE borrows the clips of IDLE but keeps its own rule, so they run on layer 1 and restart.
    const auto& names = Names(type == AnimType::NONE ? AnimType::IDLE : type);
    return PlayClip(type, names, fadeTime, wrapMode, rule.layer, rule.restart, speed, rule.callerSpeed);
}

int32_t AnimationCtrl::PlayClip(AnimType type, const std::vector<std::string>& names, float fade, engine::WrapMode wrap, int layer,
                                bool restart, float speed, bool callerSpeed) {
    // The result is the index of the chosen name. It is also 0 when nothing is played, so 0 does
    // not prove success.
    if (names.empty()) return 0;
    int32_t index = engine::Random::Range(0, int32_t(names.size()));
    m_sCurAnimName = names[size_t(index)];
    engine::AnimationState* state = m_kAnimation->GetState(m_sCurAnimName);
    if (!state) {
        engine::Log::Error("no this anim:" + m_sCurAnimName);
        return index;
    }
    state->wrapMode = wrap;
    state->layer = layer;
    if (restart) state->SetTime(0);
    // Otherwise the state keeps the speed it last had, for example one set by SetAnimSpeed.
    if (callerSpeed) state->speed = speed;
    // Forces normal speed, which also undoes the 0.75 that PlayGetHeroAnim leaves on this state.
    if (type == AnimType::BORN) {
        state->speed = 1;
        state->SetTime(0);
        fade = 0;
    }
    m_kAnimation->CrossFade(m_sCurAnimName, fade);
    return index;
}

void AnimationCtrl::CallAnimWithTime(AnimType type, float fade, engine::WrapMode wrap, int32_t layer, float speed, float normalizedTime) {
    if (!m_kAnimation) return;
    const auto& names = Names(type);
    if (names.empty()) return;
    m_sCurAnimName = names[size_t(engine::Random::Range(0, int32_t(names.size())))];
    engine::AnimationState* state = m_kAnimation->GetState(m_sCurAnimName);
    if (!state) {
        engine::Log::Error("[CallAnimWithTime]error:" + m_sCurAnimName);
        return;
    }
    state->wrapMode = wrap;
    state->layer = layer;
    // The time is a fraction of the clip: 0.5 on a 2 s clip starts it at 1 s.
    state->SetTime(state->length() * normalizedTime);
    state->speed = speed;
    m_kAnimation->CrossFade(m_sCurAnimName, fade);
}

void AnimationCtrl::Stop() {
    if (m_kAnimation) m_kAnimation->Stop();
}

void AnimationCtrl::Stop(AnimType type) {
    if (!m_kAnimation) return;
    const std::string& name = FirstNameQuiet(type);
    // A type whose clip is absent carries the idle name as fallback. Stopping HURT on such an
    // actor would otherwise halt the idle clip.
    if (name.empty() || (type != AnimType::IDLE && name == FirstNameQuiet(AnimType::IDLE))) return;
    m_kAnimation->Stop(name);
}

void AnimationCtrl::PlaySpeIdle() {
    if (!m_kAnimation) return;
    if (!m_kAnimation->GetState(FirstNameQuiet(AnimType::SPE_IDLE)))
        CallAnim(AnimType::IDLE);
    else
        CallAnim(AnimType::SPE_IDLE, 0.0f, engine::WrapMode::Default, true);
}

void AnimationCtrl::PlayGetHeroAnim() {
    if (!m_kAnimation) return;
    m_kAnimation->Stop();
    const std::string& born = FirstNameQuiet(AnimType::BORN);
    if (engine::AnimationState* state = m_kAnimation->GetState(born)) {
        // Set after the stop, which rewinds playing clips: the last 0.8 s at three quarters speed.
        state->SetTime(state->length() - 0.8f);
        // A 2 s clip starts at 1.2 s, and its last 0.8 s take about 1.07 s at this speed.
        state->speed = 0.75f;
        m_kAnimation->CrossFade(born, 0.3f);
    }
    const std::string& speIdle = FirstNameQuiet(AnimType::SPE_IDLE);
    if (engine::AnimationState* state = m_kAnimation->GetState(speIdle)) {
        m_kAnimation->Stop(speIdle);
        state->wrapMode = engine::WrapMode::Loop;
        state->layer = 0;
        state->SetTime(0);
        m_kAnimation->Rewind(speIdle);
        // Queued behind the born clip, so the special idle begins once that has ended and then
        // loops.
        m_kAnimation->CrossFadeQueued(speIdle, 0.3f, engine::QueueMode::CompleteOthers, engine::PlayMode::StopAll);
    }
}

bool AnimationCtrl::SetAnimSpeed(AnimType type, float speed) {
    const auto& names = Names(type);
    if (m_kAnimation)
        for (const std::string& name : names) {
            if (engine::AnimationState* state = m_kAnimation->GetState(name))
                state->speed = speed;
            else
                engine::Log::Error("m_kAnimation[sAnimNames[i]] != null" + name);
        }
    // Tells whether the type has names, not whether a speed was set: it can be true with no
    // Animation component.
    return !names.empty();
}

float AnimationCtrl::GetAnimLength(AnimType type) {
    if (!m_kAnimation) return 0;
    engine::AnimationState* state = m_kAnimation->GetState(FirstName(type));
    return state ? state->length() : 0.0f;
}

float AnimationCtrl::GetRemainLength(AnimType type) {
    if (!m_kAnimation) return 0;
    engine::AnimationState* state = m_kAnimation->GetState(FirstName(type));
    if (!state) return 0;
    float length = state->length();
    // Must come before the wrap below, which would not end with a length of 0.
    if (length <= 0) return 0;
    // Looping lets the time run past the length. With a length of 2 and a time of 5 it wraps to 1,
    // so 1 s remains. This is clip time and takes no account of the state's speed.
    float time = state->time;
    while (time > length) time -= length;
    return length - time;
}

void AnimationCtrl::Sample(engine::GameObject* target, AnimType type, float seconds) {
    if (!m_kAnimation || !target) return;
    const std::string& name = FirstNameQuiet(type);
    if (name.empty()) return;
    engine::AnimationState* state = m_kAnimation->GetState(name);
    engine::AnimationClip* clip = state ? state->clip() : nullptr;
    if (!clip) {
        engine::Log::Error("[AnimationCtrl.Sample]no this anim:" + name);
        return;
    }
    float length = clip->length;
    // Wrapped as in GetRemainLength; a clip without length is sampled at 0. The target is posed
    // directly, and the actor's own playback is left as it was.
    float time = length > 0 ? seconds : 0.0f;
    while (length > 0 && time > length) time -= length;
    clip->SampleAnimation(target, time);
}

void AnimationCtrl::Pause(bool pause) {
    // Repeating the same request is ignored. A second pause would otherwise run over states that
    // are already at speed 0.
    if (!m_kAnimation || pause == m_bPause) return;
    m_bPause = pause;
    if (pause) {
        for (engine::AnimationState* state : m_kAnimation->states()) {
            // If two states share a name, the first speed is kept.
            if (m_hPauseMap.contains(state->name())) continue;
            m_hPauseMap[state->name()] = state->speed;
            state->speed = 0;
        }
        return;
    }
    // States are looked up again by name, since one may be gone by now. A speed given to a saved
    // state during the pause is overwritten here.
    for (const auto& [name, speed] : m_hPauseMap)
        if (engine::AnimationState* state = m_kAnimation->GetState(name)) state->speed = speed;
    m_hPauseMap.clear();
}

bool AnimationCtrl::IsPlayingAnim(AnimType type) {
    if (!m_kAnimation) return false;
    // Compares clip names, so a type that fell back to the idle clip counts as playing while the
    // actor idles.
    return m_kAnimation->IsPlaying(FirstName(type));
}

bool AnimationCtrl::IsPlaying() const { return m_kAnimation && m_kAnimation->isPlaying(); }

void EvolutionMaterial::Deserialize(const nlohmann::json& fields) {
    // A key that is absent leaves the material as it was.
    if (fields.contains("Normal")) Normal = engine::ReferenceField<engine::Material>(fields, "Normal");
    if (fields.contains("Evolution")) Evolution = engine::ReferenceField<engine::Material>(fields, "Evolution");
}

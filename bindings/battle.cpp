// The battle folder's script-facing classes: the battle facade and formation grid, skill
// timelines and their commands, actors and their clip animation.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/animation_ctrl.h"
#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_engine.h"
#include "battle/velt_battle_formation.h"
#include "battle/velt_cmt_base.h"
#include "bindings/bindings.h"
#include "device/audio_manager.h"
#include "engine/lua/binding.h"

namespace Bindings {

namespace lua = engine::lua;
using engine::GameObject;
using GameBase::PoolCtrl;

namespace {

// An enumeration whose names are made at run time.
template <class E>
void EnumTable(lua_State* L, const char* dottedName, const std::vector<std::pair<std::string, E>>& values) {
    // The names become string keys, so the space is reserved in the hash part and none in the
    // array part. An empty list still makes a table.
    lua_createtable(L, 0, int(values.size()));
    for (const auto& [name, value] : values) {
        // Push puts the value above the table, so the table sits at index -2 for lua_setfield,
        // which pops the value again. Each round must therefore leave the stack as it found it,
        // with the table on top.
        lua::StackOf<E>::Push(L, value);
        // A name that appears twice keeps the value that came last, because lua_setfield
        // overwrites.
        lua_setfield(L, -2, name.c_str());
    }
    // The path gets the table through the stack: after the loop it is the top element, and only
    // the dotted name is passed beside it.
    lua::SetGlobalPath(L, dottedName);
}

// Music ducking as scripts give it: a table with VolumeRate and CtrlTime (each defaulting as a
// new AudioConfig.VolumeCtrl does), or nil for none.
std::optional<AudioConfig::VolumeCtrl> Ducking(const std::optional<lua::LuaTable>& table) {
    // No table and an empty table differ: nil gives nullopt, which the callers turn into a null
    // pointer, while an empty table gives a control filled with the defaults.
    if (!table) return std::nullopt;
    // Built with its own initial values first, so that the two reads below can fall back on them
    // and no default is written down a second time here.
    AudioConfig::VolumeCtrl ctrl;
    // The fallback is the value the member already holds. A table of just { CtrlTime = 2 } leaves
    // VolumeRate as constructed and sets CtrlTime to 2.
    ctrl.VolumeRate = table->Get<float>("VolumeRate").value_or(ctrl.VolumeRate);
    ctrl.CtrlTime = table->Get<float>("CtrlTime").value_or(ctrl.CtrlTime);
    // Returned by value, so the caller owns the result and must hold it in a local for as long as
    // it passes a pointer to it.
    return ctrl;
}

// Binds the battle's static side, with no instance methods. A function with one call form is bound
// by its address; one that scripts may call with fewer arguments gets one lambda per form, since a
// function pointer carries no default arguments. A new trailing parameter in C++ needs a new
// lambda here before scripts can give it.
void RegisterEngineAndFormation(lua_State* L) {
    // The mode is an argument in all forms of PlayTimeLine below and in the timeline's Initialize,
    // so scripts need these names to call either one.
    lua::Enum<PlayTimeLineMode>(L, "PlayTimeLineMode",
                                {{"DEFAULT_MODE", PlayTimeLineMode::DEFAULT_MODE}, {"DUNGEON_MODE", PlayTimeLineMode::DUNGEON_MODE}});
    // Used by the longest form of PlayTimeLine and by the timeline's Initialize.
    lua::Enum<CameraAnimMode>(L, "CameraAnimMode",
                              {{"PLAY", CameraAnimMode::PLAY}, {"RANDOM", CameraAnimMode::RANDOM}, {"SKIP", CameraAnimMode::SKIP}});
    // CreateEffect has six forms, of one to six arguments, each adding one at the end. A script
    // can leave out only trailing arguments: to give a prefab it must also give node, follow,
    // release and allowPause. IsPause and PlayerForce are bound to the static variables
    // themselves, not to getters.
    lua::Class<VeltBattleEngine>(L, "VeltBattleEngine")
        .Static<&VeltBattleEngine::GetActorRoot>("GetActorRoot")
        .Static<&VeltBattleEngine::GetSkillRoot>("GetSkillRoot")
        .Static<&VeltBattleEngine::GetPSRoot>("GetPSRoot")
        .StaticOverload(
            "CreateEffect", [](const std::string& name) { return VeltBattleEngine::CreateEffect(name); },
            [](const std::string& name, GameObject* node) { return VeltBattleEngine::CreateEffect(name, node); },
            [](const std::string& name, GameObject* node, bool follow) { return VeltBattleEngine::CreateEffect(name, node, follow); },
            [](const std::string& name, GameObject* node, bool follow, float release) {
                // Forwards just the four arguments given, so the values of allowPause and prefab
                // stay the choice of the C++ side and are not repeated here.
                return VeltBattleEngine::CreateEffect(name, node, follow, release);
            },
            [](const std::string& name, GameObject* node, bool follow, float release, bool allowPause) {
                return VeltBattleEngine::CreateEffect(name, node, follow, release, allowPause);
            },
            [](const std::string& name, GameObject* node, bool follow, float release, bool allowPause, GameObject* prefab) {
                // The longest form, in which nothing is left to the C++ side.
                return VeltBattleEngine::CreateEffect(name, node, follow, release, allowPause, prefab);
            })
        .StaticOverload(
            "PlayEffectOnPosition",
            [](const std::string& name, float x, float y, float z) { return VeltBattleEngine::PlayEffectOnPosition(name, x, y, z); },
            [](const std::string& name, float x, float y, float z, float release) {
                // The position arrives as three plain numbers, so the release time is the fifth
                // argument here, against the fourth in CreateEffect.
                return VeltBattleEngine::PlayEffectOnPosition(name, x, y, z, release);
            })
        .Static<&VeltBattleEngine::Pause>("Pause")
        .Static<&VeltBattleEngine::StopAllTimeLine>("StopAllTimeLine")
        .Static<&VeltBattleEngine::Clear>("Clear")
        .Static<&VeltBattleEngine::Release>("Release")
        .Static<&VeltBattleEngine::GetBattleCameraRoot>("GetBattleCameraRoot")
        .Static<&VeltBattleEngine::ActiveTouchCamera>("ActiveTouchCamera")
        .Static<&VeltBattleEngine::ActiveBattleCamera>("ActiveBattleCamera")
        .StaticOverload(
            "CameraLookAtPos", [](int32_t pos) { VeltBattleEngine::CameraLookAtPos(pos); },
            [](int32_t pos, bool immediate) { VeltBattleEngine::CameraLookAtPos(pos, immediate); })
        .Static<&VeltBattleEngine::CameraLookAtActor>("CameraLookAtActor")
        .StaticOverload(
            "PlayTimeLine",
            [](const std::string& name, GameObject* owner, GameObject* target, PlayTimeLineMode mode) {
                // The shortest form already needs four arguments, the mode among them; only
                // fromLoopStart and the camera mode may be left out, the camera mode first.
                return VeltBattleEngine::PlayTimeLine(name, owner, target, mode);
            },
            [](const std::string& name, GameObject* owner, GameObject* target, PlayTimeLineMode mode, bool fromLoopStart) {
                return VeltBattleEngine::PlayTimeLine(name, owner, target, mode, fromLoopStart);
            },
            [](const std::string& name, GameObject* owner, GameObject* target, PlayTimeLineMode mode, bool fromLoopStart,
               CameraAnimMode camera) { return VeltBattleEngine::PlayTimeLine(name, owner, target, mode, fromLoopStart, camera); })
        .StaticVar<&VeltBattleEngine::IsPause>("IsPause")
        .StaticVar<&VeltBattleEngine::PlayerForce>("PlayerForce");

    // PlayerForce and DefaultDis are functions in C++ but read as plain values in a script,
    // without a call. They have a getter and no setter; SetPlayerForce is bound as a separate
    // call. The two id lookups go through lambdas that fix their form to one id.
    lua::Class<VeltBattleFormation>(L, "VeltBattleFormation")
        .Static<&VeltBattleFormation::SetSceneCenter>("SetSceneCenter")
        .Static<&VeltBattleFormation::SetFormationSize>("SetFormationSize")
        .Static<&VeltBattleFormation::SetPlayerForce>("SetPlayerForce")
        .Static<&VeltBattleFormation::SetFormationPos>("SetFormationPos")
        .Static<&VeltBattleFormation::GetFormationCenterPos>("GetFormationCenterPos")
        .Static<&VeltBattleFormation::GetColumnFrontPos>("GetColumnFrontPos")
        .Static<&VeltBattleFormation::GetRowCenter>("GetRowCenter")
        .Static("GetSameRowIds", [](int32_t id) { return VeltBattleFormation::GetSameRowIds(id); })
        .Static("GetSameColIds", [](int32_t id) { return VeltBattleFormation::GetSameColIds(id); })
        .StaticProperty("PlayerForce", [] { return VeltBattleFormation::PlayerForce(); })
        .StaticProperty("DefaultDis", [] { return VeltBattleFormation::DefaultDis(); });
}

void RegisterTimelines(lua_State* L) {
    // Start and End are data members of the command, bound as fields, and not functions to call.
    lua::Class<VeltCmtBase, engine::Behaviour>(L, "VeltCmtBase")
        .Field<&VeltCmtBase::Start>("Start")
        .Field<&VeltCmtBase::End>("End")
        .Method<&VeltCmtBase::IsPlaying>("IsPlaying")
        .Method<&VeltCmtBase::IsPause>("IsPause");
    using T = VeltCmtTimeLineCtrl;
    // Initialize is bound in its full form only, so a script has to give all five arguments,
    // whereas Stop may drop its force flag. CameraMode, PlayMode and PersistTime have getters
    // only, so they read as values and cannot be assigned through this binding. The callback
    // setter takes its function by value and moves it into the timeline; an empty function reads
    // back as false.
    lua::Class<T, PoolCtrl>(L, "VeltCmtTimeLineCtrl")
        .Method("Initialize", [](T& t, GameObject* owner, GameObject* target, PlayTimeLineMode mode, bool fromLoopStart,
                                 CameraAnimMode camera) { t.Initialize(owner, target, mode, fromLoopStart, camera); })
        .Method<&T::UpdateFrame>("UpdateFrame")
        .Overload(
            "Stop", [](T& t) { t.Stop(); }, [](T& t, bool force) { t.Stop(force); })
        .Method<&T::Show>("Show")
        .Method<&T::StopLoop>("StopLoop")
        .Method<&T::IsStopLoop>("IsStopLoop")
        .Method<&T::IsPlaying>("IsPlaying")
        .Method<&T::GetCurrentFrame>("GetCurrentFrame")
        .StaticVar<&T::FRAME_RATE>("FRAME_RATE")
        .Field<&T::Length>("Length")
        .Field<&T::IsCanPause>("IsCanPause")
        .Field<&T::IsLoop>("IsLoop")
        .Field<&T::LoopStart>("LoopStart")
        .Field<&T::LoopEnd>("LoopEnd")
        .Field<&T::CtrlBgmVolume>("CtrlBgmVolume")
        .Field<&T::OwnerActor>("OwnerActor")
        .Field<&T::TargetActor>("TargetActor")
        .Field<&T::TimeLines>("TimeLines")
        .Field<&T::TimeStartedPlaying>("TimeStartedPlaying")
        // Reads as whether one is set: a native callback has no script form.
        .Property(
            "CompleteCallFunc", [](const T& t) { return bool(t.CompleteCallFunc); },
            [](T& t, std::function<void()> fn) { t.CompleteCallFunc = std::move(fn); })
        .Property("CameraMode", [](const T& t) { return t.CameraMode(); })
        .Property("PlayMode", [](const T& t) { return t.PlayMode(); })
        .Property("PersistTime", [](const T& t) { return t.PersistTime(); });
}

// Builds the two large enumerations in loops, then binds the clip controller and the actor.
// Scripts name an animation by AnimType and a node by RootType in the calls bound below.
void RegisterActors(lua_State* L) {
    std::vector<std::pair<std::string, RootType>> roots;
    // The cast from the counter holds only while RootType runs from 0 to kRootTypeCount - 1
    // without gaps.
    for (int32_t v = 0; v < kRootTypeCount; ++v) {
        // Indexed by the enum's value, so the order of these seven names must follow RootType from
        // 0 to 6: value 3 is SALARM.
        static const char* const fixed[] = {"ROOT", "BODY", "SHADOW", "SALARM", "CHEST", "CAST", "HEAD"};
        // Values 0 to 6 take the fixed names, and 7 to 26 take SOCKET_ plus the node name without
        // its first seven characters. Node names in that range need at least seven characters, or
        // substr throws. Value 27 is NAME_01, 28 is ROOT_BUFF and whatever follows is COLLIDER, so
        // a value added to RootType needs its own branch here; otherwise it shares that key and
        // the later one wins.
        std::string name;
        if (v <= 6)
            name = fixed[v];
        else if (v <= 26)
            name = "SOCKET_" + RootTypeNodeName(RootType(v)).substr(7);
        else
            name = v == 27 ? "NAME_01" : v == 28 ? "ROOT_BUFF" : "COLLIDER";
        roots.emplace_back(name, RootType(v));
    }
    std::vector<std::pair<std::string, AnimType>> anims;
    // Same rule as for the roots: AnimType must run from 0 without gaps. The script names come
    // from AnimTypeName, so a renamed value there changes the key scripts use.
    for (int32_t v = 0; v < kAnimTypeCount; ++v) anims.emplace_back(AnimTypeName(AnimType(v)), AnimType(v));
    // EnumTable serves here because these names exist only after the loops have run; the other
    // enumerations list theirs in place through lua::Enum.
    EnumTable(L, "RootType", roots);
    EnumTable(L, "AnimType", anims);
    // Needed by the longer forms of CallAnim, which take a wrap mode.
    lua::Enum<engine::WrapMode>(L, "WrapMode",
                                {{"Default", engine::WrapMode::Default},
                                 {"Once", engine::WrapMode::Once},
                                 {"Loop", engine::WrapMode::Loop},
                                 {"PingPong", engine::WrapMode::PingPong},
                                 {"ClampForever", engine::WrapMode::ClampForever}});

    // CallAnim takes one, two, four or five arguments, and the second one changes meaning: with
    // two it is the sound flag, with four or five the fade time. There is no form with three, so a
    // script that gives a fade must give the wrap mode and the sound flag too.
    lua::Class<AnimationCtrl>(L, "AnimationCtrl")
        .Method<&AnimationCtrl::SetAnimNames>("SetAnimNames")
        .Method<&AnimationCtrl::SetAnimName>("SetAnimName")
        .Overload(
            "CallAnim", [](AnimationCtrl& a, AnimType t) { return a.CallAnim(t); },
            [](AnimationCtrl& a, AnimType t, bool sound) { return a.CallAnim(t, sound); },
            [](AnimationCtrl& a, AnimType t, float fade, engine::WrapMode wrap, bool sound) { return a.CallAnim(t, fade, wrap, sound); },
            [](AnimationCtrl& a, AnimType t, float fade, engine::WrapMode wrap, float speed, bool sound) {
                // Speed stands before sound, so a script that adds a speed to the four-argument
                // call has to move its sound flag from fourth to fifth place.
                return a.CallAnim(t, fade, wrap, speed, sound);
            })
        .Method<&AnimationCtrl::CallAnimWithTime>("CallAnimWithTime")
        .Overload(
            "Stop", [](AnimationCtrl& a) { a.Stop(); }, [](AnimationCtrl& a, AnimType t) { a.Stop(t); })
        .Method<&AnimationCtrl::PlaySpeIdle>("PlaySpeIdle")
        .Method<&AnimationCtrl::PlayGetHeroAnim>("PlayGetHeroAnim")
        .Method<&AnimationCtrl::SetAnimSpeed>("SetAnimSpeed")
        .Method<&AnimationCtrl::GetAnimLength>("GetAnimLength")
        .Method<&AnimationCtrl::GetRemainLength>("GetRemainLength")
        .Method<&AnimationCtrl::Sample>("Sample")
        .Method<&AnimationCtrl::Pause>("Pause")
        .Method<&AnimationCtrl::IsPlayingAnim>("IsPlayingAnim")
        .Method<&AnimationCtrl::IsPlaying>("IsPlaying")
        .Field<&AnimationCtrl::fFadeTime>("fFadeTime");
    lua::Class<EvolutionMaterial, engine::Behaviour>(L, "EvolutionMaterial")
        .Field<&EvolutionMaterial::Normal>("Normal")
        .Field<&EvolutionMaterial::Evolution>("Evolution");

    using A = VeltActorCtrl;
    // Setting m_kAnimCtrl turns the raw pointer from the script into shared ownership through
    // weak_from_this().lock(). A controller that no shared_ptr owns yields null there instead of
    // an exception, and nil also clears the actor's controller. PlayVoice takes one, three or four
    // arguments, so a script that gives a position must give the loop flag as well.
    lua::Class<A, PoolCtrl>(L, "VeltActorCtrl")
        .Method("Initialize", [](A& a, int32_t formation, int32_t force) { a.Initialize(formation, force); })
        .Method<&A::GetRoot>("GetRoot")
        .Overload(
            "PlayAnim", [](A& a, AnimType t) { a.PlayAnim(t); }, [](A& a, AnimType t, float fade) { a.PlayAnim(t, fade); })
        .Overload(
            "StopAnim", [](A& a) { a.StopAnim(); }, [](A& a, AnimType t) { a.StopAnim(t); })
        .Method<&A::PauseAnime>("PauseAnime")
        .Method<&A::Pause>("Pause")
        .Method<&A::Sample>("Sample")
        .Method<&A::IsPlayingAnim>("IsPlayingAnim")
        .Method<&A::IsPlayingAnyAnim>("IsPlayingAnyAnim")
        .Method<&A::PlaySpeIdle>("PlaySpeIdle")
        .Method<&A::Hurt>("Hurt")
        .Overload(
            "Die", [](A& a) { a.Die(); }, [](A& a, const std::string& effect) { a.Die(effect); })
        .Method<&A::IsDie>("IsDie")
        .Overload(
            "PlayEffect", [](A& a, const std::string& name, RootType node) { return a.PlayEffect(name, node); },
            [](A& a, const std::string& name, RootType node, bool follow) { return a.PlayEffect(name, node, follow); },
            [](A& a, const std::string& name, RootType node, bool follow, float release) {
                return a.PlayEffect(name, node, follow, release);
            })
        .Method<&A::Show>("Show")
        .Method<&A::OrthoGraphicMode>("OrthoGraphicMode")
        .Method<&A::PerspectiveMode>("PerspectiveMode")
        .Overload(
            "PlayVoice", [](A& a, VoiceType v) { return a.PlayVoice(v); },
            [](A& a, VoiceType v, const glm::vec3& at, bool loop) { return a.PlayVoice(v, at, loop, nullptr); },
            [](A& a, VoiceType v, const glm::vec3& at, bool loop, std::optional<lua::LuaTable> ducking) {
                // The local keeps the ducking values alive during the call, since PlayVoice gets
                // only a pointer to them. The pointer ends with this lambda.
                auto ctrl = Ducking(ducking);
                // With nil the optional is empty and a null pointer goes on, the same call as the
                // form with three arguments makes.
                return a.PlayVoice(v, at, loop, ctrl ? &*ctrl : nullptr);
            })
        .Overload(
            "RandomPlayVoice", [](A& a, VoiceType first, VoiceType second) { return a.RandomPlayVoice(first, second); },
            [](A& a, VoiceType first, VoiceType second, const glm::vec3& at, bool loop) {
                // Without a ducking table the pointer is passed as null explicitly, so this form
                // and the longer one with nil behave alike.
                return a.RandomPlayVoice(first, second, at, loop, nullptr);
            },
            [](A& a, VoiceType first, VoiceType second, const glm::vec3& at, bool loop, std::optional<lua::LuaTable> ducking) {
                // Same lifetime rule as in PlayVoice: the values live in this local until the call
                // returns.
                auto ctrl = Ducking(ducking);
                return a.RandomPlayVoice(first, second, at, loop, ctrl ? &*ctrl : nullptr);
            })
        .Field<&A::ForceID>("ForceID")
        .Field<&A::FormationID>("FormationID")
        // Every controller is made shared by an actor, so another actor's (or nil) can take its place.
        .Property(
            "m_kAnimCtrl", [](const A& a) { return a.GetAnimCtrl(); },
            [](A& a, AnimationCtrl* ctrl) { a.SetAnimCtrl(ctrl ? ctrl->weak_from_this().lock() : nullptr); });
}

}  // namespace

// Single entry for the battle classes, including the display classes, whose function is defined in
// battle_camera.cpp. The timeline commands have an entry of their own, RegisterBattleCommands,
// which is not called from here.
void RegisterBattle(lua_State* L) {
    RegisterEngineAndFormation(L);
    RegisterTimelines(L);
    RegisterActors(L);
    RegisterBattleCamera(L);
}

}  // namespace Bindings

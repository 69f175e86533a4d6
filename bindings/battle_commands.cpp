// The timeline commands of actors, effects, the scene and the clock as the scripts see them:
// their authored fields and enumerations (a tool or a script may tune a template's commands
// before it is pooled).
#include "battle/velt_cmt_actor.h"
#include "battle/velt_cmt_effect.h"
#include "battle/velt_cmt_scene.h"
#include "bindings/bindings.h"
#include "engine/lua/binding.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

// Each command class is bound before the enumerations nested in it, and a base before the classes
// derived from it. Keep that order when adding a command.
void RegisterActorCommands(lua_State* L) {
    // AnimTarget has a getter only, so a script can see which target is in use but picks it
    // through PlayForTarget and the other fields.
    lua::Class<VeltCmtAnimation, VeltCmtBase>(L, "VeltCmtAnimation")
        .Field<&VeltCmtAnimation::m_Anim>("m_Anim")
        .Field<&VeltCmtAnimation::FadeToNone>("FadeToNone")
        .Field<&VeltCmtAnimation::PlayForTarget>("PlayForTarget")
        .Property("AnimTarget", [](const VeltCmtAnimation& c) { return c.AnimTarget(); });

    using Au = VeltCmtAudio;
    lua::Class<Au, VeltCmtBase>(L, "VeltCmtAudio")
        .Field<&Au::PosType>("PosType")
        .Field<&Au::Voice>("Voice")
        .Field<&Au::RandomVoice>("RandomVoice")
        .Field<&Au::IsLoop>("IsLoop")
        .Field<&Au::TimeScaleState>("TimeScaleState");
    // The dotted name places the enumeration under its class, so a script writes
    // VeltCmtAudio.AudioPosType.TARGET. Several commands have their own SELF and TARGET; these are
    // different C++ types, and the prefix keeps them apart.
    lua::Enum<Au::AudioPosType>(L, "VeltCmtAudio.AudioPosType", {{"SELF", Au::AudioPosType::SELF}, {"TARGET", Au::AudioPosType::TARGET}});
    // A state with two named values, not a Lua boolean: a script assigns the enumerator. TRUE and
    // FALSE are plain identifiers here, so a header that defines them as macros, as the Windows
    // headers do, would break this line.
    lua::Enum<Au::AudioTimeScaleState>(L, "VeltCmtAudio.AudioTimeScaleState",
                                       {{"TRUE", Au::AudioTimeScaleState::TRUE}, {"FALSE", Au::AudioTimeScaleState::FALSE}});

    using M = VeltCmtMove;
    // Its three fields also serve VeltCmtReturn, which is registered with this class as its base.
    lua::Class<M, VeltCmtBase>(L, "VeltCmtMove")
        .Field<&M::PosType>("PosType")
        .Field<&M::OffsetPos>("OffsetPos")
        .Field<&M::Acceleration>("Acceleration");
    lua::Enum<M::MovePosType>(L, "VeltCmtMove.MovePosType",
                              {{"SELF", M::MovePosType::SELF},
                               {"TARGET", M::MovePosType::TARGET},
                               {"FORMATION", M::MovePosType::FORMATION},
                               {"TARGET_FRONT", M::MovePosType::TARGET_FRONT}});
    // Adds no members of its own. Scripts use PosType, OffsetPos and Acceleration through
    // VeltCmtMove, and the entry gives the derived type its own name.
    lua::Class<VeltCmtReturn, VeltCmtMove>(L, "VeltCmtReturn");

    // Derives straight from VeltCmtBase, so its Acceleration is a member apart from the one in
    // VeltCmtMove.
    lua::Class<VeltCmtRotate, VeltCmtBase>(L, "VeltCmtRotate")
        .Field<&VeltCmtRotate::RotateSpeed>("RotateSpeed")
        .Field<&VeltCmtRotate::Acceleration>("Acceleration");
    // Owner and Target are read through getters and have no setter, unlike the two times, which
    // are bound as fields.
    lua::Class<VeltCmtTurnTo, VeltCmtBase>(L, "VeltCmtTurnTo")
        .Field<&VeltCmtTurnTo::FirstTime>("FirstTime")
        .Field<&VeltCmtTurnTo::ThirdTime>("ThirdTime")
        .Property("Owner", [](const VeltCmtTurnTo& c) { return c.Owner(); })
        .Property("Target", [](const VeltCmtTurnTo& c) { return c.Target(); });
    lua::Class<VeltCmtPauseAnimation, VeltCmtBase>(L, "VeltCmtPauseAnimation").Field<&VeltCmtPauseAnimation::m_Anim>("m_Anim");

    using E = VeltCmtEvolutionMaterial;
    // The target, the shader property and its start and end values are separate fields, so a
    // script that retargets the command leaves the value range as it was.
    lua::Class<E, VeltCmtBase>(L, "VeltCmtEvolutionMaterial")
        .Field<&E::m_eTarget>("m_eTarget")
        .Field<&E::ShaderProperty>("ShaderProperty")
        .Field<&E::StartValue>("StartValue")
        .Field<&E::EndValue>("EndValue")
        .Field<&E::FirstTime>("FirstTime")
        .Field<&E::ThirdTime>("ThirdTime");
    // Registered after its class for the same reason as the audio enumerations: the name lies
    // under VeltCmtEvolutionMaterial.
    lua::Enum<E::CmtTarget>(L, "VeltCmtEvolutionMaterial.CmtTarget", {{"SELF", E::CmtTarget::SELF}, {"TARGET", E::CmtTarget::TARGET}});
}

// Four effect commands share one base, so the base comes first.
void RegisterEffectCommands(lua_State* L) {
    // Prefab is bound once here and reached by the derived commands through inheritance; they do
    // not bind it again.
    lua::Class<VeltCmtEffectBase, VeltCmtBase>(L, "VeltCmtEffectBase").Field<&VeltCmtEffectBase::Prefab>("Prefab");

    using N = VeltCmtEffectOnNode;
    // DelayReleaseTime is bound separately here, in VeltCmtEffectOnPos and in VeltCmtTrack,
    // because the common base has no binding for it.
    lua::Class<N, VeltCmtEffectBase>(L, "VeltCmtEffectOnNode")
        .Field<&N::EffectTarget>("EffectTarget")
        .Field<&N::EffectNode>("EffectNode")
        .Field<&N::IsFollow>("IsFollow")
        .Field<&N::IsResetRot>("IsResetRot")
        .Field<&N::DelayReleaseTime>("DelayReleaseTime");
    lua::Enum<N::eEffectTarget>(L, "VeltCmtEffectOnNode.eEffectTarget", {{"SELF", N::eEffectTarget::SELF}, {"TARGET", N::eEffectTarget::TARGET}});

    using P = VeltCmtEffectOnPos;
    lua::Class<P, VeltCmtEffectBase>(L, "VeltCmtEffectOnPos")
        .Field<&P::PosType>("PosType")
        .Field<&P::DelayReleaseTime>("DelayReleaseTime")
        .Field<&P::IsScale>("IsScale");
    using PT = P::EffectPosType;
    // Three places on the own side, the same three on the target's side, and the scene's centre.
    // Each name is paired with its enumerator, so the order of the list does not matter, but a new
    // value stays unnamed in scripts until it is added.
    lua::Enum<PT>(L, "VeltCmtEffectOnPos.EffectPosType",
                  {{"SELF_COLUMN", PT::SELF_COLUMN},
                   {"SELF_ROW_CENTER", PT::SELF_ROW_CENTER},
                   {"SELF_FORMATION_CENTER", PT::SELF_FORMATION_CENTER},
                   {"TARGET_COLUMN", PT::TARGET_COLUMN},
                   {"TARGET_ROW_CENTER", PT::TARGET_ROW_CENTER},
                   {"TARGET_FORMATION_CENTER", PT::TARGET_FORMATION_CENTER},
                   {"SCENE_CENTER", PT::SCENE_CENTER}});

    // Has nothing to tune beyond the inherited Prefab and the start and end of VeltCmtBase.
    lua::Class<VeltCmtUIEffect, VeltCmtEffectBase>(L, "VeltCmtUIEffect");

    using T = VeltCmtTrack;
    // SelfNode and TargetNode are two fields, so the two ends of the track can be set
    // independently of each other.
    lua::Class<T, VeltCmtEffectBase>(L, "VeltCmtTrack")
        .Field<&T::Mode>("Mode")
        .Field<&T::SelfNode>("SelfNode")
        .Field<&T::TargetNode>("TargetNode")
        .Field<&T::DelayReleaseTime>("DelayReleaseTime")
        .Field<&T::Acceleration>("Acceleration");
    using TM = T::TrackMode;
    // The alias only shortens the C++ side; scripts still use the full path
    // VeltCmtTrack.TrackMode.
    lua::Enum<TM>(L, "VeltCmtTrack.TrackMode",
                  {{"FLY_TO_TARGET", TM::FLY_TO_TARGET},
                   {"FLY_TO_TARGET_ROW_CENTER", TM::FLY_TO_TARGET_ROW_CENTER},
                   {"FLY_TO_TARGET_FORMATION_CENTER", TM::FLY_TO_TARGET_FORMATION_CENTER},
                   {"POINT_TO_POINT", TM::POINT_TO_POINT},
                   {"POINT_TO_TARGET_FORMATION_CENTER", TM::POINT_TO_TARGET_FORMATION_CENTER}});
}

void RegisterSceneCommands(lua_State* L) {
    using Z = VeltCmtHideZorblins;
    // Hide is bound as a method beside the field that selects whom it concerns, so a script can
    // call it directly as well as tune the command.
    lua::Class<Z, VeltCmtBase>(L, "VeltCmtHideZorblins").Field<&Z::HideType>("HideType").Method<&Z::Hide>("Hide");
    using HZ = Z::HideZorblinType;
    // SELF_OTHER and TARGET_OTHER are values distinct from SELF and TARGET, and the row and column
    // forms exist for the target only.
    lua::Enum<HZ>(L, "VeltCmtHideZorblins.HideZorblinType",
                  {{"SELF_OTHER", HZ::SELF_OTHER},
                   {"TARGET_FORCE", HZ::TARGET_FORCE},
                   {"BOTH", HZ::BOTH},
                   {"TARGET_OTHER", HZ::TARGET_OTHER},
                   {"SELF", HZ::SELF},
                   {"TARGET", HZ::TARGET},
                   {"TARGET_OTHER_ROW", HZ::TARGET_OTHER_ROW},
                   {"TARGET_OTHER_COL", HZ::TARGET_OTHER_COL}});
    // Hide and SetAlpha are callable on their own, apart from the authored FadeTime.
    lua::Class<VeltCmtHideScene, VeltCmtBase>(L, "VeltCmtHideScene")
        .Field<&VeltCmtHideScene::FadeTime>("FadeTime")
        .Method<&VeltCmtHideScene::Hide>("Hide")
        .Method<&VeltCmtHideScene::SetAlpha>("SetAlpha");
    // FirstTime and ThirdTime are bound under the same names as in VeltCmtTurnTo and
    // VeltCmtEvolutionMaterial, but each class has its own members.
    lua::Class<VeltCmtTimeScale, VeltCmtBase>(L, "VeltCmtTimeScale")
        .Field<&VeltCmtTimeScale::TimeScaleRate>("TimeScaleRate")
        .Field<&VeltCmtTimeScale::FirstTime>("FirstTime")
        .Field<&VeltCmtTimeScale::ThirdTime>("ThirdTime");
}

}  // namespace

// The command classes inherit from VeltCmtBase, whose own binding is made by RegisterTimelines in
// battle.cpp and not here. The three groups do not refer to each other's classes, so their order
// among themselves is free.
void RegisterBattleCommands(lua_State* L) {
    RegisterActorCommands(L);
    RegisterEffectCommands(L);
    RegisterSceneCommands(L);
}

}  // namespace Bindings

// The battle folder's presentation classes the scripts reach: dialogue stages and their actions,
// the typewriter text, material tools and projector shadows.
#include <cmath>
#include <string>

#include "battle/dialogue_mgr.h"
#include "battle/dialogue_scene_test.h"
#include "battle/drama_word_play.h"
#include "battle/material_tool.h"
#include "battle/shadow_projector.h"
#include "bindings/bindings.h"
#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/lua/binding.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

// An event parameter from the scripts: a number as an integer, anything else 0.
int32_t EventParameter(const lua::LuaValue& v) {
    double d = v.AsNumber(0);
    return std::isfinite(d) && std::abs(d) < 2147483648.0 ? int32_t(d) : 0;
}

void RegisterDialogue(lua_State* L) {
    lua::Enum<eConditionType>(L, "eConditionType",
                              {{"CT_NONE", eConditionType::CT_NONE},
                               {"CT_BATTLE_BEGIN", eConditionType::CT_BATTLE_BEGIN},
                               {"CT_BATTLE_END", eConditionType::CT_BATTLE_END},
                               {"CT_BATTLE_NUM", eConditionType::CT_BATTLE_NUM},
                               {"CT_BATTLE_END_RETURN_TOWN", eConditionType::CT_BATTLE_END_RETURN_TOWN},
                               {"CT_COUNT", eConditionType::CT_COUNT}});
    lua::Class<DialogueMgr, engine::Behaviour>(L, "DialogueMgr")
        .Static("GetInst", [] { return DialogueMgr::GetInst(); })
        .Static("Clear", [] { DialogueMgr::Clear(); })
        .Method<&DialogueMgr::OnReset>("OnReset")
        .Method<&DialogueMgr::ClearStage>("ClearStage")
        .Method<&DialogueMgr::PlayStage>("PlayStage")
        .Method("FireEvent", [](DialogueMgr& m, int32_t condition, int32_t parameter) { m.FireEvent(eConditionType(condition), parameter); })
        .Method<&DialogueMgr::GetCurStepActionCount>("GetCurStepActionCount")
        .Method<&DialogueMgr::StageId>("StageId");
    // After the class: its table would replace the nested enumeration.
    lua::Enum<eEventType>(L, "DialogueMgr.eEventType",
                          {{"ET_DESTROY", eEventType::ET_DESTROY},
                           {"ET_GO_NEXT_STEP", eEventType::ET_GO_NEXT_STEP},
                           {"ET_CLOSE_STAGE", eEventType::ET_CLOSE_STAGE},
                           {"ET_GO_NEXT_STAGE", eEventType::ET_GO_NEXT_STAGE},
                           {"ET_NUM", eEventType::ET_NUM}});

    lua::Class<DStepInfo>(L, "DStepInfo")
        .Static("New", [] { return engine::New<DStepInfo>(); })
        .Field<&DStepInfo::stage_id>("stage_id")
        .Field<&DStepInfo::step_index>("step_index")
        .Field<&DStepInfo::step_id>("step_id");

    using A = DialogueAction;
    lua::Class<A, engine::Behaviour>(L, "DialogueAction")
        .Method<&A::DStageID>("DStageID")
        .Method<&A::DStepID>("DStepID")
        .Method<&A::DoNotOperating>("DoNotOperating")
        .Method<&A::GetStepInfo>("GetStepInfo")
        .Overload(
            "DialogueFireEvent", [](A& a, int32_t type) { a.DialogueFireEvent(eEventType(type), 0); },
            [](A& a, int32_t type, const lua::LuaValue& parameter) { a.DialogueFireEvent(eEventType(type), EventParameter(parameter)); },
            [](A& a, float delay, int32_t type, int32_t parameter) { a.DialogueFireEvent(delay, eEventType(type), parameter); })
        .Method("DelayCallLuaFunction", [](A& a, float delay, lua::LuaFunction fn) { a.DelayCallLuaFunction(delay, std::move(fn)); })
        .Field<&A::LuaScriptName>("LuaScriptName");
}

void RegisterTypewriter(lua_State* L) {
    lua::Class<DramaWordPlay, engine::Behaviour>(L, "DramaWordPlay")
        .Method<&DramaWordPlay::PlayDrama>("PlayDrama")
        .Method<&DramaWordPlay::ShowAllText>("ShowAllText")
        .Field<&DramaWordPlay::speed>("speed")
        .Field<&DramaWordPlay::CallFinishedTime>("CallFinishedTime")
        .Property(
            "onPlayFinishedLua", [](const DramaWordPlay& d) { return d.onPlayFinishedLua; },
            [](DramaWordPlay& d, lua::LuaFunction fn) { d.onPlayFinishedLua = std::move(fn); });
    lua::Enum<AntiAliasingEnum>(L, "AntiAliasingEnum",
                                {{"None", AntiAliasingEnum::None},
                                 {"_2Samples", AntiAliasingEnum::_2Samples},
                                 {"_4Samples", AntiAliasingEnum::_4Samples},
                                 {"_8Samples", AntiAliasingEnum::_8Samples}});
}

void RegisterMaterialsAndShadows(lua_State* L) {
    lua::Class<MaterialTool>(L, "MaterialTool")
        .Static<&MaterialTool::LoadFromResource>("LoadFromResource")
        .Static<&MaterialTool::AddMaterial>("AddMaterial")
        .Static<&MaterialTool::RemoveMaterial>("RemoveMaterial");
    lua::Class<MaterialHolder, engine::Behaviour>(L, "MaterialHolder").Method<&MaterialHolder::SetRenderMat>("SetRenderMat");
    lua::Class<ShadowProjector, engine::Behaviour>(L, "ShadowProjector")
        .Static<&ShadowProjector::GetInstance>("GetInstance")
        .Static<&ShadowProjector::AddShadowCasterList>("AddShadowCasterList")
        .Static<&ShadowProjector::RemoveAllShadowCasterList>("RemoveAllShadowCasterList")
        .Static<&ShadowProjector::SetLightObject>("SetLightObject")
        .Method<&ShadowProjector::SetShadowCasterList>("SetShadowCasterList");
    lua::Enum<ShadowProjector::TextureWidthEnum>(L, "ShadowProjector.TextureWidthEnum",
                                                 {{"_16", ShadowProjector::TextureWidthEnum::_16},
                                                  {"_32", ShadowProjector::TextureWidthEnum::_32},
                                                  {"_64", ShadowProjector::TextureWidthEnum::_64},
                                                  {"_128", ShadowProjector::TextureWidthEnum::_128},
                                                  {"_256", ShadowProjector::TextureWidthEnum::_256},
                                                  {"_512", ShadowProjector::TextureWidthEnum::_512}});
}

}  // namespace

void RegisterBattleModels(lua_State* L) {
    RegisterDialogue(L);
    RegisterTypewriter(L);
    RegisterMaterialsAndShadows(L);
}

}  // namespace Bindings

// The battle folder's presentation classes the scripts reach: dialogue stages and their actions,
// the typewriter text, material tools, projector shadows and the model views.
#include <cmath>
#include <string>

#include "battle/dialogue_mgr.h"
#include "battle/dialogue_scene_test.h"
#include "battle/drama_word_play.h"
#include "battle/material_tool.h"
#include "battle/shadow_projector.h"
#include "battle/show_character_model.h"
#include "battle/show_ui_model.h"
#include "engine/ui/image.h"
#include "world/doll_control.h"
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
    // AsNumber takes a fallback, so a value that does not count as a number enters the test below
    // as 0 and leaves it as 0.
    double d = v.AsNumber(0);
    // The range test has to come before the cast, because converting a NaN, an infinity or a
    // double outside int32_t is undefined in C++. The cast drops the fraction: 7.9 gives 7 and
    // -7.9 gives -7, while 3000000000 gives 0. The comparison is strict on the absolute value, so
    // -2147483648 gives 0 as well, although it would fit.
    return std::isfinite(d) && std::abs(d) < 2147483648.0 ? int32_t(d) : 0;
}

// Binds the dialogue manager, the step record and the action base. Enumerated arguments cross from
// Lua as plain integers, and the lambdas cast them back to the C++ enumeration, so the values
// published here are the ones scripts should pass to FireEvent and DialogueFireEvent.
void RegisterDialogue(lua_State* L) {
    lua::Enum<eConditionType>(L, "eConditionType",
                              {{"CT_NONE", eConditionType::CT_NONE},
                               {"CT_BATTLE_BEGIN", eConditionType::CT_BATTLE_BEGIN},
                               {"CT_BATTLE_END", eConditionType::CT_BATTLE_END},
                               {"CT_BATTLE_NUM", eConditionType::CT_BATTLE_NUM},
                               {"CT_BATTLE_END_RETURN_TOWN", eConditionType::CT_BATTLE_END_RETURN_TOWN},
                               {"CT_COUNT", eConditionType::CT_COUNT}});
    // GetInst and Clear are static and need no object; the other entries are called on the manager
    // that GetInst returns. FireEvent goes through a lambda because its first argument arrives as
    // an integer and must become an eConditionType before the C++ method accepts it.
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

    // A script makes a record through New, which allocates it with engine::New, and then reads or
    // sets the three fields by name.
    lua::Class<DStepInfo>(L, "DStepInfo")
        .Static("New", [] { return engine::New<DStepInfo>(); })
        .Field<&DStepInfo::stage_id>("stage_id")
        .Field<&DStepInfo::step_index>("step_index")
        .Field<&DStepInfo::step_id>("step_id");

    using A = DialogueAction;
    // DialogueFireEvent has three forms that differ in argument count. With the type alone the
    // parameter is 0. With a type and a value, the value goes through EventParameter, so nil or a
    // table becomes 0 instead of being refused. With three arguments the delay comes first: (0.5,
    // 1, 7) means delay 0.5, type 1, parameter 7, whereas (1, 7) means type 1, parameter 7. A new
    // form with one of these counts would have to differ by argument type.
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

// onPlayFinishedLua is bound as a getter and setter pair. The getter returns a copy of the held
// function, and the setter moves the new one in, so an assignment replaces the previous handler
// and does not add a second one.
void RegisterTypewriter(lua_State* L) {
    lua::Class<DramaWordPlay, engine::Behaviour>(L, "DramaWordPlay")
        .Method<&DramaWordPlay::PlayDrama>("PlayDrama")
        .Method<&DramaWordPlay::ShowAllText>("ShowAllText")
        .Field<&DramaWordPlay::speed>("speed")
        .Field<&DramaWordPlay::CallFinishedTime>("CallFinishedTime")
        .Property(
            "onPlayFinishedLua", [](const DramaWordPlay& d) { return d.onPlayFinishedLua; },
            [](DramaWordPlay& d, lua::LuaFunction fn) { d.onPlayFinishedLua = std::move(fn); });
    // The sample names keep their leading underscore because a Lua identifier, like a C++ one,
    // cannot start with a digit; scripts can therefore write AntiAliasingEnum._2Samples with plain
    // dot syntax.
    lua::Enum<AntiAliasingEnum>(L, "AntiAliasingEnum",
                                {{"None", AntiAliasingEnum::None},
                                 {"_2Samples", AntiAliasingEnum::_2Samples},
                                 {"_4Samples", AntiAliasingEnum::_4Samples},
                                 {"_8Samples", AntiAliasingEnum::_8Samples}});
}

// Binds two kinds of entry side by side: Static ones, which scripts call on the class table, and
// Method ones, which need an object as their first argument.
void RegisterMaterialsAndShadows(lua_State* L) {
    // All three functions are static and no constructor is bound, so scripts use this class as a
    // plain function table.
    lua::Class<MaterialTool>(L, "MaterialTool")
        .Static<&MaterialTool::LoadFromResource>("LoadFromResource")
        .Static<&MaterialTool::AddMaterial>("AddMaterial")
        .Static<&MaterialTool::RemoveMaterial>("RemoveMaterial");
    lua::Class<MaterialHolder, engine::Behaviour>(L, "MaterialHolder").Method<&MaterialHolder::SetRenderMat>("SetRenderMat");
    // The caster list has two routes: AddShadowCasterList and RemoveAllShadowCasterList are called
    // on the class, while SetShadowCasterList needs a projector object, such as the one from
    // GetInstance.
    lua::Class<ShadowProjector, engine::Behaviour>(L, "ShadowProjector")
        .Static<&ShadowProjector::GetInstance>("GetInstance")
        .Static<&ShadowProjector::AddShadowCasterList>("AddShadowCasterList")
        .Static<&ShadowProjector::RemoveAllShadowCasterList>("RemoveAllShadowCasterList")
        .Static<&ShadowProjector::SetLightObject>("SetLightObject")
        .Method<&ShadowProjector::SetShadowCasterList>("SetShadowCasterList");
    // Like DialogueMgr.eEventType, this nested enumeration must follow its class, since
    // registering the class afterwards would replace the table it sits in. The widths double from
    // _16 to _512, and the underscore makes each a legal identifier.
    lua::Enum<ShadowProjector::TextureWidthEnum>(L, "ShadowProjector.TextureWidthEnum",
                                                 {{"_16", ShadowProjector::TextureWidthEnum::_16},
                                                  {"_32", ShadowProjector::TextureWidthEnum::_32},
                                                  {"_64", ShadowProjector::TextureWidthEnum::_64},
                                                  {"_128", ShadowProjector::TextureWidthEnum::_128},
                                                  {"_256", ShadowProjector::TextureWidthEnum::_256},
                                                  {"_512", ShadowProjector::TextureWidthEnum::_512}});
}

// Binds the model views. The script-side argument lists are wider than the C++ ones in places, so
// the lambdas sort the forms out before they call the view.
void RegisterModelViews(lua_State* L) {
    using M = ShowUIModel;
    using engine::Transform;
    // CreateUIModel has four forms with six, seven, seven and eight arguments after the object.
    // The two with seven share a count, so only the type of the last one separates them: a number
    // selects the form without rotation, a vector the one with euler angles. Keep those types
    // distinct when changing a signature.
    lua::Class<M>(L, "ShowUIModel")
        .Static("GetInst", [] { return M::GetInst(); })
        .Field<&M::ModelScaleSize>("ModelScaleSize")
        .Overload(
            "CreateUIModel",
            [](M& m, int32_t side, const std::string& name, int32_t scale, int32_t x, int32_t y, Transform* root) {
                // No rotation is given here, so the choice is left to CreateUIModel itself.
                return m.CreateUIModel(side, name, scale, x, y, root);
            },
            [](M& m, int32_t side, const std::string& name, int32_t scale, int32_t x, int32_t y, Transform* root, int32_t) {
                // The trailing integer is accepted and dropped: a script passing it gets the same
                // call as with six arguments. The eight-argument form drops its last integer in
                // the same way.
                return m.CreateUIModel(side, name, scale, x, y, root);
            },
            [](M& m, int32_t side, const std::string& name, int32_t scale, int32_t x, int32_t y, Transform* root, glm::vec3 euler) {
                // The euler angles are forwarded, so here the script decides the rotation.
                return m.CreateUIModel(side, name, scale, x, y, root, euler);
            },
            [](M& m, int32_t side, const std::string& name, int32_t scale, int32_t x, int32_t y, Transform* root, glm::vec3 euler,
               int32_t) { return m.CreateUIModel(side, name, scale, x, y, root, euler); })
        .Method("CreateUIModelRT",
                [](M& m, int32_t side, const std::string& name, bool light, int32_t scale, glm::vec3 pos, glm::vec3 euler, Transform* root,
                   int32_t w, int32_t h, engine::RawImage* image, bool mask, std::function<void(engine::GameObject*)> arrived) {
                    // The order differs from CreateUIModel: light stands before scale, and the
                    // position is one vector, not two integers. The callback was received by
                    // value, so it is moved on and not copied again.
                    return m.CreateUIModelRT(side, name, light, scale, pos, euler, root, w, h, image, mask, std::move(arrived));
                })
        .Method<&M::SetPosAndRot>("SetPosAndRot")
        .Method<&M::SetRot>("SetRot")
        .Method<&M::SetModelActive>("SetModelActive")
        .Method<&M::ModelPlayAnimation>("ModelPlayAnimation")
        .Method<&M::DollControlPlayAnimation>("DollControlPlayAnimation")
        .Method<&M::GetModelAnimationLength>("GetModelAnimationLength")
        .Method<&M::RemoveModelDoll>("RemoveModelDoll")
        .Method<&M::ClearAllModeDoll>("ClearAllModeDoll")
        .Method<&M::GetModelObj>("GetModelObj")
        .Method<&M::GetTextureRTObj>("GetTextureRTObj")
        .Method<&M::IsSetCustomCtrlModel>("IsSetCustomCtrlModel")
        .Method<&M::SetLightOn>("SetLightOn")
        .Method<&M::ModifyLight>("ModifyLight")
        .Method<&M::ModifyLightTrans>("ModifyLightTrans")
        .Method<&M::ModifyLightRotation>("ModifyLightRotation");
    // No base class is named, so scripts get just the members listed here, called on the object
    // that GetInst returns.
    lua::Class<ShowCharacterModel>(L, "ShowCharacterModel")
        .Static("GetInst", [] { return ShowCharacterModel::GetInst(); })
        .Method<&ShowCharacterModel::ShowPlayerModel>("ShowPlayerModel")
        .Method<&ShowCharacterModel::HidePlayerModel>("HidePlayerModel");
    // These three are bound as fields, so a script assignment goes to the member itself and runs
    // no extra code from this binding.
    lua::Class<ZorblinRotateController, engine::Behaviour>(L, "ZorblinRotateController")
        .Field<&ZorblinRotateController::rotateGameObject>("rotateGameObject")
        .Field<&ZorblinRotateController::RTTextureObj>("RTTextureObj")
        .Field<&ZorblinRotateController::CanUICamera>("CanUICamera");
}

}  // namespace

// RegisterAll calls this after RegisterBattle. None of the four groups names a class of another
// group as its base, so their order among themselves carries no dependency; the order inside a
// group does, because of the nested enumerations.
void RegisterBattleModels(lua_State* L) {
    RegisterModelViews(L);
    RegisterDialogue(L);
    RegisterTypewriter(L);
    RegisterMaterialsAndShadows(L);
}

}  // namespace Bindings

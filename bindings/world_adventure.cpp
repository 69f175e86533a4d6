// The adventure scenes' script-facing classes: the level controller with its camera and touch
// input, the world map and its challenge overlay.
#include <string>
#include <utility>

#include "bindings/bindings.h"
#include "battle/velt_actor_ctrl.h"
#include "bindings/script_callback.h"
#include "engine/lua/binding.h"
#include "world/adventure_level.h"
#include "world/adventure_map.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

// The world holds actors as pooled instances; the scripts see the actor component.
VeltActorCtrl* Actor(GameBase::PoolCtrl* actor) { return dynamic_cast<VeltActorCtrl*>(actor); }

// The script function receives an integer and two game objects. LoadNode and NodeChangeModel both
// use this adapter, so the signature is stated once and can't differ between them.
AdventureLevelCtrl::NodeModelFunc NodeModel(lua::LuaFunction fn) {
    return FromScript<int32_t, engine::GameObject*, engine::GameObject*>(std::move(fn));
}

}  // namespace

// The adapters in this function follow one pattern: a script function is wrapped by FromScript
// with the argument types it will receive, and native output parameters are turned into extra Lua
// results.
void RegisterWorldAdventure(lua_State* L) {
    using A = AdventureLevelCtrl;
    // With SceneDollBase as the base, scripts also have its delay and timer methods on this
    // controller. The three getters for actor controllers pass their result through Actor, whose
    // dynamic_cast gives null both for a null actor and for a pooled instance of another type.
    // Scripts must therefore check the result even when the actor exists. The names are the
    // strings that scripts use, so renaming a C++ member must leave its string as it is.
    lua::Class<A, SceneDollBase>(L, "AdventureLevelCtrl")
        .Field<&A::m_MainCameraOrginPos>("m_MainCameraOrginPos")
        .Field<&A::m_CameraAndPlayerOffset>("m_CameraAndPlayerOffset")
        .Field<&A::m_CameraPosOffset>("m_CameraPosOffset")
        .Field<&A::m_CameraRot>("m_CameraRot")
        .Field<&A::m_CameraOriginPos>("m_CameraOriginPos")
        .Field<&A::SceneObj>("SceneObj")
        .Field<&A::PlayerRoot>("PlayerRoot")
        .Field<&A::EventRoot>("EventRoot")
        .Field<&A::PlayerMoveObj>("PlayerMoveObj")
        .Field<&A::PlayerPetMoveObj>("PlayerPetMoveObj")
        .Field<&A::PlayerModelObj>("PlayerModelObj")
        .Field<&A::PlayerPetModelObj>("PlayerPetModelObj")
        .Field<&A::PlayerMoveSpeed>("PlayerMoveSpeed")
        .Field<&A::MoveIsUseTimeDelta>("MoveIsUseTimeDelta")
        .Field<&A::MoveDisPerFrame>("MoveDisPerFrame")
        .Field<&A::PetMoveIsUseTimeDelta>("PetMoveIsUseTimeDelta")
        .Field<&A::PetMoveDisPerFrame>("PetMoveDisPerFrame")
        .Field<&A::PetMoveSpeed>("PetMoveSpeed")
        .Field<&A::IsPetUseJoystickMode>("IsPetUseJoystickMode")
        .Field<&A::PlayerMoveAcceleration>("PlayerMoveAcceleration")
        .Field<&A::PlayerMoveAniSpeed>("PlayerMoveAniSpeed")
        .Field<&A::OffsetOfDesAndMaster>("OffsetOfDesAndMaster")
        .Field<&A::OffsetOfPetAndMaster>("OffsetOfPetAndMaster")
        .Field<&A::NpcForwardHalfAngle>("NpcForwardHalfAngle")
        .Field<&A::IsCanJoyStickUntilAutoGoto>("IsCanJoyStickUntilAutoGoto")
        .Field<&A::NodeMoveSpeed>("NodeMoveSpeed")
        .Field<&A::NodeMoveAcceleration>("NodeMoveAcceleration")
        .Field<&A::CanClick>("CanClick")
        .Property("PanLeftCallback", [](A& a) { return ToScript(a.PanLeftCallback); },
                  [](A& a, lua::LuaFunction fn) { a.PanLeftCallback = FromScript<glm::vec2>(std::move(fn)); })
        // characters
        .Method<&A::CreateOwnPlayer>("CreateOwnPlayer")
        .Method<&A::CreatePet>("CreatePet")
        .Method<&A::SetOwePlayerStopDistance>("SetOwePlayerStopDistance")
        .Method<&A::SetOwnPlayerCanRunState>("SetOwnPlayerCanRunState")
        .Method<&A::SetCanUseJoyStick>("SetCanUseJoyStick")
        .Method("LetOwnPlayerAutoGoTo",
                [](A& a, glm::vec3 target, lua::LuaFunction fn) {
                    // The callback gets the move controller, a position and a game object, in that
                    // order. The template list must match the parameter type of the native method,
                    // or the conversion won't compile.
                    a.LetOwnPlayerAutoGoTo(target, FromScript<PlayerMoveController*, glm::vec3, engine::GameObject*>(std::move(fn)));
                })
        .Method<&A::StopOwnPlayerAutoGoTo>("StopOwnPlayerAutoGoTo")
        .Method<&A::OwnPlayerPlayAnim>("OwnPlayerPlayAnim")
        .Method<&A::SetOwnPlayerShowState>("SetOwnPlayerShowState")
        .Method<&A::SetOwnPlayerCustomPosRot>("SetOwnPlayerCustomPosRot")
        .Method("GetOwnActorCtrl", [](A& a) { return Actor(a.GetOwnActorCtrl()); })
        .Method("GetOwnPetActorCtrl", [](A& a) { return Actor(a.GetOwnPetActorCtrl()); })
        .Method("RandomPoint",
                [](A& a, glm::vec3 center, float range) {
                    // Starts at the origin, so the second result has a defined value even if the
                    // search fails without writing to it.
                    glm::vec3 result(0.0f);
                    bool ok = a.RandomPoint(center, range, result);
                    // The output parameter becomes a second Lua result, as in local ok, point =
                    // ctrl:RandomPoint(center, 5). A script must look at ok first, because (0, 0,
                    // 0) can also be a real point.
                    return std::make_tuple(ok, result);
                })
        .Method("LoadNode",
                [](A& a, std::string model, int32_t scale, engine::Transform* placement, int32_t index, bool show, bool canRun,
                   lua::LuaFunction fn) { a.LoadNode(model, scale, placement, index, show, canRun, NodeModel(std::move(fn))); })
        .Method("NodeChangeModel",
                [](A& a, std::string model, int32_t scale, int32_t index, lua::LuaFunction fn) {
                    // The index follows directly after the scale here, while LoadNode has the
                    // placement transform between them. Arguments can't be copied from one call to
                    // the other unchanged.
                    a.NodeChangeModel(model, scale, index, NodeModel(std::move(fn)));
                })
        .Method<&A::RemoveNode>("RemoveNode")
        .Method("NodeDie",
                [](A& a, int32_t index, bool treasure, lua::LuaFunction fn) { a.NodeDie(index, treasure, FromScript<int32_t>(std::move(fn))); })
        .Method<&A::SetNodeShowState>("SetNodeShowState")
        .Method<&A::SetAllNodeObjShowState>("SetAllNodeObjShowState")
        .Method<&A::LetNodeStopMove>("LetNodeStopMove")
        .Method<&A::LetNodeCanMove>("LetNodeCanMove")
        .Method<&A::LetNodeStartMonsterEvent>("LetNodeStartMonsterEvent")
        .Method<&A::CallNodeStartMonsterEvent>("CallNodeStartMonsterEvent")
        .Method("NodeMonsterMoveToPlayer",
                [](A& a, int32_t index) {
                    // Set to false beforehand, so a call that returns early without writing it
                    // reports the player as not in range.
                    bool inRange = false;
                    bool ok = a.NodeMonsterMoveToPlayer(index, inRange);
                    // Two separate answers: the first is the return value of the call and the
                    // second is the range flag. A script that reads only the first result misses
                    // the flag, and (true, false) is a valid pair.
                    return std::make_tuple(ok, inRange);
                })
        .Method<&A::GetNodeObj>("GetNodeObj")
        .Method<&A::GetNodeModelObj>("GetNodeModelObj")
        .Method("GetNodeActorCtrl", [](A& a, int32_t index) { return Actor(a.GetNodeActorCtrl(index)); })
        .Method<&A::SetNodeModelCustomPosRot>("SetNodeModelCustomPosRot")
        .Method<&A::LetNpcRandomWalk>("LetNpcRandomWalk")
        .Method<&A::LetNpcFaceToPlayer>("LetNpcFaceToPlayer")
        .Method<&A::LetPlayerFaceToNpc>("LetPlayerFaceToNpc")
        .Method("SetEventRangeFunc",
                [](A& a, lua::LuaFunction enter, lua::LuaFunction exit, lua::LuaFunction stay) {
                    // All three handlers are set in one call, in the order enter, exit, stay.
                    // Enter and exit receive the game object alone; stay receives a boolean as
                    // well, so a function written for stay sees nil in its second parameter if it
                    // is passed as enter or exit.
                    a.SetEventRangeFunc(FromScript<engine::GameObject*>(std::move(enter)), FromScript<engine::GameObject*>(std::move(exit)),
                                        FromScript<engine::GameObject*, bool>(std::move(stay)));
                })
        .Method<&A::ResetAll>("ResetAll")
        .Method("DelayCallLuaFunction",
                [](A& a, float seconds, lua::LuaFunction fn) { a.DelayCallLuaFunction(seconds, FromScript<>(std::move(fn))); })
        // camera
        .Method<&A::SetUseSubCamera>("SetUseSubCamera")
        .Method<&A::InitLevel>("InitLevel")
        .Method<&A::AddCameraLayerNames>("AddCameraLayerNames")
        .Method<&A::ResetCameraPos>("ResetCameraPos")
        .Method<&A::SetUpdateCameraPosState>("SetUpdateCameraPosState")
        .Method<&A::SetCameraPosLimit>("SetCameraPosLimit")
        .Method<&A::SetCameraPosLeftLimit>("SetCameraPosLeftLimit")
        .Method<&A::SetCameraPosRightLimit>("SetCameraPosRightLimit")
        .Method<&A::SetCameraPosLeftLimitObj>("SetCameraPosLeftLimitObj")
        .Method<&A::SetCameraPosRightLimitObj>("SetCameraPosRightLimitObj")
        .Method<&A::ResetLastOkCameraPos>("ResetLastOkCameraPos")
        .Method<&A::GetSubCamera>("GetSubCamera")
        .Method<&A::GetUICamera>("GetUICamera")
        .Method<&A::SetSwitchScreenParam>("SetSwitchScreenParam")
        .Method("DoSwitchScreen",
                [](A& a, float start, float end, bool autoClose, lua::LuaFunction fn) {
                    // The callback takes no arguments and comes last, after the autoClose flag, so
                    // a script must give a value for autoClose to reach it.
                    a.DoSwitchScreen(start, end, autoClose, FromScript<>(std::move(fn)));
                })
        .Method<&A::SetSwitchScreenBlackBGShow>("SetSwitchScreenBlackBGShow")
        .Method<&A::SetSwitchScreenPrefabName>("SetSwitchScreenPrefabName")
        .Method<&A::ReleaseSwitchScreen>("ReleaseSwitchScreen")
        // touch
        .Method<&A::SetPanCheckMoveValue>("SetPanCheckMoveValue")
        .Method("SetPanLeftCallbackFunc", [](A& a, lua::LuaFunction fn) { a.SetPanLeftCallbackFunc(FromScript<glm::vec2>(std::move(fn))); })
        .Method("SetTapCallbackFunc", [](A& a, lua::LuaFunction fn) { a.SetTapCallbackFunc(FromScript<engine::GameObject*>(std::move(fn))); })
        .Method<&A::AddExcludeOnUGUIModuleList>("AddExcludeOnUGUIModuleList");

    // Writing CurvePect runs SetCurvePect, whereas IsCanMoveCamera is a plain field that is stored
    // without running any code of the class.
    lua::Class<AdventureMapCtrl, engine::Behaviour>(L, "AdventureMapCtrl")
        .Property<&AdventureMapCtrl::CurvePect, &AdventureMapCtrl::SetCurvePect>("CurvePect")
        .Field<&AdventureMapCtrl::IsCanMoveCamera>("IsCanMoveCamera")
        .Method("InitCallback", [](AdventureMapCtrl& m, lua::LuaFunction fn, lua::LuaTable self) {
            // The script passes the function first and its own table second. When called, the
            // function receives a table and then a string, which suits a Lua method declared with
            // a colon: the table arrives as self and the string as its first named parameter. The
            // table is moved on because the lambda doesn't use it again.
            m.InitCallback(FromScript<const lua::LuaTable&, const std::string&>(std::move(fn)), std::move(self));
        })
        .Method("GetCurrentCamPosAndRot", [](AdventureMapCtrl& m) {
            glm::vec3 pos;
            glm::quat rot;
            // Both values come back through reference parameters and must not be read before this
            // call, since the declarations above give them no value. Scripts receive two results,
            // the position first and the rotation second.
            m.GetCurrentCamPosAndRot(pos, rot);
            return std::make_tuple(pos, rot);
        });

    // EnableCtrl is a method in C++ but a property for scripts, so ctrl.EnableCtrl = true calls
    // EnableCtrl(true). The getter returns nothing, so a script can't ask for the current state
    // and has to remember it. LuaSelf and TapAction are separate plain fields that a script
    // assigns one by one, unlike AdventureMapCtrl, which takes its function and table together in
    // InitCallback.
    lua::Class<AdvChallengeCtrl, engine::Behaviour>(L, "AdvChallengeCtrl")
        .Property("EnableCtrl", [](AdvChallengeCtrl&) {}, [](AdvChallengeCtrl& c, bool on) { c.EnableCtrl(on); })
        .Method<&AdvChallengeCtrl::Focus>("Focus")
        .Method<&AdvChallengeCtrl::Back>("Back")
        .Method<&AdvChallengeCtrl::Reset>("Reset")
        .Method<&AdvChallengeCtrl::GetBossAnchor>("GetBossAnchor")
        .Field<&AdvChallengeCtrl::LuaSelf>("LuaSelf")
        .Field<&AdvChallengeCtrl::TapAction>("TapAction");

}

}  // namespace Bindings

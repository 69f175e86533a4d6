// The town's script-facing classes: its enumerations, the statue hologram and the town
// controller.
#include <string>
#include <tuple>
#include <utility>

#include "bindings/bindings.h"
#include "bindings/script_callback.h"
#include "engine/lua/binding.h"
#include "ui/bubble_info.h"
#include "world/game_town_scene_control.h"
#include "world/game_town_shader_control.h"
#include "world/town_types.h"

namespace Bindings {

namespace lua = engine::lua;

// The enumerations come first, then the two classes. The short aliases exist only inside this
// function, and the names that scripts see are the quoted strings.
void RegisterWorldTown(lua_State* L) {
    using O = SceneObjEnum;
    // Each entry takes its value from the C++ enumerator, so renumbering the enumeration needs no
    // edit here. A newly added enumerator does need one: until it is listed, scripts have no name
    // for it. SceneFuncObj_Num is exported like the others.
    lua::Enum<O>(L, "SceneObjEnum",
                 {{"None", O::None},
                  {"PF_Born", O::PF_Born},
                  {"PF_Start", O::PF_Start},
                  {"PF_Home", O::PF_Home},
                  {"PF_Arena", O::PF_Arena},
                  {"PF_RankList", O::PF_RankList},
                  {"PF_BossDoor", O::PF_BossDoor},
                  {"PF_Island", O::PF_Island},
                  {"PF_Statue", O::PF_Statue},
                  {"PF_EndlessCity", O::PF_EndlessCity},
                  {"PF_AirShip", O::PF_AirShip},
                  {"PF_SpecialAmuse", O::PF_SpecialAmuse},
                  {"PF_Institute", O::PF_Institute},
                  {"PF_Businessman", O::PF_Businessman},
                  {"PF_AwakeWay", O::PF_AwakeWay},
                  {"AF_Arena", O::AF_Arena},
                  {"AF_RankList", O::AF_RankList},
                  {"AF_BossDoor", O::AF_BossDoor},
                  {"AF_Island", O::AF_Island},
                  {"AF_EndlessCity", O::AF_EndlessCity},
                  {"AF_AirShip", O::AF_AirShip},
                  {"Npc_1", O::Npc_1},
                  {"Npc_2", O::Npc_2},
                  {"Npc_3", O::Npc_3},
                  {"Npc_4", O::Npc_4},
                  {"Npc_5", O::Npc_5},
                  {"Other_Door", O::Other_Door},
                  {"Other_Born0", O::Other_Born0},
                  {"Other_BornPet", O::Other_BornPet},
                  {"Other_StatueAnchor", O::Other_StatueAnchor},
                  {"SceneFuncObj_Num", O::SceneFuncObj_Num}});
    using M = LoadModelType;
    // These names overlap with those of the click types below, such as OwnPlayer and OtherPlayer,
    // but belong to a different enumeration. A value from one table must not be passed where the
    // other is expected.
    lua::Enum<M>(L, "LoadModelType",
                 {{"None", M::None}, {"OwnPlayer", M::OwnPlayer}, {"OtherPlayer", M::OtherPlayer}, {"Pet", M::Pet}, {"Npc", M::Npc}});
    using C = SceneClickObjTypeEnum;
    // Values of this enumeration come back to scripts as the first argument after self in the
    // begin and delayOver callbacks of SetClickObjCallbackLuaFunc.
    lua::Enum<C>(L, "SceneClickObjTypeEnum",
                 {{"None", C::None},
                  {"Walk", C::Walk},
                  {"PointFunc", C::PointFunc},
                  {"AreaFunc", C::AreaFunc},
                  {"OwnPlayer", C::OwnPlayer},
                  {"OwnPet", C::OwnPet},
                  {"OtherPlayer", C::OtherPlayer},
                  {"OtherPet", C::OtherPet}});

    // The town controller below exports two methods with the same names as these, so a script has
    // to mind which of the two objects it calls them on.
    lua::Class<GameTownShaderControl, engine::Behaviour>(L, "GameTownShaderControl")
        .Static("GetInst", [] { return GameTownShaderControl::GetInst(); })
        .Method<&GameTownShaderControl::AddHologramMaterial>("AddHologramMaterial")
        .Method<&GameTownShaderControl::RemoveHologramMaterial>("RemoveHologramMaterial");

    using G = GameTownSceneControl;
    using engine::GameObject;
    // Queries that can fail return a flag followed by the value, and Lua functions pass through
    // FromScript, whose template arguments are the parameters the script function receives. The
    // exception is SetClickObjCallbackLuaFunc, which builds its callbacks by hand because they
    // also carry a self table. The pan callback can be set in two ways, through
    // SetPanLeftCallbackFunc or the PanLeftCallback property, and both convert it to a function
    // taking one glm::vec2.
    lua::Class<G, SceneDollBase>(L, "GameTownSceneControl")
        .Static("GetInst", [] { return G::GetInst(); })
        .Method("LoadSceneNode", [](G& g) { g.LoadSceneNode(); })
        .Method("GetSceneObjPos",
                [](G& g, SceneObjEnum v) {
                    glm::vec3 p;
                    // The lookup fills p by reference, so flag and position leave as one tuple.
                    // The key is a SceneObjEnum value here, whereas the guild controller's method
                    // of the same name takes an integer id.
                    bool ok = g.GetSceneObjPos(v, p);
                    return std::make_tuple(ok, p);
                })
        .Method("GetSceneObj",
                [](G& g, SceneObjEnum v) {
                    // Starts as null so that a lookup which fails without writing to it hands the
                    // script false and a null object, not a stray pointer.
                    GameObject* go = nullptr;
                    bool ok = g.GetSceneObj(v, go);
                    return std::make_tuple(ok, go);
                })
        .Method("GetSceneBubbleInfo",
                [](G& g, SceneObjEnum v) {
                    // Null for the same reason as in GetSceneObj: the pointer is returned even
                    // when the flag is false.
                    BubbleInfo* b = nullptr;
                    bool ok = g.GetSceneBubbleInfo(v, b);
                    return std::make_tuple(ok, b);
                })
        .Method("ChangeGameObjectNameToSceneObjEnum",
                [](G&, std::string name) {
                    // The initial None is what the script receives beside false if the conversion
                    // leaves v untouched, so the second result is a valid enumerator in that case
                    // too.
                    SceneObjEnum v = SceneObjEnum::None;
                    // The conversion is static and needs only the name; the unnamed controller
                    // argument is there for the method call form that scripts use.
                    bool ok = G::ChangeGameObjectNameToSceneObjEnum(name, v);
                    return std::make_tuple(ok, v);
                })
        .Method("WorldToScreenPoint", [](G&, glm::vec3 p) { return G::WorldToScreenPoint(p); })
        .Method<&G::SetCanHideObjShowState>("SetCanHideObjShowState")
        .Method<&G::SetAllDollShowState>("SetAllDollShowState")
        .Method<&G::SetOwnPlayerCanClick>("SetOwnPlayerCanClick")
        .Method<&G::CreateGroundEffect>("CreateGroundEffect")
        .Method<&G::DeleteGroundEffect>("DeleteGroundEffect")
        .Method<&G::ResetModelShadowCaster>("ResetModelShadowCaster")
        .Method<&G::Release>("Release")
        .Method("SetClickObjCallbackLuaFunc",
                [](G& g, lua::LuaTable self, lua::LuaFunction begin, lua::LuaFunction end, lua::LuaFunction stopMove,
                   lua::LuaFunction sync, lua::LuaFunction delayOver) {
                    // The callbacks are collected in a local struct and handed over in a single
                    // call. A function that the script leaves out keeps its slot as the struct
                    // creates it, so the controller can tell which events have a listener.
                    G::ClickCallbacks c;
                    // Both self and begin are captured by value. The callback runs long after this
                    // lambda has returned, when references to its parameters would dangle.
                    if (begin.valid())
                        c.begin = [self, begin](SceneClickObjTypeEnum t, const glm::vec3& p, GameObject* go, int32_t id) {
                            // Passing self first matches Lua's colon syntax: a handler written as
                            // function Panel:OnBegin(t, p, go, id) finds its own table in self and
                            // the click data in the four parameters.
                            begin.Call(self, t, p, go, id);
                        };
                    // The end event carries no data, so the handler receives self alone.
                    if (end.valid()) c.end = [self, end] { end.Call(self); };
                    // The handler gets the target object after self.
                    if (stopMove.valid()) c.stopMove = [self, stopMove](GameObject* target) { stopMove.Call(self, target); };
                    // The position is handed on at the moment of the call, so the script does not
                    // have to ask for it through GetOwnPlayerPos.
                    if (sync.valid()) c.syncOwnPlayerPos = [self, sync](const glm::vec3& p) { sync.Call(self, p); };
                    if (delayOver.valid())
                        c.actionDelayOver = [self, delayOver](SceneClickObjTypeEnum t, GameObject* go, int32_t id) {
                            // The argument order differs from begin: there is no position, so the
                            // object directly follows the type. One Lua handler cannot serve both
                            // events without telling the two layouts apart.
                            delayOver.Call(self, t, go, id);
                        };
                    // The struct is moved because its callbacks own captured Lua handles and c is
                    // not used again.
                    g.SetClickObjCallbackLuaFunc(std::move(c));
                })
        .Method("SetLoadModelOkFunc",
                [](G& g, lua::LuaFunction fn) { g.SetLoadModelOkFunc(FromScript<int32_t, int32_t>(std::move(fn))); })
        .Method("SetPanLeftCallbackFunc", [](G& g, lua::LuaFunction fn) { g.SetPanLeftCallbackFunc(FromScript<glm::vec2>(std::move(fn))); })
        .Method<&G::CreateOwnPlayer>("CreateOwnPlayer")
        .Method<&G::ReCreateOwnPlayer>("ReCreateOwnPlayer")
        .Method("GetOwnPlayerPos",
                [](G& g) {
                    glm::vec3 p;
                    // Takes no id, as it concerns the own player only; the flag tells the script
                    // whether a position was obtained.
                    bool ok = g.GetOwnPlayerPos(p);
                    return std::make_tuple(ok, p);
                })
        .Method<&G::GetOwnPlayerObj>("GetOwnPlayerObj")
        .Method<&G::OwnPlayerGoto>("OwnPlayerGoto")
        .Method<&G::OwnPlayerGotoObj>("OwnPlayerGotoObj")
        .Method<&G::SetOwnPlayerTargetObj>("SetOwnPlayerTargetObj")
        .Method<&G::StopOwnPlayerWalk>("StopOwnPlayerWalk")
        .Method<&G::SetCanUseJoyStick>("SetCanUseJoyStick")
        .Method<&G::SetOwnPlayerCanRunState>("SetOwnPlayerCanRunState")
        .Method<&G::SetOwnHeadWord>("SetOwnHeadWord")
        .Method<&G::SyncOwnPlayerPos>("SyncOwnPlayerPos")
        .Method<&G::CreateOtherPlayer>("CreateOtherPlayer")
        .Method<&G::RemoveOnePlayer>("RemoveOnePlayer")
        .Method<&G::RemoveAllPlayer>("RemoveAllPlayer")
        .Method("GetOnePlayerPos",
                [](G& g, int32_t id) {
                    glm::vec3 p;
                    // The counterpart of GetOwnPlayerPos for a player chosen by id. The script
                    // should test the flag, since an id it still holds may belong to a player
                    // already taken out by RemoveOnePlayer or RemoveAllPlayer.
                    bool ok = g.GetOnePlayerPos(id, p);
                    return std::make_tuple(ok, p);
                })
        .Method<&G::OnePlayerGoto>("OnePlayerGoto")
        .Method<&G::SetOnePlayerHeadWord>("SetOnePlayerHeadWord")
        .Method<&G::ModifyPlayerNickName>("ModifyPlayerNickName")
        .Overload(
            "RandomPoint",
            [](G&, glm::vec3 centre) {
                glm::vec3 p;
                // Called on the class, not on the instance, so the result does not depend on which
                // controller the script used.
                bool ok = G::RandomPoint(centre, p);
                return std::make_tuple(ok, p);
            },
            [](G&, glm::vec3 centre, float range) {
                glm::vec3 p;
                // The same call with an explicit range. A script writes RandomPoint(centre, 5) and
                // gets the flag and the point back; the out parameter never shows on its side.
                bool ok = G::RandomPoint(centre, range, p);
                return std::make_tuple(ok, p);
            })
        .Method<&G::CreatePet>("CreatePet")
        .Method<&G::ReCreatePet>("ReCreatePet")
        .Method<&G::RemoveOnePet>("RemoveOnePet")
        .Method("GetPetPos",
                [](G& g, int32_t owner) {
                    glm::vec3 p;
                    // Pets are looked up by the id of their owner, not by an id of their own.
                    bool ok = g.GetPetPos(owner, p);
                    return std::make_tuple(ok, p);
                })
        .Method("GetOwnPetPos",
                [](G& g) {
                    glm::vec3 p;
                    // The form without an owner id, for the own pet; the results come in the same
                    // order as from GetPetPos.
                    bool ok = g.GetOwnPetPos(p);
                    return std::make_tuple(ok, p);
                })
        .Method<&G::GetPetObj>("GetPetObj")
        .Method<&G::CreateNPC>("CreateNPC")
        .Method<&G::RemoveOneNpc>("RemoveOneNpc")
        .Method<&G::RemoveAllNpc>("RemoveAllNpc")
        .Method<&G::SetOneNPCHeadWord>("SetOneNPCHeadWord")
        .Method<&G::LetNPCPlayAni>("LetNPCPlayAni")
        .Method<&G::SetNpcShowState>("SetNpcShowState")
        .Method<&G::AddExcludeOnUGUIModuleList>("AddExcludeOnUGUIModuleList")
        .Method<&G::SetPanCheckMoveValue>("SetPanCheckMoveValue")
        .Method<&G::SetJoyStickUIPenetrateArea>("SetJoyStickUIPenetrateArea")
        .Method<&G::ResetCameraTarget>("ResetCameraTarget")
        .Method<&G::SetSceneObjHeadLookCameraTarget>("SetSceneObjHeadLookCameraTarget")
        .Method<&G::GetHeadLookCameraYawAngle>("GetHeadLookCameraYawAngle")
        .Method<&G::CameraAniState>("CameraAniState")
        .Method<&G::EnterTownWithNoAni>("EnterTownWithNoAni")
        .Method("EnterTownWithLeaveHomeAni", [](G& g, lua::LuaFunction fn) { g.EnterTownWithLeaveHomeAni(FromScript<>(std::move(fn))); })
        .Method("EnterTownWithFirstEnterTownAni",
                [](G& g, lua::LuaFunction fn) { g.EnterTownWithFirstEnterTownAni(FromScript<>(std::move(fn))); })
        .Method<&G::TryPlayLeaveHome>("TryPlayLeaveHome")
        .Method("TryPlayGoHome", [](G& g, float time, lua::LuaFunction fn) { g.TryPlayGoHome(time, FromScript<>(std::move(fn))); })
        .Method<&G::SetHomeDoorObstacleState>("SetHomeDoorObstacleState")
        .Method<&G::AddHologramMaterial>("AddHologramMaterial")
        .Method<&G::RemoveHologramMaterial>("RemoveHologramMaterial")
        .Field<&G::PlayerMoveSpeed>("PlayerMoveSpeed")
        .Field<&G::MoveIsUseTimeDelta>("MoveIsUseTimeDelta")
        .Field<&G::MoveDisPerFrame>("MoveDisPerFrame")
        .Field<&G::PlayerMoveAcceleration>("PlayerMoveAcceleration")
        .Field<&G::PlayerMoveAniSpeed>("PlayerMoveAniSpeed")
        .Field<&G::m_fSyncPosTime>("m_fSyncPosTime")
        .Field<&G::IsCanJoyStickUntilAutoGoto>("IsCanJoyStickUntilAutoGoto")
        .Field<&G::CheckCameraCanViewLength>("CheckCameraCanViewLength")
        .Field<&G::CheckCameraCanViewBound>("CheckCameraCanViewBound")
        .Field<&G::OwnPlayerLeaveHomeDoorOpenTime>("OwnPlayerLeaveHomeDoorOpenTime")
        .Field<&G::OwnPlayerLeaveHomeAniTime>("OwnPlayerLeaveHomeAniTime")
        .Field<&G::CanClick>("CanClick")
        .Property("ClickObjFunc", [](G& g) { return ToScript(g.ClickObjFunc); },
                  [](G& g, lua::LuaFunction fn) { g.ClickObjFunc = FromScript<>(std::move(fn)); })
        .Property("PanLeftCallback", [](G& g) { return ToScript(g.PanLeftCallback); },
                  [](G& g, lua::LuaFunction fn) { g.PanLeftCallback = FromScript<glm::vec2>(std::move(fn)); })
        .Property("OwnPlayerObj", [](G& g) { return g.OwnPlayerObj(); })
        .Property("OwnPetObj", [](G& g) { return g.OwnPetObj(); });
}

}  // namespace Bindings

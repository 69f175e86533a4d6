// The hub scenes' script-facing classes: the guild and home controllers, the conquest isle, the
// isle screen's pointers and the map value.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bindings/bindings.h"
#include "bindings/physics_values.h"
#include "bindings/script_callback.h"
#include "engine/lua/binding.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "world/guild_scene.h"
#include "world/isle_helpers.h"
#include "world/isle_scene.h"

namespace Bindings {

namespace lua = engine::lua;

// Members whose C++ signature already suits a script are bound by member pointer. A lambda adapts
// those that take a Lua function or report through an out parameter, so a change to such a C++
// signature has to be followed in its lambda as well.
void RegisterWorldHubs(lua_State* L) {
    // CellScrolledAction holds a C++ callable, so reading it goes through ToScript and writing it
    // through FromScript. The empty argument list of FromScript<> means that the script function
    // is called without arguments.
    lua::Class<UIIsleCtrl, engine::Behaviour>(L, "UIIsleCtrl")
        .Method<&UIIsleCtrl::GetPointer>("GetPointer")
        .Method<&UIIsleCtrl::ReleasePointer>("ReleasePointer")
        .Property("CellScrolledAction", [](UIIsleCtrl& c) { return ToScript(c.CellScrolledAction); },
                  [](UIIsleCtrl& c, lua::LuaFunction fn) { c.CellScrolledAction = FromScript<>(std::move(fn)); });
    lua::Class<DungeonMapPect, engine::Component>(L, "DungeonMapPect").Property<&DungeonMapPect::AreaPect>("AreaPect");

    using Isle = IsleOfConquestSceneControl;
    // Instance can be null. The functions with the Lua_ prefix are static and test it on each
    // call, so scripts may use them while no isle scene exists: the ones that act then do nothing,
    // and Lua_GetRandomHeight returns 0. PlayPlayerAnime has two forms so that a script may leave
    // out stopDie.
    lua::Class<Isle, SceneCharCtrl>(L, "IsleOfConquestSceneControl")
        .StaticProperty("Instance", [] { return Isle::Instance; })
        .Property("UpdateFun", [](Isle& c) { return ToScript(c.UpdateFun); },
                  [](Isle& c, lua::LuaFunction fn) { c.UpdateFun = FromScript<>(std::move(fn)); })
        .Property("UiCamera", [](Isle& c) { return c.UiCamera(); })
        .Method("Clear", [](Isle& c) { c.Clear(); })
        .Method("CreatePlayer",
                [](Isle& c, std::string id, std::string templateName, float scale, lua::LuaFunction loaded) {
                    // The template argument is the parameter list of the callback: the script's
                    // loaded function receives one game object.
                    c.CreatePlayer(id, templateName, scale, FromScript<engine::GameObject*>(std::move(loaded)));
                })
        .Method("MovePlayer", [](Isle& c, std::string id, std::vector<float> path, lua::LuaFunction done) {
            // The path comes in as one flat list of floats, not as a list of vectors, and done is
            // called without arguments.
            c.MovePlayer(id, path, FromScript<>(std::move(done)));
        })
        .Overload(
            "PlayPlayerAnime", [](Isle& c, int id, int anim) { c.PlayPlayerAnime(id, anim); },
            [](Isle& c, int id, int anim, bool stopDie) { c.PlayPlayerAnime(id, anim, stopDie); })
        .Method<&Isle::IsInFrustum>("IsInFrustum")
        .Method<&Isle::SetPointerRot>("SetPointerRot")
        .Static("Lua_InitSceneBound", [](std::vector<float> points) {
            // Without an instance the points are dropped, not kept for later, so a script has to
            // call this again once the scene exists.
            if (Isle::Instance) Isle::Instance->InitSceneBound(points);
        })
        .Static("Lua_GetRandomHeight", [] { return Isle::Instance ? Isle::Instance->GetRandomHeight() : 0.0f; })
        .Static("Lua_CameraFollowTarget", [](engine::Transform* target) {
            if (Isle::Instance) Isle::Instance->CameraFollowTarget(target);
        })
        .Static("Lua_RegisterGestureEventHandlers", [](lua::LuaFunction tap, lua::LuaFunction pan, lua::LuaFunction end) {
            // The three functions go in together, tap taking a game object, pan and end taking two
            // floats. They are discarded when there is no instance, so registration has to come
            // after the scene controller is set up.
            if (Isle::Instance)
                Isle::Instance->RegisterGestureEventHandlers(FromScript<engine::GameObject*>(std::move(tap)),
                                                             FromScript<float, float>(std::move(pan)),
                                                             FromScript<float, float>(std::move(end)));
        })
        .Static("Lua_ClearGestureEventHandlers", [] {
            if (Isle::Instance) Isle::Instance->ClearGestureEventHandlers();
        });

    using Guild = GameGuildSceneControl;
    // Click handling is split between two members: GetClickObjFun takes a script function that is
    // called with one string, while ClickObjParam is a plain field next to it. OnClickObjFunc
    // takes its hits by value because they are built from the script's list for this one call.
    lua::Class<Guild, SceneDollBase>(L, "GameGuildSceneControl")
        .Static("GetInst", [] { return Guild::GetInst(); })
        .Method<&Guild::CreateOtherPlayer>("CreateOtherPlayer")
        .Method<&Guild::RemoveOnePlayer>("RemoveOnePlayer")
        .Method<&Guild::RemoveAllPlayer>("RemoveAllPlayer")
        .Method<&Guild::Release>("Release")
        .Method<&Guild::OnePlayerGoto>("OnePlayerGoto")
        .Method<&Guild::SetSceneObjPos>("SetSceneObjPos")
        .Method("GetSceneObjPos",
                [](Guild& g, int32_t id) {
                    glm::vec3 p;
                    // The C++ method reports through a bool and an out reference, which a script
                    // cannot pass. The lambda supplies the variable and returns both, flag first,
                    // so that the script can test the flag before it uses the position.
                    bool ok = g.GetSceneObjPos(id, p);
                    return std::make_tuple(ok, p);
                })
        .Overload(
            "RandomPoint",
            [](Guild&, glm::vec3 centre) {
                glm::vec3 p;
                // RandomPoint is static, so the controller argument stays unnamed; it is there
                // because scripts call this as a method on an instance.
                bool ok = Guild::RandomPoint(centre, p);
                return std::make_tuple(ok, p);
            },
            [](Guild&, glm::vec3 centre, float radius) {
                glm::vec3 p;
                // The radius goes before the out parameter. Scripts reach this form by passing a
                // second argument after the centre.
                bool ok = Guild::RandomPoint(centre, radius, p);
                return std::make_tuple(ok, p);
            })
        .Method<&Guild::ModifyPlayerNickName>("ModifyPlayerNickName")
        .Method<&Guild::SetOnePlayerHeadWord>("SetOnePlayerHeadWord")
        .Method("OnClickObjFunc", [](Guild& g, std::vector<engine::RaycastHit> hits) { g.OnClickObjFunc(hits); })
        .Method<&Guild::AddExcludeOnUGUIModuleList>("AddExcludeOnUGUIModuleList")
        .Method<&Guild::SetJoyStickUIPenetrateArea>("SetJoyStickUIPenetrateArea")
        .Method("SetPanLeftCallbackFunc",
                [](Guild& g, lua::LuaFunction fn) { g.SetPanLeftCallbackFunc(FromScript<glm::vec2>(std::move(fn))); })
        .Property("GetClickObjFun", [](Guild& g) { return ToScript(g.GetClickObjFun); },
                  [](Guild& g, lua::LuaFunction fn) { g.GetClickObjFun = FromScript<const std::string&>(std::move(fn)); })
        .Field<&Guild::ClickObjParam>("ClickObjParam")
        .Field<&Guild::PlayerMoveSpeed>("PlayerMoveSpeed")
        .Field<&Guild::PlayerMoveAcceleration>("PlayerMoveAcceleration")
        .Field<&Guild::PlayerMoveAniSpeed>("PlayerMoveAniSpeed")
        .Field<&Guild::IsCanJoyStickUntilAutoGoto>("IsCanJoyStickUntilAutoGoto");

    using Home = GameHomeSceneControl;
    // The callback and hit list conversions follow those of the guild controller, so a change to
    // how clicks reach scripts has to be made in both registrations.
    lua::Class<Home, SceneDollBase>(L, "GameHomeSceneControl")
        .Static("GetInst", [] { return Home::GetInst(); })
        .Method<&Home::CreateHomePlayer>("CreateHomePlayer")
        .Method<&Home::ReleaseObj>("ReleaseObj")
        .Method<&Home::ResetModelShadowCaster>("ResetModelShadowCaster")
        .Method<&Home::SetCanHideObjShowState>("SetCanHideObjShowState")
        .Method("OnClickObjFunc", [](Home& h, std::vector<engine::RaycastHit> hits) { h.OnClickObjFunc(hits); })
        .Method<&Home::AddExcludeOnUGUIModuleList>("AddExcludeOnUGUIModuleList")
        .Property("GetClickObjFun", [](Home& h) { return ToScript(h.GetClickObjFun); },
                  [](Home& h, lua::LuaFunction fn) { h.GetClickObjFun = FromScript<const std::string&>(std::move(fn)); })
        .Field<&Home::ClickObjParam>("ClickObjParam");
}

}  // namespace Bindings

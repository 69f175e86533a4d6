// The world folder's script-facing classes: the scene scheduler, the scene controller bases and
// their timers, the camera module, the lerp move, the render-texture cameras and preview, the
// follow camera's presets and carriers, and the map camera with its scene controller.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/bindings.h"
#include "bindings/script_callback.h"
#include "engine/lua/binding.h"
#include "world/camera_module.h"
#include "world/head_look_camera.h"
#include "world/lerp_move_camera.h"
#include "world/map_camera.h"
#include "world/rt_camera.h"
#include "ui/bubble_info.h"
#include "world/scene_doll_base.h"
#include "world/scene_scheduler.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

// The contributor answers with a boolean; a failed call or no answer lets the switch go on.
SceneSchedulerImpl::Contributor Contributor(lua::LuaFunction fn) {
    // A script that passes nil for the contributor yields a null function and not one that always
    // answers yes, so the scheduler can tell that there is nothing to ask.
    if (!fn.valid()) return nullptr;
    // The lambda keeps its own copy of fn, because it runs after this function has returned and
    // its parameter is gone.
    return [fn] {
        auto values = fn.CallValues(std::vector<std::string>{""});
        // Only the first result counts. No results give true, a first result of false gives false,
        // and (false, true) also gives false. The emptiness test must stay on the left, since it
        // keeps values[0] from being read on an empty list.
        return values.empty() || values[0].AsBool();
    };
}

}  // namespace

// SceneDollBase is registered here ahead of SceneCharCtrl, which names it as its base.
// AdventureLevelCtrl in world_adventure.cpp names the same base, so a change to the timer methods
// below reaches the adventure scripts too.
void RegisterWorld(lua_State* L) {
    using S = SceneSchedulerNative;
    using Mode = S::SceneSchedulerGCMode;
    // Every function here is static, so scripts call them on the class table without holding a
    // scheduler object. ClearScene has two forms: without an argument it calls the native overload
    // that takes none, and with an alias it passes that alias on.
    lua::Class<S, Manager>(L, "SceneSchedulerNative")
        .Static("IsBusy", [] { return S::IsBusy(); })
        .Static("SetFadeDuration", [](float d) { S::SetFadeDuration(d); })
        .Static("SetNeedLoading", [](bool need, bool keep) { S::SetNeedLoading(need, keep); })
        .Static("SetForceGC", [](bool force) { S::SetForceGC(force); })
        .Static("GetLoadProgress", [] { return S::GetLoadProgress(); })
        .Static("AddScene", [](int alias, std::string name) { S::AddScene(alias, name); })
        .Static("SetMainScene", [](int alias, std::string name) { S::SetMainScene(alias, name); })
        .Static("SetPreloadScene", [](int alias) { S::SetPreloadScene(alias); })
        .Static("NextGotoGC", [] { S::NextGotoGC(); })
        .Static("Goto",
                [](int alias, lua::LuaFunction start, lua::LuaFunction complete, lua::LuaFunction contributor, float ratio) {
                    // The start and complete callbacks take no arguments and their results aren't
                    // used, so FromScript<> is enough for them. The contributor must hand a
                    // boolean back to native code and therefore goes through its own adapter
                    // above. Each handle is moved, as the lambda has no further use for it.
                    S::Goto(alias, FromScript<>(std::move(start)), FromScript<>(std::move(complete)),
                            Contributor(std::move(contributor)), ratio);
                })
        .StaticOverload("ClearScene", [] { S::ClearScene(); }, [](int alias) { S::ClearScene(alias); })
        .Static("Find", [](std::string path) { return S::Find(path); })
        .StaticVar<&S::GCMode>("GCMode");
    // These are the values for the GCMode static variable above. The dotted name places them under
    // the scheduler class, as in SceneSchedulerNative.SceneSchedulerGCMode.ALWAYS.
    lua::Enum<Mode>(L, "SceneSchedulerNative.SceneSchedulerGCMode",
                    {{"ALWAYS", Mode::ALWAYS}, {"ON_CHANGE_SCENE", Mode::ON_CHANGE_SCENE}, {"TIME_INTERVAL", Mode::TIME_INTERVAL}});

    // There is no New here. A script gets a timer from SceneDollBase.SetCDTimeCallback and can do
    // one thing with it, which is to stop it.
    lua::Class<SceneTimer, engine::Object>(L, "SceneTimer").Method("Stop", [](SceneTimer& t) { t.Stop(); });
    lua::Class<SceneDollBase, engine::Behaviour>(L, "SceneDollBase")
        .Method<&SceneDollBase::ReleaseAll>("ReleaseAll")
        .Method("SetDelayTimeCallback", [](SceneDollBase& s, float delay, lua::LuaFunction fn) {
            // Nothing is returned, so a script that sets a delayed call gets no SceneTimer with
            // which to stop that one call.
            s.SetDelayTimeCallback(delay, FromScript<>(std::move(fn)));
        })
        .Method("SetCDTimeCallback", [](SceneDollBase& s, float period, lua::LuaFunction fn) {
            // Of the three timer methods, only this one returns the timer, so a script that may
            // need to stop the callback must keep the result. The native call returns a handle
            // object, and get() unwraps it to the pointer that is passed to Lua.
            return s.SetCDTimeCallback(period, FromScript<>(std::move(fn))).get();
        })
        .Method("SetCDTimeCallbackWithDelay", [](SceneDollBase& s, float delay, float period, lua::LuaFunction fn) {
            // The delay comes before the period, so the period moves from first place in
            // SetCDTimeCallback to second place here. This form returns no timer.
            s.SetCDTimeCallbackWithDelay(delay, period, FromScript<>(std::move(fn)));
        });
    lua::Class<SceneCharCtrl, SceneDollBase>(L, "SceneCharCtrl")
        .Method("Clear", [](SceneCharCtrl& s) { s.Clear(); })
        .Method<&SceneCharCtrl::GetBubbleInfo>("GetBubbleInfo")
        .Method<&SceneCharCtrl::RemoveBubbleInfo>("RemoveBubbleInfo")
        .Method<&SceneCharCtrl::ShowPlayerQuickChat>("ShowPlayerQuickChat")
        .Field<&SceneCharCtrl::BubbleUIOffset>("BubbleUIOffset");

    // The properties pair a getter with a Set method, so a script's assignment runs the module's
    // own code and doesn't write a member directly. Enable is the exception, a plain field, and it
    // is the same flag that LerpMoveCamera reads for its EnableCameraModule property. GetFinalRot
    // is a method, so scripts must call it with parentheses.
    lua::Class<CameraModule, ClientFramework::GameModule>(L, "CameraModule")
        .Field<&CameraModule::Enable>("Enable")
        .Property<&CameraModule::Pos, &CameraModule::SetPos>("Pos")
        .Property<&CameraModule::Rot, &CameraModule::SetRot>("Rot")
        .Property<&CameraModule::ParentPos, &CameraModule::SetParentPos>("ParentPos")
        .Property<&CameraModule::ParentRot, &CameraModule::SetParentRot>("ParentRot")
        .Property<&CameraModule::ParentScale, &CameraModule::SetParentScale>("ParentScale")
        .Property<&CameraModule::ParentPosOffset, &CameraModule::SetParentPosOffset>("ParentPosOffset")
        .Property<&CameraModule::RotOffset, &CameraModule::SetRotOffset>("RotOffset")
        .Property<&CameraModule::Fov, &CameraModule::SetFov>("Fov")
        .Property<&CameraModule::FovOffset, &CameraModule::SetFovOffset>("FovOffset")
        .Method<&CameraModule::GetCamera>("GetCamera")
        .Method("OnStart", [](CameraModule& m) { m.OnStart(); })
        .Method("OnLateUpdate", [](CameraModule& m) { m.OnLateUpdate(); })
        .Method<&CameraModule::GetFinalRot>("GetFinalRot")
        .Method<&CameraModule::ActiveCamera>("ActiveCamera")
        .Method<&CameraModule::SaveFov>("SaveFov")
        .Method<&CameraModule::LoadFov>("LoadFov")
        .Method<&CameraModule::CreateBlackCamera>("CreateBlackCamera")
        .Method<&CameraModule::ShowBlackCamera>("ShowBlackCamera");

    // MoveTo takes either a transform or a position with a rotation. Reading EnableCameraModule
    // gives false both when the module is disabled and when there is no module, so false alone
    // doesn't prove that a module exists. Writing it goes through the method of the same name. The
    // types in FromScript list the arguments that the script function receives: none for
    // OnMoveFinished and one vector for OnPanFinished.
    lua::Class<LerpMoveCamera, engine::Behaviour>(L, "LerpMoveCamera")
        .Field<&LerpMoveCamera::m_fSpeed>("m_fSpeed")
        .Field<&LerpMoveCamera::m_fFinishEpsilon>("m_fFinishEpsilon")
        .Field<&LerpMoveCamera::m_fSpeedUpEpsilon>("m_fSpeedUpEpsilon")
        .Overload(
            "MoveTo", [](LerpMoveCamera& m, engine::Transform* target) { m.MoveTo(target); },
            [](LerpMoveCamera& m, glm::vec3 position, glm::quat rotation) { m.MoveTo(position, rotation); })
        .Method<&LerpMoveCamera::SetTarget>("SetTarget")
        .Method<&LerpMoveCamera::StopMove>("StopMove")
        .Property("EnableCameraModule", [](LerpMoveCamera& m) { return m.cameraModule() && m.cameraModule()->Enable; },
                  [](LerpMoveCamera& m, bool enable) { m.EnableCameraModule(enable); })
        .Property("OnMoveFinished", [](LerpMoveCamera& m) { return ToScript(m.OnMoveFinished); },
                  [](LerpMoveCamera& m, lua::LuaFunction fn) { m.OnMoveFinished = FromScript<>(std::move(fn)); })
        .Property("OnPanFinished", [](LerpMoveCamera& m) { return ToScript(m.OnPanFinished); },
                  [](LerpMoveCamera& m, lua::LuaFunction fn) { m.OnPanFinished = FromScript<glm::vec3>(std::move(fn)); });

    // The object and the camera are held in references, so the getters unwrap them to plain
    // pointers. Neither has a setter; InstanceID is the only member here that scripts can write.
    lua::Class<RTCameraInfo>(L, "RTCameraInfo")
        .Field<&RTCameraInfo::InstanceID>("InstanceID")
        .Property("RTCameraObj", [](RTCameraInfo& i) { return i.RTCameraObj.get(); })
        .Property("RTCamera", [](RTCameraInfo& i) { return i.RTCamera.get(); });
    // The calls find a camera by the id the script chooses. AddRTCamrea returns nothing, so a
    // script fetches the object or the camera afterwards with the same id. Scripts look these
    // functions up by the exact strings, so the spelling is part of the interface. One static,
    // texture_format, is registered under two names: a value written through rt_texture_format is
    // read back through texture_format.
    lua::Class<RTCameraCtrl>(L, "RTCameraCtrl")
        .Static("AddRTCamrea", [](int id) { RTCameraCtrl::AddRTCamrea(id); })
        .Static("GetRTCamreaObj", [](int id) { return RTCameraCtrl::GetRTCamreaObj(id); })
        .Static("GetRTCamrea", [](int id) { return RTCameraCtrl::GetRTCamrea(id); })
        .Static("HideRTCameraObj", [](int id) { RTCameraCtrl::HideRTCameraObj(id); })
        .Static("DeleteRTCameraObj", [](int id) { RTCameraCtrl::DeleteRTCameraObj(id); })
        .StaticVar<&RTCameraCtrl::OneOffset>("OneOffset")
        .StaticVar<&RTCameraCtrl::CamFov>("CamFov")
        .StaticVar<&RTCameraCtrl::antiAliasing>("antiAliasing")
        .StaticVar<&RTCameraCtrl::texture_depth>("texture_depth")
        .StaticVar<&RTCameraCtrl::texture_format>("rt_texture_format")
        .StaticVar<&RTCameraCtrl::texture_format>("texture_format");
    // ObjectCamera and renderTexture are read-only to scripts. To change the camera they call
    // SetCamera.
    lua::Class<CameraPreview, engine::Behaviour>(L, "CameraPreview")
        .Method<&CameraPreview::SetCamera>("SetCamera")
        .Property("ObjectCamera", [](CameraPreview& p) { return p.ObjectCamera.get(); })
        .Property("renderTexture", [](CameraPreview& p) { return p.renderTexture.get(); });

    using T = HeadLookCameraType;
    lua::Enum<T>(L, "HeadLookCameraType", {{"None", T::None}, {"Player", T::Player}, {"Point", T::Point}, {"Area", T::Area}});
    using C = HeadLookCameraConfig;
    // New copies the settings of the config it is given and falls back to a fresh one if that is
    // null, so a script needn't check its source first. Speed and look offset can be reached in
    // two ways: m_CameraSpeed and m_CameraLookOffset touch the members directly, while CameraSpeed
    // and CameraLookOffset go through the getter and the Set method.
    lua::Class<C, engine::Object>(L, "HeadLookCameraConfig")
        .StaticOverload(
            "New", [] { return C::New(); },
            [](C* from) { return from ? C::New(*from) : C::New(); })
        .Field<&C::m_Name>("m_Name")
        .Field<&C::m_HeadLookCameraType>("m_HeadLookCameraType")
        .Field<&C::m_Level>("m_Level")
        .Field<&C::m_CameraFOV>("m_CameraFOV")
        .Field<&C::m_Distance>("m_Distance")
        .Field<&C::m_YawAngle>("m_YawAngle")
        .Field<&C::m_PitchAngle>("m_PitchAngle")
        .Field<&C::m_CameraSpeed>("m_CameraSpeed")
        .Field<&C::m_ChangeSpeed>("m_ChangeSpeed")
        .Field<&C::m_DistancePectMin>("m_DistancePectMin")
        .Field<&C::m_CameraLookOffset>("m_CameraLookOffset")
        .Field<&C::m_ActionTimeDelay>("m_ActionTimeDelay")
        .Field<&C::m_AudioID>("m_AudioID")
        .Field<&C::m_MaxDis>("m_MaxDis")
        .Field<&C::CurvePoints>("CurvePoints")
        .Field<&C::m_DistancePect>("m_DistancePect")
        .Field<&C::m_HasCurve>("m_HasCurve")
        .Property<&C::CameraSpeed, &C::SetCameraSpeed>("CameraSpeed")
        .Property<&C::CameraLookOffset, &C::SetCameraLookOffset>("CameraLookOffset");
    // m_Config and m_Curve have no setter, so a script can work with the objects it gets but can't
    // put others in their place. HasCurve runs SetHasCurve when written, whereas m_HasCurve on the
    // config is a plain field.
    lua::Class<HeadLookCameraConfigObj, engine::Behaviour>(L, "HeadLookCameraConfigObj")
        .Field<&HeadLookCameraConfigObj::m_IsSetConfigToTarget>("m_IsSetConfigToTarget")
        .Property("m_Config", [](HeadLookCameraConfigObj& c) { return c.config(); })
        .Property("m_Curve", [](HeadLookCameraConfigObj& c) { return c.curve(); })
        .Property<&HeadLookCameraConfigObj::HasCurve, &HeadLookCameraConfigObj::SetHasCurve>("HasCurve")
        .Property("CurveRootObj", [](HeadLookCameraConfigObj& c) { return c.CurveRootObj(); })
        .Method<&HeadLookCameraConfigObj::PlaySound>("PlaySound")
        .Method<&HeadLookCameraConfigObj::StopSound>("StopSound")
        .Method<&HeadLookCameraConfigObj::LoadToCurve>("LoadToCurve")
        .Method<&HeadLookCameraConfigObj::LerpToNewCurve>("LerpToNewCurve");

    // Scripts create this object themselves with New, as it is an engine::Object and not a
    // component. Its two actions can be read back as well as set: a tap passes the script one game
    // object, and a pan passes two floats.
    lua::Class<MapCameraCtrl, engine::Object>(L, "MapCameraCtrl")
        .Static("New", [] { return MapCameraCtrl::New(); })
        .Method<&MapCameraCtrl::Begin>("Begin")
        .Method<&MapCameraCtrl::End>("End")
        .Method<&MapCameraCtrl::CameraFollowTarget>("CameraFollowTarget")
        .Method("MoveCameraOffset", [](MapCameraCtrl& m, glm::vec3 offset, float seconds, lua::LuaFunction done) {
            // The script's function is called without arguments, so anything it needs to know
            // about the move has to be captured on the Lua side.
            m.MoveCameraOffset(offset, seconds, FromScript<>(std::move(done)));
        })
        .Method<&MapCameraCtrl::InitSceneBound>("InitSceneBound")
        .Property("SceneCamera", [](MapCameraCtrl& m) { return m.SceneCamera(); })
        .Property("HeadLook", [](MapCameraCtrl& m) { return m.HeadLook(); })
        .Property("OnTapAction", [](MapCameraCtrl& m) { return ToScript(m.OnTapAction); },
                  [](MapCameraCtrl& m, lua::LuaFunction fn) { m.OnTapAction = FromScript<engine::GameObject*>(std::move(fn)); })
        .Property("OnPanAction", [](MapCameraCtrl& m) { return ToScript(m.OnPanAction); },
                  [](MapCameraCtrl& m, lua::LuaFunction fn) { m.OnPanAction = FromScript<float, float>(std::move(fn)); });
    // CameraCtrl can be assigned, so a script can create a controller with MapCameraCtrl.New and
    // attach it here. ModelRoot is unwrapped on reading and set from the plain transform pointer.
    lua::Class<GenericMapSceneCtrl, engine::Behaviour>(L, "GenericMapSceneCtrl")
        .Property<&GenericMapSceneCtrl::CameraCtrl, &GenericMapSceneCtrl::SetCameraCtrl>("CameraCtrl")
        .Property("ModelRoot", [](GenericMapSceneCtrl& c) { return c.ModelRoot.get(); },
                  [](GenericMapSceneCtrl& c, engine::Transform* t) { c.ModelRoot = t; })
        .Method("SetRayActions", [](GenericMapSceneCtrl& c, lua::LuaFunction tap, lua::LuaFunction pan) {
            // The tap function comes first and the pan function second. Their argument lists match
            // OnTapAction and OnPanAction of MapCameraCtrl, so the same script functions fit
            // either place. Swapping the two here would give each function the wrong arguments.
            c.SetRayActions(FromScript<engine::GameObject*>(std::move(tap)), FromScript<float, float>(std::move(pan)));
        });
}

}  // namespace Bindings

/*
 * Keeps a registry of cameras by owner id and hands them out on request. Both Get calls run
 * AddRTCamrea first, so asking makes a missing camera, while finding, hiding and deleting work on
 * what is already registered. Positions come from a slot counter kept with the other statics, and
 * a process reset puts all of that shared state back. CameraPreview stands apart from the
 * registry: it joins a camera it is given to a texture it makes itself.
 */
#include "world/rt_camera.h"

#include <nlohmann/json.hpp>

#include "core/debug_log.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/ui/image.h"
#include "engine/world.h"

int RTCameraCtrl::OneOffset = 10;
int RTCameraCtrl::CamFov = 45;
int RTCameraCtrl::antiAliasing = 1;
int RTCameraCtrl::texture_depth = 16;
engine::RenderTextureFormat RTCameraCtrl::texture_format = engine::RenderTextureFormat::ARGB32;
engine::Ref<engine::GameObject> RTCameraCtrl::m_RTCameraRoot_Obj;
std::map<int, RTCameraInfo> RTCameraCtrl::m_RTCameraObjDic;
int RTCameraCtrl::m_offsetCount = 0;

// Run repeats the initial values given above. A default changed in one place has to change in the
// other, or the next world starts with different settings.
struct RTCameraReset {
    // The cameras went with the process's world: the next one starts empty, at slot 1.
    static void Run() {
        RTCameraCtrl::OneOffset = 10;
        RTCameraCtrl::CamFov = 45;
        RTCameraCtrl::antiAliasing = 1;
        RTCameraCtrl::texture_depth = 16;
        RTCameraCtrl::texture_format = engine::RenderTextureFormat::ARGB32;
        RTCameraCtrl::m_RTCameraObjDic.clear();
        RTCameraCtrl::m_RTCameraRoot_Obj.reset();
        RTCameraCtrl::m_offsetCount = 0;
    }
};

namespace {
// The constant exists for its initialiser, which registers Run while the program's statics are set
// up.
const bool g_rtCameraReset = engine::World::AddProcessReset(&RTCameraReset::Run);
}  // namespace

void RTCameraCtrl::AddRTCamrea(int instanceId) {
    if (m_RTCameraObjDic.contains(instanceId)) return;
    // The slot is counted up before it is used, so with OneOffset 10 the first camera stands at x
    // = 10 and the second at x = 20.
    int n = ++m_offsetCount;
    if (!m_RTCameraRoot_Obj) {
        m_RTCameraRoot_Obj = engine::GameObject::Create("RTCameraRoot");
        engine::DontDestroyOnLoad(m_RTCameraRoot_Obj.get());
    }
    auto* go = engine::GameObject::Create("RTCamera");
    go->transform()->SetParent(m_RTCameraRoot_Obj->transform(), false);
    go->transform()->SetLocalPosition(glm::vec3(float(n * OneOffset), -200.0f, 0.0f));
    auto* cam = go->GetComponent<engine::Camera>();
    if (!cam) cam = go->AddComponent<engine::Camera>();
    cam->SetCullingMask(engine::LayerMask::Bit(engine::LayerMask::NameToLayer("UIRT")));
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(engine::Color(0, 0, 0, 0));
    cam->SetUseOcclusionCulling(false);
    cam->SetNearClipPlane(0.3f);
    cam->SetFarClipPlane(float(OneOffset));
    cam->SetFieldOfView(float(CamFov));
    m_RTCameraObjDic[instanceId] = RTCameraInfo{instanceId, go, cam};
}

engine::GameObject* RTCameraCtrl::GetRTCamreaObj(int instanceId) {
    // After this call an entry exists, so null below means its object is gone. A registered entry
    // is not rebuilt; the caller gets a log line and null.
    AddRTCamrea(instanceId);
    auto it = m_RTCameraObjDic.find(instanceId);
    engine::GameObject* go = it == m_RTCameraObjDic.end() ? nullptr : it->second.RTCameraObj.get();
    if (!go) DebugLog::LogErrorFormat("GetRTCamreaObj Error:{0}", instanceId);
    return go;
}

engine::Camera* RTCameraCtrl::GetRTCamrea(int instanceId) {
    AddRTCamrea(instanceId);
    auto it = m_RTCameraObjDic.find(instanceId);
    engine::Camera* cam = it == m_RTCameraObjDic.end() ? nullptr : it->second.RTCamera.get();
    if (!cam) DebugLog::LogErrorFormat("GetRTCamrea Error:{0}", instanceId);
    return cam;
}

engine::Camera* RTCameraCtrl::FindRTCamera(int instanceId) {
    auto it = m_RTCameraObjDic.find(instanceId);
    return it == m_RTCameraObjDic.end() ? nullptr : it->second.RTCamera.get();
}

void RTCameraCtrl::HideRTCameraObj(int instanceId) {
    auto it = m_RTCameraObjDic.find(instanceId);
    if (it == m_RTCameraObjDic.end()) return;
    if (engine::GameObject* go = it->second.RTCameraObj.get()) go->SetActive(false);
}

void RTCameraCtrl::DeleteRTCameraObj(int instanceId) {
    auto it = m_RTCameraObjDic.find(instanceId);
    if (it != m_RTCameraObjDic.end()) {
        if (engine::GameObject* go = it->second.RTCameraObj.get()) engine::Destroy(go);
        m_RTCameraObjDic.erase(it);
    }
    // With slots 1 and 2 taken, deleting slot 1 leaves the counter at 2, so the next camera gets
    // slot 3 at x = 30 and cannot land on the one still standing at 20.
    if (m_RTCameraObjDic.empty()) m_offsetCount = 0;
}

void CameraPreview::Deserialize(const nlohmann::json& f) {
    if (f.contains("ObjectCamera")) ObjectCamera = engine::ReferenceField<engine::Camera>(f, "ObjectCamera");
}

// Null is ignored and leaves the camera in use attached.
void CameraPreview::SetCamera(engine::Camera* camera) {
    if (!camera) return;
    ObjectCamera = camera;
    Attach();
}

void CameraPreview::Start() {
    auto* rt = engine::New<engine::RenderTexture>(1920, 1080, 0);
    rt->filterMode = engine::FilterMode::Point;
    renderTexture = rt;
    Attach();
}

// Needs both the camera and the texture, which may come in either order. SetCamera before Start
// finds no texture and returns, and Start then attaches; after Start, SetCamera attaches at once.
void CameraPreview::Attach() {
    engine::Camera* cam = ObjectCamera.get();
    engine::RenderTexture* rt = renderTexture.get();
    if (!cam || !rt) return;
    cam->SetTargetTexture(rt);
    if (auto* image = GetComponent<engine::RawImage>()) image->SetTexture(rt);
}

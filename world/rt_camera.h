#pragma once
// Render-texture cameras: one camera per owner (keyed by the owner's instance id) under the
// persistent root "RTCameraRoot", 200 units below it and OneOffset apart, each seeing only the
// layer "UIRT". Slots are never reused while a camera is registered; an empty registry starts
// again at slot 1. CameraPreview renders a given camera into a full-HD texture shown by the raw
// image on its own object.
#include <map>

#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"

struct RTCameraInfo {
    int InstanceID = 0;
    engine::Ref<engine::GameObject> RTCameraObj;
    engine::Ref<engine::Camera> RTCamera;
};

class RTCameraCtrl {
public:
    static int OneOffset;  // spacing along x, and the far clip distance
    static int CamFov;
    static int antiAliasing;
    static int texture_depth;
    static engine::RenderTextureFormat texture_format;

    static void AddRTCamrea(int instanceId);
    static engine::GameObject* GetRTCamreaObj(int instanceId);
    static engine::Camera* GetRTCamrea(int instanceId);
    // The owner's camera when it has one; nothing is made.
    static engine::Camera* FindRTCamera(int instanceId);
    static void HideRTCameraObj(int instanceId);
    static void DeleteRTCameraObj(int instanceId);
    static engine::GameObject* Root() { return m_RTCameraRoot_Obj.get(); }
    static size_t Count() { return m_RTCameraObjDic.size(); }

private:
    friend struct RTCameraReset;
    static engine::Ref<engine::GameObject> m_RTCameraRoot_Obj;
    static std::map<int, RTCameraInfo> m_RTCameraObjDic;
    static int m_offsetCount;
};

class CameraPreview : public engine::Behaviour {
public:
    CameraPreview() = default;
    CameraPreview(const CameraPreview& other) : engine::Behaviour(other), ObjectCamera(other.ObjectCamera) {}

    engine::Ref<engine::Camera> ObjectCamera;
    engine::Ref<engine::RenderTexture> renderTexture;

    void SetCamera(engine::Camera* camera);
    void Start() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(ObjectCamera); }

private:
    void Attach();
};

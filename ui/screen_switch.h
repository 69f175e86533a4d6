#pragma once
// Screen transitions built on a picture of the screen. The adventure screen switch renders its
// cameras into a small render texture, maps it onto an animated cut-screen model drawn by a
// camera of its own in front of everything, shows a door model during the play and calls back
// when the animation and an end delay are over. The masked screen switch freezes the screen
// into a mask image whose material the scripts animate. ScreenSwitchBase captures cameras into
// sprites for scenes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/anim/animation.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/task.h"
#include "engine/ui/image.h"

class UI_SwitchScreen_Update : public engine::Behaviour {
public:
    using Action = std::function<void()>;

    // The switch, found by the name "UI_SwitchScreen_Update" or made under the UI camera's parent.
    static UI_SwitchScreen_Update* Instance();

    std::vector<engine::Ref<engine::Camera>> m_CamToRenderList;
    float offset = 1.0f;
    engine::Ref<engine::SkinnedMeshRenderer> m_SRender;
    engine::Ref<engine::Animation> m_ani;
    float m_movieTimeLength = 0;
    engine::FilterMode m_FilterMode = engine::FilterMode::Bilinear;
    int m_Depth = 24;
    engine::RenderTextureFormat m_RenderTextureFormat = engine::RenderTextureFormat::ARGB1555;
    int m_Height = 320;
    float m_ratio = 1;
    int m_Width = 0;

    void ClearCamera() { m_CamToRenderList.clear(); }
    void AddCamera(engine::Camera* camera);
    void SetSwitchScreenParam(int depthBits, int height) {
        m_Depth = depthBits;
        m_Height = height;
    }
    static void SetPrefabName(const std::string& cutScreen, const std::string& door);
    void DoCaptureAndPlay(float startDelay, float endDelay, bool autoClose, Action action);
    // Accepted with no visible effect: the switch draws no black background.
    void SetBlackBGShow(bool) {}
    void DelayCallLuaFunction(float delay, Action action);
    static void ReleaseUI();
    static void ReleaseAll();

    static engine::Camera* ShowCamera() { return m_ShowCamera.get(); }
    static engine::GameObject* CutScreenInstance() { return m_ObjSS.get(); }
    static engine::GameObject* DoorInstance() { return m_ObjDoor.get(); }
    static engine::RenderTexture* CaptureTexture() { return m_rt.get(); }

    void Awake() override;
    void Update() override;

private:
    friend struct SwitchScreenState;
    void OnDoor(engine::Object* loaded);
    void OnCutScreen(engine::Object* loaded);
    void EndStep(const Action& action);

    static engine::Ref<UI_SwitchScreen_Update> m_instance;
    static engine::Ref<engine::GameObject> m_ObjInstance;
    static std::string m_PrefabName, m_DoorPrefabName;
    static engine::Ref<engine::GameObject> m_Object, m_DoorObject;
    static engine::Ref<engine::GameObject> m_ObjSS, m_ObjDoor;
    static engine::Ref<engine::Camera> m_ShowCamera;
    static engine::Ref<engine::RenderTexture> m_rt;
    static std::unique_ptr<GameBase::TimerMgr> m_TimeMgr;
};

class UI_MaskScreenSwitch_Update : public engine::Behaviour {
public:
    UI_MaskScreenSwitch_Update() = default;
    UI_MaskScreenSwitch_Update(const UI_MaskScreenSwitch_Update& o) : Behaviour(o), m_ImageMask(o.m_ImageMask) {}

    engine::Ref<engine::Image> m_ImageMask;

    float Step() const;
    void SetStep(float value);
    // Freezes the screen into the mask, then invokes the action.
    void TryPlay(std::function<void()> action);
    void MakeTextureTransparent();
    engine::Texture2D* texture() const { return m_tex.get(); }

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(m_ImageMask); }

private:
    engine::Task Play(std::function<void()> action);
    engine::Material* MaskMaterial() const;
    engine::Ref<engine::Material> m_Material;
    engine::Ref<engine::Texture2D> m_tex;
};

// Captures of listed cameras into textures and sprites in front of a watch camera.
class ScreenSwitchBase {
public:
    virtual ~ScreenSwitchBase() = default;
    // The listed cameras in list order into a temporary texture of that size (no depth buffer),
    // the rectangle read into a new 32-bit texture with alpha.
    virtual engine::Texture2D* CaptureScreenshot(const engine::Rect& rect, int width, int height);
    // Such a capture as a sprite on a new node "Sprite_" under the watch camera.
    virtual engine::GameObject* CreateSprite(const engine::Rect& rect, int width, int height);
    void SetWatchCamera(engine::Camera* camera);
    void AddCamera(engine::Camera* camera) { m_cameras.emplace_back(camera); }
    float spriteScale() const { return m_spriteScale; }

private:
    engine::Ref<engine::Camera> m_watch;
    std::vector<engine::Ref<engine::Camera>> m_cameras;
    std::vector<engine::Ref<engine::Sprite>> m_sprites;
    glm::ivec2 m_screen{0};
    float m_spriteScale = 1;
};

class ScreenSwitchModule : public engine::Behaviour {
public:
    ScreenSwitchModule() = default;
    ScreenSwitchModule(const ScreenSwitchModule& o) : Behaviour(o) {}
    void Awake() override { m_switch = std::make_unique<ScreenSwitchBase>(); }
    void Start() override;
    ScreenSwitchBase* Switch() const { return m_switch.get(); }

private:
    std::unique_ptr<ScreenSwitchBase> m_switch;
};

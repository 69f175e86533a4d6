/*
 * Runs the screen transitions and the sprite captures. For the adventure switch, Instance finds or
 * builds the component, Awake sets up its camera and requests two templates, and the load
 * callbacks make hidden copies of them. DoCaptureAndPlay then takes the picture and queues two
 * timers, which Update advances until EndStep hides the copies and calls back. Its handles,
 * template names and timers are static, so they outlive a component until ReleaseAll or the
 * process reset clears them. The masked switch and the sprite capture keep their state per object.
 */
#include "ui/screen_switch.h"

#include <cfloat>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "resources/resource_manager.h"
#include "ui/ui_manager.h"

engine::Ref<UI_SwitchScreen_Update> UI_SwitchScreen_Update::m_instance;
engine::Ref<engine::GameObject> UI_SwitchScreen_Update::m_ObjInstance;
std::string UI_SwitchScreen_Update::m_PrefabName = "Cut_Screen";
std::string UI_SwitchScreen_Update::m_DoorPrefabName = "Door_201";
// The loaded templates; m_ObjSS and m_ObjDoor below are the copies placed under the switch.
engine::Ref<engine::GameObject> UI_SwitchScreen_Update::m_Object, UI_SwitchScreen_Update::m_DoorObject;
engine::Ref<engine::GameObject> UI_SwitchScreen_Update::m_ObjSS, UI_SwitchScreen_Update::m_ObjDoor;
engine::Ref<engine::Camera> UI_SwitchScreen_Update::m_ShowCamera;
engine::Ref<engine::RenderTexture> UI_SwitchScreen_Update::m_rt;
std::unique_ptr<GameBase::TimerMgr> UI_SwitchScreen_Update::m_TimeMgr;

// A friend of the switch, so that the reset can reach its private statics. Forget only drops
// handles and restores the default names: it destroys no object except the timer manager and gives
// no bundle back.
struct SwitchScreenState {
    static void Forget() {
        using S = UI_SwitchScreen_Update;
        S::m_instance = nullptr;
        S::m_ObjInstance = nullptr;
        S::m_PrefabName = "Cut_Screen";
        S::m_DoorPrefabName = "Door_201";
        S::m_Object = S::m_DoorObject = S::m_ObjSS = S::m_ObjDoor = nullptr;
        S::m_ShowCamera = nullptr;
        S::m_rt = nullptr;
        S::m_TimeMgr.reset();
    }
};

namespace {

// The constant exists for its initialiser, which registers the reset before any switch is used.
[[maybe_unused]] const bool g_switchReset = engine::World::AddProcessReset([] { SwitchScreenState::Forget(); });

constexpr int kUILayer = 5;

// Made on demand, so the timers also work again after Forget or before the first Update. The
// pointer is passed in because the member is private to the class.
GameBase::TimerMgr& Timers(std::unique_ptr<GameBase::TimerMgr>& mgr) {
    if (!mgr) mgr = std::make_unique<GameBase::TimerMgr>();
    return *mgr;
}

// Frees the texture's memory and destroys the object at once instead of at the end of the frame.
// An empty handle is ignored.
void DestroyTexture(engine::Ref<engine::RenderTexture>& rt) {
    if (!rt) return;
    rt->Release();
    engine::DestroyImmediate(rt.get());
    rt = nullptr;
}

}  // namespace

// ---------------- the adventure switch ----------------

UI_SwitchScreen_Update* UI_SwitchScreen_Update::Instance() {
    if (m_instance) return m_instance.get();
    engine::GameObject* go = engine::GameObject::Find("UI_SwitchScreen_Update");
    if (!go) go = engine::GameObject::Create("UI_SwitchScreen_Update");
    auto* sw = go->GetComponent<UI_SwitchScreen_Update>();
    if (!sw) {
        sw = go->AddComponent<UI_SwitchScreen_Update>();
        engine::Camera* ui = UIManager::UICamera();
        if (ui && ui->transform()->parent()) go->transform()->SetParent(ui->transform()->parent(), false);
        go->SetName("UI_SwitchScreen_Update");
        go->SetLayer(kUILayer);
        // Set after the parenting, since the position is relative to the UI camera's parent.
        go->transform()->SetLocalPosition({0, 0, 60});
    }
    // Awake stores the same handles; this also covers a component that was already on the object.
    m_instance = sw;
    m_ObjInstance = go;
    return sw;
}

void UI_SwitchScreen_Update::Awake() {
    m_ratio = float(engine::Screen::width()) / float(engine::Screen::height());
    engine::Camera* cam = GetComponent<engine::Camera>();
    if (!cam) cam = gameObject()->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetNearClipPlane(-1);
    cam->SetFarClipPlane(50);
    // The highest depth draws this camera after the others, and clearing only depth keeps what
    // they drew.
    cam->SetDepth(FLT_MAX);
    // Bit 5 alone, a mask of 32: an object left on another layer is not drawn by this camera.
    cam->SetCullingMask(1 << kUILayer);
    cam->SetClearFlags(engine::CameraClearFlags::Depth);
    if (engine::Camera* ui = UIManager::UICamera()) cam->SetOrthographicSize(ui->orthographicSize());
    // Off until DoCaptureAndPlay turns it on; EndStep turns it off again.
    cam->SetEnabled(false);
    m_ShowCamera = cam;
    m_instance = this;
    m_ObjInstance = gameObject();

    // A load can finish after the component is gone, so the callbacks hold a handle and test it.
    engine::Ref<UI_SwitchScreen_Update> self(this);
    if (!m_DoorObject)
        ClientFramework::ResourceManager::LoadPrefabAsync(m_DoorPrefabName, [self](engine::Object* o) {
            if (self) self->OnDoor(o);
        });
    if (!m_Object)
        ClientFramework::ResourceManager::LoadPrefabAsync(m_PrefabName, [self](engine::Object* o) {
            if (self) self->OnCutScreen(o);
        });
    transform()->SetLocalScale({1, 1, 1});
}

void UI_SwitchScreen_Update::OnDoor(engine::Object* loaded) {
    m_DoorObject = dynamic_cast<engine::GameObject*>(loaded);
    // A failed load or another type leaves the template empty. A door copy that already exists is
    // kept, whereas OnCutScreen replaces its copy.
    if (!m_DoorObject || m_ObjDoor) return;
    engine::GameObject* door = engine::Instantiate(m_DoorObject.get(), transform());
    door->SetLayer(kUILayer);
    door->transform()->SetLocalScale(glm::vec3(1.1f));
    door->transform()->SetLocalPosition({1, 0, 0});
    door->SetActive(false);
    m_ObjDoor = door;
}

void UI_SwitchScreen_Update::OnCutScreen(engine::Object* loaded) {
    m_Object = dynamic_cast<engine::GameObject*>(loaded);
    if (!m_Object) return;
    if (m_ObjSS) engine::Destroy(m_ObjSS.get());
    engine::GameObject* ss = engine::Instantiate(m_Object.get(), transform());
    ss->SetLayer(kUILayer);
    ss->SetActive(false);
    ss->transform()->SetLocalPosition({0, 0, 0});
    ss->transform()->SetLocalScale({1, 1, 1});
    m_ObjSS = ss;
    // The copy is already inactive here, so the search has to include inactive objects.
    m_SRender = ss->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
    m_ani = ss->GetComponentInChildren<engine::Animation>(true);
    engine::AnimationState* clip = m_ani ? m_ani->GetState("Cut_Screen") : nullptr;
    // Without that clip the length is 0 and the play lasts only for the two delays.
    m_movieTimeLength = clip ? clip->length() : 0.0f;
    glm::vec2 canvas(0.0f);
    if (engine::GameObject* ui = UIManager::UICanvasObj())
        if (auto* rect = dynamic_cast<engine::RectTransform*>(ui->transform())) canvas = rect->rect().size();
    // Replaces the unit scale set above. With an offset of 1, a 1280x720 canvas gives 12.81 by
    // 7.21.
    ss->transform()->SetLocalScale({(canvas.x + offset) / 100.0f, (canvas.y + offset) / 100.0f, 1.0f});
}

// The only place the timers advance: the play and the delayed calls stand still while the
// component is not updated.
void UI_SwitchScreen_Update::Update() { Timers(m_TimeMgr).OnUpdate(engine::Time::deltaTime()); }

void UI_SwitchScreen_Update::AddCamera(engine::Camera* camera) {
    // A camera is listed once. The order matters, because the capture renders the list from its
    // end.
    for (auto& c : m_CamToRenderList)
        if (c.get() == camera) return;
    m_CamToRenderList.emplace_back(camera);
}

// Awake loads by these names and ReleaseAll gives the bundles back by them, so set them before the
// switch is made and leave them alone until after ReleaseAll.
void UI_SwitchScreen_Update::SetPrefabName(const std::string& cutScreen, const std::string& door) {
    m_PrefabName = cutScreen;
    m_DoorPrefabName = door;
}

void UI_SwitchScreen_Update::DoCaptureAndPlay(float startDelay, float endDelay, bool, Action action) {
    engine::Camera* ui = UIManager::UICamera();
    if (m_ShowCamera && ui && m_ShowCamera->orthographicSize() != ui->orthographicSize())
        m_ShowCamera->SetOrthographicSize(ui->orthographicSize());
    // Hidden before the capture, so the cut-screen of an earlier play cannot appear in the new
    // picture.
    if (m_ObjSS) m_ObjSS->SetActive(false);
    DestroyTexture(m_rt);
    if (m_SRender) {
        // The ratio was measured in Awake. At 1920x1080 a height of 320 gives 568.9, cut to 568.
        m_Width = int(float(m_Height) * m_ratio);
        auto* rt = engine::New<engine::RenderTexture>(m_Width, m_Height, m_Depth, m_RenderTextureFormat);
        rt->filterMode = m_FilterMode;
        rt->useMipMap = false;
        // Last listed first, so the UI camera (listed first) draws over the scene.
        for (auto it = m_CamToRenderList.rbegin(); it != m_CamToRenderList.rend(); ++it) {
            engine::Camera* cam = it->get();
            if (!cam) continue;
            cam->SetTargetTexture(rt);
            cam->Render();
            // Without this the camera would go on drawing into the texture instead of the screen.
            cam->SetTargetTexture(nullptr);
        }
        m_rt = rt;
        engine::Material* mat = m_SRender->sharedMaterial();
        // A renderer with no material gets an unlit one first, so that there is a material to
        // carry the picture.
        if (!mat) {
            mat = engine::New<engine::Material>(engine::Shader::Find("Unlit/Texture"));
            m_SRender->SetSharedMaterial(mat);
        }
        m_SRender->material()->SetMainTexture(rt);
    }
    if (m_ani) m_ani->Stop();
    if (m_ShowCamera) m_ShowCamera->SetEnabled(true);
    if (m_ObjDoor) m_ObjDoor->SetActive(true);
    if (!m_ObjSS || !m_ani) {
        // Nothing to play: ending at once keeps the level from waiting for ever.
        engine::Log::Warning("UI_SwitchScreen_Update: no cut-screen to play, ending the switch at once");
        // The action runs inside this call, before DoCaptureAndPlay returns.
        EndStep(action);
        return;
    }
    m_ObjSS->SetActive(true);
    // Even a zero delay goes through the timer, so the animation starts from a later Update.
    if (startDelay == 0) startDelay = 0.01f;
    engine::Ref<UI_SwitchScreen_Update> self(this);
    // Both waits count from now. With delays 0 and 0.5 and a clip of 1.5 seconds, the animation
    // starts at 0.01 and the switch ends at 2.01. If the component is gone by then, the action is
    // not called.
    Timers(m_TimeMgr).Wait(startDelay + m_movieTimeLength + endDelay, [self, action] {
        if (self) self->EndStep(action);
    });
    Timers(m_TimeMgr).Wait(startDelay, [self] {
        if (self && self->m_ani) self->m_ani->Play();
    });
}

void UI_SwitchScreen_Update::EndStep(const Action& action) {
    if (m_ObjSS) m_ObjSS->SetActive(false);
    if (m_ObjDoor) m_ObjDoor->SetActive(false);
    // The camera is still on while the action runs. Its handle is tested afterwards, because the
    // action may release the switch.
    if (action) action();
    if (m_ShowCamera) m_ShowCamera->SetEnabled(false);
}

void UI_SwitchScreen_Update::DelayCallLuaFunction(float delay, Action action) {
    if (!action) return;
    Timers(m_TimeMgr).Wait(delay, std::move(action));
}

// Drops the cut-screen copy, the picture and every pending wait, so actions still waiting are
// never called. The templates and the door stay; a play after this ends at once until a new copy
// is made.
void UI_SwitchScreen_Update::ReleaseUI() {
    if (m_ObjSS) engine::Destroy(m_ObjSS.get());
    m_ObjSS = nullptr;
    DestroyTexture(m_rt);
    if (m_TimeMgr) m_TimeMgr->Clear();
}

void UI_SwitchScreen_Update::ReleaseAll() {
    ReleaseUI();
    if (m_DoorObject) {
        ClientFramework::ResourceManager::ReleaseResource(m_DoorPrefabName);
        m_DoorObject = nullptr;
    }
    if (m_Object) {
        // Destroyed at once, together with the copies under it, before the cut-screen bundle is
        // given back. With m_instance cleared, the next Instance call looks for or builds a new
        // switch.
        if (m_ObjInstance) engine::DestroyImmediate(m_ObjInstance.get());
        m_ObjInstance = nullptr;
        m_instance = nullptr;
        ClientFramework::ResourceManager::ReleaseResource(m_PrefabName);
        m_Object = nullptr;
    }
}

// ---------------- the masked switch ----------------

engine::Material* UI_MaskScreenSwitch_Update::MaskMaterial() const {
    // Play stores the material it put the picture on; until then the image's own is used. With
    // neither, Step reads 0 and SetStep does nothing.
    if (m_Material) return m_Material.get();
    return m_ImageMask ? m_ImageMask->material() : nullptr;
}

float UI_MaskScreenSwitch_Update::Step() const {
    engine::Material* mat = MaskMaterial();
    return mat ? mat->GetFloat("_Progress") : 0.0f;
}

void UI_MaskScreenSwitch_Update::SetStep(float value) {
    if (engine::Material* mat = MaskMaterial()) mat->SetFloat("_Progress", value);
}

void UI_MaskScreenSwitch_Update::TryPlay(std::function<void()> action) { StartCoroutine(Play(std::move(action))); }

engine::Task UI_MaskScreenSwitch_Update::Play(std::function<void()> action) {
    if (!m_ImageMask) co_return;
    // The mask is hidden and the frame left to finish, so the picture shows the screen without it.
    m_ImageMask->gameObject()->SetActive(false);
    co_await engine::WaitForEndOfFrame();
    // The image may have been destroyed during the wait.
    if (!m_ImageMask) co_return;
    m_Material = m_ImageMask->material();
    int w = engine::Screen::width(), h = engine::Screen::height();
    auto* tex = engine::New<engine::Texture2D>(w, h, engine::TextureFormat::RGB24, false);
    // With no active render texture, ReadPixels reads the screen itself.
    engine::RenderTexture::SetActive(nullptr);
    tex->ReadPixels(engine::Rect(0, 0, float(w), float(h)), 0, 0);
    tex->Apply();
    m_tex = tex;
    if (m_Material) m_Material->SetMainTexture(tex);
    m_ImageMask->gameObject()->SetActive(true);
    // Called once the frozen picture covers the screen, so the action can change what lies
    // beneath. With no mask image it is not called.
    if (action) action();
}

void UI_MaskScreenSwitch_Update::MakeTextureTransparent() {
    // One clear pixel stretched over the mask hides the frozen picture without disabling the
    // image.
    auto* tex = engine::New<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, false);
    tex->SetPixel(0, 0, engine::Color(0, 0, 0, 0));
    tex->Apply();
    m_tex = tex;
    if (engine::Material* mat = MaskMaterial()) mat->SetMainTexture(tex);
    SetStep(0);
}

void UI_MaskScreenSwitch_Update::Deserialize(const nlohmann::json& fields) {
    // An absent field leaves the present reference as it is.
    if (fields.contains("m_ImageMask")) m_ImageMask = engine::ReferenceField<engine::Image>(fields, "m_ImageMask");
}

// ---------------- capture to sprite ----------------

engine::Texture2D* ScreenSwitchBase::CaptureScreenshot(const engine::Rect& rect, int width, int height) {
    engine::RenderTexture* rt = engine::RenderTexture::GetTemporary(width, height, 0);
    // The cameras share one target, so a later one draws over an earlier one, the reverse of the
    // adventure switch. Destroyed cameras are skipped.
    for (auto& c : m_cameras) {
        engine::Camera* cam = c.get();
        if (!cam) continue;
        cam->SetTargetTexture(rt);
        cam->Render();
        cam->SetTargetTexture(nullptr);
    }
    // ReadPixels reads the active texture, so the rectangle must lie within width by height. The
    // active texture is reset before the temporary one is returned.
    engine::RenderTexture::SetActive(rt);
    auto* tex = engine::New<engine::Texture2D>(int(rect.width), int(rect.height), engine::TextureFormat::ARGB32, false);
    tex->ReadPixels(rect, 0, 0);
    tex->Apply();
    engine::RenderTexture::SetActive(nullptr);
    engine::RenderTexture::ReleaseTemporary(rt);
    return tex;
}

engine::GameObject* ScreenSwitchBase::CreateSprite(const engine::Rect& rect, int width, int height) {
    engine::Texture2D* tex = CaptureScreenshot(rect, width, height);
    engine::Sprite* sprite = engine::Sprite::Create(tex, engine::Rect(0, 0, float(tex->width()), float(tex->height())), {0.5f, 0.5f});
    m_sprites.emplace_back(sprite);
    auto* go = engine::GameObject::Create("Sprite_");
    if (m_watch) go->transform()->SetParent(m_watch->transform(), false);
    go->transform()->SetLocalPosition({0, 0, 100});
    // The scale comes from SetWatchCamera and is 1 until that has run with a camera.
    go->transform()->SetLocalScale({m_spriteScale, m_spriteScale, 1});
    go->SetLayer(kUILayer);
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->SetSprite(sprite);
    r->SetSortingOrder(100);
    return go;
}

void ScreenSwitchBase::SetWatchCamera(engine::Camera* camera) {
    m_watch = camera;
    m_screen = {engine::Screen::width(), engine::Screen::height()};
    // With no camera or no screen width the previous scale is kept.
    if (!camera || m_screen.x <= 0) return;
    float z = camera->nearClipPlane() + 1;
    glm::vec3 left = camera->ViewportToWorldPoint({0, 0.5f, z});
    glm::vec3 right = camera->ViewportToWorldPoint({1, 0.5f, z});
    // World width of the view one unit past the near plane, per screen pixel, times 10000: 12.8
    // units across 1280 pixels give 100.
    m_spriteScale = glm::distance(left, right) / float(m_screen.x) * 10000.0f;
}

void ScreenSwitchModule::Start() {
    engine::Camera* ui = UIManager::UICamera();
    // Awake must have made the switch. Without a UI camera nothing is listed, not even the main
    // camera.
    if (!ui || !m_switch) return;
    m_switch->SetWatchCamera(ui);
    m_switch->AddCamera(ui);
    m_switch->AddCamera(engine::Camera::main());
}

/*
 * Finds or builds the UI root, fits it to the screen and serves the UI bundle tables. GetInst is
 * the entry: it takes an existing canvas through FindRoot or creates one through BuildRoot, and
 * both reach the manager through AttachTo. The root's parts are held in static references shared
 * by all these steps, while the tables belong to the manager instance and are empty until
 * LoadUIConfig runs. Start then picks the canvas match rule from the screen size, and Reset
 * repeats the search for the root and refreshes the camera values. Two small components at the end
 * of the scaling part apply the same match rule per frame and hold a rectangle's aspect ratio.
 */
#include "ui/ui_manager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <exception>

#include "core/debug_log.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "resources/json_manager.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"
#include "ui/bubble_info.h"
#include "ui/my_component_ctrl.h"
#include "ui/ui_types.h"

engine::Ref<UIManager> UIManager::m_Instance;
engine::Ref<engine::GameObject> UIManager::m_UICanvasObj;
engine::Ref<engine::Canvas> UIManager::m_UICanvas;
engine::Ref<engine::CanvasScaler> UIManager::m_CanvasScaler;
engine::Ref<engine::Camera> UIManager::m_UICam;
engine::Ref<engine::EventSystem> UIManager::m_EventSystem;
engine::Ref<engine::GameObject> UIManager::m_GUIRoot;
float UIManager::m_fScreenWidthScale = 1.0f;
float UIManager::m_fScreenHeightScale = 1.0f;

// Named as a friend by UIManager so that the reset callback below can reach its private statics. A
// static added to the root must be cleared here too, or it would carry over into the next run.
struct UIManagerState {
    static void Forget() {
        UIManager::m_Instance = nullptr;
        UIManager::m_UICanvasObj = nullptr;
        UIManager::m_UICanvas = nullptr;
        UIManager::m_CanvasScaler = nullptr;
        UIManager::m_UICam = nullptr;
        UIManager::m_EventSystem = nullptr;
        UIManager::m_GUIRoot = nullptr;
        UIManager::m_fScreenWidthScale = 1.0f;
        UIManager::m_fScreenHeightScale = 1.0f;
    }
};

namespace {

// The root and its scales belong to one run of the engine.
[[maybe_unused]] const bool g_rootReset = engine::World::AddProcessReset([] { UIManagerState::Forget(); });

constexpr int kUILayer = 5;
constexpr int kUICameraMask = (1 << 5) | (1 << 8);  // the UI layer and layer 8 (bubbles)
constexpr float kReferencePixelsPerUnit = 100.0f;

// Parenting with false keeps the child's local values instead of its world placement, so the
// positions set by the callers are relative to the canvas. Pass rect for nodes that need anchors.
engine::GameObject* MakeChild(const std::string& name, engine::Transform* parent, bool rect = false) {
    engine::GameObject* go = rect ? engine::GameObject::CreateWith<engine::RectTransform>(name) : engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->SetLayer(kUILayer);
    return go;
}

// An orthographic size is half the visible height in world units: half of the 750 reference height
// is 375 pixels, which at 100 pixels per unit gives 3.75.
float OrthographicSizeFor(const engine::CanvasScaler* scaler) { return 375.0f / scaler->referencePixelsPerUnit; }

}  // namespace

// ---------------- the root ----------------

engine::Camera* UIManager::UICamera() { return m_UICam.get(); }
engine::EventSystem* UIManager::UIEventSystem() { return m_EventSystem.get(); }
engine::Canvas* UIManager::UICanvas() { return m_UICanvas.get(); }

UIManager* UIManager::GetInst() {
    // Once the instance is set, nothing below runs again. If an existing canvas has no GUIRoot the
    // instance stays empty, so each later call repeats the search and logs again.
    if (m_Instance) return m_Instance.get();
    // Registered before the root is made, because the steps below attach UIManager as a component.
    RegisterUIFrameworkTypes();
    BubbleInfo::SetUICanvas3DObjShow(true);
    if (engine::GameObject* canvasObj = engine::GameObject::Find("UICanvas"))
        FindRoot(canvasObj);
    else
        BuildRoot();
    EnsureEventSystem();
    if (m_UICanvasObj) engine::DontDestroyOnLoad(m_UICanvasObj.get());
    return m_Instance.get();
}

// The one place that sets the instance, so both ways of getting a root must pass through here.
// Needs a non-null node.
void UIManager::AttachTo(engine::GameObject* guiRoot) {
    m_GUIRoot = guiRoot;
    m_Instance = MyComponentCtrl::Attach<UIManager>("_UIManager", false, guiRoot);
    guiRoot->transform()->SetLocalPosition({0, 0, 0});
}

void UIManager::FindRoot(engine::GameObject* canvasObj) {
    m_UICanvasObj = canvasObj;
    if (engine::GameObject* guiRoot = engine::GameObject::FindWithTag("GUIRoot"))
        AttachTo(guiRoot);
    else
        DebugLog::LogErrorFormat("Can't find GUIRoot!!!");
    // A camera that is still referenced is kept, which is why Reset clears the reference first.
    // The scaler is not looked up here; for a found root it is filled in by SetMatchWidthOrHeight.
    if (!m_UICam) {
        engine::GameObject* camObj = engine::GameObject::FindWithTag("GuiCamera");
        if (!camObj) camObj = engine::GameObject::Find("UICamera");
        if (!camObj) {
            DebugLog::LogErrorFormat("Can't find UICamera");
        } else {
            // Tagging a camera that was found by name lets the next search succeed by tag at once.
            camObj->SetTag("GuiCamera");
            m_UICam = camObj->GetComponent<engine::Camera>();
        }
    }
    if (!m_UICanvas) {
        m_UICanvas = canvasObj->GetComponent<engine::Canvas>();
        if (!m_UICanvas) DebugLog::LogErrorFormat("UICanvas <Canvas> is not exist!!!");
    }
}

// Creates the canvas with its scaler first, then the two cameras, then GUIRoot. The scaler's
// pixels per unit must be set before the camera takes its size from them, and AttachTo comes last,
// when the canvas above GUIRoot is complete.
void UIManager::BuildRoot() {
    auto* canvasObj = engine::GameObject::CreateWith<engine::RectTransform>("UICanvas");
    canvasObj->SetLayer(kUILayer);
    canvasObj->transform()->SetLocalPosition({0, 0, 0});
    auto* canvas = canvasObj->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetPlaneDistance(10.0f);
    auto* scaler = canvasObj->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {float(ManualWidth), float(ManualHeight)};
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    // Matches the height until Start chooses the rule for the real screen.
    scaler->matchWidthOrHeight = 1.0f;
    scaler->referencePixelsPerUnit = kReferencePixelsPerUnit;
    canvasObj->AddComponent<engine::GraphicRaycaster>();
    m_UICanvasObj = canvasObj;
    m_UICanvas = canvas;
    m_CanvasScaler = scaler;

    engine::GameObject* camObj = MakeChild("UICamera", canvasObj->transform());
    camObj->transform()->SetLocalPosition({0, 0, -1000});
    camObj->SetTag("GuiCamera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    // Clears depth alone, so what lower cameras have drawn stays visible behind the UI.
    cam->SetClearFlags(engine::CameraClearFlags::Depth);
    cam->SetBackgroundColor(engine::Color(0, 0, 0, 0));
    cam->SetCullingMask(kUICameraMask);
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(OrthographicSizeFor(scaler));
    cam->SetDepth(10);
    canvas->SetWorldCamera(cam);
    m_UICam = cam;

    // Renders nothing: it clears the screen to black wherever no other camera draws.
    engine::GameObject* safeObj = MakeChild("SafeCamera", canvasObj->transform());
    auto* safe = safeObj->AddComponent<engine::Camera>();
    safe->SetCullingMask(0);
    safe->SetClearFlags(engine::CameraClearFlags::SolidColor);
    safe->SetBackgroundColor(engine::Color(0, 0, 0, 1));
    // Cameras draw in ascending depth, so at -50 this clear comes before the UI camera at 10 and
    // does not wipe it.
    safe->SetDepth(-50);

    engine::GameObject* guiRoot = MakeChild("GUIRoot", canvasObj->transform(), true);
    guiRoot->SetTag("GUIRoot");
    auto* rect = static_cast<engine::RectTransform*>(guiRoot->transform());
    rect->SetLocalScale({1, 1, 1});
    // Anchors at opposite corners with both offsets zero stretch GUIRoot over the whole canvas at
    // any resolution.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetAnchoredPosition3D({0, 0, 0});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
    AttachTo(guiRoot);
}

void UIManager::EnsureEventSystem() {
    // Leaves a scene's own event system in charge and does not record it; m_EventSystem is set
    // just for one made here.
    if (engine::FindObjectOfType<engine::EventSystem>()) return;
    if (!m_UICanvasObj) return;
    engine::GameObject* go = engine::GameObject::Create("EventSystem");
    go->transform()->SetParent(m_UICanvasObj->transform(), false);
    auto* system = go->AddComponent<engine::EventSystem>();
    go->AddComponent<engine::StandaloneInputModule>();
    // Scales the drag threshold with screen density using whole numbers: 326 dpi gives 326 / 42 =
    // 7 pixels.
    system->SetPixelDragThreshold(int(engine::Screen::dpi()) / 42);
    m_EventSystem = system;
}

// Both references are cleared so that GetInst cannot return early and FindRoot looks for the
// camera again. The rest uses static members, so it works even if GetInst attaches a different
// manager. The tables are not reloaded here.
void UIManager::Reset() {
    m_Instance = nullptr;
    m_UICam = nullptr;
    GetInst();
    ResetUICameraOrthographicSize();
}

// ---------------- scaling ----------------

UIManager::ScreenScales UIManager::ScalesFor(float referenceWidth, float referenceHeight) {
    ScreenScales s;
    s.width = float(engine::Screen::width()) / referenceWidth;
    if (s.width == 0) {
        engine::Log::Error("m_ScreenWidthScale = 0!!");
        s.width = 1;
    }
    s.height = float(engine::Screen::height()) / referenceHeight;
    if (s.height == 0) {
        engine::Log::Error("m_ScreenHeightScale = 0!!");
        s.height = 1;
    }
    // The axis with the smaller scale decides, so the reference area fits on the screen. Against
    // 1334 x 750, a 2436 x 1125 screen scales by about 1.83 and 1.5 and matches the height (1);
    // 1024 x 768 scales by about 0.77 and 1.02 and matches the width (0). Equal scales give 1.
    s.match = s.width >= s.height ? 1.0f : 0.0f;
    return s;
}

// Runs from Start and searches from GUIRoot's parent, the canvas node, so a root found in a scene
// gets its scaler reference here. The scaler's own reference resolution is used, not ManualWidth
// and ManualHeight. An early return leaves the stored scales as they were.
void UIManager::SetMatchWidthOrHeight() {
    engine::Transform* parent = transform()->parent();
    if (!parent) return;
    m_UICanvas = parent->gameObject()->GetComponentInChildren<engine::Canvas>();
    m_CanvasScaler = parent->gameObject()->GetComponentInChildren<engine::CanvasScaler>();
    if (!m_CanvasScaler) return;
    glm::vec2 reference = m_CanvasScaler->referenceResolution;
    if (reference.x <= 0 || reference.y <= 0) return;
    ScreenScales s = ScalesFor(reference.x, reference.y);
    m_fScreenWidthScale = s.width;
    m_fScreenHeightScale = s.height;
    m_CanvasScaler->matchWidthOrHeight = s.match;
}

// Builds a perspective projection whose visible height at world z = 0 equals that of the
// orthographic UI camera, and publishes it to the shaders. The field of view comes from the size
// the camera has on entry; the size is set back from the scaler as the last step.
void UIManager::ResetUICameraOrthographicSize() {
    engine::Camera* cam = m_UICam.get();
    if (!cam) return;
    // The factor is 2 * 180 / pi: it doubles the half angle and turns radians into degrees. A size
    // of 3.75 at distance 10 gives about 41.1 degrees.
    float fov = std::atan2(cam->orthographicSize(), std::fabs(cam->transform()->position().z)) * 114.59156f;
    glm::mat4 projection = glm::perspective(glm::radians(fov), cam->aspect(), cam->nearClipPlane(), cam->farClipPlane());
    engine::Shader::SetGlobalMatrix("_PerspCamProj", engine::GL::GetGPUProjectionMatrix(projection, false));
    // The light is stored as a direction: the forward axis turned by fixed angles.
    glm::vec3 light = engine::Quaternions::Euler({-147.02f, 13.7f, 0.0f}) * glm::vec3(0, 0, 1);
    engine::Shader::SetGlobalFloatArray("_GlobalCharLight", {light.x, light.y, light.z});
    if (m_CanvasScaler) cam->SetOrthographicSize(OrthographicSizeFor(m_CanvasScaler.get()));
}

void UIManager::SetUICameraOrthographicSize(float size) {
    if (m_UICam) m_UICam->SetOrthographicSize(size);
}

void UpdateMatchWidthOrHeight::Update() {
    auto* scaler = gameObject()->GetComponentInChildren<engine::CanvasScaler>();
    if (!scaler) return;
    glm::vec2 reference = scaler->referenceResolution;
    if (reference.x <= 0 || reference.y <= 0) return;
    scaler->matchWidthOrHeight = UIManager::ScalesFor(reference.x, reference.y).match;
}

// On a node without a RectTransform the cast gives null, and OnEnable then does nothing.
void RectFixedScale::Awake() { m_rect = dynamic_cast<engine::RectTransform*>(transform()); }

void RectFixedScale::OnEnable() {
    engine::RectTransform* rect = m_rect.get();
    if (!rect) return;
    engine::Rect r = rect->rect();
    if (BaseOnWidth) {
        // With StandSize 16 x 9 and a width of 320, the height becomes 320 * 9 / 16 = 180. A zero
        // divisor skips the resize, here and in the other branch.
        if (StandSize.x != 0) rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, r.width * StandSize.y / StandSize.x);
    } else if (StandSize.y != 0) {
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, r.height * StandSize.x / StandSize.y);
    }
}

void RectFixedScale::Deserialize(const nlohmann::json& fields) {
    // Anything but an array of two leaves the current StandSize in place.
    if (auto it = fields.find("StandSize"); it != fields.end() && it->is_array() && it->size() == 2)
        StandSize = {it->at(0).get<float>(), it->at(1).get<float>()};
    BaseOnWidth = fields.value("BaseOnWidth", BaseOnWidth);
}

// ---------------- UI bundle tables ----------------

void UIManager::LoadUIConfig() {
    // Tables are appended, so without clearing first a second load would put the new ones behind
    // the old, and the type indices would still reach the old rows. The order of UIConfigNameArray
    // has to match UIConfigTypeEnum.
    Clear();
    for (const std::string& name : UIConfigNameArray) LoadUIConfigByName(name);
}

// Rows are shared pointers, so one that a caller still holds outlives this.
void UIManager::Clear() {
    configAssetNameList.clear();
    configDicList.clear();
}

void UIManager::LoadUIConfigByName(const std::string& name) {
    auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes(name);
    if (!bytes || bytes->empty()) {
        engine::Log::Error("LoadUIConfigByName error,[" + name + "] Can't find !");
        // An empty optional marks a table that could not be read, which GetUIConfig reports
        // differently from a missing id.
        configDicList.emplace_back();  // the later tables keep their index
        return;
    }
    Table table;
    try {
        for (ClientFramework::ConfigRow& row : ClientFramework::JsonManager::ParseConfigRows(std::move(*bytes))) {
            // One row object serves both indexes. A missing bundle or asset name becomes an empty
            // string.
            auto entry = std::make_shared<ClientFramework::UIABConfigClass>(
                row.GetInt("id"), std::string(row.Get<std::string_view>("ab_name").value_or("")),
                std::string(row.Get<std::string_view>("asset_name").value_or("")));
            // A repeated id keeps its first row.
            if (!table.try_emplace(entry->ID(), entry).second)
                engine::Log::Warning("[LoadUIConfigByName] repeated id " + std::to_string(entry->ID()) + " in " + name);
            // This index spans all the tables, so with a repeated asset name the earliest loaded
            // row wins. A row refused above for its repeated id can still be entered here.
            configAssetNameList.try_emplace(entry->AssetName(), entry);
        }
    } catch (const std::exception& e) {
        // The rows read before the bad one stay; the other tables still load.
        engine::Log::Error("LoadUIConfigByName error,[" + name + "] " + e.what());
    }
    configDicList.emplace_back(std::move(table));
}

// The checks run from the outside in, each guarding the next access: the enum range, the tables
// loaded so far, a table that failed to load, then the id. With two tables loaded, type 2 passes
// the first check and stops at the second.
UIManager::Row UIManager::GetUIConfig(int32_t type, int32_t id) const {
    std::string error;
    if (type < 0 || type >= int32_t(UIConfigTypeEnum::Num)) {
        error = "GetUIConfig error: type [" + std::to_string(type) + "] < UIConfigTypeEnum.Num[" +
                std::to_string(int32_t(UIConfigTypeEnum::Num)) + "]";
    } else if (size_t(type) >= configDicList.size()) {
        error = "GetUIConfig error: type [" + std::to_string(type) + "] < configDicList.Count[" + std::to_string(configDicList.size()) + "]";
    } else if (!configDicList[size_t(type)]) {
        error = "configDicList[(int)type[" + std::to_string(type) + "]] == null";
    } else {
        const Table& table = *configDicList[size_t(type)];
        if (auto it = table.find(id); it != table.end()) return it->second;
        error = "dic not ContainsKey type[" + std::to_string(type) + "],id[" + std::to_string(id) + "]";
    }
    engine::Log::Error(error);
    ResourcesScript::Traceback(false);
    return nullptr;
}

// Returns null for an unknown name, which suits callers that merely probe for an asset.
UIManager::Row UIManager::GetUIConfig(const std::string& assetName) const {
    auto it = configAssetNameList.find(assetName);
    return it == configAssetNameList.end() ? nullptr : it->second;
}

// Gives an empty string when there is no row; the failed lookup has by then been logged by
// GetUIConfig.
std::string UIManager::GetUIConfigName(UIConfigTypeEnum type, int32_t id) const {
    Row row = GetUIConfig(type, id);
    return row ? row->AssetName() : std::string();
}

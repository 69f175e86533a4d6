#include "ui/bubble_info.h"

#include <nlohmann/json.hpp>

#include <cstring>

#include "core/util_call.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/prefetch.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_ray.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "resources/resource_manager.h"
#include "ui/ui_tools.h"
#include "ui/world_reads.h"

using Kind = BubbleInfo::BubbbleTypeEnum;

engine::Ref<engine::GameObject> BubbleInfo::s_root;
engine::Ref<engine::Canvas> BubbleInfo::s_rootCanvas;
bool BubbleInfo::s_rootShow = true;
std::map<Kind, BubbleInfo::PrefabObjNameName> BubbleInfo::s_prefabDic;
std::map<BubbleInfo*, engine::Ref<engine::GameObject>> BubbleInfo::s_live;
bool BubbleInfo::s_preloadStarted = false;
engine::Ref<engine::Material> AddGUIOverlayShader::s_material;

struct BubbleState {
    static void Forget() {
        BubbleInfo::s_root = nullptr;
        BubbleInfo::s_rootCanvas = nullptr;
        BubbleInfo::s_rootShow = true;
        BubbleInfo::s_prefabDic.clear();
        BubbleInfo::s_live.clear();
        BubbleInfo::s_preloadStarted = false;
        AddGUIOverlayShader::s_material = nullptr;
    }
};

namespace {

[[maybe_unused]] const bool g_bubbleReset = engine::World::AddProcessReset([] { BubbleState::Forget(); });

// The layer the UI camera draws bubbles on.
int BubbleLayer() { return engine::LayerMask::NameToLayer("Bubble3DUI"); }

template <class T>
T* At(engine::GameObject* root, const char* path) {
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetNodeActive(engine::Component* c, bool active) {
    if (c) c->gameObject()->SetActive(active);
}

void SetParentActive(engine::Component* c, bool active) {
    if (c && c->transform()->parent()) c->transform()->parent()->gameObject()->SetActive(active);
}

struct KindInfo {
    const char* prefab;
    const char* suffix;
};
constexpr KindInfo kKinds[] = {
    {"UI_BubbleInfo_Item", "_BubbleInfo"},
    {"UI_BubblePlayerName_Item", "_BubblePlayerName"},
    {"UI_BubbleWord_Item", "_BubbleWord"},
    {"UI_BubbleTavrinTitle_Item", "_BubbleTavrinTitle"},
    {"", ""},
    {"UI_BubbleDrawEquip_Item", "_BubbleDrawCard"},
};

bool Standard(Kind k) { return int(k) >= 0 && int(k) < int(Kind::Num) && k != Kind::BUBBLE_CUSTOM; }

void EnsureOwnCanvas(engine::GameObject* go) {
    if (go->GetComponent<engine::Canvas>()) return;
    go->AddComponent<engine::Canvas>()->SetOverrideSorting(true);
    go->AddComponent<engine::GraphicRaycaster>();
}

}  // namespace

const char* BubbleInfo::PrefabName(Kind kind) { return int(kind) >= 0 && int(kind) < int(Kind::Num) ? kKinds[int(kind)].prefab : ""; }
const char* BubbleInfo::NodeSuffix(Kind kind) { return int(kind) >= 0 && int(kind) < int(Kind::Num) ? kKinds[int(kind)].suffix : ""; }

BubbleInfo::BubbleInfo(const BubbleInfo& o)
    : Behaviour(o),
      EBubbleType(o.EBubbleType),
      RotateSameCamera(o.RotateSameCamera),
      IsAutoSize(o.IsAutoSize),
      UIOffset(o.UIOffset),
      UIRotation(o.UIRotation),
      UIScale(o.UIScale),
      LoadUIObjCompleteCall(o.LoadUIObjCompleteCall),
      CheckCameraCanViewLength(o.CheckCameraCanViewLength),
      CheckCameraCanViewBound(o.CheckCameraCanViewBound),
      isShowDebugLine(o.isShowDebugLine),
      TitleType(o.TitleType),
      m_Title(o.m_Title),
      m_TitleID(o.m_TitleID),
      m_Message(o.m_Message),
      m_MessageID(o.m_MessageID),
      m_show(o.m_show) {}

// ---------------- the shared root ----------------

engine::GameObject* BubbleInfo::UICanvas_3D_Obj() {
    if (s_root) return s_root.get();
    auto* nodeRoot = engine::GameObject::Create("3DGUINodeRoot");
    engine::DontDestroyOnLoad(nodeRoot);
    auto* root = engine::GameObject::CreateWith<engine::RectTransform>("3DGUIRoot");
    root->transform()->SetParent(nodeRoot->transform(), false);
    root->SetLayer(BubbleLayer());
    root->transform()->SetLocalPosition({0, 0, 0});
    root->transform()->SetLocalScale(glm::vec3(0.02f));
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::WorldSpace);
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334.0f, 750.0f};
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    scaler->matchWidthOrHeight = 1.0f;
    scaler->referencePixelsPerUnit = 100.0f;
    root->AddComponent<engine::GraphicRaycaster>();
    root->SetActive(s_rootShow);
    s_root = root;
    s_rootCanvas = canvas;
    return root;
}

void BubbleInfo::SetUICanvas3DObjShow(bool show) {
    s_rootShow = show;
    if (s_root) s_root->SetActive(show);
}

// ---------------- templates ----------------

void BubbleInfo::PreLoadPrefab() {
    if (s_preloadStarted) return;
    s_preloadStarted = true;
    for (Kind kind : {Kind::BUBBLE_INFO, Kind::BUBBLE_PLAYERNAME, Kind::BUBBLE_WORD, Kind::BUBBLE_TAVRINTITLE, Kind::BUBBLE_DRAWCARD}) {
        if (s_prefabDic.contains(kind)) continue;
        s_prefabDic[kind] = PrefabObjNameName{nullptr, PrefabName(kind)};
        ClientFramework::ResourceManager::LoadPrefabAsync(PrefabName(kind), [kind](engine::Object* loaded) {
            auto it = s_prefabDic.find(kind);
            if (it != s_prefabDic.end()) it->second.Obj = dynamic_cast<engine::GameObject*>(loaded);
        });
    }
}

void BubbleInfo::PrefabDicClear() {
    for (auto& [kind, entry] : s_prefabDic) ClientFramework::ResourceManager::ReleaseResource(entry.Name);
    s_prefabDic.clear();
    s_preloadStarted = false;
}

void BubbleInfo::ReleaseAllSubNode() {
    if (s_root) {
        ClientFramework::CallMethod("EventManager", "OnGlobalEvent", std::string("OnReleaseAll3DUINode"));
        if (s_rootCanvas) s_rootCanvas->SetWorldCamera(nullptr);
        // Releasing takes each bubble out of the registry.
        while (!s_live.empty()) s_live.begin()->first->Release3DUI(false);
    }
    PrefabDicClear();
}

// ---------------- making the bubble ----------------

void BubbleInfo::Create3DUI() {
    if (m_UIObj) return;
    if (EBubbleType == Kind::BUBBLE_CUSTOM) {
        if (m_customToRequest) Create3DUIByCustomPrefab(m_customNodeName, m_customPrefabName, m_overlay, m_customCallback);
        return;
    }
    std::string nodeName = Standard(EBubbleType) ? gameObject()->name() + NodeSuffix(EBubbleType) : std::string();
    auto it = s_prefabDic.find(EBubbleType);
    if (it == s_prefabDic.end()) {
        PreLoadPrefab();
        return;
    }
    if (!it->second.Obj) return;  // still loading
    m_isLoadOk = true;
    BuildFromTemplate(it->second.Obj.get(), nodeName);
    if (LoadUIObjCompleteCall && m_UIObj) LoadUIObjCompleteCall(m_UIObj.get());
}

engine::GameObject* BubbleInfo::Instantiate3D(engine::GameObject* prefab, const std::string& nodeName) {
    engine::GameObject* go = engine::Instantiate(prefab);
    go->SetName(nodeName);
    go->transform()->SetParent(UICanvas_3D_Obj()->transform(), true);
    go->transform()->SetLocalScale({1, 1, 1});
    go->transform()->SetLocalPosition({0, 0, 0});
    go->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    return go;
}

void BubbleInfo::BuildFromTemplate(engine::GameObject* prefab, const std::string& nodeName) {
    engine::GameObject* go = Instantiate3D(prefab, nodeName);
    m_UIObj = go;
    BindNodes();
    if (m_overlay && !go->GetComponent<AddGUIOverlayShader>()) go->AddComponent<AddGUIOverlayShader>();
    EnsureOwnCanvas(go);
    go->SetActive(false);
    s_live[this] = go;
    UpdateText();
}

void BubbleInfo::BindNodes() {
    engine::GameObject* go = m_UIObj.get();
    switch (EBubbleType) {
        case Kind::BUBBLE_INFO:
            SetTextTitle(At<engine::Text>(go, "Node_Bubble/Image_BubbleBG/Text_Title"));
            m_TextMessage = At<engine::Text>(go, "Node_Bubble/Image_BubbleBG/Text_Message");
            ImageBG = At<engine::Image>(go, "Node_Bubble/Image_BubbleBG");
            break;
        case Kind::BUBBLE_PLAYERNAME:
            m_TextTitle = At<engine::Text>(go, "Node_Bubble/Text_UserName");
            IsAutoSize = true;
            m_overlay = true;
            break;
        case Kind::BUBBLE_WORD:
            m_TextTitle = At<engine::Text>(go, "Node_Bubble/Image_BG/Text_Word");
            IsAutoSize = true;
            break;
        case Kind::BUBBLE_TAVRINTITLE:
            SetTextTitle(At<engine::Text>(go, "Node_Bubble/Node_BubbleBG/Text_Title"));
            m_TextTitleGray = At<engine::Text>(go, "Node_Bubble/Node_BubbleBGGray/Text_Title");
            m_TextMessage = At<engine::Text>(go, "Node_Bubble/Node_BubbleBG/Image_BubbleBG/Text_Desc");
            m_TextMessageGray = At<engine::Text>(go, "Node_Bubble/Node_BubbleBGGray/Image_BubbleBGGray/Text_Unlock_Level");
            ImageBG = At<engine::Image>(go, "Node_Bubble/Node_BubbleBG/Image_BubbleBG");
            ImageBGGray = At<engine::Image>(go, "Node_Bubble/Node_BubbleBGGray/Image_BubbleBGGray");
            SetParentActive(ImageBGGray.get(), false);
            RotateSameCamera = true;
            m_overlay = true;
            break;
        case Kind::BUBBLE_DRAWCARD:
            m_TextTitle = At<engine::Text>(go, "Node_Bubble/Image_OneBG/Text_Message");
            m_TextMessage = At<engine::Text>(go, "Node_Bubble/Image_TenBG/Text_Message");
            break;
        default: break;
    }
}

engine::Text* BubbleInfo::TextTitle() const { return m_TextTitle.get(); }

void BubbleInfo::SetTextTitle(engine::Text* text) {
    m_TextTitle = text;
    m_TitleOutline = nullptr;
    m_TitleShadow = nullptr;
    if (!text) return;
    m_TitleOutline = text->GetComponent<engine::Outline>();
    for (engine::Shadow* s : text->gameObject()->GetComponents<engine::Shadow>())
        if (!dynamic_cast<engine::Outline*>(s)) {
            m_TitleShadow = s;
            break;
        }
}

void BubbleInfo::Create3DUIByCustomPrefab(const std::string& nodeName, const std::string& prefabName, bool overlay, ObjAction callback) {
    m_customNodeName = nodeName;
    m_customPrefabName = prefabName;
    m_customCallback = std::move(callback);
    m_customToRequest = false;
    EBubbleType = Kind::BUBBLE_CUSTOM;
    RotateSameCamera = true;
    IsAutoSize = true;
    m_overlay = overlay;
    engine::Ref<BubbleInfo> self(this);
    m_customLoadId = ClientFramework::ResourceManager::LoadPrefabAsync(prefabName, [self](engine::Object* loaded) {
        if (self) self->OnCustomPrefab(loaded);
    });
}

void BubbleInfo::OnCustomPrefab(engine::Object* loaded) {
    m_customLoadId = 0;
    auto* prefab = dynamic_cast<engine::GameObject*>(loaded);
    if (!prefab) return;
    m_isLoadOk = true;
    engine::GameObject* go = Instantiate3D(prefab, m_customNodeName);
    m_UIObj = go;
    EnsureOwnCanvas(go);
    go->SetActive(false);
    s_live[this] = go;
    if (m_overlay && !go->GetComponent<AddGUIOverlayShader>()) go->AddComponent<AddGUIOverlayShader>();
    UpdateUI();
    if (m_customCallback) m_customCallback(go);
}

// ---------------- texts ----------------

void BubbleInfo::SetText(const std::string& title, const std::string& message) {
    m_Title = title;
    m_Message = message;
    UpdateText();
}

void BubbleInfo::SetTextID(int32_t titleId, int32_t messageId) {
    m_TitleID = titleId;
    m_MessageID = messageId;
    UpdateText();
}

void BubbleInfo::SetTitleGray(bool gray) {
    if (gray == m_grayRequested) return;
    m_grayRequested = gray;
    UpdateText();
}

void BubbleInfo::UpdateText() {
    if (!m_UIObj) return;
    if (m_grayRequested != m_grayApplied) {
        bool gray = m_grayApplied = m_grayRequested;
        if (ImageBG && ImageBGGray) {
            if (EBubbleType == Kind::BUBBLE_TAVRINTITLE) {
                SetParentActive(ImageBG.get(), !gray);
                SetParentActive(ImageBGGray.get(), gray);
            } else {
                SetNodeActive(ImageBG.get(), !gray);
                SetNodeActive(ImageBGGray.get(), gray);
            }
        } else if (ImageBG) {
            UITools::SetGrayImageType(ImageBG.get(), gray);
        }
        if (m_TitleOutline && m_TitleShadow) {
            m_TitleOutline->SetEnabled(!gray);
            m_TitleShadow->SetEnabled(!gray);
        }
    }
    bool gray = m_grayApplied;
    if (m_TitleID > 0) m_Title = LanguageService::Instance().GetFromFile(TitleType, m_TitleID);
    if (engine::Text* title = gray && m_TextTitleGray ? m_TextTitleGray.get() : m_TextTitle.get()) {
        if (m_Title.empty()) {
            SetNodeActive(title, false);
            SetNodeActive(ImageBG.get(), false);
        } else {
            SetNodeActive(title, true);
            title->SetText(m_Title);
        }
    }
    if (m_MessageID > 0) m_Message = LanguageService::Instance().GetFromFile(TextType::INTERFACE, m_MessageID);
    engine::Text* message = gray && m_TextMessageGray ? m_TextMessageGray.get() : m_TextMessage.get();
    if (!message) return;
    if (m_Message.empty()) {
        SetNodeActive(message, false);
    } else {
        SetNodeActive(message, true);
        message->SetText(m_Message);
    }
}

// ---------------- showing and placing ----------------

void BubbleInfo::Set3DUIShowState(bool show) {
    m_show = show;
    if (m_UIObj) m_UIObj->SetActive(show);
}

void BubbleInfo::SetTransToHeadMarkPos(bool on) {
    m_headMarkRequested = on;
    if (!on) m_customTrans = nullptr;
}

void BubbleInfo::RunUIObjLoadCompleteCallback() {
    if (LoadUIObjCompleteCall && m_UIObj) LoadUIObjCompleteCall(m_UIObj.get());
}

void BubbleInfo::CheckMainCameraCanView() {
    engine::Camera* cam = UIWorldReads::CameraModuleCamera();
    ViewTest(cam ? cam : engine::Camera::main());
}

void BubbleInfo::ViewTest(const engine::Camera* cam) {
    if (CheckCameraCanViewLength <= 0) {
        CameraCanView = true;
        return;
    }
    if (!cam) return;
    const engine::Camera::Frame& view = cam->frame();
    glm::vec3 eye = view.position;
    glm::vec3 p = transform()->position() + UIOffset;
    // In range and in front first: a bubble that fails either needs no projection.
    if (!(glm::distance(eye, p) <= CheckCameraCanViewLength) || !(glm::dot(view.forward, p - eye) > 0)) {
        CameraCanView = false;
        return;
    }
    glm::vec3 side = view.right * CheckCameraCanViewBound;
    const engine::ScreenProjector& project = cam->projector();
    auto inViewport = [&](const glm::vec3& world) {
        glm::vec3 v = project.ViewportPoint(world);
        return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
    };
    CameraCanView = inViewport(p - side) || inViewport(p + side);
}

void BubbleInfo::UpdateUI() {
    if (!m_UIObj) return;
    engine::Camera* cam = UIWorldReads::CameraModuleCamera();
    if (!cam || !engine::Camera::main()) return;
    if (m_headMarkRequested) {
        m_headMarkRequested = false;
        if (engine::GameObject* mark = UIWorldReads::DollHeadMark(m_dollCtrl.get(), gameObject())) m_customTrans = mark->transform();
    }
    engine::Transform* target = m_customTrans ? m_customTrans.get() : transform();
    ViewTest(cam);  // the camera CheckMainCameraCanView would find
    engine::GameObject* go = m_UIObj.get();
    engine::Transform* t = go->transform();
    m_warm[0] = go;
    m_warm[1] = t;
    if (m_show && CameraCanView) {
        if (!go->activeSelf()) {
            if (s_rootShow && s_root) s_root->SetActive(true);
            go->SetActive(true);
            t->SetPosition(target->position() + UIOffset);
        }
    } else if (go->activeSelf()) {
        go->SetActive(false);
    }
    if (s_rootCanvas) {
        engine::Camera* rootCam = s_rootCanvas->worldCamera();
        if (!rootCam || !rootCam->gameObject()->activeInHierarchy()) s_rootCanvas->SetWorldCamera(cam);
    }
    t->SetPosition(target->position() + UIOffset);
    if (!RotateSameCamera) {
        t->SetLocalScale(UIScale);
        t->SetLocalEulerAngles(target->localEulerAngles() + UIRotation);
        return;
    }
    TurnTo(*t, glm::quat(cam->frame().rotation));
    if (!IsAutoSize) {
        t->SetLocalScale(UIScale);
        return;
    }
    // The scale written next makes the bubble's world pose stale again: only its place is needed.
    const engine::Camera::Frame& view = cam->frame();
    float d = glm::dot(t->PositionOnly() - view.position, view.forward);
    t->SetLocalScale(UIScale * (std::abs(d) * depthScaleMultiplier));
}

void BubbleInfo::TurnTo(engine::Transform& t, const glm::quat& world) {
    // The same camera turn under the same parent turn gives the same local turn: written again
    // only when one of them, or the bubble's own turn, is not what it was at the last write.
    static const glm::quat kUnturned(1, 0, 0, 0);
    const glm::quat& parent = t.parent() ? t.parent()->rotation() : kUnturned;
    auto same = [](const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (m_turn.written && same(world, m_turn.world) && same(parent, m_turn.parent) && same(t.localRotation(), m_turn.local)) return;
    t.SetRotation(world);
    m_turn = {world, parent, t.localRotation(), true};
}

// ---------------- release ----------------

void BubbleInfo::Release3DUI(bool delay) {
    if (m_customLoadId != 0) {
        ClientFramework::ResourceManager::CloseCallBack(m_customLoadId);
        m_customLoadId = 0;
    }
    if (m_UIObj) {
        if (delay) {
            engine::Destroy(m_UIObj.get(), 1.0f);
        } else {
            engine::Destroy(m_UIObj.get());
            m_UIObj = nullptr;
        }
    }
    if (!m_customToRequest) {
        ClientFramework::ResourceManager::ReleaseResource(m_customPrefabName);
        m_customToRequest = true;
    }
    Forget();
}

void BubbleInfo::Forget() {
    m_TextTitle = m_TextTitleGray = m_TextMessage = m_TextMessageGray = nullptr;
    m_TitleOutline = nullptr;
    m_TitleShadow = nullptr;
    ImageBG = ImageBGGray = nullptr;
    s_live.erase(this);
}

// ---------------- engine hooks ----------------

void BubbleInfo::Start() { Create3DUI(); }

void BubbleInfo::Update() {
    // Past their headers, where the flags, links and poses the update reads lie. An address left
    // over from an object since destroyed does no harm. Then the bubble's own later fields (its
    // object's handle, the show flags, the last turn): the frame loop fetched only its first ones.
    engine::Prefetch(m_warm[0], 64);
    engine::Prefetch(m_warm[0], 128);
    engine::Prefetch(m_warm[1], 64);
    engine::Prefetch(m_warm[1], 128);
    engine::Prefetch(m_warm[1], 192);
    for (size_t at = 384; at < sizeof(BubbleInfo); at += 64) engine::Prefetch(this, at);
    if (!m_isLoadOk) Create3DUI();
    UpdateUI();
}

void BubbleInfo::OnDisable() {
    Release3DUI(false);
    m_isLoadOk = false;
    m_grayApplied = false;
}

void BubbleInfo::OnDestroy() { s_live.erase(this); }

void BubbleInfo::Deserialize(const nlohmann::json& fields) {
    EBubbleType = Kind(fields.value("EBubbleType", int32_t(EBubbleType)));
    RotateSameCamera = fields.value("RotateSameCamera", RotateSameCamera);
    IsAutoSize = fields.value("IsAutoSize", IsAutoSize);
    if (auto it = fields.find("UIOffset"); it != fields.end()) UIOffset = engine::ReadVec3(*it, UIOffset);
    if (auto it = fields.find("UIRotation"); it != fields.end()) UIRotation = engine::ReadVec3(*it, UIRotation);
    if (auto it = fields.find("UIScale"); it != fields.end()) UIScale = engine::ReadVec3(*it, UIScale);
    CheckCameraCanViewLength = fields.value("CheckCameraCanViewLength", CheckCameraCanViewLength);
    CheckCameraCanViewBound = fields.value("CheckCameraCanViewBound", CheckCameraCanViewBound);
    isShowDebugLine = fields.value("isShowDebugLine", isShowDebugLine);
    TitleType = TextType(fields.value("TitleType", int32_t(TitleType)));
}

// ---------------- overlay material ----------------

void AddGUIOverlayShader::Awake() {
    if (s_material) return;
    s_material = engine::Resources::Load<engine::Material>("Material/MatOverlay");
    if (!s_material) engine::Log::Error("!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!");
}

void AddGUIOverlayShader::Start() {
    if (!s_material) return;
    for (engine::Graphic* g : gameObject()->GetComponentsInChildren<engine::Graphic>(true))
        if (dynamic_cast<engine::Text*>(g) || dynamic_cast<engine::Image*>(g) || dynamic_cast<engine::RawImage*>(g))
            g->SetMaterial(s_material.get());
}

// ---------------- world text ----------------

void UI_WorldText_Update::Start() {
    engine::GameObject* camObj = engine::GameObject::Find("UICamera");
    UICamera = camObj ? camObj->GetComponent<engine::Camera>() : nullptr;
}

void UI_WorldText_Update::LateUpdate() {
    engine::Camera* main = engine::Camera::main();
    if (!target || !UICamera || !main) return;
    glm::vec3 screen = main->WorldToScreenPoint(target->transform()->position());
    transform()->SetPosition(UICamera->ScreenToWorldPoint(screen) + offset);
}

void UI_WorldText_Update::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("target")) target = engine::ReferenceField<engine::GameObject>(fields, "target");
    if (auto it = fields.find("offset"); it != fields.end()) offset = engine::ReadVec3(*it, offset);
}

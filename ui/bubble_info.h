#pragma once
// World-space bubbles: a small UI object floating over a character (a name, a word, an info
// label, an area title, a draw-result label or a template of the caller's choice). BubbleInfo
// sits on the character's node and makes its bubble from a per-kind template under the shared
// world-space canvas "3DGUIRoot"; every frame it places the bubble above its target (or the
// character's head mark), turns it to the camera, sizes it by its distance and hides it out of
// view. All bubbles share one template cache and one registry of live bubbles.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"
#include "resources/language_service.h"

namespace engine {
class Camera;
class Canvas;
class Image;
class Material;
class Outline;
class Shadow;
class Text;
}  // namespace engine

class BubbleInfo : public engine::Behaviour {
public:
    enum class BubbbleTypeEnum : int32_t {
        BUBBLE_INFO = 0,
        BUBBLE_PLAYERNAME = 1,
        BUBBLE_WORD = 2,
        BUBBLE_TAVRINTITLE = 3,
        BUBBLE_CUSTOM = 4,
        BUBBLE_DRAWCARD = 5,
        Num = 6,
    };
    struct PrefabObjNameName {
        engine::Ref<engine::GameObject> Obj;  // none while loading (or when the load failed)
        std::string Name;
    };
    using ObjAction = std::function<void(engine::GameObject*)>;

    BubbleInfo() = default;
    BubbleInfo(const BubbleInfo& other);

    // ---- fields set by scene code, templates or scripts ----
    BubbbleTypeEnum EBubbleType = BubbbleTypeEnum::BUBBLE_INFO;
    bool RotateSameCamera = false;
    bool IsAutoSize = false;
    glm::vec3 UIOffset{0.0f};
    glm::vec3 UIRotation{0.0f};
    glm::vec3 UIScale{1.0f};
    ObjAction LoadUIObjCompleteCall;
    float CheckCameraCanViewLength = 0.0f;
    float CheckCameraCanViewBound = 0.1f;
    bool CameraCanView = false;
    bool isShowDebugLine = false;
    TextType TitleType = TextType::INTERFACE;
    engine::Ref<engine::Image> ImageBG;
    engine::Ref<engine::Image> ImageBGGray;

    // ---- per bubble ----
    void SetText(const std::string& title, const std::string& message);
    void SetTextID(int32_t titleId, int32_t messageId);
    void SetTitleGray(bool gray);
    void Set3DUIShowState(bool show);
    void SetTransToHeadMarkPos(bool on);
    void SetCustomTrans(engine::Transform* node) { m_customTrans = node; }
    void Create3DUIByCustomPrefab(const std::string& nodeName, const std::string& prefabName, bool overlay, ObjAction callback);
    void Release3DUI(bool delay);
    void RunUIObjLoadCompleteCallback();
    void CheckMainCameraCanView();
    engine::Text* TextTitle() const;
    // Binds another title text and reads its outline and shadow again.
    void SetTextTitle(engine::Text* text);
    engine::Component* DollCtrl() const { return m_dollCtrl.get(); }
    void SetDollCtrl(engine::Component* doll) { m_dollCtrl = doll; }
    engine::GameObject* UIRootObj() const { return m_UIObj.get(); }
    bool IsLoadOk() const { return m_isLoadOk; }
    void SetIsLoadOk(bool ok) { m_isLoadOk = ok; }
    const std::string& Title() const { return m_Title; }
    const std::string& Message() const { return m_Message; }

    // The steps the engine drives, public for the scene code that drives them too.
    void Create3DUI();
    void UpdateUI();
    void UpdateText();

    // ---- process-wide ----
    static void SetUICanvas3DObjShow(bool show);
    static void PreLoadPrefab();
    static void PrefabDicClear();
    static void ReleaseAllSubNode();
    // The root "3DGUIRoot", made on first use.
    static engine::GameObject* UICanvas_3D_Obj();
    static size_t LiveCount() { return s_live.size(); }
    static const std::map<BubbbleTypeEnum, PrefabObjNameName>& PrefabDic() { return s_prefabDic; }
    // The template and node-name suffix of a standard kind (empty for the custom kind and beyond).
    static const char* PrefabName(BubbbleTypeEnum kind);
    static const char* NodeSuffix(BubbbleTypeEnum kind);

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    friend struct BubbleState;
    void BuildFromTemplate(engine::GameObject* prefab, const std::string& nodeName);
    engine::GameObject* Instantiate3D(engine::GameObject* prefab, const std::string& nodeName);
    void BindNodes();
    void OnCustomPrefab(engine::Object* loaded);
    void Forget();
    // Sets CameraCanView: in view without a view length, left as it is without a camera.
    void ViewTest(const engine::Camera* cam);
    // Sets the bubble's world rotation, unless that would write the turn it already has.
    void TurnTo(engine::Transform& t, const glm::quat& world);

    std::string m_Title = "Title";
    int32_t m_TitleID = 0;
    std::string m_Message = "Message";
    int32_t m_MessageID = 0;
    bool m_overlay = false;
    engine::Ref<engine::Text> m_TextTitle, m_TextTitleGray, m_TextMessage, m_TextMessageGray;
    engine::Ref<engine::Outline> m_TitleOutline;
    engine::Ref<engine::Shadow> m_TitleShadow;
    engine::Ref<engine::GameObject> m_UIObj;
    bool m_isLoadOk = false;
    // The custom request.
    bool m_customToRequest = true;
    std::string m_customNodeName, m_customPrefabName;
    ObjAction m_customCallback;
    int32_t m_customLoadId = 0;
    const float depthScaleMultiplier = 0.05f;
    engine::Ref<engine::Transform> m_customTrans;
    engine::Ref<engine::Component> m_dollCtrl;
    bool m_show = true;
    bool m_grayRequested = false, m_grayApplied = false;
    bool m_headMarkRequested = false;
    // The world turn last written, the parent's turn then, and the local turn that made.
    struct Turn {
        glm::quat world, parent, local;
        bool written = false;
    } m_turn;
    // Where the bubble's object and transform lay at the last update: fetched at the start of
    // the next one, so that they arrive while the view test runs. Addresses only, never read.
    const void* m_warm[2] = {};

    static engine::Ref<engine::GameObject> s_root;
    static engine::Ref<engine::Canvas> s_rootCanvas;
    static bool s_rootShow;
    static std::map<BubbbleTypeEnum, PrefabObjNameName> s_prefabDic;
    static std::map<BubbleInfo*, engine::Ref<engine::GameObject>> s_live;
    static bool s_preloadStarted;
};

// Gives the texts and images of its node and below the overlay material "Material/MatOverlay".
class AddGUIOverlayShader : public engine::Behaviour {
public:
    void Awake() override;
    void Start() override;
    static engine::Material* OverlayMaterial() { return s_material.get(); }

private:
    friend struct BubbleState;
    static engine::Ref<engine::Material> s_material;
};

// Keeps its UI node over a world object: the main camera's screen point of the target, seen
// back through the UI camera.
class UI_WorldText_Update : public engine::Behaviour {
public:
    UI_WorldText_Update() = default;
    UI_WorldText_Update(const UI_WorldText_Update& o) : Behaviour(o), target(o.target), UICamera(o.UICamera), offset(o.offset) {}
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Camera> UICamera;
    glm::vec3 offset{0.0f};
    void Start() override;
    void LateUpdate() override;
    void Deserialize(const nlohmann::json& fields) override;
};

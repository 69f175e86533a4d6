#pragma once
// The one UI root of the process: the canvas "UICanvas" with its UI camera, the black
// "SafeCamera" behind everything, the node "GUIRoot" every panel hangs under, and the event
// system. Found in the loaded scenes or built on first use, then kept across scene loads.
// The manager also derives the screen-to-reference scales and the canvas match rule from the
// reference resolution 1334 x 750, and owns the four UI bundle tables that map (table, id) to
// the bundle and asset of a sprite or other UI asset.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "resources/ui_ab_config.h"

namespace engine {
class Camera;
class Canvas;
class CanvasScaler;
class EventSystem;
class RectTransform;
}  // namespace engine

// Indexes the UI bundle tables; the scripts pass the values as plain integers.
enum class UIConfigTypeEnum : int32_t { Head = 0, Icon = 1, Skill = 2, UIOther = 3, Num = 4 };

class UIManager : public engine::Behaviour {
public:
    static constexpr int ManualWidth = 1334;
    static constexpr int ManualHeight = 750;

    // The manager on "GUIRoot"; finds or builds the root while there is none. Empty when an
    // existing root has no "GUIRoot" node.
    static UIManager* GetInst();
    static engine::Camera* UICamera();
    static engine::GameObject* UICanvasObj() { return m_UICanvasObj.get(); }
    // The event system the manager made; empty when the scene had one.
    static engine::EventSystem* UIEventSystem();
    static engine::Canvas* UICanvas();
    static engine::GameObject* GUIRoot() { return m_GUIRoot.get(); }
    static float ScreenWidthScale() { return m_fScreenWidthScale; }
    static float ScreenHeightScale() { return m_fScreenHeightScale; }

    // After a scene switch: the root found again, then the shader values and the camera size.
    void Reset();
    // "_PerspCamProj" and "_GlobalCharLight", and the UI camera's size from the scaler.
    static void ResetUICameraOrthographicSize();
    static void SetUICameraOrthographicSize(float size);

    // ---- UI bundle tables ----
    const std::vector<std::string> UIConfigNameArray = {"UI/ABFileConfigHead", "UI/ABFileConfigIcon",
                                                        "UI/ABFileConfigSkill", "UI/ABFileConfigUI"};
    using Row = std::shared_ptr<ClientFramework::UIABConfigClass>;
    // Empties the tables, then reads all four in order.
    void LoadUIConfig();
    void LoadUIConfigByName(const std::string& name);
    void Clear();
    // A failed lookup is logged (with the script stack) and gives nothing.
    Row GetUIConfig(UIConfigTypeEnum type, int32_t id) const { return GetUIConfig(int32_t(type), id); }
    Row GetUIConfig(int32_t type, int32_t id) const;
    // By asset name over every table (the first row loaded with the name); nothing is logged.
    Row GetUIConfig(const std::string& assetName) const;
    std::string GetUIConfigName(UIConfigTypeEnum type, int32_t id) const;
    size_t TableCount() const { return configDicList.size(); }

    void Start() override { SetMatchWidthOrHeight(); }

    // The match rule for a screen: 1 (match the height) when the screen is at least as wide as
    // the reference ratio, else 0. Scales of 0 are logged and read as 1.
    struct ScreenScales {
        float width = 1, height = 1, match = 1;
    };
    static ScreenScales ScalesFor(float referenceWidth, float referenceHeight);

private:
    void SetMatchWidthOrHeight();
    static void FindRoot(engine::GameObject* canvasObj);
    static void BuildRoot();
    static void AttachTo(engine::GameObject* guiRoot);
    static void EnsureEventSystem();

    using Table = std::map<int32_t, Row>;
    std::vector<std::optional<Table>> configDicList;
    std::map<std::string, Row> configAssetNameList;

    friend struct UIManagerState;
    static engine::Ref<UIManager> m_Instance;
    static engine::Ref<engine::GameObject> m_UICanvasObj;
    static engine::Ref<engine::Canvas> m_UICanvas;
    static engine::Ref<engine::CanvasScaler> m_CanvasScaler;
    static engine::Ref<engine::Camera> m_UICam;
    static engine::Ref<engine::EventSystem> m_EventSystem;
    static engine::Ref<engine::GameObject> m_GUIRoot;
    static float m_fScreenWidthScale;
    static float m_fScreenHeightScale;
};

// Re-applies the match rule every frame to the first canvas scaler on its node or below.
class UpdateMatchWidthOrHeight : public engine::Behaviour {
public:
    void Update() override;
};

// Keeps its rectangle at a fixed aspect ratio each time it is enabled: the height follows the
// width (BaseOnWidth), or the width the height.
class RectFixedScale : public engine::Behaviour {
public:
    glm::vec2 StandSize{1.0f, 1.0f};
    bool BaseOnWidth = true;

    void Awake() override;
    void OnEnable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    engine::Ref<engine::RectTransform> m_rect;
};

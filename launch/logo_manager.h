#pragma once
// The launcher scene "Scenes_Launcher": its LogoManager makes sure the UI root exists, applies
// the saved graphics level and lets the update begin: after the logo panel on the first launch
// of the process, at once on every later return. UI_Logo_Panel sits on the local logo panel
// "UIPrefab/UI_Logo_Panel" until the update component closes it.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/object.h"

class UI_Logo_Panel;

class LogoManager : public engine::Behaviour {
public:
    static constexpr const char* kLogoPanel = "UIPrefab/UI_Logo_Panel";
    static constexpr const char* kGameSettingKey = "GameSetting";
    static constexpr int32_t kDefaultGraphicLevel = 2;

    // First launch of the process; false after the first launcher start.
    static bool isFirst;
    engine::Ref<engine::GameObject> m_ResourceUpdate;
    engine::Ref<UI_Logo_Panel> m_LogoUI;

    // The level "GameSetting" holds: none when the setting is absent or not a JSON object in a
    // text (damaged data counts as absent), its "GraphicLevel", else 2.
    static std::optional<int32_t> SavedGraphicLevel();
    // Registers "Scenes_Launcher" (this component and the inactive update object
    // "ResourceUpdate") and, when nothing else did, an empty "Scenes_Login".
    static void RegisterScenes();

    void Start() override;
    void OnDestroy() override;

private:
    void ActivateUpdate();
};

class UI_Logo_Panel : public engine::Behaviour {
public:
    static UI_Logo_Panel* GetInst() { return m_Instance.get(); }
    void CloseUI();
    void AnimationBegin() {}
    void AnimationEnd() {}
    void AnimationShow() {}

    void Start() override;
    void OnDestroy() override;

private:
    static engine::Ref<UI_Logo_Panel> m_Instance;
};

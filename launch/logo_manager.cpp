/*
 * Starts the launcher scene and decides when the update object becomes active. On the first launch
 * the logo panel is requested and the update follows one second after it arrives; later starts
 * activate it at once. RegisterScenes builds the two objects and links them, and the panel
 * publishes itself through m_Instance so that others can close it.
 */
#include "launch/logo_manager.h"

#include <exception>

#include "core/player_prefs.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/world.h"
#include "launch/debug_config.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"
#include "ui/panel_manager.h"
#include "ui/ui_manager.h"

bool LogoManager::isFirst = true;
engine::Ref<UI_Logo_Panel> UI_Logo_Panel::m_Instance;

std::optional<int32_t> LogoManager::SavedGraphicLevel() {
    bool has = PlayerPrefsX::HasKey(kGameSettingKey);
    engine::Log::Info(std::string("===> LogoManager start PlayerPrefsX GameSetting ") + (has ? "True" : "False"));
    if (!has) return std::nullopt;
    try {
        std::optional<PlayerPrefsX::Json> stored = PlayerPrefsX::Get(kGameSettingKey);
        if (!stored) return std::nullopt;
        // The setting may be stored as a JSON string or as a document; turning both into text lets
        // one parse handle them.
        std::string text = stored->is_string() ? stored->get<std::string>() : stored->dump();
        engine::Log::Info("===> LogoManager start GameSetting: " + text);
        PlayerPrefsX::Json setting = PlayerPrefsX::Json::parse(text);
        if (!setting.is_object()) throw std::invalid_argument("not a JSON object");
        int32_t level = kDefaultGraphicLevel;
        if (auto it = setting.find("GraphicLevel"); it != setting.end()) {
            try {
                // A value ReadInteger throws on keeps level at 2, so the setting still counts; the
                // outer catch gives no level at all.
                level = DebugConfig::ReadInteger(*it);
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("[LogoManager]GraphicLevel taken as absent: ") + e.what());
            }
        }
        return level;
    } catch (const std::exception& e) {
        // A damaged setting is taken as no setting: the start goes on.
        engine::Log::Warning(std::string("[LogoManager]GameSetting is unreadable, taken as absent: ") + e.what());
        return std::nullopt;
    }
}

void LogoManager::Start() {
    UIManager::GetInst();
    if (std::optional<int32_t> level = SavedGraphicLevel()) {
        engine::Log::Info("===> LogoManager start lv: " + std::to_string(*level));
        if (auto& apply = LaunchHooks::Get().applyGraphicLevel)
            apply(*level);
        else
            engine::Log::Info("[LogoManager]no device tool to apply the graphics level");
    }
    if (isFirst) {
        engine::Ref<LogoManager> self(this);
        ClientFramework::PanelManager::CreatePanel(kLogoPanel, [self](engine::GameObject* panel) {
            // The panel may arrive after the launcher was destroyed; the Ref is empty then.
            if (!self || !panel) return;
            self->m_LogoUI = engine::Ref<UI_Logo_Panel>(panel->GetComponent<UI_Logo_Panel>());
            // The launcher is passed as a parameter, not captured: parameters are copied into the
            // coroutine's frame, while captures would die with this lambda during the one-second
            // wait.
            auto activateLater = [](engine::Ref<LogoManager> owner) -> engine::Task {
                co_await engine::WaitForSeconds(1.0);
                if (owner) owner->ActivateUpdate();
            };
            self->StartCoroutine(activateLater(self));
        }, true);
    } else {
        ActivateUpdate();
    }
    isFirst = false;
}

void LogoManager::ActivateUpdate() {
    if (m_ResourceUpdate && !m_ResourceUpdate->activeSelf()) m_ResourceUpdate->SetActive(true);
}

void LogoManager::OnDestroy() {
    m_ResourceUpdate.reset();
    // Ends a pending one-second wait, so it cannot go on to activate the update after the launcher
    // is gone.
    StopAllCoroutines();
}

void LogoManager::RegisterScenes() {
    engine::SceneManager::Register("Scenes_Launcher", [](engine::Scene&) {
        auto* update = engine::GameObject::Create("ResourceUpdate");
        // Made inactive before the component is attached; ActivateUpdate switches it on.
        update->SetActive(false);
        update->AddComponent<ResourceUpdateModule>();
        auto* launcher = engine::GameObject::Create("Launcher")->AddComponent<LogoManager>();
        launcher->m_ResourceUpdate = engine::Ref<engine::GameObject>(update);
    });
    if (!engine::SceneManager::IsRegistered("Scenes_Login")) engine::SceneManager::Register("Scenes_Login", [](engine::Scene&) {});
}

void UI_Logo_Panel::Start() {
    m_Instance = engine::Ref<UI_Logo_Panel>(this);
    engine::Log::Info("Start International.");
    for (engine::Transform* child : gameObject()->transform()->children()) child->gameObject()->SetActive(false);
}

void UI_Logo_Panel::OnDestroy() {
    // A newer panel may have taken m_Instance already; clearing it unconditionally would lose that
    // one.
    if (m_Instance.get() == this) m_Instance.reset();
}

void UI_Logo_Panel::CloseUI() { ClientFramework::PanelManager::ClosePanelUI(gameObject(), true); }

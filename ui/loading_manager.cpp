/*
 * Puts up and takes down what covers a scene switch, either a loading panel in its own scene or a
 * fade. Start and Complete pick the matching static tasks; the scene kind keeps its state in one
 * process-wide LoadingScreen record and not in the manager. A panel request carries a generation
 * number, and Abort raises that number so that a panel arriving afterwards is closed instead of
 * kept. CompleteScene goes through Abort, so it also copes with a panel that has not arrived yet.
 */
#include "ui/loading_manager.h"

#include <memory>

#include "core/util_call.h"
#include "engine/world.h"
#include "ui/fade_in_out.h"
#include "ui/message_box.h"
#include "ui/panel_manager.h"
#include "ui/ui_manager.h"

namespace {

// The loading screen outlives the manager that opened it; a screen still on its way belongs to
// the request of its generation, and Abort makes a late one close itself.
struct LoadingScreen {
    engine::Ref<engine::GameObject> panel;
    bool arriving = false;
    uint64_t generation = 0;
};

LoadingScreen& Screen() {
    static LoadingScreen screen;
    return screen;
}

[[maybe_unused]] const bool g_screenReset = engine::World::AddProcessReset([] { Screen() = LoadingScreen{}; });

engine::Task Nothing() { co_return; }

}  // namespace

engine::GameObject* LoadingManager::uLoadingObject() { return Screen().panel.get(); }

// Reads the members here, before any waiting; the tasks are static and get the duration by value,
// so none of them holds this manager.
engine::Task LoadingManager::Start() const {
    switch (LoadingType) {
        case DisplayLoadingType::Scene: return StartScene();
        case DisplayLoadingType::Fade: return StartFade(FadeDuration);
    }
    return Nothing();
}

engine::Task LoadingManager::Complete() const {
    switch (LoadingType) {
        case DisplayLoadingType::Scene: return CompleteScene();
        case DisplayLoadingType::Fade: return CompleteFade(FadeDuration);
    }
    return Nothing();
}

engine::Task LoadingManager::StartScene() {
    engine::Scene* scene = engine::SceneManager::GetSceneByName(LOADING_SCENENAME);
    if (!scene) scene = engine::SceneManager::CreateScene(LOADING_SCENENAME);
    engine::SceneManager::SetActiveScene(scene);
    // The box on screen closes; the last pushed one comes back at once.
    if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->CloseUI();
    LoadingScreen& s = Screen();
    if (s.panel) co_return;
    if (!s.arriving) {
        s.arriving = true;
        // Say this request gets 1: Abort makes the count 2, the late panel finds 1 against 2 and
        // closes, and the next start takes 3.
        uint64_t generation = ++s.generation;
        ClientFramework::PanelManager::CreatePanel(
            kPanelPath,
            [generation](engine::GameObject* panel) {
                LoadingScreen& now = Screen();
                if (generation != now.generation) {
                    ClientFramework::PanelManager::ClosePanelUI(panel, false);
                    return;
                }
                now.panel = panel;
                now.arriving = false;
            },
            false);
    }
    // A second start while the screen is on its way waits for the same one.
    co_await engine::WaitUntil([] { return Screen().panel || !Screen().arriving; });
}

engine::Task LoadingManager::StartFade(float seconds) {
    if (UI_FadeInOut_Manager::IsExist()) UI_FadeInOut_Manager::GetInst()->CloseUI();
    // Owned by both the callback and the wait, so a callback that comes after the task is gone
    // still writes to live memory.
    auto done = std::make_shared<bool>(false);
    UI_FadeInOut_Manager::GetInst()->FadeIn(seconds, {}, [done] { *done = true; });
    auto faded = [done] { return *done; };
    co_await engine::WaitUntil(faded);
}

engine::Task LoadingManager::CompleteFade(float seconds) {
    auto done = std::make_shared<bool>(false);
    UI_FadeInOut_Manager::GetInst()->FadeOut(seconds, {}, [done] { *done = true; });
    auto faded = [done] { return *done; };
    co_await engine::WaitUntil(faded);
    if (UI_FadeInOut_Manager::IsExist()) UI_FadeInOut_Manager::GetInst()->CloseUI();
}

engine::Task LoadingManager::CompleteScene() {
    if (engine::Scene* scene = engine::SceneManager::GetSceneByName(LOADING_SCENENAME)) engine::SceneManager::UnloadSceneAsync(scene);
    Abort();
    if (UIManager* ui = UIManager::GetInst()) ui->Reset();
    co_return;
}

void LoadingManager::Abort() {
    LoadingScreen& s = Screen();
    if (engine::GameObject* panel = s.panel.get()) ClientFramework::PanelManager::ClosePanelUI(panel, false);
    s.panel.reset();
    s.arriving = false;
    // Raised even with nothing open; only equality with a request's number matters.
    ++s.generation;
}

void UI_Loading_Update::Update() { ClientFramework::CallMethod(gameObject()->name(), "Update"); }

void UI_Loading_Update::OnDisable() { ClientFramework::CallMethod(gameObject()->name(), "Close"); }

/*
 * Holds one process-wide set of callable hooks and fills them with adapters to the loading manager
 * and the audio manager. Callers reach the set through Get; until InstallClientServices has run,
 * the hooks are empty std::function objects, and calling one directly would throw.
 */
#include "world/world_hooks.h"

#include "core/facade.h"
#include "device/audio_manager.h"
#include "ui/loading_manager.h"

WorldHooks& WorldHooks::Get() {
    static WorldHooks hooks;
    return hooks;
}

namespace {

// Adapts a LoadingManager of its own to the screen interface, so each presentation keeps its own
// type and fade time. A type other than Fade is shown as Scene.
class LoadingPresentation : public ISceneLoadingScreen {
public:
    LoadingPresentation(Type type, float fadeDuration) {
        m_manager.LoadingType = type == Fade ? DisplayLoadingType::Fade : DisplayLoadingType::Scene;
        m_manager.FadeDuration = fadeDuration;
    }
    engine::Task Start() override { return m_manager.Start(); }
    engine::Task Complete() override { return m_manager.Complete(); }

private:
    LoadingManager m_manager;
};

}  // namespace

void WorldHooks::InstallClientServices() {
    WorldHooks& h = Get();
    h.makeLoadingScreen = [](ISceneLoadingScreen::Type type, float fadeDuration) -> std::unique_ptr<ISceneLoadingScreen> {
        return std::make_unique<LoadingPresentation>(type, fadeDuration);
    };
    h.abortLoadingScreen = [] { LoadingManager::Abort(); };

    // Looks the manager up at each call instead of keeping a pointer, so the hooks can be
    // installed before it exists. Sound hooks that use it do nothing, or return null, while the
    // lookup finds none.
    auto manager = [] { return AppFacade::Instance().GetManager<AudioManager>(ManagerName::AudioMgr); };
    h.setAudioListenerPos = [](const glm::vec3& p) { AudioManager::SetAudioListenerPosCameraModule(p); };
    h.playSoundAt = [manager](int32_t id, const glm::vec3& p, float maxDistance) -> engine::AudioSource* {
        AudioManager* audio = manager();
        return audio ? audio->Play(SoundType::SE, id, p, maxDistance) : nullptr;
    };
    h.stopSound = [manager](engine::AudioSource* source) {
        if (AudioManager* audio = manager()) audio->Stop(source);
    };
    h.playSound = [manager](int32_t id) {
        if (AudioManager* audio = manager()) audio->Play(SoundType::SE, id);
    };
    h.resetAudioListener = [] {
        AudioManager::SetAudioListenerPos(glm::vec3(0.0f));
        AudioManager::CameraModuleMode = true;
    };
}

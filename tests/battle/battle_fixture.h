#pragma once
// A game manager with the pool and timeline modules (registered with the facade, so the
// battle finds them as at run time), templates built in code, and frames of 1/60 s.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/velt_battle_engine.h"
#include "battle/velt_cmt_base.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/timeline_module.h"
#include "device/audio_manager.h"
#include "resources/pool_module.h"
#include "tests/resources/resource_fixture.h"
#include "world/camera_module.h"

namespace battle_test {

// A command that writes what happens to it into a shared journal.
class RecordingCommand : public VeltCmtBase {
public:
    static std::vector<std::string>* journal;
    void Play() override {
        VeltCmtBase::Play();
        Note("play");
    }
    void Stop(bool force) override {
        VeltCmtBase::Stop(force);
        Note(force ? "stop!" : "stop");
    }
    void Show(bool show) override { Note(show ? "show" : "hide"); }
    void OnPause(bool pause) override {
        VeltCmtBase::OnPause(pause);
        Note(pause ? "pause" : "resume");
    }
    void Note(const std::string& what) {
        if (!journal) return;
        auto* timeline = m_kTimeLineCtrl.get();
        journal->push_back(name() + " " + what + " " + std::to_string(timeline ? timeline->GetCurrentFrame() : -1));
    }
};

// Throws on every Play.
class FailingCommand : public VeltCmtBase {
public:
    void Play() override { throw std::runtime_error("no such slot"); }
};

class BattleFixture : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        // The battle's own roots, as at run time.
        engine::DestroyImmediate(actorRoot);
        engine::DestroyImmediate(skillRoot);
        actorRoot = skillRoot = nullptr;
        AssetBundleModule::Hooks().actorRoot = [] { return VeltBattleEngine::GetActorRoot(); };
        AssetBundleModule::Hooks().skillRoot = [] { return VeltBattleEngine::GetSkillRoot(); };
        static const bool registered = [] {
            VeltCmtBase::RegisterCommand<RecordingCommand>("RecordingCommand");
            VeltCmtBase::RegisterCommand<FailingCommand>("FailingCommand");
            return true;
        }();
        (void)registered;
        auto& makers = ClientFramework::GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("PoolModule", [] { return std::make_shared<GameBase::PoolModule>(); });
        if (withCameraModule) makers.emplace_back("CameraModule", [] { return std::make_shared<CameraModule>(); });
        makers.emplace_back("TimelineModule", [] { return std::make_shared<TimelineModule>(); });
        host = engine::GameObject::Create("GameManager");
        gm = host->AddComponent<ClientFramework::GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gm);
        RecordingCommand::journal = &journal;
        Step();
        log.Clear();
    }
    void TearDown() override {
        RecordingCommand::journal = nullptr;
        AppFacade::Shutdown();
        ClientFramework::GameManager::ModuleMakers().clear();
        ResourceFixture::TearDown();
    }
    GameBase::PoolModule& Pools() { return *VeltBattleEngine::Pools(); }
    // The audio manager over a sound table without rows.
    void StartAudio() {
        Start({{"lua_config_ui", {{"AudioConfig.json.bytes", R"({"id": []})"}}}});
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_ui", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        AppFacade::Instance().AddManager<AudioManager>(ManagerName::AudioMgr)->Init();
    }
    TimelineModule& Timelines() { return *VeltBattleEngine::Timelines(); }

    // An inactive template object (what a bundle's template is to a pool).
    engine::GameObject* Template(const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetActive(false);
        templates.emplace_back(go);
        return go;
    }
    // A timeline template with recording commands of (start, end) seconds, named c0, c1, ...
    // configure runs before the pool makes its first instance.
    engine::GameObject* TimelineTemplate(const std::string& name, int length, const std::vector<std::pair<float, float>>& commands,
                                         const std::function<void(VeltCmtTimeLineCtrl&)>& configure = nullptr) {
        engine::GameObject* go = Template(name);
        auto* timeline = go->AddComponent<VeltCmtTimeLineCtrl>();
        timeline->Length = length;
        for (size_t i = 0; i < commands.size(); ++i) {
            engine::GameObject* child = engine::GameObject::Create("c" + std::to_string(i));
            child->transform()->SetParent(go->transform(), false);
            auto* command = child->AddComponent<RecordingCommand>();
            command->Start = commands[i].first;
            command->End = commands[i].second;
            timeline->TimeLines.emplace_back(command);
        }
        if (configure) configure(*timeline);
        Pools().CreatePool(name, go, 1, false, VeltBattleEngine::GetSkillRoot()->transform());
        return go;
    }
    // One action of the timeline module: two scaled fixed steps.
    void Action(int n = 1) { Step(2 * n); }

    bool withCameraModule = false;  // set before SetUp
    engine::GameObject* host = nullptr;
    ClientFramework::GameManager* gm = nullptr;
    std::vector<std::string> journal;
    std::vector<engine::Ref<engine::GameObject>> templates;
};

inline std::vector<std::string>* RecordingCommand::journal = nullptr;

}  // namespace battle_test

#pragma once
// A scene scheduler on a host object, built-in scenes that count their builds, and a loading
// presentation that records what the scheduler asked of it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "tests/resources/bundle_fixture.h"
#include "world/scene_scheduler.h"
#include "world/world_hooks.h"

namespace testing_support {

struct LoadingRecord {
    std::vector<ISceneLoadingScreen::Type> made;
    int started = 0, completed = 0;
};

class RecordingScreen : public ISceneLoadingScreen {
public:
    explicit RecordingScreen(LoadingRecord& record) : m_record(record) {}
    engine::Task Start() override {
        ++m_record.started;
        co_return;
    }
    engine::Task Complete() override {
        co_await engine::NextFrame();
        ++m_record.completed;
    }

private:
    LoadingRecord& m_record;
};

class SchedulerFixture : public BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        WorldHooks::Get().makeLoadingScreen = [this](ISceneLoadingScreen::Type type, float) {
            loading.made.push_back(type);
            return std::make_unique<RecordingScreen>(loading);
        };
        host = engine::GameObject::Create("GameManager");
        scheduler = host->AddComponent<SceneSchedulerNative>();
    }
    void TearDown() override {
        WorldHooks::Get() = {};
        engine::SceneManager::ClearRegistry();
        BundleFixture::TearDown();
    }
    void Customize(engine::DeviceProfile& p) override { p.systemMemoryMB = memoryMB; }

    // A built-in scene with one root per name (the first root carries a main camera when asked).
    void DefineScene(const std::string& name, std::vector<std::string> roots, bool camera = false) {
        engine::SceneManager::Register(name, [this, name, roots, camera](engine::Scene&) {
            ++builds[name];
            buildOrder.push_back(name);
            for (size_t i = 0; i < roots.size(); ++i) {
                auto* go = engine::GameObject::Create(roots[i]);
                if (i == 0 && camera) {
                    go->SetTag("MainCamera");
                    go->AddComponent<engine::Camera>();
                }
            }
        });
    }
    // Steps until the running switch has ended (at most maxFrames).
    int StepUntilIdle(int maxFrames = 200) {
        int frames = 0;
        while (SceneSchedulerNative::IsBusy() && frames < maxFrames) {
            Step();
            ++frames;
        }
        return frames;
    }
    void Goto(int alias, SceneSchedulerImpl::Contributor contributor = nullptr, float ratio = 0) {
        SceneSchedulerNative::Goto(alias, nullptr, nullptr, std::move(contributor), ratio);
    }
    bool Visible(const std::string& path) {
        engine::GameObject* go = SceneSchedulerNative::Find(path);
        return go && go->activeInHierarchy();
    }

    int memoryMB = 512;  // Low: collections only when asked
    engine::GameObject* host = nullptr;
    SceneSchedulerNative* scheduler = nullptr;
    LoadingRecord loading;
    std::map<std::string, int> builds;
    std::vector<std::string> buildOrder;
};

}  // namespace testing_support

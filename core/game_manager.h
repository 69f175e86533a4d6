#pragma once
// The heartbeat of the client: the game-module registry and its fixed 1/60 s steps on unscaled
// and scaled time, the time scale, pause and resume, the SDK session flags, the Lua start of
// each launch cycle and the reset that ends it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/game_module.h"
#include "engine/clock.h"
#include "engine/task.h"

class NormalScriptTimer;
class ScalableScriptTimer;

namespace ClientFramework {

class GameManager : public Manager {
public:
    // The seven modules live in folders above this one; the client installs their makers in
    // registration order before the game manager is created.
    using ModuleMaker = std::pair<std::string, std::function<std::shared_ptr<GameModule>()>>;
    static std::vector<ModuleMaker>& ModuleMakers();

    void RegisterGameModule(const std::string& sName, std::shared_ptr<GameModule> kModule);
    // The module under the name; an unknown name is an error and yields nothing.
    GameModule* GetGameModule(const std::string& sName) const;
    template <class T>
    T* GetGameModule(const std::string& sName) const { return dynamic_cast<T*>(GetGameModule(sName)); }
    const std::vector<std::pair<std::string, std::shared_ptr<GameModule>>>& GameModuleList() const { return m_modules; }

    int32_t GetLogicFrame() const;
    int32_t GetBattleLogicFrame() const;
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_fTimeScale; }
    void Init();
    // Runs the online check, then the callback (a script function) without arguments.
    void CheckIAPConn(std::function<void()> callback);
    // The Lua start of this launch cycle (at most once per cycle).
    void OnInitialize();
    void Init_Start() { OnInitialize(); }
    // The reset that ends a launch cycle; its caller runs it nested and waits for it.
    engine::Task Reset();

    uint64_t CurUnscaledFrame = 0;
    float UnscaledElsp = 0;
    uint64_t CurScaledFrame = 0;
    float ScaledElsp = 0;
    int64_t pauseTime = engine::Clock::LocalNowMillis();  // local milliseconds; the creation time until a pause

    static float ExecuteFrameTime;
    static float LoicFrameTime;
    static float m_fTimeScale;
    static bool initialize;
    static bool isAppPaused;
    static bool IsPrivacyOk;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    engine::Task RunLuaStartNextFrame();
    engine::Task RunOnlineCheck(std::function<void()> callback);
    std::vector<std::pair<std::string, std::shared_ptr<GameModule>>> m_modules;
};

}  // namespace ClientFramework

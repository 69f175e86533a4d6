#pragma once
// The base of the scene controllers that show characters: the scene's dolls under their key
// (node name + "_doll"), loaded asynchronously and released at once or, while still loading, as
// soon as their model has arrived; and one timer list advanced every frame with the scaled frame
// time, through which the controller and the scripts schedule one-shot, repeating and delayed
// repeating callbacks.
#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/object.h"
#include "world/doll_control.h"

class BubbleInfo;

// A controller's timer as the scripts hold it: they may stop it.
class SceneTimer : public GameBase::Timer, public engine::Object {
public:
    using GameBase::Timer::Timer;
};

class SceneDollBase : public engine::Behaviour {
public:
    using Callback = std::function<void()>;

    // Drops every timer (pending callbacks never run).
    void ReleaseAll();
    // Once, delay seconds from now.
    void SetDelayTimeCallback(float delay, Callback callback);
    // At the next advance, then every period, until the timers are cleared.
    std::shared_ptr<SceneTimer> SetCDTimeCallback(float period, Callback callback);
    // As SetCDTimeCallback, the first run delay seconds from now.
    void SetCDTimeCallbackWithDelay(float delay, float period, Callback callback);
    GameBase::TimerMgr& timers() { return m_kTimerMgr; }

    // ---- dolls, for the derived controllers ----
    // The doll under nodeName + "_doll": the one there (no load, no callback), else a new one.
    DollControl* AddModelDollAsync(const std::string& modelName, int32_t modelScale, const std::string& nodeName, engine::Transform* root,
                                   const glm::vec3& pos, DollTypeEnum type, bool addNav, bool uiShow, bool addCollider,
                                   DollControl::LoadAction onLoaded);
    // Takes the doll out of the map; a doll still loading is released once its model is there,
    // one whose model is there only when release is set.
    void RemoveModelDoll(const std::string& name, bool appendSuffix, bool release);
    // Releases every doll of the map (the removal list stays).
    void ClearAllModeDoll();
    // Releases the dolls of the removal list whose model has arrived.
    void UpdateRemoveDoll();
    DollControl* FindDoll(const std::string& key) const;
    const std::map<std::string, engine::Ref<DollControl>>& Dolls() const { return m_DollCtrlDic; }
    size_t RemoveListSize() const { return m_DollCtrlRemoveList.size(); }
    static constexpr const char* DollSuffix = "_doll";

    // The per-frame and destruction steps; controllers that override them call these.
    void Update() override;
    void OnDestroy() override;

protected:
    SceneDollBase() = default;
    SceneDollBase(const SceneDollBase& other) : engine::Behaviour(other) {}

    std::map<std::string, engine::Ref<DollControl>> m_DollCtrlDic;
    std::vector<engine::Ref<DollControl>> m_DollCtrlRemoveList;
    GameBase::TimerMgr m_kTimerMgr;

private:
    std::shared_ptr<SceneTimer> Schedule(float trigger, float hold, float interval, Callback callback);
};

// The base of the controllers whose dolls carry chat bubbles.
class SceneCharCtrl : public SceneDollBase {
public:
    SceneCharCtrl() = default;
    SceneCharCtrl(const SceneCharCtrl& other) : SceneDollBase(other), BubbleUIOffset(other.BubbleUIOffset) {}

    glm::vec3 BubbleUIOffset{0, 2, 0};
    // Back to an empty controller that stays alive.
    virtual void Clear();

    // The doll stored under dollId + "_doll", or none.
    DollControl* _GetDoll(const std::string& dollId) const { return FindDoll(dollId + DollSuffix); }
    // Removes the id's pending hide timer from the timers.
    void _ClearTimer(const std::string& dollId);
    // The id's chat bubble, made on the doll's node on first request; none without a doll.
    BubbleInfo* GetBubbleInfo(const std::string& dollId);
    void RemoveBubbleInfo(const std::string& dollId);
    // A word in the id's bubble, removed hideTime seconds later when hideTime > 0.
    void ShowPlayerQuickChat(const std::string& dollId, const std::string& word, float hideTime);
    void Deserialize(const nlohmann::json& fields) override;

private:
    std::map<std::string, engine::Ref<BubbleInfo>> _bubbleDic;
    std::map<std::string, GameBase::TimerMgr::TimerPtr> _bubbleTimers;
};

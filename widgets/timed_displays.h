/*
 * Declares components that Update and delayed callbacks move forward. Their settings are public
 * and can be filled by Deserialize, while pools, timers and cached references are private and come
 * into being at run time. References to other objects are held as Ref, which reads as null once
 * the target is gone, so users test them before each use.
 */
#pragma once
// UI content shown over time: pooled items one at a time at a minimum interval, a minutes and
// seconds count-down, a word revealed letter by letter, and a ticker of text copies.
#include <memory>
#include <string>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/object.h"
#include "engine/tween/ui_tween.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "resources/pool_module.h"
#include "widgets/widget_delegate.h"

class UIDisplayOneByOne : public engine::Behaviour {
public:
    UIDisplayOneByOne() = default;
    // A copy takes the settings only; OnShowItem, the pool, the queue and the timers start fresh,
    // so two displays do not share a pool.
    UIDisplayOneByOne(const UIDisplayOneByOne& o);

    engine::Ref<engine::GameObject> Prefab;
    float MiniInterval = 0;
    // Seconds until a shown item is recycled by itself; at 0 or below it stays until the next one
    // is shown or Recycle is called.
    float AutoRecycleTime = -1;
    Widgets::Delegate<engine::GameObject*> OnShowItem;

    void ShowOne();
    void Recycle(engine::GameObject* item);
    engine::GameObject* current() const { return _prev.get(); }
    // Counts the requests still waiting, without the item on show.
    int queueCount() const { return _queueCount; }
    GameBase::GameObjectPool* pool() const { return _pool.get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void _ShowNext();
    void ScheduleShow(float seconds);
    std::unique_ptr<GameBase::GameObjectPool> _pool;
    float _prevShowTime = 0;
    int _queueCount = 0;
    engine::Ref<engine::GameObject> _prev;
    GameBase::TimerMgr::TimerPtr _prevTimer;
    GameBase::TimerMgr _timerMgr;
    // Tells the initial _prevShowTime of 0 from a real show. Without it, a first request at 0.5 s
    // with MiniInterval 2 would wait 1.5 s.
    bool m_shownOnce = false;
};

class UITimer : public engine::Behaviour {
public:
    float LeftTime = 0;
    bool AutoStart = false;
    bool isEnable = false;

    void Awake() override;
    // This replaces any isEnable value set before Start ran.
    void Start() override { isEnable = AutoStart; }
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    static std::string Format(float seconds);

private:
    engine::Ref<engine::Text> _text;
};

class uTweenTextWord : public engine::UITweener {
public:
    std::string ShowWord;
    float from = 0, to = 0;
    float value = 0;

    static uTweenTextWord* Begin(engine::Text* text, float from, float to, float duration, float delay);
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    engine::Ref<engine::Text> mText;
};

class UIAutoScrollText : public engine::Behaviour {
public:
    engine::Ref<engine::Text> chatText;
    engine::Ref<engine::Transform> content, bornPoint, gonePoint;
    std::vector<std::string> tempText;
    int currentIndex = 0;

    void Start() override;
    void Update() override;
    void DoSomething() { Show("New tewtewetwetwet"); }
    // Null until the first copy has arrived, and again while a later one is on its way in.
    engine::Text* currentText() const { return m_current.get(); }
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void Show(const std::string& text);
    GameBase::TimerMgr mTimeMgr;
    engine::Ref<engine::Text> m_current;
};

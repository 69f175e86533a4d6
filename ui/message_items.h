#pragma once
// Transient notices of script panels: an animated message item that hides or destroys itself
// and calls a script function when its animation ends, and a display queue of pooled pop-up
// items from one template, a bounded number at a time, each for a set time, the oldest
// replaced early while more wait.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/lua/refs.h"
#include "engine/object.h"

#include "engine/anim/animation.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

enum class CompleteEventTypeEnum : int32_t { None = 0, Hide = 1, Destory = 2 };

class UI_MessageInfo_Update : public engine::Behaviour {
public:
    UI_MessageInfo_Update() = default;
    UI_MessageInfo_Update(const UI_MessageInfo_Update& o);

    engine::Ref<engine::Image> m_Image_BG;
    engine::Ref<engine::Text> m_Text;
    engine::Ref<engine::Animation> m_ani;
    engine::Ref<engine::Image> m_ImageIcon, m_ImageTask, m_ImageHead;
    engine::Ref<engine::Button> m_Button;
    CompleteEventTypeEnum m_CompleteType = CompleteEventTypeEnum::None;
    engine::lua::LuaFunction m_luaFunc;

    void SetMessageInfoText(const std::string& text);
    void SetMessageInfoIcon(int32_t type, int32_t id) { SetIcon(m_ImageIcon.get(), type, id); }
    void SetMessageTaskIcon(int32_t type, int32_t id) { SetIcon(m_ImageTask.get(), type, id); }
    void SetMessageHeadIcon(int32_t id) { SetIcon(m_ImageHead.get(), 1, id); }
    void SetMessageButton(int32_t, const engine::lua::LuaFunction&) {}
    void SetCompleteFunc(engine::lua::LuaFunction fn) { m_luaFunc = std::move(fn); }
    // The end-of-animation step.
    void FinishEvent();

    void Awake() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    static void SetIcon(engine::Image* image, int32_t type, int32_t id);
    // The end step ran for the current play: a None item stays active after its animation, and
    // its script function is called once per play, not on every later frame.
    bool m_finished = false;
};

class UIReplaceDisplayItem : public engine::Behaviour {
public:
    struct Record {
        engine::Ref<engine::GameObject> ItemGo;
        float StartTime = 0;
        std::shared_ptr<GameBase::Timer> Timer;
    };
    using ItemAction = std::function<void(engine::GameObject*)>;

    UIReplaceDisplayItem() = default;
    UIReplaceDisplayItem(const UIReplaceDisplayItem& o)
        : Behaviour(o), MaxCount(o.MaxCount), RemainSeconds(o.RemainSeconds), MinSeconds(o.MinSeconds), Prefab(o.Prefab) {}

    int32_t MaxCount = 1;
    float RemainSeconds = 2.0f;
    float MinSeconds = 0.5f;
    engine::Ref<engine::GameObject> Prefab;
    ItemAction OnShowNext;
    ItemAction OnHide;

    void AddOne();
    void ForceHide(engine::GameObject* item);
    const std::deque<std::shared_ptr<Record>>& records() const { return _records; }
    int waitCount() const { return _waitCount; }

    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(Prefab); }

private:
    void ShowNext();
    void TryReplace();
    void Recycle(size_t index);

    std::deque<std::shared_ptr<Record>> _records;
    std::deque<std::shared_ptr<Record>> _cache;
    int _waitCount = 0;
    GameBase::TimerMgr _timerMgr;
};

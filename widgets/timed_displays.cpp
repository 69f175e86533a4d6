/*
 * Each part here turns passing time into a change on screen. The pooled display counts requests
 * and works them off one at a time, and after an item is shown a delayed call looks for the next
 * request. The count-down and the word tween rewrite the text component on their own object, one
 * from frame time and the other from the tween factor. The ticker moves copies of a template text
 * from a start point to the template's place and later on to an exit point. Callbacks that run
 * later hold a Ref and test it, since their target may be gone by then.
 */
#include "widgets/timed_displays.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/text/utf16.h"
#include "engine/ui/rect_transform.h"

namespace {

template <class T>
void ReadDisplayRef(const nlohmann::json& f, const char* key, engine::Ref<T>& out) {
    if (f.contains(key)) out = engine::Ref<T>(engine::ReferenceField<T>(f, key));
}

}  // namespace

// ---- UIDisplayOneByOne ----

UIDisplayOneByOne::UIDisplayOneByOne(const UIDisplayOneByOne& o)
    : Behaviour(o), Prefab(o.Prefab), MiniInterval(o.MiniInterval), AutoRecycleTime(o.AutoRecycleTime) {}

void UIDisplayOneByOne::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    ReadDisplayRef(f, "Prefab", Prefab);
    // A missing key keeps the present value, while a key with a value of the wrong JSON type makes
    // value() throw.
    MiniInterval = f.value("MiniInterval", MiniInterval);
    AutoRecycleTime = f.value("AutoRecycleTime", AutoRecycleTime);
}

void UIDisplayOneByOne::RemapReferences(const engine::ReferenceMap& map) { map.Remap(Prefab); }

void UIDisplayOneByOne::Awake() {
    // Without a template there is no pool, and _ShowNext then returns before it shows anything.
    if (!Prefab) return;
    _pool = std::make_unique<GameBase::GameObjectPool>(
        "_", Prefab.get(), 2,
        [](engine::GameObject* go) {
            go->transform()->SetLocalScale(glm::vec3(1.0f));
            go->transform()->SetLocalPosition(glm::vec3(0.0f));
        },
        true, transform(), false);
}

void UIDisplayOneByOne::OnDestroy() {
    // Timers go before the pool, because their callbacks hand items back to it.
    _timerMgr.Clear();
    _pool.reset();
}

void UIDisplayOneByOne::Update() { _timerMgr.OnUpdate(engine::Time::deltaTime()); }

void UIDisplayOneByOne::ShowOne() {
    // Only a request that finds the count at 0 starts the chain; further ones raise the count and
    // wait for a delayed call to _ShowNext.
    if (_queueCount++ == 0) _ShowNext();
}

void UIDisplayOneByOne::ScheduleShow(float seconds) {
    engine::Ref<UIDisplayOneByOne> self(this);
    // This call belongs to the world and not to _timerMgr, so clearing the timers does not cancel
    // it; the Ref is tested when it fires.
    engine::World::Current().CallLater(seconds, [self] {
        if (self) self->_ShowNext();
    }, false, this);
}

void UIDisplayOneByOne::_ShowNext() {
    if (_queueCount <= 0 || !_pool) return;
    const float now = engine::Time::time();
    const float since = now - _prevShowTime;
    // A single request that comes too early waits out the interval: with MiniInterval 2 and the
    // last item shown 0.5 s ago, the next try is 1.5 s away. The count is not lowered yet, so that
    // try still finds the request.
    if (_queueCount == 1 && m_shownOnce && since < MiniInterval) {
        ScheduleShow(MiniInterval - since);
        return;
    }
    if (_prev) Recycle(_prev.get());
    if (_prevTimer) {
        // The old item's timer has to end with it; left running, it could recycle the same pooled
        // object during its next use.
        _prevTimer->Stop();
        _prevTimer.reset();
    }
    --_queueCount;
    engine::GameObject* item = _pool->Spawn(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    if (!item) return;
    _prev = engine::Ref<engine::GameObject>(item);
    if (auto* rt = dynamic_cast<engine::RectTransform*>(item->transform())) rt->SetAnchoredPosition({0, 0});
    OnShowItem(item);
    _prevShowTime = now;
    m_shownOnce = true;
    if (AutoRecycleTime > 0) {
        engine::Ref<engine::GameObject> shown(item);
        engine::Ref<UIDisplayOneByOne> self(this);
        _prevTimer = _timerMgr.Wait(AutoRecycleTime, [self, shown] {
            if (self && shown) self->Recycle(shown.get());
        });
    }
    // This is scheduled even when no request is left, in which case the later call finds a count
    // of 0 and returns.
    ScheduleShow(MiniInterval);
}

void UIDisplayOneByOne::Recycle(engine::GameObject* item) {
    if (!item || !_pool) return;
    if (item == _prev.get()) _prev = {};
    // An inactive item is skipped, so one that was already handed back is not returned to the pool
    // twice.
    if (item->activeSelf()) _pool->UnSpawn(item);
}

// ---- UITimer ----

void UITimer::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    LeftTime = f.value("LeftTime", LeftTime);
    AutoStart = f.value("AutoStart", AutoStart);
}

void UITimer::Awake() { _text = engine::Ref<engine::Text>(GetComponent<engine::Text>()); }

std::string UITimer::Format(float seconds) {
    // 125.7 seconds give 125 whole ones and the text "02 : 05". Minutes do not roll over into
    // hours, so 3725 seconds read "62 : 05".
    int whole = int(std::floor(seconds));
    return fmt::format("{:02} : {:02}", whole / 60, int(std::floor(std::fmod(seconds, 60.0f))));
}

void UITimer::Update() {
    if (!isEnable || LeftTime <= 0) return;
    // The clamp makes the last step land on exactly 0, so the text ends at "00 : 00" and the test
    // above then stops further writes.
    LeftTime = std::max(0.0f, LeftTime - engine::Time::deltaTime());
    if (_text) _text->SetText(Format(LeftTime));
}

// ---- uTweenTextWord ----

void uTweenTextWord::Deserialize(const nlohmann::json& f) {
    UITweener::Deserialize(f);
    ShowWord = f.value("ShowWord", ShowWord);
    from = f.value("from", from);
    to = f.value("to", to);
}

uTweenTextWord* uTweenTextWord::Begin(engine::Text* text, float from, float to, float duration, float delay) {
    if (!text) return nullptr;
    auto* t = UITweener::Begin<uTweenTextWord>(text->gameObject(), duration);
    t->value = from;
    t->from = from;
    t->to = to;
    t->delay = delay;
    if (duration <= 0) {
        // A tween without duration has no frames to run through, so its end state is applied here
        // and the component switched off.
        t->Sample(1.0f, true);
        t->SetEnabled(false);
    }
    return t;
}

void uTweenTextWord::OnUpdate(float v, bool) {
    if (!mText) mText = engine::Ref<engine::Text>(GetComponent<engine::Text>());
    // Counts beyond the word show all of it (and below zero, none).
    value = (1 - v) * from + v * to;
    // A letter that has begun counts as shown: from 0 to 5 at factor 0.5 gives 2.5 and so 3 units.
    // The small subtraction keeps a rounding error such as 2.00005 from showing a third one.
    double count = std::ceil(double(value) - 1e-4);
    // Negative counts are caught first, because converting them to an unsigned size is undefined.
    size_t n = count <= 0 ? 0 : size_t(count);
    if (mText) mText->SetText(engine::text::Utf16Substring(ShowWord, 0, n));
}

// ---- UIAutoScrollText ----

void UIAutoScrollText::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    ReadDisplayRef(f, "chatText", chatText);
    ReadDisplayRef(f, "content", content);
    ReadDisplayRef(f, "bornPoint", bornPoint);
    ReadDisplayRef(f, "gonePoint", gonePoint);
    // Anything but an array is ignored; an array element that is not a string makes get() throw.
    if (f.contains("tempText") && f["tempText"].is_array()) tempText = f["tempText"].get<std::vector<std::string>>();
}

void UIAutoScrollText::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(chatText);
    map.Remap(content);
    map.Remap(bornPoint);
    map.Remap(gonePoint);
}

void UIAutoScrollText::Start() {
    engine::Ref<UIAutoScrollText> self(this);
    mTimeMgr.Wait(3.0f, -1.0f, 3.0f, [self] {
        if (!self || self->tempText.empty()) return;
        // The wrap is tested before the access, so three lines run 0, 1, 2, 0, and a list that has
        // become shorter since the last tick is covered too.
        if (self->currentIndex >= int(self->tempText.size())) self->currentIndex = 0;
        self->Show(self->tempText[size_t(self->currentIndex++)]);
    });
}

void UIAutoScrollText::Update() { mTimeMgr.OnUpdate(engine::Time::unscaledDeltaTime()); }

void UIAutoScrollText::Show(const std::string& text) {
    if (!chatText || !bornPoint || !content) return;
    engine::GameObject* copy = engine::Instantiate(chatText->gameObject());
    copy->transform()->SetParent(content.get(), false);
    copy->transform()->SetAsLastSibling();
    copy->transform()->SetLocalScale(glm::vec3(1.0f));
    // The world position is set after SetParent, which keeps the local values and so would move
    // the copy again.
    copy->transform()->SetPosition(bornPoint->position());
    copy->SetActive(true);
    auto* label = copy->GetComponent<engine::Text>();
    if (label) label->SetText(text);
    if (engine::Text* old = m_current.get(); old && gonePoint) {
        auto* leave = engine::UITweenPosition::Begin(old->gameObject(), 1.0f, gonePoint->position());
        leave->worldSpace = true;
        leave->from = old->transform()->position();
        engine::Ref<engine::GameObject> oldObj(old->gameObject());
        leave->onFinished.push_back([oldObj] {
            if (oldObj) engine::Destroy(oldObj.get());
        });
    }
    // No copy is current while the new one travels; it takes over when its tween has finished.
    m_current = {};
    auto* enter = engine::UITweenPosition::Begin(copy, 1.0f, chatText->transform()->position());
    // Both ends are given as world positions, so the tween must run in world space as well.
    enter->worldSpace = true;
    enter->from = bornPoint->position();
    enter->to = chatText->transform()->position();
    engine::Ref<UIAutoScrollText> self(this);
    engine::Ref<engine::Text> shown(label);
    enter->onFinished.push_back([self, shown] {
        if (self) self->m_current = shown;
    });
}

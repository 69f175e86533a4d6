/*
 * Runs transient notices by polling once a frame. A message item restarts its animation when given
 * a text; Update waits for the animation to stop, then hides or destroys the item and calls its
 * script function. The queue counts requests and turns each into a shown record, taken from the
 * cache or instantiated from Prefab. A record leaves through ForceHide, which its timer calls, or
 * through early replacement; both go through Recycle, which puts it back in the cache. _records
 * stays in order of showing, so its front is the oldest.
 */
#include "ui/message_items.h"

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/assets/template.h"
#include "engine/lua/stack.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "ui/ui_tools.h"

// ---------------- message item ----------------

UI_MessageInfo_Update::UI_MessageInfo_Update(const UI_MessageInfo_Update& o)
    : Behaviour(o),
      m_Image_BG(o.m_Image_BG),
      m_Text(o.m_Text),
      m_ani(o.m_ani),
      m_ImageIcon(o.m_ImageIcon),
      m_ImageTask(o.m_ImageTask),
      m_ImageHead(o.m_ImageHead),
      m_Button(o.m_Button),
      m_CompleteType(o.m_CompleteType) {}

void UI_MessageInfo_Update::Awake() {
    transform()->SetLocalScale({1, 1, 1});
    if (m_ImageIcon) m_ImageIcon->gameObject()->SetActive(false);
}

// Also restarts an item that is still playing: the rewind begins the animation anew, and clearing
// m_finished lets the end step run once more for this play.
void UI_MessageInfo_Update::SetMessageInfoText(const std::string& text) {
    m_finished = false;
    if (m_ani) m_ani->Rewind();
    gameObject()->SetActive(true);
    if (m_Text) m_Text->SetText(text);
    if (m_Image_BG) m_Image_BG->transform()->SetLocalPosition({0, 0, 0});
    if (m_ani) m_ani->Play();
}

void UI_MessageInfo_Update::SetIcon(engine::Image* image, int32_t type, int32_t id) {
    if (!image) return;
    image->gameObject()->SetActive(id > 0);
    if (id > 0) UITools::SetImageSprite(image, type, id);
}

void UI_MessageInfo_Update::Update() {
    // An item without m_ani gets no end step from here, and one inside an inactive hierarchy is
    // not taken for finished.
    if (m_ani && !m_finished && gameObject()->activeInHierarchy() && !m_ani->isPlaying()) FinishEvent();
}

void UI_MessageInfo_Update::FinishEvent() {
    // The flag and the hiding come before the script call, so a script function that calls
    // SetMessageInfoText shows the item again and its new play gets its own end step.
    m_finished = true;
    switch (m_CompleteType) {
        case CompleteEventTypeEnum::Destory: engine::Destroy(gameObject()); break;
        case CompleteEventTypeEnum::Hide: gameObject()->SetActive(false); break;
        default: break;
    }
    if (m_luaFunc.valid()) m_luaFunc.Call();
}

void UI_MessageInfo_Update::Deserialize(const nlohmann::json& fields) {
    using engine::ReferenceField;
    if (fields.contains("m_Image_BG")) m_Image_BG = ReferenceField<engine::Image>(fields, "m_Image_BG");
    if (fields.contains("m_Text")) m_Text = ReferenceField<engine::Text>(fields, "m_Text");
    if (fields.contains("m_ani")) m_ani = ReferenceField<engine::Animation>(fields, "m_ani");
    if (fields.contains("m_ImageIcon")) m_ImageIcon = ReferenceField<engine::Image>(fields, "m_ImageIcon");
    if (fields.contains("m_ImageTask")) m_ImageTask = ReferenceField<engine::Image>(fields, "m_ImageTask");
    if (fields.contains("m_ImageHead")) m_ImageHead = ReferenceField<engine::Image>(fields, "m_ImageHead");
    if (fields.contains("m_Button")) m_Button = ReferenceField<engine::Button>(fields, "m_Button");
    m_CompleteType = CompleteEventTypeEnum(fields.value("m_CompleteType", int32_t(m_CompleteType)));
}

void UI_MessageInfo_Update::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_Image_BG);
    map.Remap(m_Text);
    map.Remap(m_ani);
    map.Remap(m_ImageIcon);
    map.Remap(m_ImageTask);
    map.Remap(m_ImageHead);
    map.Remap(m_Button);
}

// ---------------- display queue ----------------

void UIReplaceDisplayItem::AddOne() {
    // With MaxCount 1 and MinSeconds 0.5, a request at 0.2 s after the first finds the slot taken
    // and the shown item too young, so it waits; the first Update at 0.5 s or later replaces the
    // item.
    ++_waitCount;
    if (int(_records.size()) < MaxCount)
        ShowNext();
    else
        TryReplace();
}

void UIReplaceDisplayItem::ShowNext() {
    if (_waitCount <= 0 || int(_records.size()) >= MaxCount) return;
    std::shared_ptr<Record> record;
    if (!_cache.empty()) {
        record = _cache.front();
        _cache.pop_front();
    } else {
        // Without a template the request stays counted in _waitCount.
        if (!Prefab) return;
        record = std::make_shared<Record>();
        engine::GameObject* go = engine::Instantiate(Prefab.get(), transform());
        go->transform()->SetLocalScale({1, 1, 1});
        go->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        record->ItemGo = go;
    }
    _records.push_back(record);
    record->StartTime = engine::Time::time();
    engine::GameObject* go = record->ItemGo.get();
    if (go) {
        go->transform()->SetAsLastSibling();
        go->SetActive(true);
    }
    --_waitCount;
    if (OnShowNext) OnShowNext(go);
    engine::Ref<engine::GameObject> item(go);
    engine::Ref<UIReplaceDisplayItem> self(this);
    // The timer holds handles, not raw pointers, so it does nothing when the queue or the item is
    // gone. It names the item rather than an index, because indexes shift as older records leave.
    record->Timer = _timerMgr.Wait(RemainSeconds, [self, item] {
        if (self) self->ForceHide(item.get());
    });
}

void UIReplaceDisplayItem::TryReplace() {
    while (_waitCount > 0 && !_records.empty()) {
        // The front is the oldest, so when it is too young the others are as well.
        if (engine::Time::time() - _records.front()->StartTime < MinSeconds) break;
        Recycle(0);
        ShowNext();
    }
}

void UIReplaceDisplayItem::Recycle(size_t index) {
    if (index >= _records.size()) return;
    std::shared_ptr<Record> record = _records[index];
    _records.erase(_records.begin() + std::ptrdiff_t(index));
    if (record->ItemGo) record->ItemGo->SetActive(false);
    _cache.push_back(record);
    // This timer refers to the same pooled item; left running, it would cut short the item's next
    // showing.
    if (record->Timer) {
        record->Timer->Stop();
        record->Timer = nullptr;
    }
    if (OnHide) OnHide(record->ItemGo.get());
}

void UIReplaceDisplayItem::ForceHide(engine::GameObject* item) {
    for (size_t i = 0; i < _records.size(); ++i)
        if (item && _records[i]->ItemGo.get() == item) {
            Recycle(i);
            ShowNext();
            // Recycle and ShowNext have changed _records, so the loop must not go on.
            return;
        }
}

void UIReplaceDisplayItem::Update() {
    // Timers go first: expired items free their slots for waiting requests before TryReplace
    // considers removing one early.
    _timerMgr.OnUpdate(engine::Time::deltaTime());
    TryReplace();
}

void UIReplaceDisplayItem::Deserialize(const nlohmann::json& fields) {
    MaxCount = fields.value("MaxCount", MaxCount);
    RemainSeconds = fields.value("RemainSeconds", RemainSeconds);
    MinSeconds = fields.value("MinSeconds", MinSeconds);
    if (fields.contains("Prefab")) Prefab = engine::ReferenceField<engine::GameObject>(fields, "Prefab");
}

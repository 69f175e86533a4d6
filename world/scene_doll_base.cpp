/*
 * Holds a scene's dolls by key, runs its timers and, in SceneCharCtrl, hangs chat bubbles on those
 * dolls. A doll enters the map through AddModelDollAsync and leaves it through RemoveModelDoll,
 * which parks it in the removal list if its model has not arrived. Update advances the timers
 * first and then looks through that list. Bubbles are hidden by timers from the same timer list,
 * so clearing it also cancels the pending hides.
 */
#include "world/scene_doll_base.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/world.h"
#include "ui/bubble_info.h"

void SceneDollBase::ReleaseAll() {
    m_kTimerMgr.Clear();
    ClearAllModeDoll();
}

// ---------------- dolls ----------------

DollControl* SceneDollBase::AddModelDollAsync(const std::string& modelName, int32_t modelScale, const std::string& nodeName,
                                              engine::Transform* root, const glm::vec3& pos, DollTypeEnum type, bool addNav,
                                              bool uiShow, bool addCollider, DollControl::LoadAction onLoaded) {
    std::string key = nodeName + DollSuffix;
    // An entry whose doll no longer exists reads as null here, so the model is loaded again and
    // the entry overwritten below.
    if (DollControl* there = FindDoll(key)) return there;
    glm::vec3 rot = root ? root->localEulerAngles() : glm::vec3(0.0f);
    DollControl* doll = DollControl::CreateDollAsync(modelName, modelScale, key, root, pos, rot, type, addNav, uiShow, addCollider,
                                                     std::move(onLoaded), false, 500, 500);
    m_DollCtrlDic[key] = doll;
    return doll;
}

DollControl* SceneDollBase::FindDoll(const std::string& key) const {
    auto it = m_DollCtrlDic.find(key);
    return it == m_DollCtrlDic.end() ? nullptr : it->second.get();
}

void SceneDollBase::RemoveModelDoll(const std::string& name, bool appendSuffix, bool release) {
    auto it = m_DollCtrlDic.find(appendSuffix ? name + DollSuffix : name);
    if (it == m_DollCtrlDic.end()) return;
    // The reference is copied because erasing the entry destroys the map's own. With the entry
    // gone, the same key can be loaded again at once, even while the old doll still waits in the
    // removal list.
    engine::Ref<DollControl> doll = it->second;
    m_DollCtrlDic.erase(it);
    if (!doll) return;
    if (!doll->ActorCtrl())
        m_DollCtrlRemoveList.push_back(doll);
    else if (release)
        doll->Release();
}

void SceneDollBase::ClearAllModeDoll() {
    // The dolls are released from a local map, so a Release that reaches back into this controller
    // finds an empty map and cannot disturb the loop.
    auto dolls = std::move(m_DollCtrlDic);
    m_DollCtrlDic.clear();
    for (auto& [key, doll] : dolls)
        if (doll) doll->Release();
}

void SceneDollBase::UpdateRemoveDoll() {
    // Runs from the back, because erasing entry i shifts the entries behind it, which have been
    // visited already.
    for (size_t i = m_DollCtrlRemoveList.size(); i-- > 0;) {
        DollControl* doll = m_DollCtrlRemoveList[i].get();
        if (!doll) {
            // its node went with the scene
            m_DollCtrlRemoveList.erase(m_DollCtrlRemoveList.begin() + std::ptrdiff_t(i));
        } else if (doll->ActorCtrl()) {
            m_DollCtrlRemoveList.erase(m_DollCtrlRemoveList.begin() + std::ptrdiff_t(i));
            doll->Release();
        }
    }
}

// The callers below show the patterns: hold 0 with interval -1 runs once, hold -1 with a period
// repeats. A delay of 2 and a period of 0.5 runs at about 2, 2.5 and 3 seconds.
std::shared_ptr<SceneTimer> SceneDollBase::Schedule(float trigger, float hold, float interval, Callback callback) {
    auto timer = GameBase::TimerMgr::Make<SceneTimer>(trigger, hold, interval);
    timer->EventUpdate() += std::move(callback);
    m_kTimerMgr.AddTimer(timer);
    return timer;
}

void SceneDollBase::SetDelayTimeCallback(float delay, Callback callback) { Schedule(delay, 0, -1, std::move(callback)); }

std::shared_ptr<SceneTimer> SceneDollBase::SetCDTimeCallback(float period, Callback callback) {
    return Schedule(0, -1, period, std::move(callback));
}

void SceneDollBase::SetCDTimeCallbackWithDelay(float delay, float period, Callback callback) {
    Schedule(delay, -1, period, std::move(callback));
}

void SceneDollBase::Update() {
    m_kTimerMgr.OnUpdate(engine::Time::deltaTime());
    UpdateRemoveDoll();
}

// ReleaseAll leaves the removal list alone, so it is emptied separately here; no later Update will
// do it.
void SceneDollBase::OnDestroy() {
    ReleaseAll();
    // Nobody would release these once their model arrives: their loads are cancelled now.
    auto waiting = std::move(m_DollCtrlRemoveList);
    m_DollCtrlRemoveList.clear();
    for (auto& doll : waiting)
        if (doll) doll->Release();
}

// ---------------- bubbles ----------------

void SceneCharCtrl::Clear() {
    // This also drops the hide timers, so none of them fires for a bubble released below. Dolls
    // still in the removal list stay there for Update to finish.
    ReleaseAll();
    for (auto& [id, bubble] : _bubbleDic)
        if (bubble) bubble->Release3DUI(false);
    _bubbleDic.clear();
    for (auto& [id, timer] : _bubbleTimers) m_kTimerMgr.Clear(timer.get());
    _bubbleTimers.clear();
}

// Cancels the timer but keeps its map entry, which the next timed word for the id overwrites.
void SceneCharCtrl::_ClearTimer(const std::string& dollId) {
    if (auto it = _bubbleTimers.find(dollId); it != _bubbleTimers.end()) m_kTimerMgr.Clear(it->second.get());
}

BubbleInfo* SceneCharCtrl::GetBubbleInfo(const std::string& dollId) {
    // A cached bubble that has gone, for example with its doll's node, counts as missing and is
    // made anew.
    if (auto it = _bubbleDic.find(dollId); it != _bubbleDic.end() && it->second) return it->second.get();
    DollControl* doll = _GetDoll(dollId);
    if (!doll) return nullptr;
    auto* bubble = doll->gameObject()->AddComponent<BubbleInfo>();
    bubble->UIOffset = BubbleUIOffset;
    bubble->RotateSameCamera = true;
    _bubbleDic[dollId] = bubble;
    return bubble;
}

void SceneCharCtrl::RemoveBubbleInfo(const std::string& dollId) {
    auto it = _bubbleDic.find(dollId);
    if (it == _bubbleDic.end()) return;
    engine::Ref<BubbleInfo> bubble = it->second;
    _bubbleDic.erase(it);
    if (!bubble) return;
    bubble->Release3DUI(false);
    engine::Destroy(bubble.get());
}

void SceneCharCtrl::ShowPlayerQuickChat(const std::string& dollId, const std::string& word, float hideTime) {
    BubbleInfo* bubble = GetBubbleInfo(dollId);
    if (!bubble) return;
    bubble->EBubbleType = BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD;
    bubble->SetText(word, "");
    if (hideTime <= 0) return;
    // The former hide timer must go before the new one is stored. A 3 second word at time 0
    // followed by another at time 2 then hides at 5, not at 3.
    _ClearTimer(dollId);
    // The id is captured by value since the caller's string may be gone when the timer fires, and
    // the bubble is looked up again at that moment.
    _bubbleTimers[dollId] = m_kTimerMgr.Wait(hideTime, [this, dollId] {
        RemoveBubbleInfo(dollId);
        _ClearTimer(dollId);
    });
}

void SceneCharCtrl::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("BubbleUIOffset"); it != f.end()) BubbleUIOffset = engine::ReadVec3(*it, BubbleUIOffset);
}

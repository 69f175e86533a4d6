/*
 * Plays scripted dialogue by loading a stage row, making action objects for its current step and
 * calling the scripts as actions start and end. Script events enter at an action, pass to its step
 * and then to the stage, and a stage change ends in the manager. All of this happens inside the
 * calls, so a method can be re-entered before it returns; shared pointers and action lists are
 * therefore copied first and compared again after calling out. The stage owns its steps, a step
 * refers back weakly, and an action holds both.
 */
#include "battle/dialogue_mgr.h"

#include <algorithm>
#include <exception>

#include "core/util_call.h"
#include "engine/log.h"
#include "engine/text/format.h"
#include "engine/tween/tween.h"
#include "engine/world.h"
#include "resources/config_table.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"
#include "ui/my_component_ctrl.h"

using engine::GameObject;

engine::Ref<DialogueMgr> DialogueMgr::m_instance;
engine::Ref<GameObject> DialogueStep::m_kRoot;

namespace {
constexpr const char* kScript = DialogueStep::m_sLuaActionBaseName;
}  // namespace

// ---- manager ----

std::unique_ptr<ClientFramework::ConfigTable>& DialogueMgr::configTable() {
    static std::unique_ptr<ClientFramework::ConfigTable> table;
    return table;
}

DialogueMgr* DialogueMgr::GetInst() {
    if (!m_instance) m_instance = MyComponentCtrl::Attach<DialogueMgr>("_DialogueMgr", true, nullptr, false, true);
    return m_instance.get();
}

void DialogueMgr::OnDestroy() {
    // Stages hold no engine objects of their own; the actions go with their root.
    m_kCurDialogueStage.reset();
}

void DialogueMgr::PlayStage(int32_t id) {
    if (id == 0) return;
    EndStage(true);
    auto stage = std::make_shared<DialogueStage>(id);
    if (stage->Load()) stage->OnEnter();
    m_kCurDialogueStage = std::move(stage);
}

void DialogueMgr::EndStage(bool endStep) {
    std::shared_ptr<DialogueStage> stage = m_kCurDialogueStage;
    if (!stage) return;
    stage->OnExit(0, endStep);
    // The close callback may have started another stage by now; only the one that was ended is
    // dropped.
    if (m_kCurDialogueStage == stage) m_kCurDialogueStage.reset();
}

void DialogueMgr::StageClosed(const DialogueStage* stage) {
    // A stage the manager no longer holds (cleared) closes without touching the current one.
    if (m_kCurDialogueStage.get() == stage) m_kCurDialogueStage.reset();
    // Called after the reset, so a script that plays a new stage from this callback does not find
    // the closed one still current.
    ClientFramework::CallMethod(kScript, "OnCloseUICallBack");
}

// A loaded stage plays on, because DStageInfo holds copies of the row's numbers.
void DialogueMgr::Clear() { configTable().reset(); }

void DialogueMgr::FireEvent(eConditionType condition, int32_t parameter) {
    (void)parameter;
    if (!m_kCurDialogueStage) return;
    int32_t c = int32_t(condition);
    if (c < 1 || c > 4) engine::Log::Error("[Dialogue]Stage event out of range!");
}

int32_t DialogueMgr::GetCurStepActionCount() const {
    if (!m_kCurDialogueStage) return -1;
    DialogueStep* step = m_kCurDialogueStage->CurrentStep();
    return step ? int32_t(step->ActionCount()) : 0;
}

int32_t DialogueMgr::StageId() const { return m_kCurDialogueStage ? m_kCurDialogueStage->StageID() : 0; }

// Reads the table once and keeps it for later stages. A missing file, failed parse, unknown row,
// missing list or exception all give null, so Load has one failure to test.
std::shared_ptr<DStageInfo> DialogueMgr::LoadDialogueCofig(int32_t id) {
    try {
        auto& table = configTable();
        if (!table) {
            auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes(kTableName);
            if (!bytes || bytes->empty()) return nullptr;
            table = ClientFramework::JsonManager::Parse2Table(*bytes, kTableName);
            if (!table) return nullptr;
        }
        ClientFramework::ConfigRow* row = table->UseRow(id);
        if (!row) return nullptr;
        auto info = std::make_shared<DStageInfo>();
        info->StageID = row->GetInt("id");
        auto list = row->GetList("step_index");
        if (!list) return nullptr;
        for (const auto& value : *list) info->DStepInfoObjList.push_back(value.ToInt32());
        return info;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Dialogue]LoadDialogueCofig: ") + e.what());
        return nullptr;
    }
}

// ---- stage ----

bool DialogueStage::Load() {
    StepMap.clear();
    m_kStageInfo = DialogueMgr::LoadDialogueCofig(m_id);
    if (!m_kStageInfo) {
        engine::Log::Error(engine::text::Format("LoadDialogueCofig Error, _iIndex : {0}", m_id));
        return false;
    }
    // Entries are grouped by their last two digits: 101, 201 and 102 make step 1 with two entries
    // and step 2 with one. Within a step the entries keep the row's order.
    for (int32_t value : m_kStageInfo->DStepInfoObjList) {
        auto info = std::make_shared<DStepInfo>(m_kStageInfo->StageID, value);
        auto& step = StepMap[info->step_id];
        if (!step) step = std::make_shared<DialogueStep>(weak_from_this());
        step->AddEntry(std::move(info));
    }
    return true;
}

void DialogueStage::OnEnter() {
    auto keep = shared_from_this();
    m_iCurStep = 1;
    // Play starts at step 1 whatever the lowest number is; a row with only 102 and 103 closes at
    // once.
    auto it = StepMap.find(1);
    if (it == StepMap.end()) {
        OnExit(0, true);
        return;
    }
    // Set before the step is entered, because IsCurrent compares against it and would otherwise
    // keep the actions from starting.
    m_kCurSetp = it->second;
    std::shared_ptr<DialogueStep> step = m_kCurSetp;
    step->OnEnter();
}

void DialogueStage::OnExit(int32_t nextStage, bool endStep) {
    auto keep = shared_from_this();
    if (std::shared_ptr<DialogueStep> step = m_kCurSetp) {
        // -1 tells OnRemoveAll to release the actions without asking this stage for another step.
        step->OnExit(-1, endStep);
        if (m_kCurSetp == step) m_kCurSetp.reset();
    }
    // 0 marks the stage as exited, so a late next-step event closes it instead of entering a step.
    m_iCurStep = 0;
    StepMap.clear();
    DialogueMgr* manager = DialogueMgr::GetInst();
    // When the manager still holds this stage, PlayStage exits it again through EndStage, now with
    // no step left, and that pass reports the close before the next stage loads.
    if (nextStage != 0)
        manager->PlayStage(nextStage);
    else
        manager->StageClosed(this);
}

void DialogueStage::DialogueFireEvent(eEventType type, int32_t parameter) {
    switch (type) {
        case eEventType::ET_CLOSE_STAGE:
        // For both events the parameter is the next stage's id, and 0 just closes.
        case eEventType::ET_GO_NEXT_STAGE: OnExit(parameter, true); break;
        case eEventType::ET_GO_NEXT_STEP: GoNextStep(parameter); break;
        default: break;
    }
}

void DialogueStage::GoNextStep(int32_t parameter) {
    auto keep = shared_from_this();
    if (m_iCurStep == 0) {
        OnExit(0, true);
        return;
    }
    // 0 means the following number: from step 2 it gives 3, while a parameter of 5 jumps to 5.
    int32_t target = parameter != 0 ? parameter : m_iCurStep + 1;
    m_iCurStep = target;
    auto it = StepMap.find(target);
    if (it == StepMap.end()) {
        // Dropped without an exit: when the event came through OnRemoveAll, that method releases
        // the remaining actions once this call returns.
        m_kCurSetp.reset();
        OnExit(0, true);
        return;
    }
    // Held by its own pointer, since callbacks during the exit below can clear StepMap and
    // invalidate the iterator.
    std::shared_ptr<DialogueStep> next = it->second;
    if (std::shared_ptr<DialogueStep> previous = m_kCurSetp) previous->OnExit(-1, true);
    m_kCurSetp = next;
    next->OnEnter();
}

// ---- step ----

GameObject* DialogueStep::Root() {
    if (!m_kRoot) {
        GameObject* root = GameObject::Find(kRootName);
        if (!root) {
            root = GameObject::Create(kRootName);
            engine::DontDestroyOnLoad(root);
        }
        m_kRoot = root;
    }
    return m_kRoot.get();
}

bool DialogueStep::IsCurrent() const {
    auto stage = m_kStage.lock();
    return stage && stage->CurrentStep() == this;
}

void DialogueStep::AddAction(const std::shared_ptr<DStepInfo>& info) {
    GameObject* go = GameObject::Create(m_sLuaActionBaseName);
    if (!go) {
        engine::Log::Error(std::string("[Dialogue]CreateObject or Instantiate null : ") + m_sLuaActionBaseName);
        return;
    }
    go->transform()->SetParent(Root()->transform(), false);
    auto* action = go->AddComponent<DialogueAction>();
    if (!action) {
        engine::Log::Error(std::string("[Dialogue]kCmt == null") + m_sLuaActionBaseName);
        return;
    }
    action->Init(shared_from_this(), info);
    m_kActionList.emplace_back(action);
}

void DialogueStep::OnEnter() {
    auto keep = shared_from_this();
    // All actions are made before the first one starts. Were they started one by one, a first
    // action that removed itself at once would empty the list and move the stage on before the
    // others existed.
    if (m_kActionList.empty())
        for (const auto& info : m_kDialogueStepInfoList) AddAction(info);
    // A start callback may remove actions or move the stage on: start over a snapshot, skip
    // what is no longer listed, stop once this step is not the current one.
    const std::vector<engine::Ref<DialogueAction>> snapshot = m_kActionList;
    for (const auto& action : snapshot) {
        if (!IsCurrent()) break;
        if (!action || std::find(m_kActionList.begin(), m_kActionList.end(), action) == m_kActionList.end()) continue;
        action->OnStart();
    }
}

void DialogueStep::DialogueFireEvent(eEventType type, int32_t parameter) {
    auto keep = shared_from_this();
    auto stage = m_kStage.lock();
    switch (type) {
        case eEventType::ET_GO_NEXT_STEP: OnExit(parameter, true); break;
        case eEventType::ET_CLOSE_STAGE:
            // -1 keeps the step from advancing first; the stage then closes, or plays the stage
            // named by a nonzero parameter.
            OnExit(-1, true);
            if (stage) stage->DialogueFireEvent(eEventType::ET_CLOSE_STAGE, parameter);
            break;
        case eEventType::ET_GO_NEXT_STAGE:
            OnExit(0, true);
            if (stage) stage->DialogueFireEvent(eEventType::ET_GO_NEXT_STAGE, parameter);
            break;
        default: break;
    }
}

// Removes one action without its end callback. With three actions the first two removals only
// shorten the list, and the third moves the stage to the next number.
void DialogueStep::OnRemove(DialogueAction* action) {
    auto keep = shared_from_this();
    auto it = std::find(m_kActionList.begin(), m_kActionList.end(), engine::Ref<DialogueAction>(action));
    if (it == m_kActionList.end()) {
        engine::Log::Error("[Dialogue]Remove failed!");
        return;
    }
    m_kActionList.erase(it);
    action->OnRelease();
    if (m_kActionList.empty())
        if (auto stage = m_kStage.lock()) stage->DialogueFireEvent(eEventType::ET_GO_NEXT_STEP, 0);
}

// A parameter of 0 or more first sends the stage onward, which normally comes back here with -1
// through the old step's exit and empties the list. The loop still has work when the target step
// did not exist.
void DialogueStep::OnRemoveAll(int32_t parameter, bool endStep) {
    if (m_kActionList.empty()) return;
    auto keep = shared_from_this();
    if (parameter >= 0)
        if (auto stage = m_kStage.lock()) stage->DialogueFireEvent(eEventType::ET_GO_NEXT_STEP, parameter);
    const std::vector<engine::Ref<DialogueAction>> snapshot = m_kActionList;
    for (const auto& action : snapshot) {
        if (!action || std::find(m_kActionList.begin(), m_kActionList.end(), action) == m_kActionList.end()) continue;
        if (endStep) action->OnEnd();
        // Tested again because the end callback may have destroyed the action.
        if (action) action->OnRelease();
    }
    m_kActionList.clear();
}

// ---- action ----

void DialogueAction::Init(std::shared_ptr<DialogueStep> step, std::shared_ptr<DStepInfo> info) {
    m_kStageKeep = step ? step->Stage() : nullptr;
    m_kStep = std::move(step);
    m_kDialogueStepInfo = std::move(info);
    LuaScriptName = DialogueStep::m_sLuaActionBaseName;
}

void DialogueAction::OnStart() { ClientFramework::CallMethod(LuaScriptName, "OnStartCallBack", this); }

void DialogueAction::OnEnd() {
    int32_t index = m_kDialogueStepInfo ? m_kDialogueStepInfo->step_index : 0;
    // Sends the full entry value, such as 201, not the step number 1.
    ClientFramework::CallMethod(LuaScriptName, "OnEndCallBack", DStageID(), index);
}

void DialogueAction::OnRelease() {
    // Cancels delayed events, whose timers hold a bare pointer to this action.
    m_kTimerMgr.Clear();
    engine::Destroy(gameObject());
}

int32_t DialogueAction::DStageID() const {
    // m_kStageKeep lets the step's weak pointer still lock after the manager drops the stage, so
    // end callbacks get the real id.
    auto stage = m_kStep ? m_kStep->Stage() : nullptr;
    return stage ? stage->StageID() : 0;
}

int32_t DialogueAction::DoNotOperating() const {
    auto stage = m_kStep ? m_kStep->Stage() : nullptr;
    return stage ? stage->DoNotOperating() : 0;
}

DStepInfo* DialogueAction::GetStepInfo() const {
    if (!m_kDialogueStepInfo) engine::Log::Error("[Dialogue]GetStepInfo: the action has no entry");
    return m_kDialogueStepInfo.get();
}

void DialogueAction::DialogueFireEvent(eEventType type, int32_t parameter) {
    std::shared_ptr<DialogueStep> step = m_kStep;
    if (!step) return;
    switch (type) {
        case eEventType::ET_DESTROY: step->OnRemove(this); break;
        case eEventType::ET_GO_NEXT_STEP:
        case eEventType::ET_CLOSE_STAGE:
        case eEventType::ET_GO_NEXT_STAGE: step->DialogueFireEvent(type, parameter); break;
        default: break;
    }
}

void DialogueAction::DialogueFireEvent(float delay, eEventType type, int32_t parameter) {
    m_kTimerMgr.Wait(delay, [this, type, parameter] { DialogueFireEvent(type, parameter); });
}

void DialogueAction::DelayCallLuaFunction(float delay, engine::lua::LuaFunction fn) {
    if (!fn) return;
    engine::Tweens::DelayedCall(delay, [fn = std::move(fn)] { fn.Call(); })->SetTarget(gameObject());
}

void DialogueAction::Update() {
    float dt = engine::Time::deltaTime();
    // Runs before the timers, since a due timer may fire an event that releases this action.
    OnUpdate(dt);
    m_kTimerMgr.OnUpdate(dt);
}

#pragma once
// Dialogue stages: a stage is one row of "normal/DialogueBase", its entries grouped into numbered
// steps (entry value mod 100). The current step has one action object per entry; the scripts'
// module "GL_DialogueCtrl" shows everything and answers by firing events on the actions, which
// move the stage from step to step and from stage to stage. Every callback is synchronous: an
// event fired from inside a callback is handled at once, so stages, steps and actions keep
// themselves alive (shared ownership) while they call out.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/timer_mgr.h"
#include "engine/lua/refs.h"
#include "engine/object.h"

namespace ClientFramework {
class ConfigTable;
}

// Conditions the scripts may report to the running stage.
enum class eConditionType : int32_t {
    CT_NONE = 0,
    CT_BATTLE_BEGIN = 1,
    CT_BATTLE_END = 2,
    CT_BATTLE_NUM = 3,
    CT_BATTLE_END_RETURN_TOWN = 4,
    CT_COUNT = 5,
};

// One stage row as read.
class DStageInfo : public engine::Object {
public:
    int32_t StageID = 0;
    int32_t DoNotOperating = 0;  // nothing sets it
    std::vector<int32_t> DStepInfoObjList;
};

// One entry: its stage, its value (the step index) and its step number.
class DStepInfo : public engine::Object {
public:
    DStepInfo() = default;
    DStepInfo(int32_t stage, int32_t index) : stage_id(stage), step_index(index), step_id(index % 100) {}
    int32_t stage_id = 0;
    int32_t step_index = 0;
    int32_t step_id = 0;
};

class DialogueStage;
class DialogueStep;
class DialogueAction;

class DialogueMgr : public engine::Behaviour {
public:
    enum class eEventType : int32_t { ET_DESTROY = 0, ET_GO_NEXT_STEP = 1, ET_CLOSE_STAGE = 2, ET_GO_NEXT_STAGE = 3, ET_NUM = 4 };
    static constexpr const char* kTableName = "normal/DialogueBase";

    // The manager on "_DialogueMgr" (kept across loads), made on first use.
    static DialogueMgr* GetInst();
    // The manager when one exists.
    static DialogueMgr* Existing() { return m_instance.get(); }

    void PlayStage(int32_t id);
    void EndStage(bool endStep);
    void OnReset() { EndStage(true); }
    // Forgets the current stage without exiting it.
    void ClearStage() { m_kCurDialogueStage.reset(); }
    // Forgets the table; the next stage reads it again.
    static void Clear();
    void FireEvent(eConditionType condition, int32_t parameter);
    int32_t GetCurStepActionCount() const;
    int32_t StageId() const;
    static std::shared_ptr<DStageInfo> LoadDialogueCofig(int32_t id);

    const std::shared_ptr<DialogueStage>& CurrentStage() const { return m_kCurDialogueStage; }
    // Called by a stage whose exit names no next stage.
    void StageClosed(const DialogueStage* stage);

    void OnDestroy() override;

private:
    static engine::Ref<DialogueMgr> m_instance;
    static std::unique_ptr<ClientFramework::ConfigTable>& configTable();
    std::shared_ptr<DialogueStage> m_kCurDialogueStage;
};

using eEventType = DialogueMgr::eEventType;

class DialogueStage : public std::enable_shared_from_this<DialogueStage> {
public:
    // Reads the stage; Load then enters it.
    explicit DialogueStage(int32_t id) : m_id(id) {}
    virtual ~DialogueStage() = default;
    // Reads the row and builds the steps; false (logged) when there is nothing to play.
    bool Load();

    virtual void OnEnter();
    virtual void OnExit(int32_t nextStage, bool endStep);
    virtual void DialogueFireEvent(eEventType type, int32_t parameter);

    int32_t StageID() const { return m_kStageInfo ? m_kStageInfo->StageID : m_id; }
    int32_t DoNotOperating() const { return m_kStageInfo ? m_kStageInfo->DoNotOperating : 0; }
    int32_t CurStep() const { return m_iCurStep; }
    DialogueStep* CurrentStep() const { return m_kCurSetp.get(); }
    const std::map<int32_t, std::shared_ptr<DialogueStep>>& Steps() const { return StepMap; }

private:
    void GoNextStep(int32_t parameter);
    int32_t m_id;
    std::shared_ptr<DStageInfo> m_kStageInfo;
    int32_t m_iCurStep = 0;
    std::shared_ptr<DialogueStep> m_kCurSetp;
    std::map<int32_t, std::shared_ptr<DialogueStep>> StepMap;
};

class DialogueStep : public std::enable_shared_from_this<DialogueStep> {
public:
    static constexpr const char* m_sLuaActionBaseName = "GL_DialogueCtrl";
    static constexpr const char* kRootName = "DialogueActionRoot";

    explicit DialogueStep(std::weak_ptr<DialogueStage> stage) : m_kStage(std::move(stage)) {}
    virtual ~DialogueStep() = default;

    virtual void OnEnter();
    virtual void OnExit(int32_t parameter, bool endStep) { OnRemoveAll(parameter, endStep); }
    virtual void DialogueFireEvent(eEventType type, int32_t parameter);
    virtual void OnRemove(DialogueAction* action);
    virtual void OnRemoveAll(int32_t parameter, bool endStep);

    void AddEntry(std::shared_ptr<DStepInfo> info) { m_kDialogueStepInfoList.push_back(std::move(info)); }
    const std::vector<std::shared_ptr<DStepInfo>>& Entries() const { return m_kDialogueStepInfoList; }
    size_t ActionCount() const { return m_kActionList.size(); }
    const std::vector<engine::Ref<DialogueAction>>& Actions() const { return m_kActionList; }
    std::shared_ptr<DialogueStage> Stage() const { return m_kStage.lock(); }
    // The root object of the action objects, found or made (kept across loads).
    static engine::GameObject* Root();

private:
    void AddAction(const std::shared_ptr<DStepInfo>& info);
    bool IsCurrent() const;
    std::weak_ptr<DialogueStage> m_kStage;
    std::vector<engine::Ref<DialogueAction>> m_kActionList;
    std::vector<std::shared_ptr<DStepInfo>> m_kDialogueStepInfoList;
    static engine::Ref<engine::GameObject> m_kRoot;
};

class DialogueAction : public engine::Behaviour {
public:
    std::string LuaScriptName;

    void Init(std::shared_ptr<DialogueStep> step, std::shared_ptr<DStepInfo> info);
    virtual void OnStart();
    virtual void OnEnd();
    virtual void OnUpdate(float dt) { (void)dt; }
    virtual void OnRelease();

    int32_t DStageID() const;
    int32_t DStepID() const { return m_kDialogueStepInfo ? m_kDialogueStepInfo->step_id : 0; }
    int32_t DoNotOperating() const;
    DStepInfo* GetStepInfo() const;
    void DialogueFireEvent(eEventType type, int32_t parameter = 0);
    // Fires the event once after the delay (scaled seconds), unless the action is released first.
    void DialogueFireEvent(float delay, eEventType type, int32_t parameter);
    void DelayCallLuaFunction(float delay, engine::lua::LuaFunction fn);

    DialogueStep* Step() const { return m_kStep.get(); }
    GameBase::TimerMgr& Timers() { return m_kTimerMgr; }

    void Update() override;

private:
    std::shared_ptr<DialogueStep> m_kStep;
    std::shared_ptr<DialogueStage> m_kStageKeep;  // a cleared stage lives while its actions do
    std::shared_ptr<DStepInfo> m_kDialogueStepInfo;
    GameBase::TimerMgr m_kTimerMgr;
};

/*
 * Three timeline commands change the battle's stage or clock and put it back afterwards. Play
 * marks a command as started, Update carries the changes that take time, OnPause lifts the effect
 * until the resume, and Stop ends it. The two hiding commands each route Play, Stop and OnPause
 * through one Hide(bool), so a pause and a stop share the same way back. The time scale command
 * instead writes the engine's global scale from Update, relative to the game's own scale.
 */
#include "battle/velt_cmt_scene.h"

#include <algorithm>

#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_formation.h"
#include "battle/velt_cmt_fields.h"
#include "core/game_manager.h"
#include "core/util_call.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/world.h"
#include "world/camera_module.h"

// Scratch list shared by all instances. It holds raw pointers, so Update fills and clears it
// within one call and nothing may rely on it between frames.
std::vector<engine::GameObject*> VeltCmtHideScene::_TmpGoList;

namespace {

// Runs during static initialisation for its side effect; the bool only gives the lambda something
// to initialise.
[[maybe_unused]] const bool g_sceneCommands = [] {
    VeltCmtBase::RegisterCommand<VeltCmtHideZorblins>("VeltCmtHideZorblins");
    VeltCmtBase::RegisterCommand<VeltCmtHideScene>("VeltCmtHideScene");
    VeltCmtBase::RegisterCommand<VeltCmtTimeScale>("VeltCmtTimeScale");
    return true;
}();

using namespace VeltCmtFields;

// The scripts own the actors of a force and decide how they hide and show.
void ShowZorblin(int32_t force, bool visible) { ClientFramework::CallMethod("Battle", "ShowZorblin", force, visible); }
void ShowZorblin(int32_t force, bool visible, const std::vector<int32_t>& ids) {
    ClientFramework::CallMethod("Battle", "ShowZorblin", force, visible, ids);
}

// Read afresh on each use, so a change of game speed in the middle of a skill is picked up by the
// next Update.
float GameTimeScale() { return ClientFramework::GameManager::m_fTimeScale; }

}  // namespace

// ---------------- hide actors ----------------

void VeltCmtHideZorblins::Init(VeltCmtTimeLineCtrl* timeline) { VeltCmtBase::Init(timeline); }

// Play, Stop and OnPause all ask this first, so a skipped command neither hides anything nor later
// shows a force it never hid.
bool VeltCmtHideZorblins::Skipped() const {
    return HideType == HideZorblinType::SELF_OTHER && m_kTimeLineCtrl && m_kTimeLineCtrl->CameraMode() == CameraAnimMode::SKIP;
}

void VeltCmtHideZorblins::Play() {
    if (Skipped()) return;
    m_bIsStart = true;
    Hide(true);
}

void VeltCmtHideZorblins::Stop(bool bForceStop) {
    if (Skipped()) return;
    // Copied before the base class's Stop, so the decision below does not depend on what that call
    // does to the flag.
    const bool started = m_bIsStart;
    VeltCmtBase::Stop(bForceStop);
    // Not started, nothing was hidden: showing would put the other forces back mid-battle.
    if (started) Hide(false);
}

void VeltCmtHideZorblins::OnPause(bool bIsPause) {
    if (Skipped() || bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    Hide(!bIsPause);
}

// Whole forces go through the scripts, and a single actor that should stay visible is shown again
// afterwards. That order matters: hiding the force second would take the actor with it. On the way
// back the force call alone is enough. A missing actor counts as force 0.
void VeltCmtHideZorblins::Hide(bool hide) {
    VeltActorCtrl* a = m_kActor.get();
    VeltActorCtrl* t = m_kTarget.get();
    const int32_t af = a ? a->ForceID : 0;
    const int32_t tf = t ? t->ForceID : 0;
    using H = HideZorblinType;
    switch (HideType) {
        case H::SELF_OTHER:
            ShowZorblin(af, !hide);
            if (hide && a) a->Show(true);
            break;
        case H::TARGET_FORCE:
            ShowZorblin(tf, !hide);
            break;
        case H::BOTH:
            ShowZorblin(af, !hide);
            ShowZorblin(tf, !hide);
            if (hide && a) a->Show(true);
            break;
        case H::TARGET_OTHER:
            ShowZorblin(tf, !hide);
            if (hide && t) t->Show(true);
            break;
        case H::SELF:
            if (a) a->Show(!hide);
            break;
        case H::TARGET:
            if (t) t->Show(!hide);
            break;
        case H::TARGET_OTHER_ROW:
        case H::TARGET_OTHER_COL:
            if (!hide) {
                // Hiding names single formation ids, but showing brings back the whole force, so
                // no id list has to be kept.
                ShowZorblin(tf, true);
            } else {
                const int32_t id = t ? t->FormationID : 0;
                ShowZorblin(tf, false,
                            HideType == H::TARGET_OTHER_ROW ? VeltBattleFormation::GetSameRowIds(id) : VeltBattleFormation::GetSameColIds(id));
            }
            break;
    }
}

void VeltCmtHideZorblins::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    // The integer is cast unchecked; a value without an enumerator matches no case in Hide, which
    // then does nothing.
    HideType = Enum(fields, "HideType", HideType);
}

// ---------------- hide the scene ----------------

void VeltCmtHideScene::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_kCammodule = CameraModule::FromGameManager();
    m_fCurTime = 0;
    m_kRenderer = nullptr;
    engine::Camera* camera = m_kCammodule ? m_kCammodule->GetCamera() : nullptr;
    engine::Transform* plane = camera ? camera->transform()->Find(kPlanePath) : nullptr;
    engine::Renderer* renderer = plane ? plane->gameObject()->GetComponent<engine::Renderer>() : nullptr;
    // Without the renderer only the fade is lost: SetAlpha returns early, while Update still
    // switches the scene off.
    if (!renderer) {
        engine::Log::Error("VeltCmtHideScene can't find Plane001.");
        return;
    }
    m_kRenderer = renderer;
    // Starts from the renderer's current block, so SetAlpha can change the alpha and write the
    // tint's own colour back with it.
    renderer->GetPropertyBlock(m_kMatPropBlock);
}

void VeltCmtHideScene::Play() {
    m_bIsStart = true;
    Hide(true);
}

void VeltCmtHideScene::Stop(bool bForceStop) {
    const bool started = m_bIsStart;
    VeltCmtBase::Stop(bForceStop);
    // Not started: the black camera and the scene are not this command's.
    if (started) Hide(false);
}

void VeltCmtHideScene::OnPause(bool bIsPause) {
    if (bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    Hide(!bIsPause);
}

void VeltCmtHideScene::Hide(bool hide) {
    if (hide) {
        // Lets Update switch the scene off again after a resume. m_fCurTime is left alone, so an
        // interrupted fade goes on from where it stood, and a finished one leads to the switch-off
        // on the next running Update.
        m_bIsHidden = false;
        _sceneGos.clear();
        if (m_kCammodule) m_kCammodule->ShowBlackCamera(true);
        SetAlpha(0);
        return;
    }
    if (m_kCammodule) m_kCammodule->ShowBlackCamera(false);
    // The list was filled from the last root to the first, so walking it backwards restores scene
    // order. Objects destroyed in the meantime read as null and are skipped.
    for (auto it = _sceneGos.rbegin(); it != _sceneGos.rend(); ++it)
        if (engine::GameObject* go = it->get()) go->SetActive(true);
    _sceneGos.clear();
    SetAlpha(0);
}

void VeltCmtHideScene::SetAlpha(float alpha) {
    engine::Renderer* renderer = m_kRenderer.get();
    if (!renderer) return;
    glm::vec4 c = m_kMatPropBlock.GetVector("_TintColor");
    m_kMatPropBlock.SetVector("_TintColor", glm::vec4(c.r, c.g, c.b, alpha));
    renderer->SetPropertyBlock(m_kMatPropBlock);
}

void VeltCmtHideScene::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    const float t = m_fCurTime;
    // With FadeTime 0.5, t = 0.25 gives alpha 0.5, and the first frame with t at 0.5 or more
    // switches the roots off. A FadeTime of 0 skips the fade.
    if (FadeTime > 0 && t < FadeTime) {
        SetAlpha(t / FadeTime);
    } else if (!m_bIsHidden) {
        m_bIsHidden = true;
        _TmpGoList.clear();
        if (engine::Scene* scene = engine::SceneManager::GetActiveScene()) _TmpGoList = scene->GetRootGameObjects();
        for (auto it = _TmpGoList.rbegin(); it != _TmpGoList.rend(); ++it) {
            engine::GameObject* go = *it;
            // Roots that were already off are not recorded, otherwise Hide(false) would switch on
            // objects this command never touched.
            if (!go->activeSelf()) continue;
            go->SetActive(false);
            _sceneGos.emplace_back(go);
        }
        _TmpGoList.clear();
    }
    m_fCurTime += engine::Time::deltaTime();
}

void VeltCmtHideScene::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    FadeTime = Float(fields, "FadeTime", FadeTime);
}

// ---------------- time scale ----------------

void VeltCmtTimeScale::Init(VeltCmtTimeLineCtrl* timeline) { VeltCmtBase::Init(timeline); }

void VeltCmtTimeScale::Play() {
    m_bIsStart = true;
    m_fCurTime = 0;
}

// Eases in over FirstTime, holds, then eases out over the last ThirdTime of the command's length.
// With base 1, rate 0.2, length 2 and both times 0.5, t = 0.25 gives 0.6, t = 1 gives 0.2 and t =
// 1.75 gives 0.6 again. At exactly t = 1.5 no branch applies and the scale stays as it was. The
// tests against 0 keep the divisions by f and l valid.
void VeltCmtTimeScale::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    const float t = m_fCurTime;
    const float d = End - Start;
    const float f = FirstTime;
    const float l = ThirdTime;
    const float base = GameTimeScale();
    const float slowed = base * TimeScaleRate;
    if (f != 0 && t <= f)
        engine::Time::SetTimeScale(base + (slowed - base) * t / f);
    else if (f < t && t < d - l)
        engine::Time::SetTimeScale(slowed);
    else if (l != 0 && t > d - l)
        engine::Time::SetTimeScale(engine::Mathf::Lerp(slowed, base, (t - (d - l)) / l));
    // The command's own time runs at the scale just written.
    m_fCurTime += std::min(engine::Time::unscaledDeltaTime(), engine::Time::maximumDeltaTime()) * engine::Time::timeScale();
}

void VeltCmtTimeScale::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    engine::Time::SetTimeScale(GameTimeScale());
}

void VeltCmtTimeScale::OnPause(bool bIsPause) {
    // A repeated pause must not get through: it would save the paused scale of 1 over the one to
    // resume with. Update stands still meanwhile, so the 1 is not overwritten.
    if (bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    if (bIsPause) {
        PauseTimeScale = engine::Time::timeScale();
        engine::Time::SetTimeScale(1);
    } else {
        engine::Time::SetTimeScale(PauseTimeScale);
    }
}

void VeltCmtTimeScale::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    TimeScaleRate = Float(fields, "TimeScaleRate", TimeScaleRate);
    FirstTime = Float(fields, "FirstTime", FirstTime);
    ThirdTime = Float(fields, "ThirdTime", ThirdTime);
}

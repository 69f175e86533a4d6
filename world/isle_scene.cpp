/*
 * Walks player figures along scripted paths and turns taps and pans on the map into script
 * callbacks. MovePlayer registers one Walk per doll id and starts RunWalk, which tweens the doll's
 * node point by point and gives up once its Walk is marked stopped. Pans shift the look offset in
 * the HeadLookCameraConfig, inside bounds that InitSceneBound measures in the camera's axes. Awake
 * wires the recognizers and changes a static HeadLookCamera value that OnDestroy restores;
 * OnEnable and OnDisable decide when gestures arrive.
 */
#include "world/isle_scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/task.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_manager.h"
#include "world/battle_services.h"
#include "world/doll_control.h"
#include "world/head_look_camera.h"
#include "world/hub_input.h"

IsleOfConquestSceneControl* IsleOfConquestSceneControl::Instance = nullptr;
// The slots remember the last listener registered of each kind, so that clearing knows which list
// entry to remove. They are static, while the lists belong to an instance.
std::shared_ptr<IsleOfConquestSceneControl::TapListener> IsleOfConquestSceneControl::tapHandler;
std::shared_ptr<IsleOfConquestSceneControl::PanListener> IsleOfConquestSceneControl::panHandler;
std::shared_ptr<IsleOfConquestSceneControl::PanListener> IsleOfConquestSceneControl::panCompleteHandler;

IsleOfConquestSceneControl::IsleOfConquestSceneControl() { MakeRecognizers(); }

// A copy gets recognizers of its own, since shared ones would also call the source's handlers.
// Walks, listeners and bounds start empty.
IsleOfConquestSceneControl::IsleOfConquestSceneControl(const IsleOfConquestSceneControl& o)
    : SceneCharCtrl(o),
      m_dollRoot(o.m_dollRoot),
      WalkSpeed(o.WalkSpeed),
      DragSpeed(o.DragSpeed),
      RandomHeightList(o.RandomHeightList) {
    MakeRecognizers();
}

IsleOfConquestSceneControl::~IsleOfConquestSceneControl() {
    if (Instance == this) Instance = nullptr;
}

void IsleOfConquestSceneControl::MakeRecognizers() {
    m_TapRecognizer = std::make_shared<engine::TapRecognizer>();
    m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.5f);
}

void IsleOfConquestSceneControl::Deserialize(const nlohmann::json& f) {
    SceneCharCtrl::Deserialize(f);
    if (f.contains("m_dollRoot")) m_dollRoot = engine::ReferenceField<engine::Transform>(f, "m_dollRoot");
    WalkSpeed = engine::NumberOr(f, "WalkSpeed", WalkSpeed);
    DragSpeed = engine::NumberOr(f, "DragSpeed", DragSpeed);
    if (auto it = f.find("RandomHeightList"); it != f.end() && it->is_array()) {
        RandomHeightList.clear();
        for (const auto& v : *it) RandomHeightList.push_back(engine::NumberAs<float>(v, "RandomHeightList"));
    }
}

void IsleOfConquestSceneControl::RemapReferences(const engine::ReferenceMap& map) { map.Remap(m_dollRoot); }

// ---- lifecycle ----

void IsleOfConquestSceneControl::Awake() {
    Instance = this;
    // The value is static and outlives this scene, so it is saved before being zeroed.
    path_distance = HeadLookCamera::Patch_DistancePect;
    HeadLookCamera::Patch_DistancePect = 0;
    engine::Ref<IsleOfConquestSceneControl> self(this);
    m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
        if (auto* me = self.get()) me->OnTap(tap);
    });
    m_PanRecognizer->OnRecognized.Add([self](engine::PanRecognizer& pan) {
        if (auto* me = self.get()) me->OnPan(pan);
    });
    m_PanRecognizer->OnComplete.Add([self](engine::PanRecognizer& pan) {
        if (auto* me = self.get()) me->OnPanComplete(pan);
    });
    // Keeps the starting look offset, which CameraFollowTarget puts back after pans have changed
    // the preset.
    if (HeadLookCameraConfig* preset = HeadLook()) PlayerLookPoint = preset->m_CameraLookOffset;
}

void IsleOfConquestSceneControl::OnEnable() {
    engine::Gestures::Add(m_TapRecognizer);
    engine::Gestures::Add(m_PanRecognizer);
}

void IsleOfConquestSceneControl::OnDisable() {
    engine::Gestures::Remove(m_TapRecognizer.get());
    engine::Gestures::Remove(m_PanRecognizer.get());
}

void IsleOfConquestSceneControl::Update() {
    SceneCharCtrl::Update();
    if (UpdateFun) UpdateFun();
}

void IsleOfConquestSceneControl::OnDestroy() {
    if (Instance == this) Instance = nullptr;
    StopWalks();
    SceneCharCtrl::OnDestroy();
    HeadLookCamera::Patch_DistancePect = path_distance;
    m_allpos.clear();
}

void IsleOfConquestSceneControl::Clear() {
    SceneCharCtrl::Clear();
    StopWalks();
}

// ---- dolls ----

void IsleOfConquestSceneControl::CreatePlayer(const std::string& dollId, const std::string& templateName, float scale,
                                              ModelLoaded onLoaded) {
    // The loader gets the scale in hundredths, cut to a whole number: 1.5 becomes 150. The node
    // takes the exact scale once the model is there; if no doll or model arrives, onLoaded is not
    // called.
    AddModelDollAsync(templateName, int32_t(scale * 100), dollId, m_dollRoot.get(), glm::vec3(0.0f), DollTypeEnum::Player,
                      false, false, false, [scale, onLoaded = std::move(onLoaded)](DollControl* doll) {
                          if (!doll || !doll->ModelObj()) return;
                          doll->transform()->SetLocalScale(glm::vec3(scale));
                          GameBase::PoolCtrl* actor = doll->ActorCtrl();
                          if (actor) actor->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
                          if (onLoaded) onLoaded(actor ? actor->gameObject() : doll->ModelObj());
                          // The node takes the model's pose and the model follows it, then stays
                          // where it is until a walk moves it.
                          doll->SetCustomCtrlModel(false, true);
                          doll->IsCustomCtrlModel = true;
                      });
}

void IsleOfConquestSceneControl::Walk::Stop() {
    // A killed tween does not report completion, so this flag is what releases the waiting
    // RunWalk.
    stopped = true;
    // Killed without completing: the figure stays where it stands.
    if (move) move->Kill(false);
    if (turn) turn->Kill(false);
}

void IsleOfConquestSceneControl::StopWalks() {
    for (auto& [id, walk] : m_walks) walk->Stop();
    m_walks.clear();
}

void IsleOfConquestSceneControl::MovePlayer(const std::string& dollId, const std::vector<float>& path,
                                            std::function<void()> finished) {
    if (auto it = m_walks.find(dollId); it != m_walks.end()) {
        // The stopped coroutine returns without touching the doll again, so its custom control
        // flag is put back here.
        it->second->Stop();
        m_walks.erase(it);
        if (DollControl* doll = _GetDoll(dollId)) doll->IsCustomCtrlModel = true;
    }
    std::vector<glm::vec3> points;
    // Only whole triples count: 7 floats give 2 points. Comparing i + 2 with the size also avoids
    // unsigned wraparound on an empty path.
    for (size_t i = 0; i + 2 < path.size(); i += 3) points.emplace_back(path[i], path[i + 1], path[i + 2]);
    auto walk = std::make_shared<Walk>();
    m_walks[dollId] = walk;
    StartCoroutine(RunWalk(dollId, std::move(points), std::move(finished), walk));
}

engine::Task IsleOfConquestSceneControl::RunWalk(std::string dollId, std::vector<glm::vec3> points,
                                                 std::function<void()> finished, std::shared_ptr<Walk> walk) {
    // The doll may be released while the coroutine waits, hence a Ref that is tested again after a
    // wait. The arguments are held by value because the caller's references may be gone by then.
    engine::Ref<DollControl> doll(_GetDoll(dollId));
    if (!doll) {
        // A missing doll still runs the finish action, after the walk's own entry is removed.
        if (m_walks[dollId] == walk) m_walks.erase(dollId);
        if (finished) finished();
        engine::Log::Error("【冒险岛】找不到PlayerDoll：" + dollId);
        co_return;
    }
    BattleServices& battle = BattleServices::Get();
    battle.PlayAnim(doll->ActorCtrl(), DollAnim::WALK, ANIM_FADETIME);
    doll->SetCustomCtrlModel(false, true);
    for (const glm::vec3& point : points) {
        if (!doll) break;
        engine::Transform* node = doll->transform();
        glm::vec3 direction = point - node->position();
        float duration = glm::length(direction) / WalkSpeed;
        auto done = std::make_shared<bool>(false);
        walk->move = engine::Tweens::Position(node, point, duration);
        walk->move->SetEase(engine::Ease::Linear).OnComplete([done] { *done = true; });
        // At WalkSpeed 8 a segment under 1.6 units takes less than the 0.2 second turn, so the
        // figure keeps its previous heading. This also keeps a zero-length direction away from
        // LookRotation.
        if (duration >= MIN_TURNAROUND_TIME)
            walk->turn = engine::Tweens::Rotation(node, engine::Quaternions::LookRotation(direction, {0, 1, 0}), MIN_TURNAROUND_TIME);
        auto segmentOver = [done, walk] { return *done || walk->stopped; };
        co_await engine::WaitUntil(segmentOver);
        // The map is left alone here, because the id may already belong to a newer walk.
        if (walk->stopped) co_return;
    }
    if (walk->stopped) co_return;
    // The entry goes before finished runs, so that the callback can start another walk of the same
    // doll without having it erased here.
    m_walks.erase(dollId);
    if (!doll) co_return;  // released mid-walk: nothing left to finish
    doll->IsCustomCtrlModel = true;
    battle.PlayAnim(doll->ActorCtrl(), DollAnim::NONE, ANIM_FADETIME);
    if (finished) finished();
}

void IsleOfConquestSceneControl::PlayPlayerAnime(int playerId, int anim, bool stopDie) {
    // The doll id is the number's decimal text: playerId 7 finds the doll created as "7".
    DollControl* doll = _GetDoll(std::to_string(playerId));
    if (!doll) {
        engine::Log::Warning("Can't find player Doll for id=" + std::to_string(playerId));
        return;
    }
    BattleServices& battle = BattleServices::Get();
    if (stopDie) battle.StopAnimOf(doll->ActorCtrl(), DollAnim::DIE);
    battle.PlayAnimOwnFade(doll->ActorCtrl(), DollAnim(anim));
}

// ---- view ----

engine::Camera* IsleOfConquestSceneControl::CurrentCamera() { return HubInput::RayCamera(m_cam); }

engine::Camera* IsleOfConquestSceneControl::UiCamera() {
    if (!m_uiCamera) m_uiCamera = UIManager::UICamera();
    return m_uiCamera.get();
}

HeadLookCameraConfig* IsleOfConquestSceneControl::HeadLook() {
    auto* carrier = GetComponent<HeadLookCameraConfigObj>();
    return carrier ? carrier->config() : nullptr;
}

// Expresses a world vector in the camera's axes, by rotation alone; FromTurned is the inverse.
// Without a camera both return the vector unchanged.
glm::vec3 IsleOfConquestSceneControl::ToTurned(const glm::vec3& v) {
    engine::Camera* cam = CurrentCamera();
    return cam ? glm::inverse(cam->transform()->rotation()) * v : v;
}

glm::vec3 IsleOfConquestSceneControl::FromTurned(const glm::vec3& v) {
    engine::Camera* cam = CurrentCamera();
    return cam ? cam->transform()->rotation() * v : v;
}

bool IsleOfConquestSceneControl::IsInFrustum(engine::Transform* target) {
    engine::Camera* cam = CurrentCamera();
    if (!cam || !target) return false;
    glm::vec3 v = cam->WorldToViewportPoint(target->position());
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

void IsleOfConquestSceneControl::SetPointerRot(engine::Transform* target, engine::RectTransform* pointer) {
    engine::Camera* cam = CurrentCamera();
    engine::Camera* ui = UiCamera();
    if (!cam || !ui || !target || !pointer) return;
    _nearPlane.SetCamera(*cam);
    glm::vec3 point = target->position();
    glm::vec3 projected;
    // A point behind the camera would project mirrored, so a target behind the near plane is first
    // carried forward onto it, keeping its sideways offset.
    if (!_nearPlane.NearPlane.SameSide(point, _nearPlane.Center + _nearPlane.Forward) && _nearPlane.ProjectPoint(point, projected))
        point = projected;
    glm::vec2 v(cam->WorldToViewportPoint(point));
    glm::vec3 a = ui->ViewportToWorldPoint({v, 0});
    glm::vec3 c = ui->ViewportToWorldPoint({_centerViewPort, 0});
    // The line runs from the target's viewport position to the centre, and the pointer sits at the
    // first layer 5 collider it meets; without a hit it goes to the origin.
    engine::RaycastHit2D hit = engine::Physics2D::Linecast(a, c, 1 << 5);
    pointer->SetPosition(hit.collider ? glm::vec3(hit.point, 0) : glm::vec3(0.0f));
    glm::vec2 d = engine::Vectors::Normalize(v - glm::vec2(0.5f));
    // The angle is measured from straight down and signed by side: a target at viewport (1.5, 0.5)
    // gives d = (1, 0) and a positive quarter turn, one at (-0.5, 0.5) a negative one.
    float angle = engine::Vectors::Angle(glm::vec2(0, -1), d);
    if (pointer->childCount() > 0)
        pointer->GetChild(0)->SetLocalRotation(engine::Quaternions::Euler({0, 0, d.x < 0 ? -angle : angle}));
}

void IsleOfConquestSceneControl::CameraFollowTarget(engine::Transform* target) {
    if (auto* follow = GetComponent<HeadLookCamera>()) {
        follow->SetTarget(target, nullptr, false);
        follow->CameraAniState(true, false);
        follow->CameraAniState(false, false);
    }
    if (HeadLookCameraConfig* preset = HeadLook()) preset->m_CameraLookOffset = PlayerLookPoint;
}

void IsleOfConquestSceneControl::InitSceneBound(const std::vector<float>& points) {
    size_t pairs = points.size() / 2;  // an odd last x without its z is dropped
    if (pairs == 0) return;
    // Each pair is an x and z, turned into the camera's axes before the extremes are taken. With
    // an unturned camera, (0, 0) and (10, 20) give left top x 0, z 20 and right bottom x 10, z 0.
    // The bounds fit the camera's rotation at this moment.
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (size_t i = 0; i < pairs; ++i) {
        glm::vec3 p = ToTurned({points[2 * i], 0, points[2 * i + 1]});
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m_leftTop = {lo.x, 0, hi.z};
    m_rightBottom = {hi.x, 0, lo.z};
    m_allpos = points;
}

float IsleOfConquestSceneControl::GetRandomHeight() const {
    if (RandomHeightList.empty()) return 0;
    return RandomHeightList[size_t(engine::Random::Range(0, int(RandomHeightList.size())))];
}

// ---- gestures ----

void IsleOfConquestSceneControl::OnTap(engine::TapRecognizer& tap) {
    if (tap.isOnUGUI()) return;
    engine::GameObject* tapped = nullptr;
    if (engine::Camera* cam = CurrentCamera()) {
        engine::RaycastHit hit;
        // Mask 1 limits the ray to layer 0. Listeners get the parent of the object hit; a miss, or
        // a hit without a parent, is still reported, as null.
        if (engine::Physics::Raycast(cam->ScreenPointToRay(glm::vec3(tap.position(), 0)), &hit, 1000.0f, 1))
            if (engine::Transform* parent = hit.transform() ? hit.transform()->parent() : nullptr) tapped = parent->gameObject();
    }
    // Looping over a copy lets a listener register or clear handlers meanwhile, and the shared
    // pointers keep the running function alive.
    auto listeners = m_tapListeners;
    for (auto& l : listeners) (*l)(tapped);
}

void IsleOfConquestSceneControl::OnPan(engine::PanRecognizer& pan) {
    if (pan.isOnUGUI()) return;
    glm::vec2 d = pan.deltaMove();
    // The view moves against the finger so that the map follows it: at DragSpeed 0.008, 100 to the
    // right gives x = -0.8.
    dragV = glm::vec3(-d.x, 0, -d.y) * DragSpeed;
    engine::Camera* cam = CurrentCamera();
    glm::vec3 focus = cam ? cam->transform()->position() + 18.0f * cam->transform()->forward() : glm::vec3(0.0f);
    glm::vec3 p = dragV + ToTurned(focus);
    // Only the overshoot is taken back: with the left bound at 0, focus x 0.3 and drag -0.8, p.x
    // is -0.5 and the drag becomes -0.3, which ends on the bound.
    if (p.x < m_leftTop.x) dragV.x += m_leftTop.x - p.x;
    else if (p.x > m_rightBottom.x) dragV.x += m_rightBottom.x - p.x;
    if (p.z < m_rightBottom.z) dragV.z += m_rightBottom.z - p.z;
    else if (p.z > m_leftTop.z) dragV.z += m_leftTop.z - p.z;
    // One report moves the view by at most a tenth of the bounds each way.
    float limitX = 0.1f * (m_rightBottom.x - m_leftTop.x), limitZ = 0.1f * (m_leftTop.z - m_rightBottom.z);
    // Until InitSceneBound has run both limits are 0 and the view stays put. Its corner order
    // keeps them from going negative, which clamp requires.
    dragV.x = std::clamp(dragV.x, -limitX, limitX);
    dragV.z = std::clamp(dragV.z, -limitZ, limitZ);
    dragV = FromTurned(dragV);
    // Turning back from a tilted camera's axes can add height; the look point must stay level.
    dragV.y = 0;
    if (HeadLookCameraConfig* preset = HeadLook()) preset->m_CameraLookOffset += dragV;
    auto listeners = m_panListeners;
    for (auto& l : listeners) (*l)(dragV.x, dragV.z);
}

void IsleOfConquestSceneControl::OnPanComplete(engine::PanRecognizer& pan) {
    if (pan.isOnUGUI()) return;
    glm::vec2 end = pan.endPosition();
    auto listeners = m_panCompleteListeners;
    for (auto& l : listeners) (*l)(end.x, end.y);
}

void IsleOfConquestSceneControl::RegisterGestureEventHandlers(TapListener tap, PanListener pan, PanListener panComplete) {
    auto add = [](auto fn, auto& slot, auto& list) {
        if (!fn) return;
        slot = std::make_shared<std::remove_reference_t<decltype(*slot)>>(std::move(fn));
        list.push_back(slot);
    };
    add(std::move(tap), tapHandler, m_tapListeners);
    add(std::move(pan), panHandler, m_panListeners);
    add(std::move(panComplete), panCompleteHandler, m_panCompleteListeners);
}

void IsleOfConquestSceneControl::ClearGestureEventHandlers() {
    auto drop = [](auto& slot, auto& list) {
        // Function objects cannot be compared with each other, so the entry is found by its shared
        // pointer.
        if (slot) std::erase(list, slot);
        slot.reset();
    };
    drop(tapHandler, m_tapListeners);
    drop(panHandler, m_panListeners);
    drop(panCompleteHandler, m_panCompleteListeners);
}

/*
 * Turns a ring of 3D pages by tweening each page to the pose its neighbour holds, so the set of
 * poses stays put while the pages travel over it. InitScroll links the pages and opens the
 * canSlide gate that StartSliding tests. A finished pan calls StartSliding, which reports the old
 * centre and starts the pages; Update then waits out playTime and reports the new one.
 * GetCenterObj measures the centre afresh at each use and leaves the result in centerIndex.
 */
#include "widgets/enhanced_scroll_view.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/world.h"
#include "ui/delay_lua_fun.h"
#include "widgets/ray_hit_comparer.h"
#include "widgets/scalar_curve.h"

namespace {

constexpr const char* kEmission = "_EmissionColor";
constexpr float kPageMoveTime = 0.3f;

engine::Material* OwnMaterial(engine::GameObject* page) {
    auto* r = page ? page->GetComponent<engine::Renderer>() : nullptr;
    return r ? r->material() : nullptr;
}

}  // namespace

// ---------------- page ----------------

ScrollViewItem::Pose ScrollViewItem::PoseOf(engine::GameObject* page) {
    Pose p;
    p.position = page->transform()->position();
    p.rotation = page->transform()->rotation();
    // A page without a renderer or material keeps the default colour in its pose, and Apply skips
    // the colour for such a page.
    if (engine::Material* m = OwnMaterial(page)) p._EmissionColor = m->GetColor(kEmission);
    return p;
}

void ScrollViewItem::Apply(engine::GameObject* page, const Pose& pose) {
    page->transform()->SetPosition(pose.position);
    page->transform()->SetRotation(pose.rotation);
    if (engine::Material* m = OwnMaterial(page)) m->SetColor(kEmission, pose._EmissionColor);
}

void ScrollViewItem::StartMove(SlideType type) {
    if (startMove) return;
    // Any type other than Right, Up and Down included, takes the left neighbour.
    desObj = type == SlideType::Right ? neighbor.right : neighbor.left;
    if (!desObj) return;
    toData = PoseOf(desObj.get());
    startMove = true;
    engine::Tweens::Position(transform(), toData.position, kPageMoveTime)->SetEase(engine::Ease::Linear);
    engine::TweenHandle turn = engine::Tweens::Rotation(transform(), toData.rotation, kPageMoveTime);
    turn->SetEase(engine::Ease::Linear);
    engine::Ref<ScrollViewItem> self(this);
    auto done = [self] {
        if (self) self->startMove = false;
    };
    // One tween alone clears startMove: the colour tween if there is a material, else the
    // rotation. Until it completes, further StartMove calls on this page return at once.
    if (engine::Material* m = OwnMaterial(gameObject()))
        engine::Tweens::MaterialColor(m, toData._EmissionColor, kPageMoveTime, kEmission)->SetEase(engine::Ease::Linear).OnComplete(done);
    else
        turn->OnComplete(done);  // a page without a material ends with its turn
}

// ---------------- carousel ----------------

void EnhancedScrollView::InitScroll(const std::vector<std::string>& names, int defaultIndex) {
    // Stays false until the ring is complete, so a name without a child, which returns early
    // below, leaves StartSliding refusing.
    canSlide = false;
    bool same = scrollViewItems.size() == names.size();
    // The list is kept only if size, names and order agree and no entry is empty; the same names
    // in another order rebuild it.
    for (size_t i = 0; same && i < names.size(); ++i) same = scrollViewItems[i] && scrollViewItems[i]->gameObject()->name() == names[i];
    if (!same) {
        scrollViewItems.clear();
        for (const std::string& name : names) {
            engine::Transform* child = transform()->Find(name);
            if (!child) return;
            auto* item = child->gameObject()->GetComponent<ScrollViewItem>();
            if (!item) item = child->gameObject()->AddComponent<ScrollViewItem>();
            scrollViewItems.emplace_back(item);
        }
    }
    const size_t n = scrollViewItems.size();
    for (size_t i = 0; i < n; ++i) {
        // Adding n first keeps the unsigned index from wrapping below zero: with n = 5, page 0
        // gets (0 + 5 - 1) % 5 = 4 on its left. A single page is its own neighbour on both sides.
        scrollViewItems[i]->neighbor.left = engine::Ref<engine::GameObject>(scrollViewItems[(i + n - 1) % n]->gameObject());
        scrollViewItems[i]->neighbor.right = engine::Ref<engine::GameObject>(scrollViewItems[(i + 1) % n]->gameObject());
    }
    canSlide = true;
    ApplyDefault(defaultIndex);
}

// Turns the ring at once, without tweens: page i takes the pose of page i + shift, so page d lands
// on the centre's pose. With n = 5, centre 3 and d = 1, shift is 2: page 1 takes pose 3 and page 4
// takes pose 6 % 5 = 1. With no centre, or d out of range, the pages stay as they are.
void EnhancedScrollView::ApplyDefault(int d) {
    if (!GetCenterObj()) return;
    const int n = int(scrollViewItems.size());
    if (d < 0 || d >= n) return;
    const int shift = centerIndex - d;
    std::vector<ScrollViewItem::Pose> poses;
    // Every pose is read before the first is written, or Apply would overwrite poses still to be
    // read. The double modulo copes with a negative shift: centre 0 and d = 3 give -3 for page 0,
    // and (-3 + 5) % 5 = 2.
    for (int i = 0; i < n; ++i) poses.push_back(ScrollViewItem::PoseOf(scrollViewItems[size_t(((i + shift) % n + n) % n)]->gameObject()));
    for (int i = 0; i < n; ++i) ScrollViewItem::Apply(scrollViewItems[size_t(i)]->gameObject(), poses[size_t(i)]);
}

engine::GameObject* EnhancedScrollView::GetCenterObj() {
    engine::Camera* camera = engine::Camera::main();
    // Reset first, so that a null result goes together with index -1.
    centerIndex = -1;
    if (scrollViewItems.empty() || !camera) return nullptr;
    const glm::vec3 eye = camera->transform()->position();
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < scrollViewItems.size(); ++i) {
        if (!scrollViewItems[i]) continue;
        float d = glm::distance(scrollViewItems[i]->transform()->position(), eye);
        // Strictly less, so of two equally near pages the one earlier in the list wins.
        if (d < best) {
            best = d;
            centerIndex = int(i);
        }
    }
    return centerIndex < 0 ? nullptr : scrollViewItems[size_t(centerIndex)]->gameObject();
}

void EnhancedScrollView::StartSliding(SlideType type) {
    if (!canSlide || startSlide) return;
    usedTime = 0;
    engine::GameObject* centre = GetCenterObj();
    // Sent before the pages start, so false goes with the centre as it was before the slide.
    CenterFunc(centre, false, centerIndex);
    for (auto& item : scrollViewItems)
        if (item) item->StartMove(type);
    startSlide = true;
}

void EnhancedScrollView::Update() {
    if (!startSlide) return;
    usedTime += engine::Time::unscaledDeltaTime();
    // The slide ends on the first frame past playTime: with 0.25 s and frames of 0.125 s that is
    // the third, at 0.375, because 0.25 itself is not past it.
    if (usedTime <= playTime) return;
    // Cleared before CenterFunc, so a callback that starts the next slide is not turned away by
    // this flag.
    startSlide = false;
    engine::GameObject* centre = GetCenterObj();
    CenterFunc(centre, true, centerIndex);
}

void EnhancedScrollView::SetColliders(bool on) {
    for (auto& item : scrollViewItems)
        if (item)
            if (auto* c = item->GetComponent<engine::Collider>()) c->SetEnabled(on);
}

void EnhancedScrollView::SetPageGrayState(const std::string& name, bool gray) {
    engine::Transform* child = transform()->Find(name);
    auto* r = child ? child->gameObject()->GetComponent<engine::Renderer>() : nullptr;
    // Written through sharedMaterial, not through the material() that the poses use.
    if (engine::Material* m = r ? r->sharedMaterial() : nullptr) m->SetFloat("_Gray", gray ? 1.0f : 0.0f);
}

void EnhancedScrollView::OnEnable() {
    isDragBegin = false;
    engine::Ref<EnhancedScrollView> self(this);
    // OnDisable drops both recognizers, so each later enable builds new ones from the current
    // threshold fields.
    if (!m_TapRecognizer) {
        m_TapRecognizer = std::make_shared<engine::TapRecognizer>(TapMaxDuration, TapMaxDeltaMovement);
        m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
            if (self) self->OnTap(tap);
        });
        engine::Gestures::Add(m_TapRecognizer);
    }
    if (!m_PanRecognizer) {
        m_PanRecognizer = std::make_shared<engine::PanRecognizer>(dragOffset);
        m_PanRecognizer->OnRecognized.Add([self](engine::PanRecognizer&) {
            if (self) self->isDragBegin = true;
        });
        m_PanRecognizer->OnComplete.Add([self](engine::PanRecognizer& pan) {
            if (!self) return;
            // Cleared ahead of the UI test: OnTap ignores taps while it is set, and a pan ending
            // on the UI would otherwise leave it set.
            self->isDragBegin = false;
            if (pan.isOnUGUI()) return;
            // Only the sign of the horizontal travel counts: from x 400 to 250 gives -150, so
            // Left; a travel of exactly 0 is Left too.
            self->StartSliding(pan.endPosition().x - pan.startPosition().x > 0 ? SlideType::Right : SlideType::Left);
        });
        engine::Gestures::Add(m_PanRecognizer);
    }
}

void EnhancedScrollView::OnDisable() {
    isDragBegin = false;
    // Remove takes the raw pointer, so it has to come before reset empties the shared one.
    if (m_TapRecognizer) engine::Gestures::Remove(m_TapRecognizer.get());
    if (m_PanRecognizer) engine::Gestures::Remove(m_PanRecognizer.get());
    m_TapRecognizer.reset();
    m_PanRecognizer.reset();
}

void EnhancedScrollView::OnTap(engine::TapRecognizer& tap) {
    // Every tap restarts the shared throttle, also one that lands on the UI.
    if (ClientFramework::DelayLuaFun::IsInCountDown()) return;
    ClientFramework::DelayLuaFun::SetNow();
    if (tap.isOnUGUI() || isDragBegin) return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    std::vector<engine::RaycastHit> hits =
        engine::Physics::RaycastAll(camera->ScreenPointToRay(glm::vec3(tap.position(), 0)), 1000, ~0);
    if (hits.empty()) return;
    std::sort(hits.begin(), hits.end(), RayHitComparer::Comparer);
    engine::GameObject* centre = GetCenterObj();
    // Only the hit that RayHitComparer sorts first counts, so a centre page behind it in that
    // order gives no click. Objects are matched by name.
    if (centre && hits.front().gameObject() && hits.front().gameObject()->name() == centre->name()) ClickFunc(centre);
}

void EnhancedScrollView::OnDestroy() {
    scrollViewItems.clear();
    // StartSliding tests this first, so a late call returns before it reaches the emptied
    // callback.
    canSlide = false;
    CenterFunc.reset();
    ClickFunc.reset();
}

void EnhancedScrollView::Deserialize(const nlohmann::json& fields) {
    // The current value serves as the default, so an absent key changes nothing.
    dragOffset = fields.value("dragOffset", dragOffset);
    playTime = fields.value("playTime", playTime);
    TapMaxDuration = fields.value("TapMaxDuration", TapMaxDuration);
    TapMaxDeltaMovement = fields.value("TapMaxDeltaMovement", TapMaxDeltaMovement);
    dragType = fields.value("dragType", dragType);
    for (auto [key, curve] : {std::pair{"positionCurve", &positionCurve}, {"rotationCurve", &rotationCurve}, {"scaleCurve", &scaleCurve}})
        if (fields.contains(key)) *curve = Widgets::ReadCurve(fields[key]);
    slideType = SlideType(fields.value("slideType", int(slideType)));
    if (auto it = fields.find("materialCurves"); it != fields.end() && it->is_array()) {
        // An array replaces the whole list, so an empty one clears it; entries that are not
        // objects are dropped.
        materialCurves.clear();
        for (const auto& m : *it)
            if (m.is_object())
                materialCurves.push_back({m.value("matType", 0), m.value("propertyName", std::string()),
                                          m.contains("curve") ? Widgets::ReadCurve(m["curve"]) : engine::AnimationCurve()});
    }
}

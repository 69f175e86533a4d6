/*
 * Arranges list entries by writing their world positions. The curve helper stacks its entries once
 * and records their places; its Update then derives x from the recorded x and the current height,
 * so the bend never adds up over frames. The carousel likewise recomputes scale and height from
 * the anchor each frame, while the grid is sized once in Start.
 */
#include "widgets/layout_helpers.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "widgets/scalar_curve.h"

namespace {

template <class T>
void ReadRef(const nlohmann::json& fields, const char* key, engine::Ref<T>& into) {
    // A missing key leaves the reference as it was.
    if (fields.contains(key)) into = engine::Ref<T>(engine::ReferenceField<T>(fields, key));
}

}  // namespace

// ---------------- curve bend ----------------

void AnimationCurveHelper::SetAnimationCurveData(engine::GameObject* middle) {
    if (!middle) return;
    // Screens of 4:3 or narrower count, such as 1024 x 768.
    isIpad = float(engine::Screen::width()) / float(engine::Screen::height()) <= 1.3333334f;
    midPosY = middle->transform()->position().y;

    GoList.clear();
    originalGoPos.clear();
    for (engine::Transform* child : transform()->children()) {
        if (!child->gameObject()->activeSelf()) continue;
        glm::vec3 p = child->position();
        child->SetPosition({p.x, midPosY, 0});
        GoList.emplace_back(child->gameObject());
    }
    if (GoList.empty()) return;

    const int count = int(GoList.size());
    auto* first = dynamic_cast<engine::RectTransform*>(GoList.front()->transform());
    const float h = first ? first->rect().height : 0.0f;
    // The number of steps the first entry is raised: 3 for five entries, 1 for two, and fixed from
    // seven on.
    const int a = count >= 7 ? (isIpad ? 3 : 4) : count > 2 ? count / 2 + 1 : count / 2;
    const float s = isIpad ? 0.15f : 0.2f;
    for (int i = 0; i < count; ++i) {
        engine::Transform* t = GoList[size_t(i)]->transform();
        // Neighbours lie h / 100 + s apart. With five entries, h = 100 and s = 0.2, the first sits
        // 2.95 above the middle and the second 1.75.
        float y = midPosY + float(a - i) * h / 100.0f - s * float(i) - 0.05f;
        t->SetPosition({t->position().x, y, 0});
        originalGoPos.emplace_back(t->position().x, y);
    }
    isInit = true;
}

void AnimationCurveHelper::Update() {
    // OnDisable clears isInit, so after re-enabling nothing bends until SetAnimationCurveData is
    // called again.
    if (!isInit) return;
    const float shift = isIpad ? 1.5f : 1.7f;
    for (size_t i = 0; i < GoList.size() && i < originalGoPos.size(); ++i) {
        if (!GoList[i]) continue;
        engine::Transform* t = GoList[i]->transform();
        float y = t->position().y;
        float d = std::fabs(y - midPosY);
        // Closeness is 1 at the middle and 0 from 5 units away. Squared and halved, it reads the
        // curve between 0 and 0.5: a distance of 2.5 gives 0.125.
        float c = 1.0f - std::min(d / 5.0f, 1.0f);
        float x = positionCurve.Evaluate(c * c * 0.5f).x + originalGoPos[i].x - shift;
        t->SetPosition({x, y, 0});
    }
}

void AnimationCurveHelper::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("positionCurve")) positionCurve = Widgets::ReadCurve(fields["positionCurve"]);
}

// ---------------- front carousel ----------------

void BottomScrollViewLayout::Start() {
    if (!scrollRect || !scrollRect->content()) return;
    content = engine::Ref<engine::GameObject>(scrollRect->content()->gameObject());
    contentPositions.clear();
    for (engine::Transform* child : content->transform()->children()) contentPositions.push_back(child->position());
}

void BottomScrollViewLayout::Update() {
    if (!content || !anchorObject) return;
    const glm::vec3 anchor = anchorObject->transform()->position();
    size_t i = 0;
    for (engine::Transform* child : content->transform()->children()) {
        glm::vec3 p = child->position();
        if (i >= contentPositions.size()) contentPositions.push_back(p);
        // Height is left out because it is itself set from d below. At d = 1 the scale is 0.75 and
        // the entry sits 0.1 lower; from d = 2 the scale stays at 0.5 while the lowering goes on.
        float d = glm::length(glm::vec2(p.x - anchor.x, p.z - anchor.z));
        float s = 1.0f - 0.5f * std::min(d * 0.5f, 1.0f);
        child->SetLocalScale({s, s, s});
        child->SetPosition({p.x, anchor.y - 0.1f * d, contentPositions[i].z});
        ++i;
    }
}

void BottomScrollViewLayout::Deserialize(const nlohmann::json& fields) {
    ReadRef(fields, "scrollRect", scrollRect);
    ReadRef(fields, "anchorObject", anchorObject);
}

// The content reference is not remapped, as Start takes it from scrollRect.
void BottomScrollViewLayout::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(scrollRect);
    map.Remap(anchorObject);
}

// ---------------- grid cells ----------------

void AutoLayoutGridView::Start() {
    auto* grid = GetComponent<engine::GridLayoutGroup>();
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    // Zero or negative counts leave the grid's own cell size and avoid a division by zero.
    if (!grid || !rt || col <= 0 || row <= 0) return;
    grid->SetCellSize({rt->rect().width / float(col), rt->rect().height / float(row)});
}

void AutoLayoutGridView::Deserialize(const nlohmann::json& fields) {
    col = fields.value("col", col);
    row = fields.value("row", row);
}

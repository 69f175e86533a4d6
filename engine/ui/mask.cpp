/*
 * Switches stencil masking on and off for a subtree and tests screen points against mask
 * rectangles. Enabling or disabling a Mask flips a flag on its own graphic, then makes the
 * maskable graphics below recalculate. RectMask2D only marks the canvases dirty and offers its
 * clip rectangle through canvasRect.
 */
#include "engine/ui/mask.h"

#include <nlohmann/json.hpp>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
void RemaskBelow(GameObject* go) {
    for (auto* g : go->GetComponentsInChildren<MaskableGraphic>(true)) g->RecalculateMasking();
    CanvasRegistry::MarkDirty();
}
}  // namespace

Graphic* Mask::graphic() const { return GetComponent<Graphic>(); }
RectTransform* Mask::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic(); }

void Mask::SetShowMaskGraphic(bool on) {
    // An unchanged value returns early, so it dirties neither the material nor the canvases.
    if (m_showMaskGraphic == on) return;
    m_showMaskGraphic = on;
    if (Graphic* g = graphic()) g->SetMaterialDirty();
    CanvasRegistry::MarkDirty();
}

bool Mask::IsRaycastLocationValid(glm::vec2 sp, const Camera* cam) const {
    // A disabled or inactive mask filters nothing, so the point passes. An active one tests its
    // rectangle, not the graphic's drawn shape.
    if (!isActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp, cam);
}

void Mask::OnEnable() {
    // The flag is set before RemaskBelow so that the recalculation runs against the new state.
    if (auto* g = dynamic_cast<MaskableGraphic*>(graphic())) g->isMaskingGraphic = true;
    RemaskBelow(gameObject());
}

void Mask::OnDisable() {
    if (auto* g = dynamic_cast<MaskableGraphic*>(graphic())) g->isMaskingGraphic = false;
    RemaskBelow(gameObject());
}

void Mask::Deserialize(const nlohmann::json& f) { m_showMaskGraphic = f.value("showMaskGraphic", m_showMaskGraphic); }

RectTransform* RectMask2D::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Rect RectMask2D::canvasRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Canvas* canvas = nullptr;
    // Starts at this object itself and stops at the nearest Canvas upward. With none found, the
    // result stays in world space.
    for (Transform* t = rt; t && !canvas; t = t->parent()) canvas = t->gameObject()->GetComponent<Canvas>();
    const Transform* root = canvas ? canvas->rootCanvas()->transform() : nullptr;
    glm::mat4 toCanvas = root ? root->worldToLocalMatrix() * rt->localToWorldMatrix() : rt->localToWorldMatrix();
    // Starts inverted so the first corner sets both ends. Taking min and max gives the enclosing
    // box of a rotated rect: a 100 by 100 square turned 45 degrees yields about 141 by 141.
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& c : rt->GetLocalCorners()) {
        glm::vec2 p(toCanvas * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

bool RectMask2D::IsRaycastLocationValid(glm::vec2 sp, const Camera* cam) const {
    if (!isActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp, cam);
}

void RectMask2D::OnEnable() { CanvasRegistry::MarkDirty(); }
void RectMask2D::OnDisable() { CanvasRegistry::MarkDirty(); }

}  // namespace engine

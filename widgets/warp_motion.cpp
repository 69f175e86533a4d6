/*
 * Tracks a press from frame to frame, measures how far the content moved, and eases the child
 * nearest the anchor into place once movement is slow. A derived list calls TrackPress in its
 * update, then SampleContent and FollowContent in that order in its late phase. The three share
 * isDragging, isLerping and isMoving, and the stop report goes out through the derived RaiseStop.
 */
#include "widgets/warp_motion.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "engine/assets/template.h"
#include "engine/input/input.h"
#include "engine/maths.h"
#include "engine/ui/canvas.h"

namespace Widgets {

std::string ObjectText(const engine::Object* o) {
    if (!o) return {};
    const auto* c = dynamic_cast<const engine::Component*>(o);
    return o->name() + " (" + std::string(c ? c->TypeName() : "GameObject") + ")";
}

WarpMotion::WarpMotion(const WarpMotion& o)
    : engine::Behaviour(o),
      CanLerp(o.CanLerp),
      lerpType(o.lerpType),
      scrollRect(o.scrollRect),
      content(o.content) {}

void WarpMotion::DeserializeMotion(const nlohmann::json& f) {
    CanLerp = f.value("CanLerp", CanLerp);
    // An out-of-range number is brought to the nearest named value, so 5 becomes Grid.
    lerpType = LerpType(engine::Mathf::Clamp(f.value("lerpType", int(lerpType)), 0, 2));
    if (f.contains("scrollRect")) scrollRect = engine::ReferenceField<engine::ScrollRect>(f, "scrollRect");
    if (f.contains("content")) content = engine::ReferenceField<engine::RectTransform>(f, "content");
}

void WarpMotion::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(scrollRect);
    map.Remap(content);
}

void WarpMotion::ReleaseScripts() {
    onBeginDragLua.reset();
    onStopLua.reset();
}

void WarpMotion::Start() {
    // Layout has to be settled first, because the content's position read below becomes the snap
    // anchor for good.
    engine::Canvas::ForceUpdateCanvases();
    if (engine::RectTransform* c = content.get()) {
        // Equal positions make the first measured movement zero.
        currentPosition = lastPosition = c->position();
        anchor = glm::vec3(currentPosition.x, currentPosition.y, 0.0f);
    }
}

bool WarpMotion::PressHeld() { return engine::Input::GetMouseButton(0) || engine::Input::touchCount() == 1; }

void WarpMotion::TrackPress() {
    if (PressHeld()) {
        isMoving = true;
        // isDragging still holds last frame's state here, which limits the notifications to the
        // first frame of a press.
        if (!isDragging) {
            if (onBeginDrag) onBeginDrag();
            CallScript(onBeginDragLua, {});
        }
        isDragging = true;
        isLerping = false;
    } else {
        isDragging = false;
        // Raised again on each frame without a press, even after SnapStep has cleared it.
        isLerping = true;
    }
}

void WarpMotion::SampleContent() {
    if (engine::RectTransform* c = content.get()) currentPosition = c->position();
    // A distance per frame, not per second.
    currentVelocity = currentPosition - lastPosition;
}

void WarpMotion::FollowContent() {
    engine::RectTransform* c = content.get();
    if (c && !isDragging && isLerping) {
        // Pooled objects waiting in the pool stay children at their last places and count too.
        glm::vec3 offset(0.0f);
        currentLerpIndex = -1;
        float best = std::numeric_limits<float>::max();
        const auto& children = c->children();
        for (size_t i = 0; i < children.size(); ++i) {
            float d = glm::length(children[i]->position() - anchor);
            // The strict comparison keeps the earlier child on a tie. Without children the index
            // stays -1 and the offset zero.
            if (d < best) {
                best = d;
                currentLerpIndex = int32_t(i);
                offset = anchor - children[i]->position();
            }
        }
        float speed = glm::length(currentVelocity);
        // isMoving stays set from the press until this point, so one press gives one stop report
        // however long the content coasts.
        if (speed == 0.0f && isMoving && !PressHeld()) {
            RaiseStop();
            isMoving = false;
        }
        if (speed < 0.5f && CanLerp) SnapStep(offset);
    }
    // Stores the sampled position, not the one after the snap step, so that step counts as
    // movement in the next frame.
    lastPosition = currentPosition;
}

void WarpMotion::SnapStep(glm::vec3 o) {
    engine::RectTransform* c = content.get();
    if (!c) return;
    glm::vec3 position = c->position();
    // An offset of (30, 12, 0) becomes (30, 0, 0) for Horizontal and (0, 12, 0) for Vertical; Grid
    // uses both axes.
    glm::vec3 along = lerpType == LerpType::Horizontal ? glm::vec3(o.x, 0, o.z)
                      : lerpType == LerpType::Vertical ? glm::vec3(0, o.y, o.z)
                                                       : o;
    // Starts from zero at each step, so no speed carries over between frames; the value SmoothDamp
    // leaves here decides whether the content has settled.
    glm::vec3 velocity(0.0f);
    float dt = engine::Time::deltaTime();
    c->SetPosition(engine::Vectors::SmoothDamp(position, position + along, velocity, dt, engine::Mathf::Infinity, dt));
    bool settled = glm::length(velocity) < 0.01f;
    if (engine::ScrollRect* s = scrollRect.get()) s->inertia = settled;
    isLerping = !settled;
}

}  // namespace Widgets

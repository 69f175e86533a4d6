#pragma once
// Base of the UI components: a behaviour told when its rectangle, parent, canvas hierarchy or
// canvas groups change.
#include <glm/glm.hpp>

#include <vector>

#include "engine/object.h"

namespace engine {

// The UI types the canvas walk looks for (Component::kindBits); subclasses inherit them.
namespace UIKind {
enum : uint8_t { Canvas = 1, CanvasGroup = 2, Graphic = 4, MaskableGraphic = 8, Mask = 16, RectMask2D = 32, CanvasScaler = 64, Behaviour = 128 };
}

class UIBehaviour : public Behaviour {
public:
    // Enabled and on an active object.
    virtual bool IsActive() const { return isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnDidApplyAnimationProperties() {}

protected:
    UIBehaviour() { AddKindBits(UIKind::Behaviour); }
    UIBehaviour(const UIBehaviour& other) = default;
};

class Camera;

// A component that decides whether a screen point hits the graphics at or below it.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) const = 0;
};

// Runs fn on every UI behaviour of the object.
// Handles are taken first: a callback may add or destroy components.
template <class Fn>
void ForEachUIBehaviour(GameObject* go, Fn&& fn) {
    if (!go) return;
    Ref<UIBehaviour> found[8];
    std::vector<Ref<UIBehaviour>> more;
    size_t n = 0;
    for (auto& c : go->components())
        if (c->kindBits() & UIKind::Behaviour) {
            auto* b = static_cast<UIBehaviour*>(c.get());
            if (n < 8)
                found[n++] = Ref<UIBehaviour>(b);
            else
                more.emplace_back(b);
        }
    for (size_t i = 0; i < n; ++i)
        if (UIBehaviour* b = found[i].get()) fn(*b);
    for (auto& r : more)
        if (UIBehaviour* b = r.get()) fn(*b);
}

}  // namespace engine

#pragma once
// The press, stop and snap behaviour the fixed-cell and grouped recycling lists share. A press
// is any held primary button or a single touch anywhere on the screen; its first frame raises
// the press notifications. With no press, the child of the content nearest the snap anchor is
// sought every late phase; when the content has come to rest after a press the stop
// notifications follow, and while it moves slower than 0.5 world units a frame the content is
// eased towards putting that child on the anchor (one critically damped step a frame, with the
// frame time as smooth time), the scroll view's inertia off until the step is done.
#include <glm/glm.hpp>

#include <functional>

#include "engine/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"  // complete Scrollbar for the scroll view
#include "engine/ui/scroll_rect.h"
#include "widgets/widget_delegate.h"

namespace Widgets {

enum class LerpType : int32_t { Horizontal = 0, Vertical = 1, Grid = 2 };

class WarpMotion : public engine::Behaviour {
public:
    using OnStartDragFun = std::function<void()>;
    using OnStopFun = std::function<void()>;

    LuaFunction onBeginDragLua;
    LuaFunction onStopLua;
    bool isDragging = false;
    bool isLerping = false;
    glm::vec3 currentPosition{0.0f};
    glm::vec3 lastPosition{0.0f};
    glm::vec3 currentVelocity{0.0f};
    glm::vec3 anchor{0.0f};
    LuaTable mSelf;
    bool CanLerp = false;
    LerpType lerpType = LerpType::Grid;
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> content;
    bool isMoving = false;
    int32_t currentLerpIndex = -1;
    OnStopFun onStop;
    OnStartDragFun onBeginDrag;
    bool isAwake = false;
    bool isInit = false;

    int32_t GetCurrentLerpIndex() const { return currentLerpIndex; }

    void Start() override;
    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    WarpMotion() = default;
    // A clone takes the authored values; its callbacks start empty.
    WarpMotion(const WarpMotion& o);

    // The press step at the start of the update.
    void TrackPress();
    // The late phase: the content's position and its movement since the last frame, then
    // (after the content size) the snap search, the stop report and the snap step.
    void SampleContent();
    void FollowContent();
    // The stop notifications (the Lua one's argument differs between the lists).
    virtual void RaiseStop() = 0;
    // Reads the authored motion fields.
    void DeserializeMotion(const nlohmann::json& f);
    void ReleaseScripts();

private:
    static bool PressHeld();
    void SnapStep(glm::vec3 offset);
};

// "Name (Type)" of an object as error lines show it; empty for none.
std::string ObjectText(const engine::Object* o);

}  // namespace Widgets

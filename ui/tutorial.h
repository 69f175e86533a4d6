#pragma once
// The native pieces of the scripted tutorial: TutorialHelper finds the object to point at by
// path (waiting, with a time-out counted in failed checks), frames it with a hole in a mask
// over the overlay, places an arrow on one of eight sides, forwards a click in the hole to the
// real object and reports clicks anywhere; HollowOutMask is the mask with its hole;
// TutorialLookAt turns a node toward a target about the vertical axis; HighLightHelper holds
// one highlight object for the scripts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/refs.h"
#include "engine/task.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"
#include "ui/event_relays.h"

enum class ElementSide : int32_t { Top = 0, RightTop = 1, Right = 2, RightBottom = 3, Bottom = 4, LeftBottom = 5, Left = 6, LeftTop = 7 };

// The object at a path in the loaded scenes: an active one first, else one that is inactive
// (built templates left out).
engine::GameObject* FindObjectByPath(const std::string& path);

class HollowOutMask : public engine::MaskableGraphic, public engine::ICanvasRaycastFilter {
public:
    HollowOutMask() = default;
    HollowOutMask(const HollowOutMask& o) : MaskableGraphic(o), IsHollowEvent(o.IsHollowEvent), m_Target(o.m_Target) {}

    bool IsHollowEvent = true;

    void SetTarget(engine::RectTransform* target);
    engine::RectTransform* Target() const { return m_Target.get(); }
    glm::vec2 holeMin() const { return m_targetMin; }
    glm::vec2 holeMax() const { return m_targetMax; }
    void Refresh();

    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) const override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(m_Target); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    engine::Ref<engine::RectTransform> m_Target;
    bool m_bAutoRefresh = false;
    glm::vec2 m_targetMin{0.0f}, m_targetMax{0.0f};
};

class TutorialHelper : public engine::Behaviour {
public:
    TutorialHelper() = default;
    TutorialHelper(const TutorialHelper& o)
        : Behaviour(o), m_transProxy(o.m_transProxy), m_transBlock(o.m_transBlock), m_hollowMask(o.m_hollowMask), m_forward(o.m_forward),
          m_arrowParent(o.m_arrowParent), m_arrowOffset(o.m_arrowOffset) {}

    engine::lua::LuaFunction FindAction;
    engine::lua::LuaFunction AnyClickAction;
    engine::lua::LuaFunction EventAction;
    static constexpr float m_Interval = 0.025f;
    std::string m_targetPath;
    engine::Ref<engine::RectTransform> m_transProxy, m_transBlock;
    engine::Ref<HollowOutMask> m_hollowMask;
    engine::Ref<EventForward> m_forward;
    engine::Ref<engine::Transform> m_arrowParent;
    glm::vec2 m_arrowOffset{35.0f, 25.0f};

    void FindGameObject(const std::string& path, float waitTime, float timeOut, bool ignoreActive);
    void SetTarget(engine::RectTransform* target, bool hollowEvent);
    void ArrowFollow(ElementSide side);
    void ReleaseFollow();
    void ForwardEvent(engine::GameObject* target);
    void Wait(float seconds, engine::lua::LuaFunction fn);
    void CoypBatch(const std::vector<std::string>* paths, engine::Transform* parent);
    bool following() const { return m_needFollow; }

    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::Task Find(std::string path, float waitTime, float timeOut, bool ignoreActive);
    engine::Task WaitThenCall(float seconds, engine::lua::LuaFunction fn);
    void Match(bool full);
    void Match2D(bool full);
    void Match3D(bool full);
    void PlaceArrow();
    void ScheduleRepeat();

    bool m_is2D = true;
    ElementSide m_arrowSide = ElementSide::Top;
    engine::Ref<engine::RectTransform> m_followTarget;
    bool m_needFollow = false;
    bool m_detect = false;
    std::shared_ptr<engine::TimedCall> m_repeat;
};

class TutorialLookAt : public engine::Behaviour {
public:
    TutorialLookAt() = default;
    TutorialLookAt(const TutorialLookAt& o) : Behaviour(o) {}
    engine::Ref<engine::Transform> Target;
    void LookAt(const std::string& path);
    void StopLookAt();
    void ResetTransform();
    bool turning() const { return m_startDetect; }
    void Update() override;

private:
    bool m_startDetect = false;
};

class HighLightHelper : public engine::Behaviour {
public:
    HighLightHelper() = default;
    HighLightHelper(const HighLightHelper& o) : Behaviour(o), highlight_obj(o.highlight_obj) {}
    engine::Ref<engine::GameObject> highlight_obj;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(highlight_obj); }
};

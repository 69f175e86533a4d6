#pragma once
// Items on a circle that turns as the user drags around it. The content turns about z by the
// current angle, which follows a target angle with a damped step every late phase; in the
// `Normal` mode of a clockwise ring an elastic bound pulls the ring back when its first or last
// item passes the ends of the view arc. Only the items of an angular window around the current
// index exist: made from the template as they enter it, destroyed as they leave (no pool), and
// turned back upright whenever they are placed.
#include <glm/glm.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "widgets/widget_delegate.h"

// An angular range in degrees.
class AngleBounds {
public:
    AngleBounds() = default;
    AngleBounds(float min, float max) { SetMinMax(min, max); }
    void SetMinMax(float min, float max) {
        m_min = min;
        m_max = max;
        m_extents = (max - min) * 0.5f;
    }
    float center() const { return m_min + m_extents; }
    float size() const { return 2 * m_extents; }
    void SetSize(float size) { m_extents = size * 0.5f; }
    float extents() const { return m_extents; }
    void SetExtents(float extents) { m_extents = extents; }
    float min() const { return m_min; }
    float max() const { return m_max; }
    // Moving one end moves the range, its span kept.
    void SetMin(float value) {
        m_min = value;
        m_max = value + 2 * m_extents;
    }
    void SetMax(float value) {
        m_max = value;
        m_min = value - 2 * m_extents;
    }
    std::string ToString() const;

    float m_extents = 0;
    float m_max = 0;
    float m_min = 0;
};

class UIRingWrapContent : public engine::Behaviour,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
public:
    class ItemData {
    public:
        explicit ItemData(int32_t index) : Index(index) {}
        ItemData(int32_t index, engine::GameObject* obj) : Index(index), ItemObj(obj) {}
        int32_t Index;
        engine::Ref<engine::GameObject> ItemObj;
        bool DirtyFlag = true;
    };
    enum class Direction : int32_t { clockwise = 0, contraclockwise = 1 };
    enum class ShowType : int32_t { Normal = 0, Loop = 1 };
    using OnInitializeItem = std::function<void(engine::GameObject*, int32_t)>;

    UIRingWrapContent() = default;
    UIRingWrapContent(const UIRingWrapContent& o);

    OnInitializeItem onInitializeItem;
    Widgets::LuaFunction onInitializeItemLua;
    Widgets::LuaTable onInitializeItemLuaSelf;
    engine::Ref<engine::RectTransform> m_Content;
    engine::Ref<engine::GameObject> m_ItemPrefab;
    float m_Radius = 10;
    float m_ItemRadius = 10;
    float m_StartAngle = 0;
    float m_StartOffsetAngle = 0;
    float m_EndOffsetAngle = 0;
    float m_OneItemAngle = 0;
    float m_ItemOffsetAngle = 0;
    int32_t m_ViewItemNum = 4;
    float m_Elasticity = 0.1f;
    engine::Ref<engine::RectTransform> m_Viewport;
    Direction m_Direction = Direction::clockwise;
    ShowType m_ShowType = ShowType::Normal;
    int32_t m_iDataCount = 0;
    std::vector<ItemData> m_kItemList;
    glm::vec2 m_PointerStartLocalCursor{0.0f};
    bool m_Dragging = false;
    float m_fCurContentAngle = 0;
    float m_fPrevCurContentAngle = 0;
    float m_fTarContentAngle = 0;
    float m_fVelocity = 0;
    std::optional<AngleBounds> m_ViewBound;
    std::optional<AngleBounds> m_ContentBound;
    float m_BeginAngle = 0;
    glm::vec2 m_baseV{0.0f, 1.0f};

    engine::RectTransform* viewRect();

    void InitItem(int32_t count);
    void ReCreateAll();
    void AddItem();
    void DelItem(int32_t index);
    void RemoveItem(int32_t position);
    void ClearItems();
    // Calls fn, or the script callback without one, for item `number` (from 1).
    void UpdateItemData(int32_t number, const Widgets::LuaFunction& fn = {});
    void UpdateItemPostion();
    void SetDirection(int32_t direction) { m_Direction = Direction(direction); }
    void SetShowType(int32_t type) { m_ShowType = ShowType(type); }
    void SetDirtyCaching();
    bool IsActive() const { return bool(m_Content); }

    // The index the current angle stands at, and the local position of an item on the circle.
    int32_t CurrentIndex() const;
    glm::vec3 ItemPosition(int32_t index) const;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    void CalculateBaseValue();
    void ElasticBound();
    void PlaceWindow(int32_t index);

private:
    void Place(size_t position);
    void CallItem(engine::GameObject* go, int32_t index);
    engine::Ref<engine::RectTransform> m_ViewRect;
};

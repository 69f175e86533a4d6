/*
 * Arranges items on a circle around a content object and scrolls them by turning that object. Each
 * record has a fixed place by its index, and PlaceWindow creates objects for the records near the
 * current angle and destroys the others. Drags set a target angle; LateUpdate corrects it at the
 * ends of the ring, eases the current angle towards it and then updates the window. Changes to the
 * records recompute the arcs first and place the window afterwards.
 */
#include "widgets/ui_ring_wrap_content.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "engine/assets/template.h"
#include "engine/maths.h"

namespace {

// The shortest text that reads back as the same float, whatever the locale; empty if the
// conversion fails.
std::string Number(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

// The angle between v and the reference direction in radians (0 to pi); 0 for a point at the
// centre, where there is no direction to measure.
float AngleTo(glm::vec2 v, glm::vec2 base) {
    float lengths = glm::length(v) * glm::length(base);
    // Negated so that a NaN length returns 0 as well.
    if (!(lengths > 0)) return 0;
    // Rounding can push the quotient just past 1, where acos would give NaN.
    return std::acos(engine::Mathf::Clamp(glm::dot(v, base) / lengths, -1.0f, 1.0f));
}

}  // namespace

std::string AngleBounds::ToString() const {
    return "AngleBounds: center[" + Number(center()) + "],extents[" + Number(m_extents) + "],min[" + Number(m_min) + "],max[" +
           Number(m_max) + "]";
}

// Copies the settings only. Records and callbacks are left out, so the copy does not point at
// objects made for its source.
UIRingWrapContent::UIRingWrapContent(const UIRingWrapContent& o)
    : engine::Behaviour(o),
      m_Content(o.m_Content),
      m_ItemPrefab(o.m_ItemPrefab),
      m_Radius(o.m_Radius),
      m_ItemRadius(o.m_ItemRadius),
      m_StartAngle(o.m_StartAngle),
      m_StartOffsetAngle(o.m_StartOffsetAngle),
      m_EndOffsetAngle(o.m_EndOffsetAngle),
      m_OneItemAngle(o.m_OneItemAngle),
      m_ItemOffsetAngle(o.m_ItemOffsetAngle),
      m_ViewItemNum(o.m_ViewItemNum),
      m_Elasticity(o.m_Elasticity),
      m_Viewport(o.m_Viewport),
      m_Direction(o.m_Direction),
      m_ShowType(o.m_ShowType) {}

void UIRingWrapContent::Deserialize(const nlohmann::json& f) {
    if (f.contains("m_Content")) m_Content = engine::ReferenceField<engine::RectTransform>(f, "m_Content");
    if (f.contains("m_ItemPrefab")) m_ItemPrefab = engine::ReferenceField<engine::GameObject>(f, "m_ItemPrefab");
    if (f.contains("m_Viewport")) m_Viewport = engine::ReferenceField<engine::RectTransform>(f, "m_Viewport");
    m_Radius = f.value("m_Radius", m_Radius);
    m_ItemRadius = f.value("m_ItemRadius", m_ItemRadius);
    m_StartAngle = f.value("m_StartAngle", m_StartAngle);
    m_StartOffsetAngle = f.value("m_StartOffsetAngle", m_StartOffsetAngle);
    m_EndOffsetAngle = f.value("m_EndOffsetAngle", m_EndOffsetAngle);
    m_OneItemAngle = f.value("m_OneItemAngle", m_OneItemAngle);
    m_ItemOffsetAngle = f.value("m_ItemOffsetAngle", m_ItemOffsetAngle);
    m_ViewItemNum = f.value("m_ViewItemNum", m_ViewItemNum);
    m_Elasticity = f.value("m_Elasticity", m_Elasticity);
    // Clamped before the cast, so the data cannot produce a value outside the two enumerators.
    m_Direction = Direction(engine::Mathf::Clamp(f.value("m_Direction", int(m_Direction)), 0, 1));
    m_ShowType = ShowType(engine::Mathf::Clamp(f.value("m_ShowType", int(m_ShowType)), 0, 1));
}

void UIRingWrapContent::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_Content);
    map.Remap(m_ItemPrefab);
    map.Remap(m_Viewport);
}

engine::RectTransform* UIRingWrapContent::viewRect() {
    if (!m_ViewRect) m_ViewRect = m_Viewport ? m_Viewport.get() : dynamic_cast<engine::RectTransform*>(transform());
    return m_ViewRect.get();
}

// ---- arcs and positions ----

void UIRingWrapContent::CalculateBaseValue() {
    // n items span n item angles and n - 1 gaps. With a start of 0, items of 30 and gaps of 10,
    // three visible places end at 110 and five records at 190. The count enters here, so this must
    // run again whenever it changes.
    if (m_ViewItemNum <= 0) return;
    float a = m_OneItemAngle, g = m_ItemOffsetAngle, s0 = m_StartAngle;
    float views = float(m_ViewItemNum), count = float(m_iDataCount);
    m_ViewBound = AngleBounds(s0, s0 + views * a + (views - 1) * g);
    m_ContentBound = AngleBounds(s0, s0 + count * a + (count - 1) * g);
}

// How many whole steps the content has turned, in either sense: at -85 with a step of 40, 85 / 40
// = 2.125 gives 2.
int32_t UIRingWrapContent::CurrentIndex() const {
    float step = m_OneItemAngle + m_ItemOffsetAngle;
    if (!(step != 0)) return 0;
    float index = std::abs(m_fCurContentAngle) / step;
    // Converting a non-finite or too large float to int32_t is undefined, hence the check and the
    // cap, which still fits.
    return std::isfinite(index) ? int32_t(std::min(index, 2.0e9f)) : 0;
}

// The place in the content's own space, so it depends on the index and not on how far the content
// has turned. With a start angle of 0, a start offset of 5 and a step of 40, index 2 lies at 85
// degrees for Direction::clockwise and at -85 for the other. The sign does not apply to
// m_StartAngle.
glm::vec3 UIRingWrapContent::ItemPosition(int32_t i) const {
    float d = m_Direction == Direction::clockwise ? 1.0f : -1.0f;
    float fi = float(i);
    float degrees = d * m_StartOffsetAngle + d * (fi * m_ItemOffsetAngle + fi * m_OneItemAngle) + m_StartAngle;
    float r = degrees * 0.017453292f;
    return {m_Radius * std::cos(r), m_Radius * std::sin(r), 0.0f};
}

// ---- records ----

void UIRingWrapContent::InitItem(int32_t count) {
    m_iDataCount = std::max(count, 0);
    ReCreateAll();
}

void UIRingWrapContent::ReCreateAll() {
    // Reset together: a target left over would make LateUpdate turn the new ring away from its
    // first item.
    m_fCurContentAngle = m_fTarContentAngle = 0;
    CalculateBaseValue();
    ClearItems();
    for (int32_t i = 0; i < m_iDataCount; ++i) m_kItemList.emplace_back(i);
    PlaceWindow(0);
}

void UIRingWrapContent::AddItem() {
    m_kItemList.emplace_back(m_iDataCount);
    ++m_iDataCount;
    CalculateBaseValue();
    PlaceWindow(CurrentIndex());
}

void UIRingWrapContent::DelItem(int32_t index) {
    // Checked against the count before anything changes, so a bad index neither removes a record
    // nor lowers the count.
    if (index < 0 || index >= m_iDataCount) return;
    RemoveItem(index);
    --m_iDataCount;
    CalculateBaseValue();
    PlaceWindow(CurrentIndex());
}

// Leaves m_iDataCount alone; DelItem lowers it after this call.
void UIRingWrapContent::RemoveItem(int32_t position) {
    if (position >= 0 && position < int32_t(m_kItemList.size())) {
        if (engine::GameObject* go = m_kItemList[size_t(position)].ItemObj.get()) engine::Destroy(go);
        m_kItemList.erase(m_kItemList.begin() + position);
        // The records behind the gap move up by one and now stand for other data. The flag makes
        // Place call the callback again for objects that already exist.
        for (size_t i = size_t(position); i < m_kItemList.size(); ++i) m_kItemList[i].DirtyFlag = true;
    }
    for (size_t i = 0; i < m_kItemList.size(); ++i) m_kItemList[i].Index = int32_t(i);
}

// Erasing a record does not destroy its object, so the objects are destroyed first.
void UIRingWrapContent::ClearItems() {
    for (ItemData& item : m_kItemList)
        if (engine::GameObject* go = item.ItemObj.get()) engine::Destroy(go);
    m_kItemList.clear();
}

// `number` counts from 1, while the callbacks get the index from 0. A valid `fn` replaces the
// stored Lua callback for this one call, and a record outside the window has no object to update.
void UIRingWrapContent::UpdateItemData(int32_t number, const Widgets::LuaFunction& fn) {
    if (number < 1 || number > int32_t(m_kItemList.size())) return;
    engine::GameObject* go = m_kItemList[size_t(number - 1)].ItemObj.get();
    if (!go) return;
    if (fn.valid())
        fn.Call(onInitializeItemLuaSelf, go, number - 1);
    else if (onInitializeItemLua.valid())
        onInitializeItemLua.Call(onInitializeItemLuaSelf, go, number - 1);
}

void UIRingWrapContent::CallItem(engine::GameObject* go, int32_t index) {
    if (onInitializeItem) onInitializeItem(go, index);
    // The ring passes its table always, nil when none is set.
    if (onInitializeItemLua.valid()) onInitializeItemLua.Call(onInitializeItemLuaSelf, go, index);
}

// ---- window ----

void UIRingWrapContent::PlaceWindow(int32_t c) {
    if (m_iDataCount <= 0) return;
    // The records may outnumber the count after a lone RemoveItem; the window follows the records.
    for (size_t i = 0; i < m_kItemList.size(); ++i) {
        int32_t at = int32_t(i);
        // Keeps one record before the current one, which may still be partly in view. With c = 2
        // and three visible places, records 1 to 4 stay.
        if (at < c - 1 || at > c + m_ViewItemNum - 1) {
            if (engine::GameObject* go = m_kItemList[i].ItemObj.get()) engine::Destroy(go);
            m_kItemList[i].ItemObj.reset();
        } else {
            Place(i);
        }
    }
}

void UIRingWrapContent::Place(size_t position) {
    if (m_ViewItemNum <= 0) return;
    engine::RectTransform* content = m_Content.get();
    ItemData& item = m_kItemList[position];
    engine::GameObject* go = item.ItemObj.get();
    // Copied, because a script may change the records during the callback and `item` may then
    // dangle.
    int32_t index = item.Index;
    if (!go) {
        engine::GameObject* prefab = m_ItemPrefab.get();
        if (!prefab || !content) return;
        go = engine::Instantiate(prefab, content, false);
        if (!go) return;
        go->SetName(prefab->name() + std::to_string(index));
        go->SetActive(true);
        go->transform()->SetLocalScale(glm::vec3(1.0f));
        go->transform()->SetLocalPosition(ItemPosition(index));
        // Sets the world rotation to identity, which cancels the turn of the content and keeps the
        // item upright.
        go->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        // Stored, with the flag cleared, before the callback: a window placed from inside it then
        // finds this object instead of making a second one.
        item.ItemObj = go;
        item.DirtyFlag = false;
        engine::Ref<engine::GameObject> made(go);
        CallItem(go, index);
        return;
    }
    if (item.DirtyFlag) {
        item.DirtyFlag = false;
        // Shows after the callback whether the script destroyed the object; its transform must not
        // be used then.
        engine::Ref<engine::GameObject> kept(go);
        CallItem(go, index);
        if (!kept) return;
    }
    go->SetActive(true);
    go->transform()->SetLocalPosition(ItemPosition(index));
    go->transform()->SetRotation(glm::quat(1, 0, 0, 0));
}

void UIRingWrapContent::UpdateItemPostion() {
    // An unmoved ring costs nothing per frame. The exact comparison works because LateUpdate ends
    // by setting the current angle equal to the target.
    if (m_fCurContentAngle == m_fPrevCurContentAngle) return;
    m_fPrevCurContentAngle = m_fCurContentAngle;
    // The content turns first, so that the items placed after it stand upright in the world.
    if (engine::RectTransform* c = m_Content.get()) c->SetLocalEulerAngles({0, 0, m_fCurContentAngle});
    PlaceWindow(CurrentIndex());
}

void UIRingWrapContent::SetDirtyCaching() {
    CalculateBaseValue();
    UpdateItemPostion();
}

// ---- drags ----

void UIRingWrapContent::OnBeginDrag(engine::PointerEventData& e) {
    if (e.button != engine::PointerEventData::InputButton::Left || !m_Content) return;
    // Stays at the centre if the conversion fails, and AngleTo then yields 0 for it.
    m_PointerStartLocalCursor = glm::vec2(0.0f);
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), m_PointerStartLocalCursor);
    m_Dragging = true;
    m_BeginAngle = m_fCurContentAngle;
}

void UIRingWrapContent::OnDrag(engine::PointerEventData& e) {
    if (e.button != engine::PointerEventData::InputButton::Left || !m_Content) return;
    glm::vec2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local)) return;
    constexpr float kDegrees = 57.29578f;
    // Measured from the start of the drag, so errors do not add up over many events. A drag begun
    // at 10 with the pointer going from 30 to 50 degrees gives 30. Only the target moves;
    // LateUpdate brings the current angle after it.
    m_fTarContentAngle = m_BeginAngle + (AngleTo(local, m_baseV) - AngleTo(m_PointerStartLocalCursor, m_baseV)) * kDegrees;
    m_fVelocity = (AngleTo(local - e.delta, m_baseV) - AngleTo(local, m_baseV)) * kDegrees;
    UpdateItemPostion();
}

void UIRingWrapContent::OnEndDrag(engine::PointerEventData& e) {
    if (e.button != engine::PointerEventData::InputButton::Left || !m_Content) return;
    // From now on ElasticBound may pull the ring back inside its ends.
    m_Dragging = false;
}

// ---- frames ----

void UIRingWrapContent::ElasticBound() {
    if (!m_Content || !m_ContentBound || !m_ViewBound) return;
    AngleBounds& content = *m_ContentBound;
    const AngleBounds& view = *m_ViewBound;
    float s0 = m_StartAngle;
    // Brings the content arc in line with the current angle before its ends are compared;
    // differences up to 0.01 are ignored.
    if (std::abs(content.min() - m_fCurContentAngle - s0) > 0.01f) content.SetMin(m_fCurContentAngle + s0);
    // The ends hold only for ShowType::Normal and Direction::clockwise, and not during a drag, so
    // the ring can be pulled past them until it is released.
    if (m_ShowType != ShowType::Normal || m_Dragging || m_Direction != Direction::clockwise) return;
    // Past the start, the target returns to the angle where both arcs begin together. Past the
    // end, it is the angle where the content's end meets the view's end: with a view end of 110, a
    // content span of 190 and no offsets, 110 - 190 = -80.
    if (content.min() > view.min())
        m_fTarContentAngle = view.min() - s0;
    else if (content.max() < view.max() - m_EndOffsetAngle)
        m_fTarContentAngle = view.max() - 2 * content.extents() - s0 - m_EndOffsetAngle;
}

void UIRingWrapContent::LateUpdate() {
    if (!m_Content) return;
    // Comes before the easing, so a corrected target already counts in this frame.
    ElasticBound();
    // Eases while either the speed or the distance is above 0.1, then snaps to the target.
    // SmoothDampAngle also updates m_fVelocity and takes the shorter way round the circle.
    // Unscaled time keeps the ring moving while the game's time scale is 0.
    if (std::abs(m_fVelocity) > 0.1f || std::abs(m_fTarContentAngle - m_fCurContentAngle) > 0.1f)
        m_fCurContentAngle = engine::Mathf::SmoothDampAngle(m_fCurContentAngle, m_fTarContentAngle, m_fVelocity, m_Elasticity,
                                                           engine::Mathf::Infinity, engine::Time::unscaledDeltaTime());
    else
        m_fCurContentAngle = m_fTarContentAngle;
    UpdateItemPostion();
}

void UIRingWrapContent::OnDestroy() {
    // The objects hang under m_Content, which may be a separate object, so they are destroyed
    // explicitly.
    ClearItems();
    onInitializeItemLua.reset();
}

/*
 * Measures rectangles and texts and writes the result back as sizes, and moves a dragged object
 * while telling its callbacks. The three sizing components look up their own RectTransform once,
 * in Awake or Start, and their later passes return early when there is none. After that they work
 * by polling: Update compares or measures again, and no child notifies them of a change. The drag
 * component is driven by pointer events instead, and carries its start position and last reported
 * position from one handler to the next.
 */
#include "widgets/size_components.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "ui/ui_manager.h"

namespace {

// A missing key, a non-array or an array with fewer than two entries gives the fallback, so a
// field keeps its default. Entries past the second are ignored.
glm::vec2 ReadVec2(const nlohmann::json& f, const char* key, glm::vec2 fallback) {
    if (!f.contains(key) || !f[key].is_array() || f[key].size() < 2) return fallback;
    return {f[key][0].get<float>(), f[key][1].get<float>()};
}

}  // namespace

// ---- PreferredAutoSize ----

void PreferredAutoSize::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    FindImage = f.value("FindImage", FindImage);
    FindText = f.value("FindText", FindText);
    DefaultSize = ReadVec2(f, "DefaultSize", DefaultSize);
    Offset = ReadVec2(f, "Offset", Offset);
    ApplyWidth = f.value("ApplyWidth", ApplyWidth);
    ApplyHeight = f.value("ApplyHeight", ApplyHeight);
    NeedUpdate = f.value("NeedUpdate", NeedUpdate);
    DelayUpdate = f.value("DelayUpdate", DelayUpdate);
}

// Rebuilds the cached lists from scratch, so calling it again adds no duplicates. Activity is not
// tested here but on each Compute, so a child switched on later counts without a new collection.
void PreferredAutoSize::Collect() {
    _rectTrans = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    _imgs.clear();
    _txts.clear();
    if (FindImage)
        for (engine::Image* i : gameObject()->GetComponentsInChildren<engine::Image>(true)) _imgs.emplace_back(i);
    if (FindText)
        for (engine::Text* t : gameObject()->GetComponentsInChildren<engine::Text>(true)) _txts.emplace_back(t);
}

void PreferredAutoSize::Awake() { Collect(); }

// Needed after children were added or replaced, because the lists are otherwise gathered only in
// Awake. Going through OnEnable also arms the delayed pass again.
void PreferredAutoSize::ForceUpdate() {
    Collect();
    OnEnable();
}

void PreferredAutoSize::OnEnable() {
    Compute();
    // Arms one more pass in the next Update, which picks up child sizes that changed after this
    // call.
    m_delayed = DelayUpdate;
}

void PreferredAutoSize::Update() {
    if (m_delayed) {
        m_delayed = false;
        Compute();
    }
    if (NeedUpdate) Compute();
}

// Adds up widths and heights alike over the active images and texts, then picks measured or
// default size for each axis on its own.
void PreferredAutoSize::Compute() {
    engine::RectTransform* rt = _rectTrans.get();
    if (!rt) return;
    glm::vec2 content(0.0f);
    // The component's own object is left out, since its rectangle is the one being sized and would
    // feed its result back into the sum.
    for (const auto& img : _imgs)
        if (img && img->gameObject() != gameObject() && img->gameObject()->activeInHierarchy()) content += img->rectTransform()->rect().size();
    for (const auto& txt : _txts)
        if (txt && txt->gameObject() != gameObject() && txt->gameObject()->activeInHierarchy())
            content += glm::vec2(txt->preferredWidth(), txt->preferredHeight());
    // With both searches off, the first child alone gives the size. If there is no such child the
    // content stays zero.
    if (!FindImage && !FindText && !rt->children().empty())
        if (auto* first = dynamic_cast<engine::RectTransform*>(rt->children().front())) content = first->rect().size();
    // Example: an image of 40x20 and a text of 60x18 sum to 100x38. With only ApplyWidth set,
    // DefaultSize (0, 30) and Offset (10, 4), the result is 110x34, because the offset is added to
    // a default axis too.
    glm::vec2 size(ApplyWidth ? content.x : DefaultSize.x, ApplyHeight ? content.y : DefaultSize.y);
    rt->SetSizeDelta(size + Offset);
}

// ---- ResetWidth ----

void ResetWidth::Deserialize(const nlohmann::json& f) {
    Behaviour::Deserialize(f);
    m_Offset = f.value("m_Offset", m_Offset);
    m_High = f.value("m_High", m_High);
    m_SetHeight = f.value("m_SetHeight", m_SetHeight);
    m_IsMutil = f.value("m_IsMutil", m_IsMutil);
}

void ResetWidth::Start() {
    m_rt = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    // Takes the first text found in child order, searching each child's whole subtree before the
    // next child. Without one, Compute does nothing.
    for (engine::Transform* child : transform()->children())
        if (auto* t = child->gameObject()->GetComponentInChildren<engine::Text>(true)) {
            m_textObj = engine::Ref<engine::Text>(t);
            break;
        }
    if (m_IsMutil)
        for (engine::Transform* child : transform()->children())
            for (engine::Text* t : child->gameObject()->GetComponentsInChildren<engine::Text>(true)) m_textObjs_Pic.emplace_back(t);
    Compute();
}

void ResetWidth::Update() { Compute(); }

// m_High has two roles: in the plain mode it is added to the text's height, in the last branch it
// is the whole height. With a text rectangle of 80x20, a preferred width of 120, m_Offset 10 and
// m_High 30, the plain mode gives 90x50 and the last branch 130x30. The middle branch copies the
// text's rectangle and ignores both values.
void ResetWidth::Compute() {
    engine::RectTransform* rt = m_rt.get();
    engine::Text* text = m_textObj.get();
    if (!rt || !text) return;
    glm::vec2 textSize = text->rectTransform()->rect().size();
    if (!m_IsMutil)
        rt->SetSizeDelta({textSize.x + m_Offset, textSize.y + m_High});
    else if (m_SetHeight)
        rt->SetSizeDelta(textSize);
    else
        rt->SetSizeDelta({text->preferredWidth() + m_Offset, m_High});
}

// ---- AdjustRotateUIObj ----

void AdjustRotateUIObj::Awake() {
    curRt = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    if (!curRt) return;
    // These sizes are the baseline for the ratios in Update, so the lists must be filled before
    // Awake runs.
    initSize = m_createdSize = curRt->rect().size();
    for (auto* list : {&horObjs, &verObjs})
        for (UIRotateObj& o : *list)
            if (o.uiRt) o.initSize = o.uiRt->rect().size();
}

void AdjustRotateUIObj::Deserialize(const nlohmann::json& fields) {
    for (auto [key, list] : {std::pair{"horObjs", &horObjs}, {"verObjs", &verObjs}}) {
        auto it = fields.find(key);
        // An absent or malformed list leaves the current entries in place, while an array replaces
        // them. The recorded size starts at zero until Awake measures it.
        if (it == fields.end() || !it->is_array()) continue;
        list->clear();
        for (const auto& o : *it)
            if (o.is_object() && o.contains("uiRt"))
                list->push_back({engine::Ref<engine::RectTransform>(engine::ReferenceField<engine::RectTransform>(o, "uiRt")), {}});
    }
}

void AdjustRotateUIObj::RemapReferences(const engine::ReferenceMap& map) {
    for (auto* list : {&horObjs, &verObjs})
        for (UIRotateObj& o : *list) map.Remap(o.uiRt);
}

void AdjustRotateUIObj::Update() {
    engine::RectTransform* rt = curRt.get();
    if (!rt) return;
    glm::vec2 own = rt->rect().size();
    // The height is compared with its value before the width step, so a change of both in one
    // frame resizes both kinds of children.
    const float lastHeight = initSize.y;
    // Exact comparison is enough here, as an untouched rectangle reports the same value again.
    // Example: width 100 to 200 turns a recorded child height of 30 into 60, and a later change
    // from 200 to 300 gives 30 * 1.5 = 45.
    if (own.x != initSize.x && !horObjs.empty()) {
        // Heights from the recorded ones and the latest change only (they do not compound).
        float ratio = initSize.x != 0 ? own.x / initSize.x : 1.0f;
        for (UIRotateObj& o : horObjs)
            if (o.uiRt) o.uiRt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, o.initSize.y * ratio);
        initSize = own;
    }
    if (own.y != lastHeight && !verObjs.empty()) {
        // A previous height of zero gives ratio 1, which avoids dividing by zero.
        float ratio = lastHeight != 0 ? own.y / lastHeight : 1.0f;
        for (UIRotateObj& o : verObjs)
            if (o.uiRt) {
                // Unlike the heights above, this scales the child's present width, so changes do
                // compound: 40 becomes 60 when the parent goes from 100 to 150, then 120 when it
                // goes on to 300. The height is put back to the recorded one.
                o.uiRt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, ratio * o.uiRt->rect().width);
                o.uiRt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, o.initSize.y);
            }
        initSize = own;
    }
}

// ---- MyDragObject ----

engine::RectTransform* MyDragObject::target() {
    // Looked up on first use and then kept. It is null when the object has no RectTransform, and
    // OnDrag then moves the plain transform.
    if (!m_target) m_target = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    return m_target.get();
}

void MyDragObject::OnBeginDrag(engine::PointerEventData&) {
    m_startPos = transform()->localPosition();
    m_isDragStart = true;
    if (StartDragFunc) StartDragFunc(StartFuncParam1);
}

void MyDragObject::OnDrag(engine::PointerEventData& e) {
    engine::Transform* t = target() ? static_cast<engine::Transform*>(target()) : transform();
    if (DragUpFunc) {
        // Pointer movement is divided by the screen scale to get local units: a delta of (20, 8)
        // at scale 2 moves the object by (10, 4).
        glm::vec2 move = e.delta / glm::vec2(UIManager::ScreenWidthScale(), UIManager::ScreenHeightScale());
        t->SetLocalPosition(t->localPosition() + glm::vec3(move, 0.0f));
        // Recorded before the row is forced below, so the reported y still holds this event's
        // vertical movement: from y 60, a move of 4 reports 64.
        currPos = t->localPosition();
    }
    if (DistanceFunc) {
        t->SetLocalPosition(t->localPosition() + glm::vec3(0, 1, 0));
        currPos = t->localPosition();
    }
    glm::vec3 p = t->localPosition();
    p.y = 60;
    t->SetLocalPosition(p);
}

void MyDragObject::OnEndDrag(engine::PointerEventData&) {
    // isTrigger is shared with OnPointerUp, so only one of the two callbacks runs until OnEnable
    // clears the flag.
    if (DestroyFunc && !isTrigger) {
        DestroyFunc(DestroyFuncParam1, DestroyFuncParam2);
        isTrigger = true;
    }
    if (DragUpFunc) {
        DragUpFunc(currPos);
        // The callback is tested again because it may have cleared itself during the call. In that
        // case the object stays where it was dropped instead of returning to its start.
        if (DragUpFunc) transform()->SetLocalPosition(m_startPos);
    }
    if (DistanceFunc) {
        DistanceFunc(currPos, DistanceFuncParam1, DistanceFuncParam2);
        if (DistanceFunc) transform()->SetLocalPosition(m_startPos);
    }
}

void MyDragObject::OnPointerUp(engine::PointerEventData&) {
    if (MouseUpFunc && !isTrigger) {
        MouseUpFunc(MouseUpParam);
        isTrigger = true;
    }
}

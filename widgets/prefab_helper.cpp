/*
 * Keeps a container's children in step with a requested count and lets a script fill each one.
 * CheckAndCreateObjs does the main work and remembers the type, which UpdateItem passes again when
 * it refreshes a single child. The demo classes at the end drive the recycling lists with plain
 * placeholder data.
 */
#include "widgets/prefab_helper.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"

void PrefabHelper::Deserialize(const nlohmann::json& f) {
    if (f.contains("prefabObj")) prefabObj = engine::ReferenceField<engine::GameObject>(f, "prefabObj");
    hasGrid = f.value("hasGrid", hasGrid);
}

void PrefabHelper::RemapReferences(const engine::ReferenceMap& map) { map.Remap(prefabObj); }

engine::GridLayoutGroup* PrefabHelper::Grid() {
    // Looked up on first use and then kept; if the object has no grid, the lookup is repeated on
    // each call.
    if (!grid) grid = gameObject()->GetComponent<engine::GridLayoutGroup>();
    return grid.get();
}

void PrefabHelper::Call(engine::GameObject* go, int32_t position) const {
    Widgets::CallScript(onInitializeItemLua, mSelf, go, position, mType);
}

// Makes the first n children active and filled. With fewer than n children, the missing ones are
// instantiated; otherwise the surplus is hidden and kept for a later, larger count.
void PrefabHelper::CheckAndCreateObjs(int32_t n, int32_t type) {
    mType = type;
    engine::Transform* container = transform();
    if (hasGrid)
        if (engine::GridLayoutGroup* g = Grid())
            if (auto* rt = dynamic_cast<engine::RectTransform*>(container)) {
                glm::vec2 c = g->cellSize(), s = g->spacing(), size = rt->sizeDelta();
                float count = float(n);
                // The axis with spacing is taken as the direction the grid grows in. Five cells of
                // 100 with spacing 10 need 5 * 110 - 10 = 540, as there is no gap after the last.
                // If both spacings are zero or both are set, the size stays as it is.
                if (s.x != 0 && s.y == 0)
                    rt->SetSizeDelta({count * (c.x + s.x) - s.x, size.y});
                else if (s.x == 0)
                    rt->SetSizeDelta({size.x, count * (c.y + s.y) - s.y});
            }
    int32_t k = container->childCount();
    if (k < n) {
        for (int32_t i = 0; i < n; ++i) {
            engine::GameObject* go = nullptr;
            // With two children and n = 5, positions 0 and 1 are reused and 2 to 4 created.
            // Without a template only the existing ones are filled.
            if (i < k) {
                go = container->GetChild(i)->gameObject();
                go->SetActive(true);
            } else if (engine::GameObject* prefab = prefabObj.get()) {
                go = engine::Instantiate(prefab, container, false);
                if (!go) continue;
                go->transform()->SetLocalPosition(glm::vec3(0.0f));
                go->transform()->SetLocalScale(glm::vec3(1.0f));
                // A template kept hidden in its panel makes hidden copies; a filled child shows.
                go->SetActive(true);
            }
            if (go) Call(go, i);
        }
        return;
    }
    // A callback may add or remove children: take them first.
    std::vector<engine::Ref<engine::GameObject>> children;
    for (engine::Transform* t : container->children()) children.emplace_back(t->gameObject());
    for (int32_t i = 0; i < k; ++i) {
        engine::GameObject* go = children[size_t(i)].get();
        // The Ref reads as null if an earlier callback destroyed this child.
        if (!go) continue;
        if (i < n) {
            go->SetActive(true);
            Call(go, i);
        } else {
            go->SetActive(false);
        }
    }
}

// Refreshes one child without touching its visibility. Hidden children count as well, since the
// position is checked against the child count and not against the last requested n.
void PrefabHelper::UpdateItem(int32_t position) {
    engine::Transform* container = transform();
    if (position < 0 || position >= container->childCount() || !onInitializeItemLua.valid()) return;
    Call(container->GetChild(position)->gameObject(), position);
}

void PrefabHelper::ResetObjPos(int32_t count) {
    engine::Transform* container = transform();
    for (int32_t i = 0; i < count && i < container->childCount(); ++i) {
        engine::Transform* child = container->GetChild(i);
        child->SetParent(container, false);
        child->SetLocalPosition(glm::vec3(0.0f));
        child->SetLocalScale(glm::vec3(1.0f));
    }
}

// ---- demo pieces ----

void UILevelScrollView::Start() {
    warpcontent = gameObject()->GetComponentInChildren<UIWarpContent>();
    UIWarpContent* list = warpcontent.get();
    if (!list) return;
    static const UIWarpContent::OnStopFun stop = [] {};
    // Set before Init, so the list has a callback from the moment Init runs.
    list->onInitializeItem = [](engine::GameObject*, int32_t) {};
    list->Init(50);
    list->onStop = stop;
}

void DiffSizeContentItem::Deserialize(const nlohmann::json& f) {
    if (f.contains("text")) text = engine::ReferenceField<engine::Text>(f, "text");
}

engine::RectTransform* DiffSizeContentItem::rectTrans() {
    // Stays null when the object's transform is not a RectTransform; SetData then leaves the size
    // alone.
    if (!m_rectTrans) m_rectTrans = dynamic_cast<engine::RectTransform*>(transform());
    return m_rectTrans.get();
}

void DiffSizeContentItem::SetData(const ListItemData& item) {
    std::string label = std::to_string(item.index);
    if (engine::Text* t = text.get()) t->SetText(label);
    gameObject()->SetName(label);
    // Only the height comes from the data; the width stays as the template or layout set it.
    if (engine::RectTransform* rt = rectTrans()) rt->SetSizeDelta({rt->sizeDelta().x, item.itemSize.y});
}

glm::vec2 DiffSizeContentItem::GetItemSize(int32_t index, const std::vector<ListItemData>& list) const {
    // An index outside the list gives a zero size.
    return index >= 0 && index < int32_t(list.size()) ? list[size_t(index)].itemSize : glm::vec2(0.0f);
}

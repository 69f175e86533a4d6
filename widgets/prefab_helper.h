#pragma once
// PrefabHelper fills its container with a number of children made from one template and hands
// each to a script callback, without recycling: existing children are reused, missing ones made,
// surplus ones hidden; with a grid layout group it can size the container to fit them.
// UILevelScrollView and DiffSizeContentItem are the recycling lists' demo pieces.
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "widgets/ui_diff_size_warp_content.h"
#include "widgets/ui_warp_content.h"
#include "widgets/widget_delegate.h"

class PrefabHelper : public engine::Behaviour {
public:
    PrefabHelper() = default;
    PrefabHelper(const PrefabHelper& o) : engine::Behaviour(o), prefabObj(o.prefabObj), hasGrid(o.hasGrid) {}

    engine::Ref<engine::GameObject> prefabObj;
    Widgets::LuaTable mSelf;
    Widgets::LuaFunction onInitializeItemLua;
    bool hasGrid = false;
    int32_t mType = 0;

    engine::GridLayoutGroup* Grid();
    void SetSelf(const Widgets::LuaTable& self) { mSelf = self; }
    void CheckAndCreateObjs(int32_t count, int32_t type);
    void UpdateItem(int32_t position);
    void ResetObjPos(int32_t count);

    void OnDestroy() override { onInitializeItemLua.reset(); }
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void Call(engine::GameObject* go, int32_t position) const;
    engine::Ref<engine::GridLayoutGroup> grid;
};

// Sets the first UIWarpContent on its object or below up with 50 items and empty callbacks.
class UILevelScrollView : public engine::Behaviour {
public:
    class Item {
    public:
        std::string name;
        const std::string& Name() const { return name; }
        void destroy() { name.clear(); }
    };

    engine::Ref<UIWarpContent> warpcontent;
    std::vector<Item> listItem;

    void Start() override;
};

// A demo item of the variable-size list: shows its index and takes its height.
class DiffSizeContentItem : public engine::Behaviour {
public:
    DiffSizeContentItem() = default;
    DiffSizeContentItem(const DiffSizeContentItem& o) : engine::Behaviour(o), text(o.text) {}

    engine::Ref<engine::Text> text;

    void SetData(const ListItemData& item);
    glm::vec2 GetItemSize(int32_t index, const std::vector<ListItemData>& list) const;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(text); }

private:
    engine::RectTransform* rectTrans();
    engine::Ref<engine::RectTransform> m_rectTrans;
};

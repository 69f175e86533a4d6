#pragma once
// Small components that shape input on panel templates: tab bars (TabNavigator with its
// TabItems), a drop-down filled from the scripts (DropDownHelper), a button that also swaps the
// sprites of extra images with its state (SpriteButton) and an invisible graphic that only
// catches pointer events (NoDrawBlock).
#include <string>
#include <vector>

#include "engine/lua/refs.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"

class TabNavigator;

class TabItem : public engine::Behaviour, public engine::ISelectHandler {
public:
    TabItem() = default;
    TabItem(const TabItem& o)
        : Behaviour(o), NormalColor(o.NormalColor), SelectedColor(o.SelectedColor), index(o.index), TabPage(o.TabPage) {}

    engine::Color NormalColor = engine::Color::white();
    engine::Color SelectedColor = engine::Color::white();
    int index = 0;
    engine::Ref<engine::GameObject> TabPage;

    void Awake() override { Paint(NormalColor); }
    // Reports the selection to the bar whose tabs hold this object.
    void OnSelect(engine::BaseEventData& e) override;
    // The look of a selected or a deselected tab: image colour and page.
    void Show(bool selected);
    TabNavigator* navigator() const;

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(TabPage); }

private:
    void Paint(const engine::Color& c);
    friend class TabNavigator;
    mutable engine::Ref<TabNavigator> m_navigator;
};

// One bar of tabs. The selection is one for the whole client: selecting a tab deselects the tab
// selected last, in whichever bar it is, so a panel shows one bar at a time.
class TabNavigator : public engine::Behaviour {
public:
    TabNavigator() = default;
    TabNavigator(const TabNavigator& o) : Behaviour(o), _Selectable(o._Selectable), FirstSelect(o.FirstSelect) {}

    std::vector<engine::Ref<engine::Selectable>> _Selectable;
    static inline engine::Ref<engine::GameObject> lastSelect;  // main thread
    engine::Ref<engine::GameObject> FirstSelect;

    // Numbers the tabs, shows FirstSelect selected and the others not, and makes FirstSelect the
    // selection.
    void Start() override;
    // Moves the selection to the tab object (nothing when it is already selected).
    void Select(engine::GameObject* tab);
    // The index of the selected tab, -1 when none is.
    int getSelectedIndex() const;
    bool Holds(const engine::GameObject* tab) const;

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

class DropDownHelper : public engine::Behaviour {
public:
    DropDownHelper() = default;
    DropDownHelper(const DropDownHelper& o) : Behaviour(o) {}

    std::vector<std::string> optionList;
    engine::lua::LuaFunction OnOptionsChanged;

    // The first flag starts a new collection; the last flag appends the collected entries to
    // the drop-down's options.
    void AddOption(const std::string& title, bool first, bool last);
    int GetDropDownValue();
    void SetValue(int index);
    engine::Dropdown* dropdown();

    void Start() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Dropdown> _dropdown;
    bool m_listening = false;
    uint64_t m_listener = 0;
};

class SpriteButton : public engine::Button {
public:
    struct ButtonState {
        engine::Ref<engine::Image> image;
        engine::Ref<engine::Sprite> highlightedSprite, pressedSprite, disabledSprite;
    };
    SpriteButton() = default;
    SpriteButton(const SpriteButton& o) : Button(o), _otherSprites(o._otherSprites) {}

    std::vector<ButtonState> _otherSprites;

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    void DoStateTransition(SelectionState state, bool instant) override;
};

// Draws nothing and still takes raycasts.
class NoDrawBlock : public engine::MaskableGraphic {
protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

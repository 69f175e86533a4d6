/*
 * Routes selection events to tab bars, drop-down changes to a script callback and button states to
 * extra images. A selected tab finds its bar, and the bar hides the old tab's page, records the
 * new tab and shows its page. The record is static, so all bars share it. The drop-down helper
 * listens from Start to OnDestroy, and its callback may be set at any time in between.
 */
#include "widgets/tab_navigator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/lua/stack.h"

namespace {

// An absent key keeps the current reference, while a present key overwrites it with whatever it
// resolves to.
template <class T>
void ReadRef(const nlohmann::json& fields, const char* key, engine::Ref<T>& into) {
    if (fields.contains(key)) into = engine::ReferenceField<T>(fields, key);
}

TabItem* TabOf(engine::GameObject* go) { return go ? go->GetComponent<TabItem>() : nullptr; }

}  // namespace

// ---------------- tabs ----------------

void TabItem::Paint(const engine::Color& c) {
    if (auto* image = GetComponent<engine::Image>()) image->SetColor(c);
}

void TabItem::Show(bool selected) {
    // Colour and page change together, and either may be missing: a tab without an image or
    // without a page still works as a tab.
    Paint(selected ? SelectedColor : NormalColor);
    if (TabPage) TabPage->SetActive(selected);
}

TabNavigator* TabItem::navigator() const {
    // The remembered bar is used only while it still lists this tab; otherwise the search below
    // runs and stores what it finds.
    if (m_navigator && m_navigator->Holds(gameObject())) return m_navigator.get();
    // Before the bar has started: the nearest bar above that lists this tab.
    for (engine::Transform* t = transform()->parent(); t; t = t->parent())
        for (auto* bar : t->gameObject()->GetComponents<TabNavigator>())
            if (bar->Holds(gameObject())) return (m_navigator = engine::Ref<TabNavigator>(bar)).get();
    return nullptr;
}

void TabItem::OnSelect(engine::BaseEventData&) {
    if (TabNavigator* bar = navigator()) bar->Select(gameObject());
}

void TabItem::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("NormalColor")) NormalColor = engine::ReadColorField(fields["NormalColor"], NormalColor);
    if (fields.contains("SelectedColor")) SelectedColor = engine::ReadColorField(fields["SelectedColor"], SelectedColor);
    ReadRef(fields, "TabPage", TabPage);
}

bool TabNavigator::Holds(const engine::GameObject* tab) const {
    // Empty slots are skipped, and a null tab is never held.
    return tab && std::any_of(_Selectable.begin(), _Selectable.end(), [tab](const auto& s) { return s && s->gameObject() == tab; });
}

void TabNavigator::Start() {
    // Replaces the shared selection without deselecting the previous tab, which may belong to
    // another bar. With no FirstSelect the selection becomes empty and all tabs of this bar are
    // shown deselected.
    lastSelect = FirstSelect;
    for (size_t i = 0; i < _Selectable.size(); ++i) {
        if (!_Selectable[i]) continue;
        if (TabItem* tab = TabOf(_Selectable[i]->gameObject())) {
            // The index is the slot in the list, counting empty slots: in a list of tab, null, tab
            // the second tab gets 2.
            tab->index = int(i);
            tab->m_navigator = engine::Ref<TabNavigator>(this);
            tab->Show(tab->gameObject() == FirstSelect.get());
        }
    }
}

void TabNavigator::Select(engine::GameObject* tab) {
    if (!tab || tab == lastSelect.get()) return;
    // The old page goes off before the new one comes on, so two tabs that share a page leave it
    // active. An object without a TabItem is accepted as the selection but has nothing to show.
    if (TabItem* old = TabOf(lastSelect.get())) old->Show(false);
    // Set before the new page is activated, so code run by that activation already sees the new
    // selection.
    lastSelect = engine::Ref<engine::GameObject>(tab);
    if (TabItem* now = TabOf(tab)) now->Show(true);
}

int TabNavigator::getSelectedIndex() const {
    // Reads the shared selection, so the index may belong to a tab of another bar.
    TabItem* tab = TabOf(lastSelect.get());
    return tab ? tab->index : -1;
}

void TabNavigator::Deserialize(const nlohmann::json& fields) {
    if (auto it = fields.find("_Selectable"); it != fields.end() && it->is_array()) {
        _Selectable.clear();
        // Each array entry takes a slot, so the indexes given out in Start match the authored
        // order.
        for (const auto& v : *it)
            _Selectable.emplace_back(static_cast<engine::Selectable*>(engine::ResolveReference(v, engine::AssetType::Of<engine::Selectable>())));
    }
    ReadRef(fields, "FirstSelect", FirstSelect);
}

void TabNavigator::RemapReferences(const engine::ReferenceMap& map) {
    for (auto& s : _Selectable) map.Remap(s);
    map.Remap(FirstSelect);
}

// ---------------- drop-down ----------------

engine::Dropdown* DropDownHelper::dropdown() {
    if (!_dropdown) _dropdown = engine::Ref<engine::Dropdown>(GetComponent<engine::Dropdown>());
    return _dropdown.get();
}

void DropDownHelper::Start() {
    engine::Dropdown* dd = dropdown();
    // The flag keeps a repeated Start from adding a second listener, which would call the script
    // twice for each change.
    if (!dd || m_listening) return;
    m_listening = true;
    // The listener captures this object, which is why OnDestroy has to remove it.
    m_listener = dd->onValueChanged.AddListener([this](int index) {
        // Tested at the time of the change, so the script may set the callback after Start or not
        // at all.
        if (OnOptionsChanged.valid()) OnOptionsChanged.Call(index);
    });
}

void DropDownHelper::OnDestroy() {
    // The drop-down may outlive this helper.
    if (m_listening && _dropdown) _dropdown->onValueChanged.RemoveListener(m_listener);
    m_listening = false;
    OnOptionsChanged.reset();
}

// Example: A with first, B with neither flag and C with last append A, B and C in one call. The
// list is kept afterwards, so a following D with only last set would append all four; start each
// batch with first. A single entry needs both flags.
void DropDownHelper::AddOption(const std::string& title, bool first, bool last) {
    if (first) optionList.clear();
    optionList.push_back(title);
    if (!last) return;
    if (engine::Dropdown* dd = dropdown())
        dd->AddOptions(optionList);
    else
        engine::Log::Warning("[DropDownHelper] no drop-down on " + gameObject()->name());
}

int DropDownHelper::GetDropDownValue() {
    engine::Dropdown* dd = dropdown();
    // Without a drop-down the answer is 0, the same as for a selected first option.
    return dd ? dd->value() : 0;
}

void DropDownHelper::SetValue(int index) {
    if (engine::Dropdown* dd = dropdown()) dd->SetValue(index);
}

// ---------------- sprite button ----------------

void SpriteButton::DoStateTransition(SelectionState state, bool instant) {
    Button::DoStateTransition(state, instant);
    // While the object is inactive the extra images keep the sprites they have.
    if (!gameObject()->activeInHierarchy()) return;
    for (const ButtonState& entry : _otherSprites) {
        if (!entry.image) continue;
        engine::Sprite* s = nullptr;
        switch (state) {
            case SelectionState::Disabled: s = entry.disabledSprite.get(); break;
            case SelectionState::Pressed: s = entry.pressedSprite.get(); break;
            case SelectionState::Highlighted: s = entry.highlightedSprite.get(); break;
            // The other states pass null, as does a state whose sprite is not set, so that no
            // override from an earlier state remains.
            default: break;
        }
        entry.image->SetOverrideSprite(s);
    }
}

void SpriteButton::Deserialize(const nlohmann::json& fields) {
    Button::Deserialize(fields);
    auto it = fields.find("_otherSprites");
    // Without the list the present entries stay; an array replaces them all.
    if (it == fields.end() || !it->is_array()) return;
    _otherSprites.clear();
    for (const auto& e : *it) {
        ButtonState s;
        ReadRef(e, "image", s.image);
        ReadRef(e, "highlightedSprite", s.highlightedSprite);
        ReadRef(e, "pressedSprite", s.pressedSprite);
        ReadRef(e, "disabledSprite", s.disabledSprite);
        _otherSprites.push_back(std::move(s));
    }
}

void SpriteButton::RemapReferences(const engine::ReferenceMap& map) {
    Button::RemapReferences(map);
    // Only the images are remapped; the sprite references stay as they are.
    for (ButtonState& s : _otherSprites) map.Remap(s.image);
}

// ---------------- invisible block ----------------

void NoDrawBlock::OnPopulateMesh(engine::VertexHelper& vh) { vh.Clear(); }

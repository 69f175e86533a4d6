// Tab bars (one selection for the whole client), the drop-down filled from the scripts, the
// sprite button's extra images and the invisible hit block.
#include <gtest/gtest.h>

#include "engine/lua/binding.h"
#include "engine/render/texture.h"
#include "engine/ui/dropdown.h"
#include "tests/widgets/list_fixture.h"
#include "ui/event_relays.h"
#include "widgets/tab_navigator.h"

namespace {

using engine::GameObject;

const engine::Color kNormal{0.5f, 0.5f, 0.5f, 1};
const engine::Color kSelected{1, 0.8f, 0, 1};

// Fixture for tab bars whose tabs each carry an image, a button and a tab item with its page. The
// selection lives in a static of the navigator, so bars affect one another, and tests read colours
// and pages through the tab items to see which tab is on.
class Tabs : public widgets_testing::ListFixture {
protected:
    // A bar of n tabs in a row at height y (screen pixels from the centre), each with its page.
    TabNavigator* MakeBar(const std::string& name, engine::Transform* parent, int n, float y) {
        GameObject* bar = MakeRect(name, parent);
        std::vector<GameObject*> tabs;
        for (int i = 0; i < n; ++i) {
            GameObject* tab = MakeRect(name + "Tab" + std::to_string(i), bar->transform());
            // Tabs are 100 wide with a gap of 20: tab 0 starts at x -300, tab 1 at -180. TabPoint
            // repeats these numbers, so both must change together.
            Place(tab, -300.0f + 120.0f * float(i), y, 100, 50);
            tab->AddComponent<engine::Image>();
            // With the button's own transition off, the image colour tells only what the tab item
            // set.
            tab->AddComponent<engine::Button>()->SetTransition(engine::Selectable::Transition::None);
            auto* item = tab->AddComponent<TabItem>();
            item->NormalColor = kNormal;
            item->SelectedColor = kSelected;
            // Pages hang under the canvas rather than the tab, so hiding a page leaves its tab
            // there to be tapped.
            item->TabPage = engine::Ref<GameObject>(MakeRect(name + "Page" + std::to_string(i), canvas->transform()));
            tabs.push_back(tab);
        }
        // The bar goes last, as on a template whose tabs are set up before the bar starts.
        auto* nav = bar->AddComponent<TabNavigator>();
        // The order here sets the index: Tab and TabPoint both count on entry i being the i-th tab
        // from the left.
        for (GameObject* t : tabs) nav->_Selectable.emplace_back(t->GetComponent<engine::Button>());
        nav->FirstSelect = engine::Ref<GameObject>(tabs[0]);
        return nav;
    }
    // Press and release each get a frame of their own, so that the event system sees both.
    void Tap(glm::vec2 p) {
        input().BeginTouch(0, p);
        Step();
        input().EndTouch(0, p);
        Step();
    }
    // The middle of a tab in screen pixels, with 667, 375 as the screen centre. Tab 2 at height
    // 200 gives 667 - 300 + 240 + 50 = 657 and 375 + 200 + 25 = 600.
    static glm::vec2 TabPoint(int i, float y) { return {667.0f - 300.0f + 120.0f * float(i) + 50, 375.0f + y + 25}; }
    static TabItem* Tab(TabNavigator* bar, int i) { return bar->_Selectable[size_t(i)]->GetComponent<TabItem>(); }
    static bool PageShown(TabNavigator* bar, int i) { return Tab(bar, i)->TabPage->activeSelf(); }
    static engine::Color Colour(TabNavigator* bar, int i) { return Tab(bar, i)->GetComponent<engine::Image>()->color(); }
};

TEST_F(Tabs, OneSelectionForEveryBar) {
    TabNavigator* first = MakeBar("First", canvas->transform(), 3, 200);
    // The first frame selects the tab named in FirstSelect, without a tap.
    Step();
    EXPECT_EQ(first->getSelectedIndex(), 0);
    EXPECT_TRUE(PageShown(first, 0));
    EXPECT_FALSE(PageShown(first, 1));
    EXPECT_EQ(Colour(first, 0), kSelected);
    EXPECT_EQ(Colour(first, 2), kNormal);

    // A second bar shows its first tab and takes the selection.
    TabNavigator* second = MakeBar("Second", canvas->transform(), 2, -100);
    Step();
    EXPECT_TRUE(PageShown(second, 0));
    EXPECT_EQ(TabNavigator::lastSelect.get(), Tab(second, 0)->gameObject());

    // A tab of the first bar deselects the tab selected last, the second bar's.
    Tap(TabPoint(2, 200));
    EXPECT_TRUE(PageShown(first, 2));
    EXPECT_EQ(Colour(first, 2), kSelected);
    EXPECT_FALSE(PageShown(second, 0));
    EXPECT_EQ(Colour(second, 0), kNormal);
    EXPECT_EQ(first->getSelectedIndex(), 2);
    // The second bar has only tabs 0 and 1, yet it reports 2: the index belongs to the shared
    // selection, not to the bar asked. Don't use it to index a bar's own tabs.
    EXPECT_EQ(second->getSelectedIndex(), 2);

    // And a tab of the second bar deselects the first bar's.
    Tap(TabPoint(1, -100));
    EXPECT_FALSE(PageShown(first, 2));
    EXPECT_EQ(Colour(first, 2), kNormal);
    EXPECT_TRUE(PageShown(second, 1));
    // Likewise the first bar reports 1 after a tap on the second bar, while none of its own tabs
    // was touched.
    EXPECT_EQ(first->getSelectedIndex(), 1);
}

TEST_F(Tabs, SelectingTheSelectedTabChangesNothing) {
    TabNavigator* bar = MakeBar("Bar", canvas->transform(), 2, 0);
    Step();
    // Hiding the page by hand makes a repeated selection visible: had the tap run the selection
    // again, the page would be back.
    Tab(bar, 0)->TabPage->SetActive(false);  // hidden by the panel's script
    Tap(TabPoint(0, 0));
    EXPECT_FALSE(PageShown(bar, 0));
    EXPECT_EQ(bar->getSelectedIndex(), 0);
}

// Fixture with a drop-down and its helper on the same object. Entries go in through the helper,
// and the results are read from the drop-down itself.
class DropDown : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        go = MakeRect("DropDown", canvas->transform());
        go->AddComponent<engine::Image>();
        dropdown = go->AddComponent<engine::Dropdown>();
        helper = go->AddComponent<DropDownHelper>();
    }
    void TearDown() override {
        go = nullptr;
        ListFixture::TearDown();
        // Released after the base teardown, because the helper may still hold a function taken
        // from this state.
        lua.reset();
    }
    std::vector<std::string> Options() const {
        std::vector<std::string> out;
        for (const auto& o : dropdown->options()) out.push_back(o.text);
        return out;
    }
    GameObject* go = nullptr;
    engine::Dropdown* dropdown = nullptr;
    DropDownHelper* helper = nullptr;
    std::unique_ptr<engine::lua::LuaState> lua;
};

TEST_F(DropDown, FirstMiddleLastAppendsTheCollectedEntriesEachTime) {
    for (int round = 0; round < 2; ++round) {
        helper->AddOption("a", true, false);
        helper->AddOption("b", false, false);
        // The size is 0 in the first round and 3 in the second: the entries a and b wait in the
        // helper until one arrives marked as last.
        EXPECT_EQ(dropdown->options().size(), size_t(3 * round)) << "nothing appended before the last entry";
        helper->AddOption("c", false, true);
    }
    // Options already in the drop-down stay, and the second round starts a fresh collection;
    // carrying over the first would give nine entries.
    EXPECT_EQ(Options(), (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(DropDown, SetValueCallsTheScriptOnlyOnAChange) {
    lua = std::make_unique<engine::lua::LuaState>();
    // The script records each index it is called with, so both the number and the order of calls
    // can be checked.
    lua->DoString("seen = {} function changed(i) seen[#seen + 1] = i end", "test");
    lua_State* L = lua->L();
    lua_getglobal(L, "changed");
    helper->OnOptionsChanged = engine::lua::LuaFunction::FromStack(L, -1);
    lua_pop(L, 1);
    // Only x carries the first flag and only z the last, so the three entries arrive as one batch.
    for (const char* t : {"x", "y", "z"}) helper->AddOption(t, t[0] == 'x', t[0] == 'z');
    Step();

    helper->SetValue(2);
    // The same value again must not reach the script. Starting from 0, the calls 2, 2, 0 hold two
    // changes, recorded as "2,0".
    helper->SetValue(2);
    helper->SetValue(0);
    EXPECT_EQ(helper->GetDropDownValue(), 0);
    lua->DoString("result = table.concat(seen, ',')", "test");
    lua_getglobal(L, "result");
    EXPECT_STREQ(lua_tostring(L, -1), "2,0");
    lua_pop(L, 1);

    // A helper removed before its drop-down leaves nothing listening behind it.
    engine::DestroyImmediate(helper);
    // Going from 0 to 1 is a real change, so a listener left behind would be called on the
    // destroyed helper here.
    dropdown->SetValue(1);
    EXPECT_EQ(dropdown->value(), 1);
}

class Controls : public widgets_testing::ListFixture {};

TEST_F(Controls, SpriteButtonSwapsItsExtraImagesByState) {
    GameObject* go = MakeRect("Button", canvas->transform());
    Place(go, -50, -50, 100, 100);
    go->AddComponent<engine::Image>();
    GameObject* icon = MakeRect("Icon", go->transform());
    auto* iconImage = icon->AddComponent<engine::Image>();
    // Keeps the icon out of hit tests, so the touch lands on the button's own image.
    iconImage->SetRaycastTarget(false);
    auto* texture = new engine::Texture2D(4, 4);
    // Three sprites cut from one texture; the checks compare pointers, so what the texture holds
    // doesn't matter.
    auto* own = engine::Sprite::Create(texture, {0, 0, 4, 4}, {0.5f, 0.5f});
    auto* pressed = engine::Sprite::Create(texture, {0, 0, 2, 2}, {0.5f, 0.5f});
    auto* disabled = engine::Sprite::Create(texture, {2, 2, 2, 2}, {0.5f, 0.5f});
    iconImage->SetSprite(own);
    auto* button = go->AddComponent<SpriteButton>();
    SpriteButton::ButtonState state;
    state.image = engine::Ref<engine::Image>(iconImage);
    state.pressedSprite = engine::Ref<engine::Sprite>(pressed);
    state.disabledSprite = engine::Ref<engine::Sprite>(disabled);
    // The vector stores a copy, so the state must be filled in before this line.
    button->_otherSprites.push_back(state);
    Step();

    input().BeginTouch(0, {667, 375});
    Step();
    EXPECT_EQ(iconImage->overrideSprite(), pressed);
    input().EndTouch(0, {667, 375});
    Step();
    EXPECT_EQ(iconImage->overrideSprite(), own);
    button->SetInteractable(false);
    // No frame is stepped between: the swap has to happen within SetInteractable itself.
    EXPECT_EQ(iconImage->overrideSprite(), disabled);
    button->SetInteractable(true);
    EXPECT_EQ(iconImage->overrideSprite(), own);
    delete texture;
}

TEST_F(Controls, NoDrawBlockDrawsNothingAndTakesTheClick) {
    GameObject* below = MakeRect("Below", canvas->transform());
    Place(below, -50, -50, 100, 100);
    below->AddComponent<engine::Image>();
    int belowClicks = 0;
    below->AddComponent<PointerTrigger>()->OnClick.AddListener([&] { ++belowClicks; });
    // Created after Below under the same parent and given the same rectangle, so it lies in front
    // and should get the touch first.
    GameObject* block = MakeRect("Block", canvas->transform());
    Place(block, -50, -50, 100, 100);
    auto* graphic = block->AddComponent<NoDrawBlock>();
    int blockClicks = 0;
    block->AddComponent<PointerTrigger>()->OnClick.AddListener([&] { ++blockClicks; });
    Step();
    // Builds the mesh explicitly, so that an empty result means nothing was generated rather than
    // not built yet.
    graphic->Rebuild();
    EXPECT_TRUE(graphic->mesh().vertices.empty());

    input().BeginTouch(0, {667, 375});
    Step();
    input().EndTouch(0, {667, 375});
    Step();
    EXPECT_EQ(blockClicks, 1);
    // The invisible block uses up the click; it must not reach the object underneath as well.
    EXPECT_EQ(belowClicks, 0);
}

}  // namespace

/*
 * Builds a drop-down from a JSON template, opens it with taps and checks the list, the caption and
 * the reported values. The JSON is parsed and built into a template, which is instantiated under
 * the canvas, and its references name other objects by path. One test then goes through the whole
 * cycle in order: open, pick an item, open again, dismiss, and replace the options.
 */
#include <gtest/gtest.h>

#include "engine/assets/template.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// A drop-down 160 x 30 at the screen's centre with its list template below it: items 20 high
// from the content's top.
const char* kDropdown = R"({"name": "Dropdown", "rect": {"sizeDelta": [160, 30]},
  "components": [{"type": "Image"},
    {"type": "Dropdown", "fields": {"template": {"ref": "Dropdown/Template"},
      "captionText": {"ref": "Dropdown/Label", "component": "Text"},
      "itemText": {"ref": "Dropdown/Template/Viewport/Content/Item/Item Label", "component": "Text"},
      "options": ["A", "B", "C"]}}],
  "children": [
    {"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, "components": [{"type": "Text"}]},
    {"name": "Template", "active": false,
     "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 1], "sizeDelta": [0, 150]},
     "components": [{"type": "Image"}],
     "children": [{"name": "Viewport", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       "components": [{"type": "Image"}, {"type": "RectMask2D"}],
       "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 20]},
         "children": [{"name": "Item", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "sizeDelta": [0, 20], "anchoredPosition": [0, -10]},
           "components": [{"type": "Image"}, {"type": "Toggle"}],
           "children": [{"name": "Item Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                         "components": [{"type": "Text"}]}]}]}]}]}]})";

class DropdownTest : public ui_testing::UIFixture {
protected:
    // The steps after the touch give the list time to appear or to be destroyed, since the tests
    // look for both straight after a tap.
    void Tap(glm::vec2 p) {
        input().BeginTouch(0, p);
        input().EndTouch(0, p);
        Step(3);
    }
};

TEST_F(DropdownTest, PickingAnItemSetsTheValueAndTheBlockerCloses) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    GameObject* go = Instantiate(BuildTemplate(nlohmann::json::parse(kDropdown)), canvas->transform());
    auto* dropdown = go->GetComponent<Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    std::vector<int> values;
    // Added before RefreshShownValue, so the single entry expected later also shows that a refresh
    // reports no change.
    dropdown->onValueChanged.AddListener([&](int v) { values.push_back(v); });
    dropdown->RefreshShownValue();
    Step();
    EXPECT_EQ(dropdown->captionText()->text(), "A");

    Tap({667, 375});
    ASSERT_TRUE(dropdown->IsExpanded());
    Transform* content = dropdown->list()->transform()->Find("Viewport/Content");
    ASSERT_NE(content, nullptr);
    int items = 0;
    // Only active children count, one for each of the options A, B and C.
    for (Transform* c : content->children()) items += c->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(items, 3);
    // Items are named by index and option text, which is how the test finds them.
    EXPECT_EQ(content->Find("Item 1: B/Item Label")->gameObject()->GetComponent<Text>()->text(), "B");
    EXPECT_TRUE(content->Find("Item 0: A")->gameObject()->GetComponent<Toggle>()->isOn());

    // The list hangs from the drop-down's lower edge at y 360. Items are 20 high, so the third
    // covers 300 to 320 and the touch at 310 hits its middle.
    Tap({667, 360 - 50});  // the third item
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(dropdown->captionText()->text(), "C");
    EXPECT_EQ(values, std::vector<int>{2});
    EXPECT_EQ(GameObject::Find("Dropdown List"), nullptr);

    Tap({667, 375});
    ASSERT_TRUE(dropdown->IsExpanded());
    // Well outside both the drop-down, which covers x 587 to 747, and its list. The tap closes the
    // list and leaves the value as it was.
    Tap({100, 700});  // the blocker
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(GameObject::Find("Blocker"), nullptr);

    dropdown->ClearOptions();
    dropdown->AddOptions(std::vector<std::string>{"x", "y"});
    // Past the end of the two options, so the value is held to the last index, 1, and the caption
    // follows it.
    dropdown->SetValue(5);
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(dropdown->captionText()->text(), "y");
}

}  // namespace

// UI templates: components and their fields come from JSON, references wire the tree, and
// every clone's controls point at the clone's own parts.
#include <gtest/gtest.h>

#include "engine/assets/template.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// The panel that the test below builds, as JSON covering both ways to write a reference. "okImage"
// names a component by its id, while "Panel/List/Content" is a path that starts at the root's own
// name. Enum fields are plain numbers, so 1 for the image type is read back as Sliced and 4 for
// the alignment as MiddleCenter. Changing a value or a name here means changing the matching check
// in the test.
const char* kPanel = R"({"name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "children": [
    {"name": "Ok", "rect": {"sizeDelta": [120, 40], "anchoredPosition": [0, -100]},
     "components": [{"type": "Image", "id": "okImage", "fields": {"color": [0.2, 0.6, 0.2, 1], "type": 1}},
                    {"type": "Button", "fields": {"targetGraphic": {"ref": "okImage"}, "transition": 1}}],
     "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "Text", "fields": {"text": "OK", "fontSize": 18, "alignment": 4}}]}]},
    {"name": "List", "rect": {"sizeDelta": [200, 300]},
     "components": [{"type": "Image"}, {"type": "RectMask2D"},
                    {"type": "ScrollRect", "fields": {"content": {"ref": "Panel/List/Content"}, "horizontal": false,
                                                      "movementType": 2}}],
     "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 600]},
                   "components": [{"type": "VerticalLayoutGroup", "fields": {"spacing": 5, "padding": [1, 2, 3, 4]}}]}]},
    {"name": "Field", "rect": {"sizeDelta": [200, 30], "anchoredPosition": [0, 200]},
     "components": [{"type": "Image"}, {"type": "InputField", "fields": {"textComponent": {"ref": "Panel/Field/Text"},
                                                                          "characterLimit": 8, "text": "hi"}}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]}]}
  ]})";

// Adds nothing to UIFixture, whose SetUp registers the UI component types before each test.
class UITemplates : public ui_testing::UIFixture {};

// Builds the template once, clones it twice under one canvas, and runs the same checks on both
// clones, looking up each expected object from the clone's own root.
TEST_F(UITemplates, ClonesCarryFieldsAndPointAtTheirOwnParts) {
    Canvas* canvas = MakeCanvas();
    GameObject* tmpl = BuildTemplate(nlohmann::json::parse(kPanel));
    // Ends the test here on null, since everything after it clones this object.
    ASSERT_NE(tmpl, nullptr);
    GameObject* a = Instantiate(tmpl, canvas->transform());
    GameObject* b = Instantiate(tmpl, canvas->transform());
    Step();
    for (GameObject* clone : {a, b}) {
        auto* button = clone->transform()->Find("Ok")->gameObject()->GetComponent<Button>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->targetGraphic(), clone->transform()->Find("Ok")->gameObject()->GetComponent<Image>());
        EXPECT_EQ(button->transition(), Selectable::Transition::ColorTint);
        auto* image = static_cast<Image*>(button->targetGraphic());
        EXPECT_EQ(image->type(), Image::Type::Sliced);
        // Green is the one channel that differs from red and blue in the JSON, so a mixed-up
        // channel order would show.
        EXPECT_FLOAT_EQ(image->color().g, 0.6f);
        auto* text = clone->transform()->Find("Ok/Label")->gameObject()->GetComponent<Text>();
        EXPECT_EQ(text->text(), "OK");
        EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
        // The label's anchors span its parent with a zero sizeDelta, so its width is the button's
        // 120 + 0.
        EXPECT_FLOAT_EQ(static_cast<RectTransform*>(text->transform())->rect().width, 120);

        auto* scroll = clone->transform()->Find("List")->gameObject()->GetComponent<ScrollRect>();
        // Find starts below the clone, so the path drops the "Panel" that the JSON reference
        // begins with.
        EXPECT_EQ(scroll->content(), clone->transform()->Find("List/Content"));
        EXPECT_FALSE(scroll->horizontal);
        EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
        auto* group = scroll->content()->gameObject()->GetComponent<VerticalLayoutGroup>();
        EXPECT_FLOAT_EQ(group->spacing(), 5);
        // The four padding numbers all differ, so reading 4 here pins bottom to the last of them.
        EXPECT_EQ(group->padding().bottom, 4);

        auto* field = clone->transform()->Find("Field")->gameObject()->GetComponent<InputField>();
        EXPECT_EQ(field->textComponent(), clone->transform()->Find("Field/Text")->gameObject()->GetComponent<Text>());
        EXPECT_EQ(field->characterLimit(), 8);
        EXPECT_EQ(field->text(), "hi");
        // The panel stretches over the canvas; its button sits 100 below the centre.
        EXPECT_FLOAT_EQ(static_cast<RectTransform*>(clone->transform())->rect().width, 1334);
        EXPECT_FLOAT_EQ(clone->transform()->Find("Ok")->position().y, 375 - 100);
    }
    // Two clones wired to one shared image, such as the template's, would fail here.
    EXPECT_NE(a->transform()->Find("Ok")->gameObject()->GetComponent<Button>()->targetGraphic(),
              b->transform()->Find("Ok")->gameObject()->GetComponent<Button>()->targetGraphic());
}

}  // namespace

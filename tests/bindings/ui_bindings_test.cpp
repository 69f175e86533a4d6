// Scripts drive the canvas UI: rect transforms, texts, button and input-field events, scroll
// views and the event system.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/bindings/script_host_fixture.h"

using ClientFramework::LuaManager;
using namespace engine;

namespace {

// Sets up a canvas with a button and an input field, lets Lua lay them out and listen to them,
// then checks the effect of taps and script calls. SetUp starts the scripts, then builds the event
// system, the canvas and the controls, and runs one frame so the tests begin with a live UI.
// Touches travel through the input queue and need Step to arrive, whereas events raised by a
// script reach their listeners at once. The controls are found by name from both sides.
class UIBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterUIComponentTypes();
        UseSampleScripts();
        host = GameObject::Create("GameManager");
        manager = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
        auto* es = GameObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<StandaloneInputModule>();
        auto* canvas = GameObject::CreateWith<RectTransform>("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        auto* button = GameObject::CreateWith<RectTransform>("Button");
        button->transform()->SetParent(canvas->transform(), false);
        button->AddComponent<Image>();
        button->AddComponent<Button>();
        auto* field = GameObject::CreateWith<RectTransform>("Field");
        field->transform()->SetParent(canvas->transform(), false);
        // The cast is valid because CreateWith gave the object a RectTransform in place of a plain
        // transform.
        static_cast<RectTransform*>(field->transform())->SetAnchoredPosition({0, 300});  // away from the button
        field->AddComponent<Image>();
        auto* label = GameObject::CreateWith<RectTransform>("Label");
        label->transform()->SetParent(field->transform(), false);
        label->AddComponent<Text>();
        // The label's Text must exist by now, since its pointer is handed to the field here.
        field->AddComponent<InputField>()->SetTextComponent(label->GetComponent<Text>());
        Step();
    }
    void TearDown() override {
        CloseScripts();
        WorldFixture::TearDown();
    }
    void Run(const std::string& chunk) { manager->DoString(chunk); }
};

TEST_F(UIBindings, ScriptsLayOutRectsAndListenToControls) {
    // Anchors stretched over the whole 1334x750 canvas make the size the canvas plus sizeDelta:
    // 1334 - 1234 = 100 wide and 750 - 650 = 100 high, after which the vertical call sets the
    // height to 60. The screen point lies 10 right of the centre at 667, so its local x is 10.
    // Values checked later are left global; the locals vanish with the chunk.
    Run(R"(
        local rt = GameObject.Find("Button").transform
        rt.anchorMin = Vector2.New(0, 0)
        rt.anchorMax = Vector2.New(1, 1)
        rt.sizeDelta = Vector2.New(-1234, -650)
        rt:SetSizeWithCurrentAnchors(RectTransform.Axis.Vertical, 60)
        width = rt.rect.width
        height = rt.rect.height
        local ok, p = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, Vector2.New(677, 385), nil)
        local_x = p.x
        clicks = 0
        local button = GameObject.Find("Button"):GetComponent("Button")
        id = button.onClick:AddListener(function() clicks = clicks + 1 end)
        local field = GameObject.Find("Field"):GetComponent("InputField")
        field.onValueChanged:AddListener(function(v) changed = v end)
        field.text = "abc"
        GameObject.Find("Label"):GetComponent("Text").fontSize = 20
    )");
    EXPECT_EQ(Eval("width"), "100");
    EXPECT_EQ(Eval("height"), "60");
    EXPECT_EQ(Eval("local_x"), "10");
    // No Step comes between the assignment and this check, so setting the text must call the
    // listener immediately.
    EXPECT_EQ(Eval("changed"), "abc");
    auto& input = InputQueue::Get();
    // The tap lands on the screen's centre, inside the 100x60 button; press and release are both
    // queued before the frames run.
    input.BeginTouch(0, {667, 375});
    input.EndTouch(0, {667, 375});
    Step(2);
    EXPECT_EQ(Eval("clicks"), "1");
    EXPECT_EQ(Eval("EventSystem.current.currentSelectedGameObject.name"), "Button");
    // A script presses the button itself; an event with arguments cannot be raised without them.
    Run("GameObject.Find('Button'):GetComponent('Button').onClick:Invoke()");
    EXPECT_EQ(Eval("clicks"), "2");
    // The event carries the new text as its argument, so calling Invoke with nothing must raise an
    // error, seen here as false.
    EXPECT_EQ(Eval("pcall(function() GameObject.Find('Field'):GetComponent('InputField').onValueChanged:Invoke() end)"), "false");
    Run("GameObject.Find('Button'):GetComponent('Button').onClick:RemoveAllListeners()");
    // The same tap as before, now with no listener left, must keep the count at 2.
    input.BeginTouch(0, {667, 375});
    input.EndTouch(0, {667, 375});
    Step(2);
    EXPECT_EQ(Eval("clicks"), "2");
    EXPECT_EQ(Eval("GameObject.Find('Label'):GetComponent('Text').preferredHeight > 0"), "true");
}

// A script turns a radial fill back: a quarter from the top, counter-clockwise, is the rect's
// top-left quarter.
TEST_F(UIBindings, ScriptsSetARadialFillAndItsTurn) {
    Run(R"(
        local image = GameObject.Find("Button"):GetComponent("Image")
        image.type = Image.Type.Filled
        image.fillMethod = Image.FillMethod.Radial360
        image.fillOrigin = 2
        image.fillAmount = 0.25
        image.fillClockwise = false
        clockwise = image.fillClockwise
    )");
    EXPECT_EQ(Eval("clockwise"), "false");
    auto* image = GameObject::Find("Button")->GetComponent<Image>();
    // The fill settings show up in the mesh after a frame, so the vertices are read after this
    // step.
    Step();
    const Rect r = static_cast<RectTransform*>(image->transform())->rect();
    // An empty mesh would let the loop below pass without checking anything.
    ASSERT_FALSE(image->mesh().vertices.empty());
    for (const UIVertex& v : image->mesh().vertices) {
        // Left of the centre and above it, with 0.01 allowed for rounding. A clockwise quarter
        // would lie to the right and fail the first check.
        EXPECT_LE(v.position.x, r.center().x + 0.01f);
        EXPECT_GE(v.position.y, r.center().y - 0.01f);
    }
}

}  // namespace

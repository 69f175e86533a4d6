// A sample panel drawn by the software renderer and compared with a reference picture:
// a background image, a nine-sliced frame, two lines of text with a colour tag, a pressed
// button and a masked scroll list. CLIENT_UPDATE_REFERENCE=1 writes the reference instead.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/reference_picture.h"

using namespace engine;

namespace {

class PanelCapture : public ui_testing::UIFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 200;
        p.screenHeight = 150;
    }
    Image* Box(const std::string& name, Transform* parent, float x, float y, float w, float h, Color c) {
        GameObject* go = MakeRect(name, parent);
        Place(go, x, y, w, h);
        auto* img = go->AddComponent<Image>();
        img->SetColor(c);
        return img;
    }
    static Color32 Pixel(int x, int y) {
        RenderTexture& s = RenderPipeline::Get().screen();
        return s.colorBuffer()[size_t(y) * size_t(s.width()) + size_t(x)];
    }
};

TEST_F(PanelCapture, SamplePanelMatchesTheReferencePicture) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    Transform* root = canvas->transform();
    Box("Background", root, -100, -75, 200, 150, Color(0.1f, 0.12f, 0.25f));

    // A 9 x 9 frame sprite: a 3-pixel white border around a transparent middle.
    auto* frameTex = new Texture2D(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            bool border = x < 3 || y < 3 || x > 5 || y > 5;
            frameTex->SetPixel(x, y, border ? Color::white() : Color::clear());
        }
    frameTex->Apply();
    Sprite* frameSprite = Sprite::Create(frameTex, {0, 0, 9, 9}, {0.5f, 0.5f}, 100, {3, 3, 3, 3});
    Image* frame = Box("Frame", root, -95, 20, 120, 50, Color(1, 0.85f, 0.2f));
    frame->SetSprite(frameSprite);
    frame->SetType(Image::Type::Sliced);

    GameObject* label = MakeRect("Label", frame->transform());
    Place(label, 8, 6, 110, 40);
    Text* text = label->AddComponent<Text>();
    text->SetFontSize(14);
    text->SetText("Hello <color=#ff4040>red</color>\nline two");

    Image* buttonImage = Box("Button", root, 35, 30, 60, 30, Color(0.3f, 0.8f, 0.4f));
    auto* button = buttonImage->gameObject()->AddComponent<Button>();
    ColorBlock colors = button->colors();
    colors.fadeDuration = 0;
    colors.pressedColor = Color(0.5f, 0.5f, 0.5f);
    button->SetColors(colors);

    Image* view = Box("View", root, -95, -70, 120, 80, Color::white());
    view->gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    GameObject* content = MakeRect("Content", view->transform());
    RT(content)->SetAnchorMin({0, 1});
    RT(content)->SetAnchorMax({1, 1});
    RT(content)->SetPivot({0.5f, 1});
    RT(content)->SetSizeDelta({0, 200});
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->SetSpacing(4);
    list->SetChildForceExpandHeight(false);
    const Color rows[] = {{0.9f, 0.3f, 0.3f}, {0.3f, 0.9f, 0.3f}, {0.3f, 0.3f, 0.9f}, {0.9f, 0.9f, 0.3f}, {0.9f, 0.3f, 0.9f}};
    for (const Color& c : rows) {
        Image* row = Box("Row", content->transform(), 0, 0, 100, 36, c);
        row->gameObject()->AddComponent<LayoutElement>()->SetPreferredHeight(36);
    }
    scroll->SetContent(RT(content));
    scroll->horizontal = false;

    input().BeginTouch(0, {100 + 65, 75 + 45});  // hold the button down
    Step(2);
    RT(content)->SetAnchoredPosition({0, 20});  // scrolled a little
    Step();

    RenderTexture& screen = RenderPipeline::Get().screen();
    // What the picture must show, whatever the reference holds.
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
    Color32 pressed = Pixel(100 + 65, 75 + 45);
    EXPECT_NEAR(pressed.g, int(0.8f * 0.5f * 255), 2);
    Color32 border = Pixel(100 - 95 + 1, 75 + 20 + 25);  // the frame's left border
    EXPECT_GT(border.r, 200);
    int lit = 0;  // text pixels inside the frame
    for (int y = 75 + 26; y < 75 + 66; ++y)
        for (int x = 100 - 87; x < 100 + 20; ++x)
            if (Pixel(x, y).r > 150 && Pixel(x, y).g > 150) ++lit;
    EXPECT_GT(lit, 100);
    Color32 clippedRow = Pixel(100 - 40, 75 - 70 - 2);  // below the view: the list is masked
    EXPECT_LT(clippedRow.r, 60);
    Color32 row = Pixel(100 - 40, 75 - 70 + 45);  // the second row, scrolled into view
    EXPECT_GT(row.r + row.g + row.b, 300);

    int off = testing_support::PixelsOffReference(screen, "tests/engine/ui/reference/panel.png");
    delete frameTex;
    if (off < 0) GTEST_SKIP() << "reference written";
    EXPECT_EQ(off, 0) << "pixels that differ from the reference";
}

}  // namespace

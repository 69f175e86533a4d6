#include <gtest/gtest.h>

#include "engine/render/render_pipeline.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class ImageMesh : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        canvas = MakeCanvas();
        texture = std::make_unique<Texture2D>(64, 32);
        // A 40 x 20 sprite at (8, 4) with borders left 10, bottom 5, right 10, top 5.
        sprite = (Sprite::Create(texture.get(), {8, 4, 40, 20}, {0.5f, 0.5f}, 100, {10, 5, 10, 5}));
        go = MakeRect("Image", canvas->transform());
        RT(go)->SetSizeDelta({200, 100});
        image = go->AddComponent<Image>();
        image->SetSprite(sprite);
    }
    std::vector<glm::vec3> Positions() {
        Step();
        std::vector<glm::vec3> out;
        for (auto& v : image->mesh().vertices) out.push_back(v.position);
        return out;
    }
    Canvas* canvas = nullptr;
    std::unique_ptr<Texture2D> texture;
    Sprite* sprite = nullptr;  // owned by the world
    GameObject* go = nullptr;
    Image* image = nullptr;
};

TEST_F(ImageMesh, SimpleSlicedAndFilledMeshes) {
    auto simple = Positions();
    ASSERT_EQ(simple.size(), 4u);
    EXPECT_EQ(simple[0], glm::vec3(-100, -50, 0));  // bottom-left, top-left, top-right, bottom-right
    EXPECT_EQ(simple[2], glm::vec3(100, 50, 0));
    EXPECT_FLOAT_EQ(image->mesh().vertices[0].uv0.x, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(image->mesh().vertices[2].uv0.y, 24.0f / 32.0f);

    image->SetType(Image::Type::Sliced);
    auto sliced = Positions();
    ASSERT_EQ(sliced.size(), 36u);  // nine quads
    EXPECT_EQ(sliced[2], glm::vec3(-90, -45, 0));  // the corner quad ends at the borders
    EXPECT_FLOAT_EQ(image->mesh().vertices[2].uv0.x, 18.0f / 64.0f);
    image->SetFillCenter(false);
    EXPECT_EQ(Positions().size(), 32u);

    image->SetType(Image::Type::Filled);
    image->SetFillMethod(Image::FillMethod::Horizontal);
    image->SetFillAmount(0.25f);
    auto filled = Positions();
    ASSERT_EQ(filled.size(), 4u);
    EXPECT_FLOAT_EQ(filled[2].x, -50);
    image->SetFillOrigin(1);
    EXPECT_FLOAT_EQ(Positions()[0].x, 50);

    image->SetType(Image::Type::Simple);
    image->SetPreserveAspect(true);
    auto kept = Positions();
    EXPECT_FLOAT_EQ(kept[0].y, -50);  // 2:1 sprite fills the 2:1 rect
    RT(go)->SetSizeDelta({200, 200});
    EXPECT_FLOAT_EQ(Positions()[0].y, -50);  // letterboxed around the pivot
}

TEST_F(ImageMesh, NativeAndPreferredSizesFollowTheSpritePixels) {
    EXPECT_FLOAT_EQ(image->preferredWidth(), 40);
    EXPECT_FLOAT_EQ(image->preferredHeight(), 20);
    image->SetType(Image::Type::Sliced);
    EXPECT_FLOAT_EQ(image->preferredWidth(), 20);
    image->SetNativeSize();
    EXPECT_EQ(RT(go)->sizeDelta(), glm::vec2(40, 20));
    Sprite* other = Sprite::Create(texture.get(), {0, 0, 16, 16}, {0.5f, 0.5f}, 200);
    image->SetType(Image::Type::Simple);
    image->SetOverrideSprite(other);
    EXPECT_FLOAT_EQ(image->preferredWidth(), 8);  // 200 sprite pixels per 100 canvas pixels
    image->SetOverrideSprite(nullptr);
    EXPECT_EQ(image->overrideSprite(), sprite);
}

// Images drawn on a 100 x 100 screen over black, 1 canvas unit a pixel.
class ImagePixels : public ui_testing::UIFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 100;
        p.screenHeight = 100;
    }
    void SetUp() override {
        UIFixture::SetUp();
        canvas = MakeCanvas();
        GameObject* back = MakeRect("Back", canvas->transform());
        Place(back, -50, -50, 100, 100);
        back->AddComponent<Image>()->SetColor(Color::black());
    }
    // A red image whose rect's lower-left corner is at screen (x, y).
    Image* Red(float x, float y, float w, float h) {
        GameObject* go = MakeRect("Image", canvas->transform());
        Place(go, x - 50, y - 50, w, h);
        auto* img = go->AddComponent<Image>();
        img->SetColor(Color::red());
        return img;
    }
    static Color32 Pixel(int x, int y) {
        RenderTexture& s = RenderPipeline::Get().screen();
        return s.colorBuffer()[size_t(y) * size_t(s.width()) + size_t(x)];
    }
    Canvas* canvas = nullptr;
};

TEST_F(ImagePixels, RadialFillsSweepFromTheirOriginClockwiseOrBack) {
    using M = Image::FillMethod;
    // Points as fractions of the 80 x 80 image at (10, 10).
    struct Case {
        M method;
        int origin;
        bool clockwise;
        float amount;
        std::vector<glm::vec2> filled, empty;
    } cases[] = {
        // 360: a quarter from the top edge's middle goes right when clockwise, left when not.
        {M::Radial360, 2, true, 0.25f, {{0.75f, 0.75f}}, {{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}}},
        {M::Radial360, 2, false, 0.25f, {{0.25f, 0.75f}}, {{0.75f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}}},
        {M::Radial360, 0, true, 0.25f, {{0.25f, 0.25f}}, {{0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}},
        {M::Radial360, 1, true, 0.25f, {{0.75f, 0.25f}}, {{0.75f, 0.75f}, {0.25f, 0.25f}, {0.25f, 0.75f}}},
        {M::Radial360, 3, true, 0.25f, {{0.25f, 0.75f}}, {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}}},
        // An eighth from the top stops at the diagonal; three quarters leave one quarter empty.
        {M::Radial360, 2, true, 0.125f, {{0.6f, 0.9f}}, {{0.9f, 0.6f}, {0.4f, 0.9f}}},
        {M::Radial360, 2, true, 0.75f, {{0.75f, 0.75f}, {0.75f, 0.25f}, {0.25f, 0.25f}}, {{0.25f, 0.75f}}},
        // 180 about the bottom edge's middle: half is the left half; about the left edge's, the top.
        {M::Radial180, 0, true, 0.5f, {{0.25f, 0.5f}}, {{0.75f, 0.5f}}},
        {M::Radial180, 0, false, 0.5f, {{0.75f, 0.5f}}, {{0.25f, 0.5f}}},
        {M::Radial180, 1, true, 0.5f, {{0.5f, 0.75f}}, {{0.5f, 0.25f}}},
        // 90 about the bottom-left corner: half is the triangle over the diagonal, or under it.
        {M::Radial90, 0, true, 0.5f, {{0.2f, 0.8f}}, {{0.8f, 0.2f}}},
        {M::Radial90, 0, false, 0.5f, {{0.8f, 0.2f}}, {{0.2f, 0.8f}}},
        {M::Radial90, 2, true, 0.5f, {{0.8f, 0.2f}}, {{0.2f, 0.8f}}},
        {M::Radial90, 0, true, 1.0f, {{0.1f, 0.1f}, {0.9f, 0.9f}, {0.9f, 0.1f}}, {}},
    };
    Image* image = Red(10, 10, 80, 80);
    image->SetType(Image::Type::Filled);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.method) << " origin " << c.origin << (c.clockwise ? " cw " : " ccw ") << c.amount);
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        Step();
        auto at = [](glm::vec2 f) { return Pixel(10 + int(f.x * 80), 10 + int(f.y * 80)); };
        for (glm::vec2 f : c.filled) EXPECT_EQ(at(f), Color32(255, 0, 0, 255)) << f.x << ", " << f.y;
        for (glm::vec2 f : c.empty) EXPECT_EQ(at(f), Color32(0, 0, 0, 255)) << f.x << ", " << f.y;
    }
    image->SetFillAmount(0);
    Step();
    EXPECT_EQ(Pixel(50, 50), Color32(0, 0, 0, 255));
}

TEST_F(ImagePixels, TiledImagesRepeatTheSpriteAtItsOwnSize) {
    // A 10 x 10 sprite, red on its left half and blue on its right.
    auto texture = std::make_unique<Texture2D>(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) texture->SetPixel(x, y, x < 5 ? Color::red() : Color::blue());
    texture->Apply();
    Image* image = Red(10, 40, 35, 20);
    image->SetColor(Color::white());
    image->SetSprite(Sprite::Create(texture.get(), {0, 0, 10, 10}, {0.5f, 0.5f}, 100));
    image->SetType(Image::Type::Tiled);
    Step();
    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255), black(0, 0, 0, 255);
    // Tiles from the left: red and blue halves every 10 pixels, the last tile cut after its red half.
    const std::pair<int, Color32> row[] = {{12, red}, {17, blue}, {22, red}, {27, blue}, {32, red}, {37, blue}, {42, red}, {47, black}};
    for (auto [x, colour] : row)
        for (int y : {42, 57}) EXPECT_EQ(Pixel(x, y), colour) << x << ", " << y;

    // With borders the edges stay and the middle repeats: a 2-pixel border left and right.
    auto framed = std::make_unique<Texture2D>(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) framed->SetPixel(x, y, x < 2 || x >= 8 ? Color::green() : x < 5 ? Color::red() : Color::blue());
    framed->Apply();
    image->SetSprite(Sprite::Create(framed.get(), {0, 0, 10, 10}, {0.5f, 0.5f}, 100, {2, 0, 2, 0}));
    Step();
    const Color32 green(0, 255, 0, 255);
    // Border 10..12, middle tiles of 6 (3 red, 3 blue) from 12 to 43, border 43..45.
    const std::pair<int, Color32> framedRow[] = {{10, green}, {13, red}, {16, blue}, {19, red}, {22, blue}, {44, green}, {46, black}};
    for (auto [x, colour] : framedRow) EXPECT_EQ(Pixel(x, 50), colour) << x;
}

// A mask lets its children show only where its own graphic draws: inside a round sprite's circle,
// inside a radial fill's pie, inside both of two nested masks; hidden or not, its graphic is the
// stencil.
TEST_F(ImagePixels, MasksClipToTheirGraphicsShape) {
    // A 20 x 20 sprite: an opaque disc of radius 10 on transparent corners.
    auto disc = std::make_unique<Texture2D>(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const float dx = float(x) + 0.5f - 10, dy = float(y) + 0.5f - 10;
            disc->SetPixel(x, y, dx * dx + dy * dy < 100 ? Color::white() : Color::clear());
        }
    disc->Apply();
    Image* mask = Red(10, 10, 80, 80);
    mask->SetColor(Color::blue());
    mask->SetSprite(Sprite::Create(disc.get(), {0, 0, 20, 20}, {0.5f, 0.5f}, 100));
    mask->gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
    GameObject* child = MakeRect("Child", mask->transform());
    Place(child, -10, -10, 100, 100);  // the whole screen: past the mask on every side
    child->AddComponent<Image>()->SetColor(Color::red());
    Step();
    const Color32 red(255, 0, 0, 255), black(0, 0, 0, 255);
    EXPECT_EQ(Pixel(50, 50), red);
    EXPECT_EQ(Pixel(50, 85), red);   // inside the disc, near its top
    EXPECT_EQ(Pixel(14, 14), black);  // the mask rect's corners, outside the disc
    EXPECT_EQ(Pixel(85, 85), black);
    EXPECT_EQ(Pixel(5, 50), black);   // outside the mask rect

    // Shown, the mask graphic draws under its children where they do not cover it.
    mask->GetComponent<Mask>()->SetShowMaskGraphic(true);
    child->GetComponent<Image>()->SetColor(Color(1, 0, 0, 0.5f));
    Step();
    const Color32 both = Pixel(50, 50);
    EXPECT_NEAR(both.r, 128, 1);
    EXPECT_EQ(both.g, 0);
    EXPECT_NEAR(both.b, 128, 1);
    EXPECT_EQ(Pixel(14, 14), black);
    child->GetComponent<Image>()->SetColor(Color::red());
    mask->GetComponent<Mask>()->SetShowMaskGraphic(false);

    // A radial fill's pie: a quarter from the top, clockwise, is the top-right quadrant's part of the disc.
    mask->SetType(Image::Type::Filled);
    mask->SetFillMethod(Image::FillMethod::Radial360);
    mask->SetFillOrigin(2);
    mask->SetFillAmount(0.25f);
    Step();
    EXPECT_EQ(Pixel(65, 65), red);
    EXPECT_EQ(Pixel(35, 65), black);
    EXPECT_EQ(Pixel(65, 35), black);
    EXPECT_EQ(Pixel(85, 85), black);  // the fill's corner, outside the disc
    mask->SetType(Image::Type::Simple);

    // A plain image masking inside the disc: only their overlap shows the grandchild.
    child->GetComponent<Image>()->SetColor(Color::white());
    child->AddComponent<Mask>()->SetShowMaskGraphic(false);
    Place(child, 0, -10, 40, 100);  // x 10 to 50 of the screen
    GameObject* grandchild = MakeRect("Grandchild", child->transform());
    Place(grandchild, -20, -20, 100, 140);  // the whole screen
    grandchild->AddComponent<Image>()->SetColor(Color::green());
    Step();
    const Color32 green(0, 255, 0, 255);
    EXPECT_EQ(Pixel(40, 50), green);
    EXPECT_EQ(Pixel(60, 50), black);   // in the disc, outside the inner mask
    EXPECT_EQ(Pixel(14, 14), black);   // in the inner mask, outside the disc
}

}  // namespace

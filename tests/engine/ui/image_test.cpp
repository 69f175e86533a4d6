#include <gtest/gtest.h>

#include "engine/ui/image.h"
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

}  // namespace

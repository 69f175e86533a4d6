// A frame draws again only what changed since the last one, and what it draws is the picture a
// full redraw makes: canvases over a 3D camera, render textures, and cameras that keep depth.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/assets/object_store.h"
#include "engine/render/mesh.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// Counts the pixels a frame draws again and compares partial redraws with full ones. The screen
// size set in Customize() is repeated as 200 * 150 and in pixel indices in the tests, so these
// have to change together.
class RedrawTest : public ui_testing::UIFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 200;
        p.screenHeight = 150;
    }
    // x and y give the lower-left corner measured from the parent's middle: -100, -75, 200, 150
    // covers the whole screen. No scaler is added, so one unit is one pixel and the pixel limits
    // can be read off the box sizes.
    Image* Box(Transform* parent, float x, float y, float w, float h, Color c) {
        GameObject* go = MakeRect("Box", parent);
        Place(go, x, y, w, h);
        auto* img = go->AddComponent<Image>();
        img->SetColor(c);
        return img;
    }
    static Material* Unlit(Color c) {
        auto* m = New<Material>(Shader::Find("Unlit/Color"));
        m->SetColor(c);
        return m;
    }
    // Returns a copy, because the next frame draws into the same buffer. It must go through
    // readBuffer(): colorBuffer() counts as a write from outside and would make the next frame a
    // full redraw.
    static std::vector<Color32> Screen() {
        RenderTexture& s = RenderPipeline::Get().screen();
        return {s.readBuffer(), s.readBuffer() + size_t(s.width()) * size_t(s.height())};
    }
    // Tells about the latest frame only, so it has to be read before FullRedraw(), which steps
    // another one.
    static long long Drawn() { return RenderPipeline::Get().screenPixelsDrawn(); }
    // The screen as a frame that draws everything again leaves it.
    std::vector<Color32> FullRedraw() {
        RenderPipeline::Get().screen().colorBuffer();  // written from outside: drawn in full next
        Step();
        // Proves that the frame really was a full one; otherwise the callers would compare one
        // partial picture with another.
        EXPECT_EQ(Drawn(), 200 * 150);
        return Screen();
    }
};

TEST_F(RedrawTest, AFrameDrawsOnlyWhatChangedAndTheSamePictureAsAFullRedraw) {
    Camera* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color(0.2f, 0.3f, 0.4f));
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
    cube->transform()->SetPosition({0, 0, 4});
    cube->GetComponent<Renderer>()->SetSharedMaterial(Unlit(Color(0.9f, 0.5f, 0.1f)));
    Canvas* canvas = MakeCanvas();
    Transform* root = canvas->transform();
    // A see-through backing with two overlapping see-through images on it. Redrawing a part must
    // therefore start from the 3D scene and blend each layer once and in order; blending over old
    // pixels would change the colours.
    Box(root, -100, -75, 200, 40, Color(0, 0, 0, 0.5f));
    Image* a = Box(root, -90, -70, 60, 30, Color(0.2f, 0.8f, 0.3f, 0.8f));
    Image* b = Box(root, -60, -60, 60, 30, Color(0.8f, 0.2f, 0.3f, 0.6f));
    GameObject* label = MakeRect("Label", root);
    Place(label, 10, -70, 80, 30);
    auto* text = label->AddComponent<Text>();
    text->SetFontSize(16);
    text->SetText("Idle");
    Step(2);
    Step();
    EXPECT_EQ(Drawn(), 0) << "nothing changed";

    // Set by the "a new image" case and used by the one after it. The cases run in order on the
    // same scene, so they can't be reordered freely.
    Image* added = nullptr;
    // The limits are the changed box with 2 pixels of margin on each side: 60 x 30 becomes 64 x
    // 34. The move covers the old and the new place, 65 wide plus 4, rounded up to 70. Moving the
    // camera's scene may cost the whole screen.
    struct Case {
        const char* what;
        std::function<void()> change;
        long long atMost;  // pixels drawn again
    } cases[] = {
        {"a colour", [&] { a->SetColor(Color(0.3f, 0.8f, 0.3f, 0.8f)); }, 64 * 34},
        {"a move", [&] { Place(a->gameObject(), -85, -70, 60, 30); }, 70 * 34},
        {"the order of the images (one now under the backing)", [&] { b->transform()->SetAsFirstSibling(); }, 204 * 44},
        {"a new image", [&] { added = Box(root, 50, 40, 20, 20, Color(1, 1, 1, 0.5f)); }, 24 * 24},
        {"an image going", [&] { added->gameObject()->SetActive(false); }, 24 * 24},
        {"a text", [&] { text->SetText("Busy"); }, 84 * 34},
        {"the 3D scene", [&] { cube->transform()->SetPosition({0.2f, 0, 4}); }, 200 * 150},
    };
    for (const Case& c : cases) {
        c.change();
        Step();
        long long drawn = Drawn();
        // The lower limit catches a change that goes unnoticed, the upper one a redraw that
        // spreads too far.
        EXPECT_GT(drawn, 0) << c.what;
        EXPECT_LE(drawn, c.atMost) << c.what;
        // Copied before FullRedraw() draws over it. The full frame also gives the next case a
        // complete picture to start from.
        std::vector<Color32> partial = Screen();
        EXPECT_TRUE(partial == FullRedraw()) << c.what << ": the picture differs from a full redraw";
    }
}

TEST_F(RedrawTest, AChangeHiddenBehindAnOpaqueImageDrawsNothingUntilTheImageGoes) {
    Camera* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
    cube->transform()->SetPosition({0, 0, 4});
    Canvas* canvas = MakeCanvas();
    // A colour without a fourth value is opaque, and the box covers the screen exactly, so no
    // pixel of the scene can show.
    Image* cover = Box(canvas->transform(), -100, -75, 200, 150, Color(0.1f, 0.2f, 0.3f));
    Step(2);
    cube->transform()->SetPosition({0.5f, 0, 4});
    Step();
    EXPECT_EQ(Drawn(), 0) << "the turning scene lies under an opaque image";
    // The cube's move was never drawn. Once the cover lets the scene through, the frame must show
    // the cube at its new place and not a picture kept from before the move.
    cover->SetColor(Color(0.1f, 0.2f, 0.3f, 0.5f));
    Step();
    EXPECT_EQ(Drawn(), 200 * 150) << "see-through, the image shows the scene as it is now";
    std::vector<Color32> partial = Screen();
    EXPECT_TRUE(partial == FullRedraw());
}

TEST_F(RedrawTest, ATextureCameraDrawsWhenItsSceneChangesOrWhenItsPictureBuildsOnTheLastOne) {
    auto* rt = New<RenderTexture>(32, 32, 24);
    Camera* cam = GameObject::Create("Model")->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color::black());
    cam->SetTargetTexture(rt);
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
    cube->transform()->SetPosition({0, 0, 3});
    cube->GetComponent<Renderer>()->SetSharedMaterial(Unlit(Color::red()));
    Canvas* canvas = MakeCanvas();
    GameObject* view = MakeRect("View", canvas->transform());
    Place(view, -20, -20, 40, 40);
    view->AddComponent<RawImage>()->SetTexture(rt);
    Step(2);
    // The version stands for the texture's content: it must hold still while nothing changes and
    // differ once the camera has drawn again.
    uint64_t version = rt->contentVersion();
    Step();
    EXPECT_EQ(rt->contentVersion(), version) << "an unchanged scene leaves the texture";
    EXPECT_EQ(Drawn(), 0);
    cube->transform()->SetPosition({0.3f, 0, 3});
    Step();
    EXPECT_NE(rt->contentVersion(), version);
    EXPECT_GT(Drawn(), 0);
    // The view is 40 x 40, again with 2 pixels of margin on each side.
    EXPECT_LE(Drawn(), 44 * 44) << "the screen draws the view again, not all of it";

    // Without a clear the camera draws over its last picture: a half-transparent quad gets
    // more opaque frame by frame, as before.
    cam->SetClearFlags(CameraClearFlags::Nothing);
    auto* glass = New<Material>(Shader::Find("Unlit/Transparent"));
    glass->SetColor(Color(1, 1, 1, 0.25f));
    cube->GetComponent<Renderer>()->SetSharedMaterial(glass);
    Step();
    // The middle pixel, row 16 and column 16 of 32. Green is the channel to watch, since the red
    // cube drawn before leaves it at 0 and each layer of white raises it. Nothing in the scene
    // changes between the two reads, yet the camera has to draw.
    int before = rt->readBuffer()[16 * 32 + 16].g;
    Step();
    EXPECT_GT(rt->readBuffer()[16 * 32 + 16].g, before);
}

TEST_F(RedrawTest, ADepthClearWithNothingToDrawStillClearsForTheNextCamera) {
    // Near green drawn first; a camera that only clears depth; then a farther red over it.
    GameObject* green = CreatePrimitive(PrimitiveType::Quad);
    green->transform()->SetPosition({0, 0, 2});
    green->transform()->SetLocalScale({10, 10, 1});
    green->GetComponent<Renderer>()->SetSharedMaterial(Unlit(Color::green()));
    green->SetLayer(8);
    GameObject* red = CreatePrimitive(PrimitiveType::Quad);
    red->transform()->SetPosition({0, 0, 5});
    red->GetComponent<Renderer>()->SetSharedMaterial(Unlit(Color::red()));
    red->SetLayer(9);
    // The depth sets the order in which the cameras draw, lowest first, and the mask limits each
    // to the layers whose bits are set. A mask of 0 draws no object at all.
    auto camera = [](float depth, CameraClearFlags clear, int mask) {
        Camera* c = GameObject::Create("Camera")->AddComponent<Camera>();
        c->SetDepth(depth);
        c->SetClearFlags(clear);
        c->SetBackgroundColor(Color::black());
        c->SetCullingMask(mask);
        return c;
    };
    camera(0, CameraClearFlags::SolidColor, 1 << 8);
    // With nothing to draw, this camera is easy to skip by mistake, but its depth clear is what
    // lets the red quad at 5 pass the green one at 2.
    Camera* middle = camera(1, CameraClearFlags::Depth, 0);
    camera(2, CameraClearFlags::Nothing, 1 << 9);
    Step();
    RenderTexture& s = RenderPipeline::Get().screen();
    // Row 75, column 100: the middle of the 200 x 150 screen, where both quads lie.
    EXPECT_EQ(s.readBuffer()[75 * 200 + 100], (Color32{255, 0, 0, 255}));
    // The counter-check: with the green quad's depth kept, the red one fails the depth test. So
    // the red pixel above came from the clear and not just from the drawing order.
    middle->SetClearFlags(CameraClearFlags::Nothing);
    Step();
    EXPECT_EQ(s.readBuffer()[75 * 200 + 100], (Color32{0, 255, 0, 255})) << "without the clear the nearer green wins";
}

}  // namespace

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/assets/object_store.h"
#include "engine/render/lighting.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "tests/support/reference_picture.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class PipelineTest : public testing_support::WorldFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 64;
        p.screenHeight = 48;
    }
    static Material* Colored(const char* shader, Color c) {
        Material* m = New<Material>(Shader::Find(shader));
        m->SetColor(c);
        return m;
    }
    static GameObject* Primitive(PrimitiveType type, glm::vec3 pos, Material* mat, int layer = 0) {
        GameObject* go = CreatePrimitive(type);
        go->transform()->SetPosition(pos);
        go->GetComponent<MeshRenderer>()->SetSharedMaterial(mat);
        go->SetLayer(layer);
        return go;
    }
    static Camera* MakeCamera(const char* name, glm::vec3 pos, glm::quat rot = glm::quat(1, 0, 0, 0)) {
        auto* cam = GameObject::Create(name)->AddComponent<Camera>();
        cam->transform()->SetPosition(pos);
        cam->transform()->SetRotation(rot);
        return cam;
    }
    static Color32 Pixel(RenderTexture& rt, int x, int y) { return rt.colorBuffer()[size_t(y) * size_t(rt.width()) + size_t(x)]; }
    static Color32 ScreenAt(int x, int y) { return Pixel(RenderPipeline::Get().screen(), x, y); }
};

TEST_F(PipelineTest, CamerasRenderByDepthAndClearFlagsAndCullingMasksDecideWhatShows) {
    // An unlit red quad in front of an unlit green one; the green one alone is on layer 8.
    GameObject* red = Primitive(PrimitiveType::Quad, {0, 0, 2}, Colored("Unlit/Color", Color::red()));
    red->transform()->SetLocalScale({1, 1, 1});
    GameObject* green = Primitive(PrimitiveType::Quad, {0, 0, 4}, Colored("Unlit/Color", Color::green()), 8);
    green->transform()->SetLocalScale({20, 20, 1});
    Camera* back = MakeCamera("back", {0, 0, 0});
    back->SetClearFlags(CameraClearFlags::SolidColor);
    back->SetBackgroundColor(Color::blue());
    back->SetCullingMask(1 << 8);  // the green quad only
    Camera* front = MakeCamera("front", {0, 0, 0});
    front->SetDepth(1);
    front->SetCullingMask(1 << 0);  // the red quad only
    struct Case {
        CameraClearFlags frontClear;
        Color32 centre, corner;
    } cases[] = {
        // Clearing depth only keeps the picture of the camera drawn before: red over green.
        {CameraClearFlags::Depth, {255, 0, 0, 255}, {0, 255, 0, 255}},
        // Clearing nothing: the red quad is nearer than the green one in the shared depth buffer.
        {CameraClearFlags::Nothing, {255, 0, 0, 255}, {0, 255, 0, 255}},
        // A solid clear hides what the earlier camera drew.
        {CameraClearFlags::SolidColor, {255, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        front->SetClearFlags(c.frontClear);
        front->SetBackgroundColor(Color::black());
        Step();
        EXPECT_EQ(ScreenAt(32, 24), c.centre) << int(c.frontClear);
        EXPECT_EQ(ScreenAt(2, 2), c.corner) << int(c.frontClear);
    }
    // Swapping the depths swaps who draws last: the back camera's solid clear now hides the red.
    back->SetDepth(2);
    Step();
    EXPECT_EQ(ScreenAt(32, 24), (Color32{0, 255, 0, 255}));
    EXPECT_TRUE(green->GetComponent<Renderer>()->isVisible());
    // Behind the camera nothing is drawn, and no camera means a black screen.
    green->transform()->SetPosition({0, 0, -4});
    Step();
    EXPECT_EQ(ScreenAt(2, 2), (Color32{0, 0, 255, 255}));
    back->SetEnabled(false);
    front->SetEnabled(false);
    Step();
    EXPECT_EQ(ScreenAt(32, 24), (Color32{0, 0, 0, 255}));
}

TEST_F(PipelineTest, AMaterialInstanceSeparatesARendererFromTheSharedMaterial) {
    Material* shared = Colored("Unlit/Color", Color::red());
    shared->SetName("Skin");
    GameObject* a = Primitive(PrimitiveType::Quad, {-1, 0, 3}, shared);
    GameObject* b = Primitive(PrimitiveType::Quad, {1, 0, 3}, shared);
    Renderer* ra = a->GetComponent<Renderer>();
    Renderer* rb = b->GetComponent<Renderer>();
    Camera* cam = MakeCamera("cam", {0, 0, 0});
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    Material* instance = ra->material();
    EXPECT_NE(instance, shared);
    EXPECT_EQ(instance->name(), "Skin (Instance)");
    EXPECT_EQ(ra->material(), instance);        // made once
    EXPECT_EQ(ra->sharedMaterial(), instance);  // the slot now holds the copy
    EXPECT_EQ(rb->sharedMaterial(), shared);
    instance->SetColor(Color::green());
    shared->SetColor(Color::blue());  // reaches b only
    Step();
    int leftX = int(cam->WorldToScreenPoint({-1, 0, 3}).x), rightX = int(cam->WorldToScreenPoint({1, 0, 3}).x);
    EXPECT_EQ(ScreenAt(leftX, 24), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(ScreenAt(rightX, 24), (Color32{0, 0, 255, 255}));
    // Assigning the shared material again: the last write wins, the copy is out of the slot.
    ra->SetSharedMaterial(shared);
    Step();
    EXPECT_EQ(ScreenAt(leftX, 24), (Color32{0, 0, 255, 255}));
    EXPECT_NE(ra->material(), instance);  // a new copy on the next read
    // A property block colours one renderer without a copy.
    MaterialPropertyBlock block;
    block.SetColor("_Color", Color::white());
    rb->SetPropertyBlock(block);
    Step();
    EXPECT_EQ(ScreenAt(rightX, 24), (Color32{255, 255, 255, 255}));
    // The copies go with their renderer.
    Ref<Material> copy(ra->material());
    DestroyImmediate(a);
    EXPECT_FALSE(copy);
}

TEST_F(PipelineTest, EmissionAddsAfterTheTextureAndGrayGreysTheResult) {
    // A textured quad (half-red texels) under each material's values, read in the middle.
    Texture2D* texels = New<Texture2D>(2, 2);
    std::vector<Color> half(4, Color(0.5f, 0, 0, 1));
    texels->SetPixels(half);
    texels->Apply();
    struct Case {
        const char* what;
        std::optional<Color> emission;
        std::optional<float> gray;
        bool viaBlock;
        Color32 expected;
    };
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, false, {128, 0, 0, 255}},
        {"emission adds", Color(0, 0.5f, 0.25f, 1), std::nullopt, false, {128, 128, 64, 255}},
        {"gray 1 greys", std::nullopt, 1.0f, false, {38, 38, 38, 255}},
        {"gray 0 keeps", std::nullopt, 0.0f, false, {128, 0, 0, 255}},
        {"emission then grey", Color(0, 0.5f, 0, 1), 1.0f, false, {113, 113, 113, 255}},
        {"a property block's emission", Color(0, 0, 1, 1), std::nullopt, true, {128, 0, 255, 255}},
    };
    Camera* cam = MakeCamera("cam", {0, 0, 0});
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    for (const Case& c : cases) {
        Material* m = New<Material>(Shader::Find("Unlit/Texture"));
        m->SetMainTexture(texels);
        GameObject* quad = Primitive(PrimitiveType::Quad, {0, 0, 2}, m);
        MaterialPropertyBlock block;
        if (c.emission && c.viaBlock) block.SetColor("_EmissionColor", *c.emission);
        else if (c.emission) m->SetColor("_EmissionColor", *c.emission);
        if (c.gray) m->SetFloat("_Gray", *c.gray);
        quad->GetComponent<Renderer>()->SetPropertyBlock(block);
        Step();
        EXPECT_EQ(ScreenAt(32, 24), c.expected) << c.what;
        DestroyImmediate(quad);
    }
}

TEST_F(PipelineTest, AReflectionTextureIsSampledWhereTheSurfaceIsSeen) {
    // The reflection: left half red, right half blue; the surface covers the middle of the view.
    RenderTexture* reflection = New<RenderTexture>(8, 8, 0);
    reflection->filterMode = FilterMode::Point;
    Color32* px = reflection->colorBuffer();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[y * 8 + x] = x < 4 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255};
    Material* m = Colored("Unlit/Color", Color::white());
    m->SetTexture("_ReflectionTex", reflection);
    GameObject* surface = Primitive(PrimitiveType::Quad, {0, 0, 2}, m);
    surface->transform()->SetLocalScale({1.5f, 1.5f, 1});
    Camera* cam = MakeCamera("cam", {0, 0, 0});
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color::black());
    Step();
    // At the pixel's place in the view, not the surface's own coordinates.
    EXPECT_EQ(ScreenAt(20, 24), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(ScreenAt(44, 24), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(ScreenAt(2, 24), (Color32{0, 0, 0, 255}));
    // Drawn into its own reflection, the surface shows its colour alone.
    cam->SetTargetTexture(reflection);
    cam->SetBackgroundColor(Color::green());
    Step();
    EXPECT_EQ(reflection->readBuffer()[4 * 8 + 4], (Color32{255, 255, 255, 255}));
    EXPECT_EQ(reflection->readBuffer()[4 * 8 + 0], (Color32{0, 255, 0, 255}));
}

TEST_F(PipelineTest, AProjectorDarkensTheOpaqueReceiversOnItsLayersByItsTexturesAlpha) {
    // Two white quads side by side, the left one on layer 11; the projector looks the same way
    // as the camera over both, its texture opaque on the left half only.
    GameObject* left = Primitive(PrimitiveType::Quad, {-1, 0, 4}, Colored("Unlit/Color", Color::white()), 11);
    GameObject* right = Primitive(PrimitiveType::Quad, {1, 0, 4}, Colored("Unlit/Color", Color::white()), 12);
    Camera* cam = MakeCamera("cam", {0, 0, 0});
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color::black());
    Texture2D* shadow = New<Texture2D>(4, 4);
    std::vector<Color> texels(16, Color(0, 0, 0, 1));
    shadow->SetPixels(texels);
    shadow->Apply();
    shadow->wrapMode = TextureWrapMode::Clamp;
    auto* projector = GameObject::Create("projector")->AddComponent<Projector>();
    projector->orthographic = true;
    projector->orthographicSize = 2;
    projector->aspectRatio = 2;
    projector->nearClipPlane = 0;
    projector->farClipPlane = 1;  // the quads lie beyond it: the depth does not cut
    projector->ignoreLayers = ~(1 << 11);
    Material* mat = New<Material>(Shader::Find("Unlit/Texture"));
    mat->SetTexture("_ShadowTex", shadow);
    mat->SetFloat("_shadowfactor", 0.5f);
    projector->SetMaterial(mat);
    auto at = [&](GameObject* go) {
        glm::vec3 p = cam->WorldToScreenPoint(go->transform()->position());
        return ScreenAt(int(p.x), int(p.y));
    };
    Step();
    EXPECT_EQ(at(left), (Color32{127, 127, 127, 255}));
    EXPECT_EQ(at(right), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(ScreenAt(32, 2), (Color32{0, 0, 0, 255}));  // the background takes none
    // Every layer; then half the texture transparent; then the projector off.
    projector->ignoreLayers = 0;
    Step();
    EXPECT_EQ(at(right), (Color32{127, 127, 127, 255}));
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x) shadow->SetPixel(x, y, Color::clear());
    shadow->filterMode = FilterMode::Point;
    shadow->Apply();
    Step();
    EXPECT_EQ(at(left), (Color32{127, 127, 127, 255}));
    EXPECT_EQ(at(right), (Color32{255, 255, 255, 255}));
    projector->SetEnabled(false);
    Step();
    EXPECT_EQ(at(left), (Color32{255, 255, 255, 255}));
}

// Records the order of the callbacks around one camera's render.
struct Probe : Behaviour, CameraEvents, ImageEffect {
    std::vector<std::string>* log;
    void OnPreCull() override { log->push_back("PreCull"); }
    void OnPreRender() override { log->push_back("PreRender"); }
    void OnPostRender() override { log->push_back("PostRender"); }
    void OnRenderImage(RenderTexture* src, RenderTexture* dst) override {
        log->push_back("RenderImage");
        Material gray(Shader::Find("UI/DefaultGray"));
        Graphics::Blit(src, dst, &gray);
    }
};
struct WillRender : Behaviour, RenderObjectEvents {
    std::vector<std::string>* log;
    void OnWillRenderObject() override { log->push_back("WillRender:" + Camera::current()->name()); }
};

TEST_F(PipelineTest, CallbacksRunAroundTheRenderAndAnImageEffectWritesTheFinalPicture) {
    std::vector<std::string> log;
    GameObject* quad = Primitive(PrimitiveType::Quad, {0, 0, 2}, Colored("Unlit/Color", Color(1, 0, 0, 1)));
    quad->transform()->SetLocalScale({10, 10, 1});
    quad->AddComponent<WillRender>()->log = &log;
    Camera* cam = MakeCamera("cam", {0, 0, 0});
    cam->gameObject()->AddComponent<Probe>()->log = &log;
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"PreCull", "PreRender", "WillRender:cam", "PostRender", "RenderImage"}));
    EXPECT_EQ(ScreenAt(32, 24), (Color32{76, 76, 76, 255}));  // red through the gray pass
    EXPECT_EQ(Camera::current(), nullptr);
    // Rendered by hand into a texture, outside the frame.
    log.clear();
    auto* rt = New<RenderTexture>(16, 16, 16);
    cam->SetTargetTexture(rt);
    cam->Render();
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(Pixel(*rt, 8, 8), (Color32{76, 76, 76, 255}));
}

TEST_F(PipelineTest, BlitPassesBlurGrayAndMaskOnTheProcessor) {
    auto* src = New<RenderTexture>(9, 9, 0);
    src->filterMode = FilterMode::Point;
    src->Clear(false, true, Color::clear());
    src->colorBuffer()[4 * 9 + 4] = {255, 255, 255, 255};  // one white pixel in the middle
    auto* dst = New<RenderTexture>(9, 9, 0);
    Material* blur = New<Material>(Shader::Find("VoskGame/Efx/RapidBlurEffect"));
    blur->SetFloat("_DownSampleValue", 1.0f);
    Graphics::Blit(src, dst, blur, 2);  // horizontal
    EXPECT_EQ(RenderTexture::active(), dst);
    EXPECT_EQ(Pixel(*dst, 4, 4).r, 83);   // 0.324 of the pixel stays
    EXPECT_EQ(Pixel(*dst, 3, 4).r, 59);   // 0.232 moves one pixel sideways
    EXPECT_EQ(Pixel(*dst, 4, 3).r, 0);    // and none up or down
    Graphics::Blit(dst, dst, blur, 1);    // vertical, in place
    EXPECT_EQ(Pixel(*dst, 4, 3).r, 19);
    EXPECT_EQ(Pixel(*dst, 3, 3).r, 14);
    // A pass the shader lacks is refused.
    Graphics::Blit(src, dst, blur, 3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "beyond the material's 3 passes"));
    // Copy to a quarter-size texture: down-sampled.
    auto* big = New<RenderTexture>(8, 8, 0);
    big->Clear(false, true, Color(0.2f, 0.4f, 0.6f, 1));
    auto* quarter = RenderTexture::GetTemporary(2, 2);
    Graphics::Blit(big, quarter);
    EXPECT_EQ(Pixel(*quarter, 1, 1), (Color32{51, 102, 153, 255}));
    Material* mask = New<Material>(Shader::Find("Hidden/AlphaMask"));
    auto* maskTex = New<Texture2D>(1, 1);
    maskTex->SetPixel(0, 0, Color(1, 1, 1, 0.5f));
    maskTex->Apply();
    mask->SetTexture("_MaskTex", maskTex);
    Graphics::Blit(big, quarter, mask);
    EXPECT_EQ(Pixel(*quarter, 0, 0), (Color32{51, 102, 153, 128}));
}

TEST_F(PipelineTest, PrimitivesHaveTheirUnitSizesAndPhysicsCanAddColliders) {
    std::vector<PrimitiveType> made;
    SetPrimitiveColliderFactory([&](GameObject&, PrimitiveType t) { made.push_back(t); });
    struct Case {
        PrimitiveType type;
        glm::vec3 size;
    } cases[] = {{PrimitiveType::Cube, {1, 1, 1}},  {PrimitiveType::Sphere, {1, 1, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
                 {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}},   {PrimitiveType::Cylinder, {1, 2, 1}}};
    for (const auto& c : cases) {
        GameObject* go = CreatePrimitive(c.type);
        Mesh* mesh = go->GetComponent<MeshFilter>()->sharedMesh();
        glm::vec3 size = mesh->bounds.size();
        EXPECT_NEAR(size.x, c.size.x, 1e-3f) << go->name();
        EXPECT_NEAR(size.y, c.size.y, 1e-3f) << go->name();
        EXPECT_NEAR(size.z, c.size.z, 1e-3f) << go->name();
        // Every face winds outwards: its normal agrees with the smooth vertex normals.
        for (size_t i = 0; i < mesh->triangles.size(); i += 3) {
            auto v = [&](size_t k) { return mesh->vertices[size_t(mesh->triangles[i + k])]; };
            glm::vec3 n = glm::cross(v(1) - v(0), v(2) - v(0));
            glm::vec3 avg = mesh->normals[size_t(mesh->triangles[i])] + mesh->normals[size_t(mesh->triangles[i + 1])] +
                            mesh->normals[size_t(mesh->triangles[i + 2])];
            ASSERT_GT(glm::dot(n, avg), 0) << go->name() << " triangle " << i / 3;
        }
    }
    EXPECT_EQ(made.size(), 6u);
    SetPrimitiveColliderFactory(nullptr);
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
    cube->transform()->SetPosition({0, 1, 0});
    cube->transform()->SetLocalScale({2, 2, 2});
    Bounds b = cube->GetComponent<Renderer>()->bounds();
    EXPECT_EQ(b.center, glm::vec3(0, 1, 0));
    EXPECT_EQ(b.size(), glm::vec3(2, 2, 2));
    EXPECT_EQ(cube->GetComponent<Renderer>()->sharedMaterial()->name(), "Default-Material");
}

// Three lit primitives seen by the main camera, and from above by a second camera whose
// picture a quad in the scene shows; compared with a small reference picture.
TEST_F(PipelineTest, TwoCameraSceneMatchesTheReferencePicture) {
    auto* light = GameObject::Create("Sun")->AddComponent<Light>();
    light->type = LightType::Directional;
    light->transform()->SetRotation(glm::angleAxis(glm::radians(-30.0f), glm::vec3(0, 1, 0)) *
                                    glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
    GameObject* cube = Primitive(PrimitiveType::Cube, {-1.6f, 0.5f, 0}, Colored("Standard", Color(0.9f, 0.2f, 0.2f)));
    cube->transform()->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    Primitive(PrimitiveType::Sphere, {0, 0.5f, 0}, Colored("Standard", Color(0.2f, 0.9f, 0.3f)));
    Primitive(PrimitiveType::Capsule, {1.6f, 1, 0}, Colored("Standard", Color(0.2f, 0.4f, 0.9f)));

    auto* shot = New<RenderTexture>(32, 24, 16);
    Camera* above = MakeCamera("Above", {0, 6, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    above->SetOrthographic(true);
    above->SetOrthographicSize(1.5f);
    above->SetClearFlags(CameraClearFlags::SolidColor);
    above->SetBackgroundColor(Color(0.9f, 0.85f, 0.5f));
    above->SetCullingMask(1 << 0);
    above->SetTargetTexture(shot);
    above->SetDepth(5);  // a target texture still renders before the screen
    Material* screenMat = New<Material>(Shader::Find("Unlit/Texture"));
    screenMat->SetMainTexture(shot);
    GameObject* panel = Primitive(PrimitiveType::Quad, {0, 2.6f, 0.5f}, screenMat, 8);
    panel->transform()->SetLocalScale({2.4f, 1.8f, 1});

    Camera* main = MakeCamera("Main", {0, 1.4f, -6});
    main->gameObject()->SetTag("MainCamera");
    main->SetClearFlags(CameraClearFlags::SolidColor);
    main->SetBackgroundColor(Color(0.1f, 0.1f, 0.25f));
    Step();

    RenderTexture& screen = RenderPipeline::Get().screen();
    int off = testing_support::PixelsOffReference(screen, "tests/engine/render/reference/two_cameras.png");
    if (off < 0) GTEST_SKIP() << "reference written";
    EXPECT_EQ(off, 0) << "pixels that differ from the reference";
    // The picture from above holds the sphere's green at its centre.
    Color32 top = Pixel(*shot, 16, 12);
    EXPECT_GT(top.g, top.r);
    EXPECT_GT(top.g, top.b);
}

}  // namespace

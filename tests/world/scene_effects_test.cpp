// Scene-content components: ambient light, under-water fog, fog boxes, depth modes, lightmap
// entries, and the planar reflections of mirrors and water.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "tests/support/world_fixture.h"
#include "tests/world/camera_fixture.h"
#include "world/scene_effects.h"

namespace {

using engine::Camera;
using testing_support::ExpectNear;

void ExpectMatNear(const glm::mat4& a, const glm::mat4& b, float eps = 1e-4f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], eps) << "row " << r << " column " << c;
}

// Shared helpers for the scene components. MakeSurface() leaves its new material in the member
// called material, which therefore belongs to the last surface made: set a surface's colour before
// making the next one. CountRenders() must run before the frames it is to count, and a camera that
// was not rendered reads as 0 in renders.
class SceneEffectsTest : public testing_support::WorldFixture {
protected:
    Camera* MakeCamera(const std::string& name, glm::vec3 position) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(position);
        return go->AddComponent<Camera>();
    }
    // A quad facing the cameras (which look along +z) with its own material.
    engine::GameObject* MakeSurface(const std::string& name, glm::vec3 position, glm::vec3 euler) {
        engine::GameObject* go = engine::CreatePrimitive(engine::PrimitiveType::Quad);
        go->SetName(name);
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        material = engine::New<engine::Material>(engine::Shader::Find("Unlit/Color"));
        go->GetComponent<engine::Renderer>()->SetSharedMaterial(material);
        return go;
    }
    // Counts the renders of each camera.
    void CountRenders() {
        engine::CameraList::Get().onPreRender.push_back([this](Camera& c) { ++renders[&c]; });
    }
    engine::Material* material = nullptr;
    std::map<Camera*, int> renders;
};

TEST_F(SceneEffectsTest, ReflectionArithmeticMatchesHandValues) {
    using namespace PlanarReflection;
    // The floor y = 1: y mirrored about 1.
    glm::mat4 floor = ReflectionMatrix({0, 1, 0, -1});
    ExpectNear(glm::vec3(floor * glm::vec4(3, 5, 7, 1)), {3, -3, 7});
    // A diagonal plane through the origin swaps x and y.
    float h = std::sqrt(0.5f);
    // The point is h * (2 - 1) = h away from the plane; moving it back by 2h along the normal
    // takes 1 from x and adds 1 to y, giving (1, 2, 4).
    ExpectNear(glm::vec3(ReflectionMatrix({h, -h, 0, 0}) * glm::vec4(2, 1, 4, 1)), {1, 2, 4});

    // Camera space negates z: the plane z = 5 facing the camera, moved 0.07 towards it.
    Camera* cam = MakeCamera("Cam", {0, 0, 0});
    // The offset puts the plane at 5 - 0.07 = 4.93. In camera space its normal turns to +z and its
    // point to z = -4.93, so w = -(1 * -4.93) = 4.93.
    glm::vec4 plane = CameraSpacePlane(*cam, {0, 0, 5}, {0, 0, -1}, 1.0f, 0.07f);
    EXPECT_NEAR(plane.x, 0, 1e-5f);
    EXPECT_NEAR(plane.z, 1, 1e-5f);
    EXPECT_NEAR(plane.w, 4.93f, 1e-5f);

    // Identity projection, C = (0, 0, -1, -2): q = (0, 0, 1, 1), c = C * 2 / -3, row 2 = c - row 3.
    glm::mat4 oblique = ObliqueProjection(glm::mat4(1.0f), {0, 0, -1, -2});
    glm::vec4 row2(oblique[0][2], oblique[1][2], oblique[2][2], oblique[3][2]);
    EXPECT_NEAR(row2.x, 0, 1e-6f);
    EXPECT_NEAR(row2.z, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(row2.w, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(oblique[3][3], 1.0f);  // the other rows stay
    // The camera's own oblique matrix is the same construction.
    ExpectMatNear(ObliqueProjection(cam->projectionMatrix(), plane), cam->CalculateObliqueMatrix(plane));
}

TEST_F(SceneEffectsTest, MirrorsRenderOneCameraPerViewerIntoOneTextureAndNothingOnTheLowestLevel) {
    Camera* a = MakeCamera("A", {0, 1, -5});
    Camera* b = MakeCamera("B", {1, 1, -6});
    engine::GameObject* glass = MakeSurface("Glass", {0, 1, 0}, {0, 0, 0});
    auto* mirror = glass->AddComponent<Mirror>();
    CountRenders();

    // The limit is global. At 100 the mirror makes no texture and leaves its material untouched;
    // at 200 it works. The test's last line lifts the limit again for whatever runs next.
    engine::Shader::SetGlobalMaximumLOD(100);  // graphics level 3
    Step();
    EXPECT_EQ(mirror->reflectionTexture(), nullptr);
    EXPECT_FALSE(material->HasProperty("_ReflectionTex"));

    engine::Shader::SetGlobalMaximumLOD(200);
    Step();
    Camera* ra = mirror->ReflectionCameraFor(a);
    Camera* rb = mirror->ReflectionCameraFor(b);
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_NE(ra, rb);
    EXPECT_EQ(ra->targetTexture(), mirror->reflectionTexture());
    EXPECT_EQ(rb->targetTexture(), mirror->reflectionTexture());
    EXPECT_EQ(mirror->reflectionTexture()->width(), 256);
    EXPECT_EQ(material->GetTexture("_ReflectionTex"), mirror->reflectionTexture());
    EXPECT_EQ(renders[ra], 1);
    EXPECT_EQ(renders[rb], 1);
    // The mirror renders these cameras itself; if they were enabled, the pipeline would render
    // them as well.
    EXPECT_FALSE(ra->enabled());
    // Reflecting reverses the winding of triangles, so the reflected pass needs inverted culling.
    // The flag is global and must be off again for the ordinary passes, and the static
    // s_InsideMirror must likewise be back to false.
    EXPECT_FALSE(engine::GL::invertCulling);
    EXPECT_FALSE(Mirror::s_InsideMirror);
    // An unturned mirror reflects through z = 0 (normal (0, 0, -1)), 0.07 off the surface.
    glm::mat4 r = PlanarReflection::ReflectionMatrix({0, 0, -1, -0.07f});
    ExpectMatNear(ra->worldToCameraMatrix(), a->worldToCameraMatrix() * r);

    // A new size makes a new texture; disabling removes the cameras and the texture.
    mirror->textureSize = 128;
    Step();
    EXPECT_EQ(mirror->reflectionTexture()->width(), 128);
    // Taken before the mirror is disabled: ra itself dangles afterwards, while this handle reads
    // false.
    engine::Ref<engine::GameObject> raObject(ra->gameObject());
    mirror->SetEnabled(false);
    EXPECT_EQ(mirror->reflectionTexture(), nullptr);
    EXPECT_EQ(mirror->ReflectionCameraFor(a), nullptr);
    EXPECT_FALSE(raObject);
    engine::Shader::SetGlobalMaximumLOD(0x7fffffff);
}

TEST_F(SceneEffectsTest, WaterRendersEachCamerasReflectionOncePerFrame) {
    Camera* cam = MakeCamera("Eye", {0, 3, -5});
    cam->transform()->SetEulerAngles({30, 0, 0});
    // Lying flat and on the default layer, so the reflection sees its own surface.
    engine::GameObject* water = MakeSurface("Lake", {0, 0, 0}, {90, 0, 0});
    // Creates the property on the material. MirrorReflection renders only for a material that has
    // it, as the Pond test shows.
    material->SetTexture("_ReflectionTex", nullptr);
    auto* reflection = water->AddComponent<MirrorReflection>();
    CountRenders();

    Step();
    Camera* rc = reflection->reflectionCamera();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->gameObject()->name(), "LakeReflectionEye");
    // The lake is visible to its own reflection camera, so a count of 1 also shows that drawing it
    // there starts no nested reflection.
    EXPECT_EQ(renders[rc], 1);
    EXPECT_EQ(rc->targetTexture()->width(), cam->pixelWidth() / 2);
    EXPECT_EQ(material->GetTexture("_ReflectionTex"), rc->targetTexture());
    EXPECT_EQ(rc->cullingMask() & (1 << 4), 0);
    EXPECT_FALSE(engine::GL::invertCulling);

    cam->Render();  // a second look in the same frame
    EXPECT_EQ(renders[rc], 1);
    Step();
    EXPECT_EQ(renders[rc], 2);
    reflection->UpdateSceneView = true;
    cam->Render();
    EXPECT_EQ(renders[rc], 3);
}

TEST_F(SceneEffectsTest, WaterWithoutTheReflectionPropertyRendersNothing) {
    MakeCamera("Eye", {0, 3, -5})->transform()->SetEulerAngles({30, 0, 0});
    auto* reflection = MakeSurface("Pond", {0, 0, 0}, {90, 0, 0})->AddComponent<MirrorReflection>();
    CountRenders();
    Step(2);
    ASSERT_NE(reflection->reflectionCamera(), nullptr);
    EXPECT_EQ(renders[reflection->reflectionCamera()], 0);
    EXPECT_FALSE(material->HasProperty("_ReflectionTex"));
}

class UnderWaterTest : public SceneEffectsTest {
protected:
    // A camera with fov 90, aspect 1, near 1, far 10: the corner rays are (±1, ±1, 1) x 10.
    void SetUpCamera(glm::vec3 position) {
        cam = MakeCamera("Diver", position);
        cam->SetFieldOfView(90);
        cam->SetAspect(1);
        cam->SetNearClipPlane(1);
        cam->SetFarClipPlane(10);
        fog = cam->gameObject()->AddComponent<UnderWaterFog>();
        // An empty shader is enough for tests that only read back what the fog sets on its
        // material.
        fog->fogShader = engine::New<engine::Shader>();
    }
    Camera* cam = nullptr;
    UnderWaterFog* fog = nullptr;
};

TEST_F(UnderWaterTest, TheFogHandsItsShaderTheFrustumCornersAndHeights) {
    SetUpCamera({0, -1, 0});
    engine::RenderSettings::SetFogMode(engine::FogMode::Linear);
    engine::RenderSettings::SetFogStartDistance(10);
    engine::RenderSettings::SetFogEndDistance(30);
    Step();
    ASSERT_TRUE(fog->fogMaterial);
    engine::Material& m = *fog->fogMaterial;
    EXPECT_NE(cam->depthTextureMode() & engine::DepthTextureMode::Depth, 0);
    glm::mat4 corners = m.GetMatrix("_FrustumCornersWS");
    // Rows: top-left, top-right, bottom-right, bottom-left.
    const glm::vec3 expected[4] = {{-10, 10, 10}, {10, 10, 10}, {10, -10, 10}, {-10, -10, 10}};
    for (int row = 0; row < 4; ++row) ExpectNear({corners[0][row], corners[1][row], corners[2][row]}, expected[row]);
    glm::vec4 heights = m.GetVector("_HeightParams");
    // The first value is the water height of 1, the second the camera's height over it, -1 - 1 =
    // -2.
    EXPECT_EQ(heights, glm::vec4(1, -2, 1, 1));
    EXPECT_EQ(m.GetVector("_DistanceParams"), glm::vec4(0, 1, 0, 0));
    glm::vec4 scene = m.GetVector("_SceneFogParams");
    EXPECT_NEAR(scene.x, 2 * 1.2011224f, 1e-5f);
    // Linear fog as z * distance + w: z = -1 / (30 - 10) = -0.05 and w = 30 / 20 = 1.5, which
    // gives 1 at the start distance of 10 and 0 at the end distance of 30.
    EXPECT_NEAR(scene.z, -0.05f, 1e-6f);
    EXPECT_NEAR(scene.w, 1.5f, 1e-6f);
    EXPECT_EQ(m.GetVector("_SceneFogMode").x, 1);
}

// The shipped fog shader over a small screen: a red quad near the diver and one far off.
class UnderWaterPictureTest : public UnderWaterTest {
protected:
    void Customize(engine::DeviceProfile& p) override {
        p.screenWidth = 64;
        p.screenHeight = 64;
    }
    void SetUpScene(float y) {
        std::ifstream file(std::string(CLIENT_SOURCE_DIR) + "/content/bundles/shaders/UnderWaterFog.shader", std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        // Find() below can only know the shader once the file has been turned into an asset.
        // SetUpCamera() has to come before the assignment too, as it makes the fog component and
        // gives it an empty shader.
        engine::MaterializeAsset("UnderWaterFog.shader", bytes, shaders);
        SetUpCamera({0, y, 0});
        fog->fogShader = engine::Shader::Find("Hidden/UnderWaterFog");
        fog->heightDensity = 0.5f;
        cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
        cam->SetBackgroundColor(engine::Color::black());
        engine::RenderSettings::SetFogMode(engine::FogMode::Linear);
        engine::RenderSettings::SetFogStartDistance(0);
        engine::RenderSettings::SetFogEndDistance(10);
        near = MakeSurface("Near", {-1.5f, y, 3}, {0, 0, 0});
        material->SetColor(engine::Color::red());
        far = MakeSurface("Far", {4, y, 8}, {0, 0, 0});
        far->transform()->SetLocalScale({3, 3, 1});
        material->SetColor(engine::Color::red());
    }
    // Reads the pixel at the object's centre, which must be on the screen. The near quad at (-1.5,
    // y, 3) lies halfway to the left edge of the 90 degree view, at about pixel (16, 32), index 32
    // * 64 + 16 = 2064.
    engine::Color32 At(engine::GameObject* go) {
        glm::vec3 p = cam->WorldToScreenPoint(go->transform()->position());
        engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
        return screen.readBuffer()[size_t(p.y) * size_t(screen.width()) + size_t(p.x)];
    }
    engine::AssetStore shaders;
    engine::GameObject* near = nullptr;
    engine::GameObject* far = nullptr;
};

TEST_F(UnderWaterPictureTest, BelowTheWaterTheFogThickensWithDistanceAndDepth) {
    SetUpScene(-1);
    Step();
    // The near quad: 2 past the near plane and 3.4 of ray below the surface at a quarter of the
    // density: about half fogged; the far one wholly.
    engine::Color32 nearPixel = At(near), farPixel = At(far);
    // White fog over red leaves r at 255 and raises g and b alike, so g / 255 is the fogged share:
    // 136 / 255 is about 0.53.
    EXPECT_EQ(nearPixel.r, 255);
    EXPECT_NEAR(nearPixel.g, 136, 3);
    EXPECT_EQ(nearPixel.g, nearPixel.b);
    EXPECT_GE(farPixel.g, 250);
    // The fog colour's alpha is its strength: none leaves the picture as drawn.
    fog->fogColor.a = 0;
    Step();
    EXPECT_EQ(At(near), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(At(far), (engine::Color32{255, 0, 0, 255}));
}

TEST_F(UnderWaterPictureTest, AboveTheWaterOnlyTheDistanceFogs) {
    SetUpScene(3);
    Step();
    // 2 past the near plane of a linear fog ending at 10.
    EXPECT_NEAR(At(near).g, 51, 3);
    // Seven past the near plane: (8 - 1) / 10 * 255 = 178.5. The same sum for the near quad gives
    // 2 / 10 * 255 = 51.
    EXPECT_NEAR(At(far).g, 179, 3);
}

// On a device without depth textures the fog must not ask for one, and passes the picture through.
class NoDepthTexturesTest : public UnderWaterTest {
    void Customize(engine::DeviceProfile& p) override { p.supportsDepthTextures = false; }
};

TEST_F(NoDepthTexturesTest, TheDeviceGetsThePictureUnchanged) {
    SetUpCamera({0, -1, 0});
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor({1, 0, 0, 1});
    Step();
    EXPECT_EQ(cam->depthTextureMode() & engine::DepthTextureMode::Depth, 0);
    EXPECT_FALSE(fog->fogMaterial->HasProperty("_HeightParams"));
    engine::Texture2D shot(1, 1);
    // With no active texture ReadPixels takes the screen. The scene holds no surfaces, so the
    // pixel must show the red background.
    engine::RenderTexture::SetActive(nullptr);
    shot.ReadPixels({0, 0, 1, 1}, 0, 0);
    EXPECT_EQ(shot.GetPixel(0, 0), engine::Color(1, 0, 0, 1));
}

TEST_F(UnderWaterTest, TheControlCountsTheWaterHeightAsAboveAtStartAndBelowAfter) {
    SetUpCamera({0, 1, 0});  // exactly at the water height
    auto* control = cam->gameObject()->AddComponent<FogControl>();
    EXPECT_EQ(fog->fogColor.a, 1);
    // Starting at the water height clears the alpha to 0; the frame's update then counts the same
    // height as below and fades it back to 1 in one go.
    Step();
    EXPECT_TRUE(fog->enabled());
    EXPECT_EQ(fog->fogColor.a, 1);  // Rate never below 1: one frame fades fully
    EXPECT_EQ(control->fog.get(), fog);

    cam->transform()->SetPosition({0, 2, 0});
    Step();
    EXPECT_EQ(fog->fogColor.a, 0);
    EXPECT_FALSE(fog->enabled());
    // Two frames have each added a tenth of their 1/60 s: 1 + 2 / 600 = 1.0033.
    EXPECT_NEAR(control->Rate, 1 + 2 / 60.0f / 10, 1e-5f);
}

TEST_F(UnderWaterTest, StartingAtTheWaterHeightClearsTheAlphaBeforeTheFirstFrame) {
    SetUpCamera({0, 1, 0});
    auto* control = cam->gameObject()->AddComponent<FogControl>();
    // Called by hand to see the state between the start and the first update; after a whole Step()
    // the alpha would be 1 again.
    control->Start();
    EXPECT_EQ(fog->fogColor.a, 0);
}

TEST_F(SceneEffectsTest, AmbientLightIsKeptOrRestoredWhenDisabled) {
    engine::RenderSettings::SetAmbientLight({0.1f, 0.1f, 0.1f, 1});
    for (bool reset : {false, true}) {
        auto* go = engine::GameObject::Create("Env");
        // The object stays inactive until the fields are set, so that they are in place when the
        // component is enabled.
        go->SetActive(false);
        auto* env = go->AddComponent<EnvLightingUpdater>();
        env->AmbientColor = {0.9f, 0.5f, 0.2f, 1};
        env->ResetWhenDisable = reset;
        engine::Color before = engine::RenderSettings::ambientLight();
        go->SetActive(true);
        Step();
        EXPECT_EQ(engine::RenderSettings::ambientLight(), env->AmbientColor);
        env->SetEnabled(false);
        EXPECT_EQ(engine::RenderSettings::ambientLight(), reset ? before : env->AmbientColor) << "reset " << reset;
    }
}

TEST_F(SceneEffectsTest, AFogBoxIsBuiltOnceFromItsScaleAndFeedsItsMaterial) {
    auto* go = engine::GameObject::Create("Fog");
    go->SetActive(false);
    go->AddComponent<engine::MeshRenderer>();
    auto* box = go->AddComponent<FogVolume>();
    box->fogVolumeScale = {4, 2, 6};
    box->DrawOrder = 3;
    box->EnableNoise = true;
    box->DoubleLayer = true;
    go->SetActive(true);

    auto* filter = go->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    engine::Mesh* mesh = filter->sharedMesh();
    // Six faces with four vertices and two triangles each; the extents are half of the (4, 2, 6)
    // scale.
    EXPECT_EQ(mesh->vertexCount(), 24);
    EXPECT_EQ(mesh->triangleCount(), 12);
    ExpectNear(mesh->bounds.extents, {2, 1, 3});
    EXPECT_EQ(box->currentFogVolume, glm::vec3(4, 2, 6));
    // The size is in the mesh already, so a scaled transform would count it twice.
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1));
    engine::Material& m = *box->FogMaterial;
    EXPECT_EQ(m.name(), "Fog Material");
    EXPECT_EQ(go->GetComponent<engine::Renderer>()->sharedMaterial(), &m);
    EXPECT_TRUE(m.IsKeywordEnabled("_FOG_VOLUME_NOISE"));
    EXPECT_TRUE(m.IsKeywordEnabled("_DOUBLE_LAYER"));
    EXPECT_TRUE(m.IsKeywordEnabled("_COLLISION"));
    EXPECT_FALSE(m.IsKeywordEnabled("_SHADE"));  // no sun
    EXPECT_FALSE(m.IsKeywordEnabled("_FOG_VOLUME_INSCATTERING"));

    // Only part of the box follows the field: the mesh, currentFogVolume and _BoxMax (half of 4,
    // 2, 6) keep the first size, while VolumeSize takes the new one in OnWillRenderObject().
    box->fogVolumeScale = {8, 8, 8};  // not rebuilt after creation
    box->OnWillRenderObject();
    EXPECT_EQ(mesh->vertexCount(), 24);
    EXPECT_EQ(box->currentFogVolume, glm::vec3(4, 2, 6));
    EXPECT_EQ(m.GetVector("_BoxMax"), glm::vec4(2, 1, 3, 0));
    EXPECT_EQ(m.GetVector("VolumeSize"), glm::vec4(8, 8, 8, 0));
    EXPECT_EQ(m.GetVector("Stretch"), glm::vec4(1));
    EXPECT_NEAR(m.GetFloat("_RayStep"), 0.05f, 1e-6f);
    EXPECT_EQ(m.GetFloat("SlyCollision"), 0.5f);
    EXPECT_EQ(go->GetComponent<engine::Renderer>()->sortingOrder(), 3);
    EXPECT_EQ(box->GetVisibility(), 5);
}

TEST_F(SceneEffectsTest, DepthModesAndLightmapEntries) {
    Camera* exact = MakeCamera("Exact", {});
    // Both cameras start with DepthNormals to tell the two components apart: CameraDepthMode
    // overwrites the mode with Depth, EnableDepthBuffer adds Depth to it.
    exact->SetDepthTextureMode(engine::DepthTextureMode::DepthNormals);
    auto* mode = exact->gameObject()->AddComponent<CameraDepthMode>();
    Camera* adds = MakeCamera("Adds", {});
    adds->SetDepthTextureMode(engine::DepthTextureMode::DepthNormals);
    adds->gameObject()->AddComponent<EnableDepthBuffer>();
    engine::GameObject* lit = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    // The component removes itself after handing its values to the renderer, so the test holds it
    // by a handle that can turn false.
    engine::Ref<MeshLightmapSetting> setting(lit->AddComponent<MeshLightmapSetting>());
    setting->lightmapIndex = 2;
    setting->lightmapScaleOffset = {0.5f, 0.5f, 0.25f, 0};
    Step(2);
    EXPECT_EQ(exact->depthTextureMode(), engine::DepthTextureMode::Depth);
    EXPECT_EQ(adds->depthTextureMode(), engine::DepthTextureMode::DepthNormals | engine::DepthTextureMode::Depth);
    mode->SetEnabled(false);
    // Disabling clears the mode; the DepthNormals set at the start isn't brought back.
    EXPECT_EQ(exact->depthTextureMode(), engine::DepthTextureMode::None);
    auto* r = lit->GetComponent<engine::Renderer>();
    EXPECT_EQ(r->lightmapIndex, 2);
    EXPECT_EQ(r->lightmapScaleOffset, glm::vec4(0.5f, 0.5f, 0.25f, 0));
    EXPECT_FALSE(setting);  // removed itself
}

}  // namespace

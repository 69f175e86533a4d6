// Extra materials on skinned meshes, alternative materials, and projector shadows fitted around
// their casters and laid on the town's ground.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "battle/material_tool.h"
#include "battle/shadow_projector.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "tests/support/content_bundle.h"
#include "tests/world/scheduler_fixture.h"
#include "world/world_types.h"

namespace {

using engine::GameObject;
using testing_support::Layer;
using engine::Material;

class MaterialToolTest : public testing_support::WorldFixture {
protected:
    // Passing false to SetParent keeps the child's local transform, so it sits at the parent's
    // origin.
    GameObject* Child(GameObject* parent, const char* name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    void SetUp() override {
        WorldFixture::SetUp();
        a = engine::New<Material>();
        extra = engine::New<Material>();
    }
    Material* a = nullptr;
    Material* extra = nullptr;
};

// Covers which renderers take an extra material. The three children differ in one respect each:
// skinned with a material, skinned without any, and a plain mesh with a material.
TEST_F(MaterialToolTest, OnlySkinnedMeshesWithMaterialsChangeAndRemovalTakesEveryCopy) {
    GameObject* model = GameObject::Create("Model");
    auto* skinned = Child(model, "Body")->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->SetSharedMaterials({a});
    auto* bare = Child(model, "Bare")->AddComponent<engine::SkinnedMeshRenderer>();
    auto* plain = Child(model, "Weapon")->AddComponent<engine::MeshRenderer>();
    plain->SetSharedMaterials({a});

    MaterialTool::AddMaterial(model, extra);
    // A second add appends another copy and does not detect the duplicate, giving {a, extra,
    // extra}; a single removal below then has to clear both.
    MaterialTool::AddMaterial(model, extra);
    EXPECT_EQ(skinned->sharedMaterials(), (std::vector<Material*>{a, extra, extra}));
    EXPECT_TRUE(bare->sharedMaterials().empty());
    EXPECT_EQ(plain->sharedMaterials(), std::vector<Material*>{a});
    MaterialTool::RemoveMaterial(model, extra);
    EXPECT_EQ(skinned->sharedMaterials(), std::vector<Material*>{a});
    // Null models and null materials are accepted and do nothing; these two calls pass by
    // returning.
    MaterialTool::AddMaterial(nullptr, extra);
    MaterialTool::RemoveMaterial(model, nullptr);
    EXPECT_EQ(MaterialTool::LoadFromResource("NoSuchMaterial"), nullptr);
}

TEST_F(MaterialToolTest, HolderSwitchesOnlyWithinItsList) {
    GameObject* go = GameObject::Create("Holder");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    auto* holder = go->AddComponent<MaterialHolder>();
    holder->Render = r;
    holder->Mats = {engine::Ref<Material>(a), engine::Ref<Material>(extra)};
    // Index 1 goes first so that extra is in place; -1 and 2 lie outside the two-entry list and
    // must leave it there, not clear it or wrap round.
    for (int index : {1, -1, 2}) {
        holder->SetRenderMat(index);
        EXPECT_EQ(r->sharedMaterial(), extra) << index;
    }
    holder->SetRenderMat(0);
    EXPECT_EQ(r->sharedMaterial(), a);
}

// ---- shadows ----

class ShadowTest : public testing_support::SchedulerFixture {
protected:
    void SetUp() override {
        SchedulerFixture::SetUp();
        // The lambda runs when the scene loads, so projector and shadows stay null until then. The
        // light and the projector object take their names from ShadowProjector's own constants,
        // which keeps this scene in step with that class.
        engine::SceneManager::Register("Scenes_Shadow", [this](engine::Scene&) {
            GameObject* sun = GameObject::Create("Sun");
            GameObject* light = GameObject::Create(ShadowProjector::m_DefaultLightNodeName);
            light->transform()->SetParent(sun->transform(), false);
            light->transform()->SetLocalEulerAngles({90, 0, 0});  // straight down
            GameObject* go = GameObject::Create(ShadowProjector::kObjectName);
            go->transform()->SetParent(sun->transform(), false);
            projector = go->AddComponent<engine::Projector>();
            // A new material for each scene, so the texture and factor read back from it in a test
            // were put there during that test.
            projector->SetMaterial(engine::New<Material>());
            shadows = go->AddComponent<ShadowProjector>();
        });
        SceneSchedulerNative::AddScene(1, "Scenes_Shadow");
        SceneSchedulerNative::SetMainScene(1, "Scenes_Shadow");
        Goto(1);
        // Loading goes through the scheduler, and the two pointers are usable once it is idle.
        StepUntilIdle();
    }
    void TearDown() override {
        // The caster list is cleared through a static call that does not belong to this fixture's
        // objects, so it is emptied before the base tears the world down; otherwise casters could
        // carry over into the next test.
        ShadowProjector::RemoveAllShadowCasterList();
        SchedulerFixture::TearDown();
    }
    // A model with one skinned mesh (a box of extents 1 around its origin) and a blob shadow.
    GameObject* Model(const char* name, glm::vec3 at) {
        GameObject* model = GameObject::Create(name);
        model->transform()->SetPosition(at);
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(model->transform(), false);
        // Bounds takes a centre and a full size, so a size of 2 gives the extents of 1 on which
        // the expected numbers in the tests rest.
        body->AddComponent<engine::SkinnedMeshRenderer>()->localBounds = engine::Bounds(glm::vec3(0), glm::vec3(2));
        GameObject* blob = GameObject::Create("Shadow");
        blob->transform()->SetParent(model->transform(), false);
        return model;
    }
    engine::Projector* projector = nullptr;
    ShadowProjector* shadows = nullptr;
};

// With the light pointing straight down, the box from -1 to 1 puts the camera on its top face at y
// = 1. Near plane 0 and far plane 2 then cover its height, and the orthographic size is half its
// width, 1. The projector gets the same far plane and size, so the texture lands where it was
// drawn from.
TEST_F(ShadowTest, FitsOneCasterAtTheOriginSeenFromAbove) {
    GameObject* model = Model("Hero", glm::vec3(0));
    ASSERT_TRUE(ShadowProjector::AddShadowCasterList(model, true, true));
    ASSERT_TRUE(ShadowProjector::AddShadowCasterList(model, true, false));  // again: no renderer twice
    EXPECT_EQ(shadows->casterCount(), 1u);
    // Roots are recorded per call, renderers once: adding the same model twice gives two roots but
    // one caster.
    EXPECT_EQ(shadows->changedRootCount(), 2u);
    EXPECT_EQ(model->layer(), Layer("ShadowCaster"));
    // The blob shadow is hidden while the model casts a projected one, so the two do not show
    // together.
    EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
    Step();
    engine::Camera* camera = shadows->lightCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->cullingMask(), 1 << Layer("ShadowCaster"));
    // The camera's mask names the one layer it draws, whereas ignoreLayers names those to skip,
    // hence the complement: everything but ShadowReceive is ignored.
    EXPECT_EQ(projector->ignoreLayers, ~(1 << Layer("ShadowReceive")));
    glm::vec3 p = camera->transform()->position();
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    EXPECT_NEAR(camera->orthographicSize(), 1, 1e-5);
    EXPECT_NEAR(camera->aspect(), 1, 1e-5);
    EXPECT_NEAR(camera->farClipPlane(), 2, 1e-5);
    EXPECT_EQ(camera->nearClipPlane(), 0);
    EXPECT_NEAR(projector->farClipPlane, 2, 1e-5);
    EXPECT_NEAR(projector->orthographicSize, 1, 1e-5);

    engine::RenderTexture* texture = shadows->shadowTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), engine::RenderTextureFormat::ARGB4444);
    EXPECT_EQ(texture->width(), 256);
    EXPECT_EQ(texture->depth(), 0);
    EXPECT_EQ(camera->targetTexture(), texture);
    EXPECT_TRUE(camera->enabled());
    EXPECT_EQ(projector->material()->GetTexture("_ShadowTex"), texture);
    EXPECT_FLOAT_EQ(projector->material()->GetFloat("_shadowfactor"), 0.338f);
}

// Follows the texture through its life: built for the first caster, kept when a second joins,
// dropped on a clear, built again for the next caster and once more when its width changes.
TEST_F(ShadowTest, TheFirstCasterAfterAClearRebuildsTheTextureOnce) {
    GameObject* hero = Model("Hero", glm::vec3(0));
    hero->SetLayer(4);
    GameObject* pet = Model("Pet", glm::vec3(3, 0, 0));
    ShadowProjector::AddShadowCasterList(hero, true, true);
    Step();
    ShadowProjector::AddShadowCasterList(pet, true, true);
    Step(2);
    // The pet joins while a texture already exists, so the count stays at 1 over the later steps.
    EXPECT_EQ(shadows->textureBuilds(), 1);
    // Two casters three apart along x: the box spans x in [-1, 4].
    EXPECT_NEAR(shadows->lightCamera()->transform()->position().x, 1.5f, 1e-5);

    ShadowProjector::RemoveAllShadowCasterList();
    EXPECT_EQ(shadows->shadowTexture(), nullptr);
    EXPECT_FALSE(shadows->lightCamera()->enabled());
    for (GameObject* model : {hero, pet}) {
        // Removal puts both models and their children on the Character layer. The expected value
        // is fixed and does not depend on what the model had before: the hero was set to layer 4
        // by number, the pet was left as created.
        EXPECT_EQ(model->layer(), Layer("Character"));
        EXPECT_EQ(model->transform()->Find("Body")->gameObject()->layer(), Layer("Character"));
        EXPECT_TRUE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
    }
    ShadowProjector::AddShadowCasterList(pet, false, false);
    // The new texture is looked for after a step, since the update builds it.
    Step();
    EXPECT_EQ(shadows->textureBuilds(), 2);
    EXPECT_NE(shadows->shadowTexture(), nullptr);

    // A texture size change rebuilds; a destroyed caster is skipped.
    shadows->SetTextureWidth(64);
    // The pet is the last caster and is still listed when it goes. The step must get past the dead
    // entry and still rebuild for the new width.
    engine::DestroyImmediate(pet);
    Step();
    EXPECT_EQ(shadows->textureBuilds(), 3);
    EXPECT_EQ(shadows->shadowTexture()->width(), 64);
}

// Adding a caster while the projector's object is inactive must not build a texture, even after
// two steps.
TEST_F(ShadowTest, AnInactiveProjectorDoesNoWork) {
    shadows->gameObject()->SetActive(false);
    ShadowProjector::AddShadowCasterList(Model("Hero", glm::vec3(5, 0, 0)), true, true);
    Step(2);
    EXPECT_EQ(shadows->textureBuilds(), 0);
    EXPECT_EQ(shadows->shadowTexture(), nullptr);
}

// The content's town scene through the scheduler on a small screen, its assets read from its
// bundle folder and the folders it depends on, as the packer puts them; the town's robot model
// stands at the home point, where the town sample walks it.
class TownShadowTest : public testing_support::SchedulerFixture {
protected:
    void Customize(engine::DeviceProfile& p) override {
        SchedulerFixture::Customize(p);
        // Set after the base call, so these values replace whatever it chose. The pixel limits in
        // the test below depend on this screen size.
        p.screenWidth = 640;
        p.screenHeight = 360;
    }
    void SetUp() override {
        SchedulerFixture::SetUp();
        // Types are registered before the scene is built, because its JSON is turned into objects
        // while it loads.
        RegisterWorldTypes();
        content.Add("townrobot");
        engine::SceneManager::Register("Scenes_Town", [this](engine::Scene&) {
            engine::SceneDescription town;
            std::ifstream file(testing_support::ContentBundle::Folder("scenes_town") / "Scenes_Town.scene");
            town.roots = nlohmann::json::parse(file)["roots"];
            town.resolver = content.resolver();
            town.BuildInto();
        });
        SceneSchedulerNative::AddScene(1, "Scenes_Town");
        SceneSchedulerNative::SetMainScene(1, "Scenes_Town");
        Goto(1);
        StepUntilIdle();
        auto* model = dynamic_cast<GameObject*>(content.Load("TownRobot"));
        // The cast gives null if the asset is missing or is not a GameObject; a fatal failure in
        // SetUp keeps the test body from running with a null robot.
        ASSERT_NE(model, nullptr);
        // The test moves and shadows a copy, so the loaded asset stays as it was. PF_Home can be
        // found here because the scene has finished loading.
        robot = engine::Instantiate(model);
        robot->transform()->SetPosition(GameObject::Find("PF_Home")->transform()->position());
    }
    void TearDown() override {
        ShadowProjector::RemoveAllShadowCasterList();
        SchedulerFixture::TearDown();
    }
    // Returns a copy of the pixels, not a view, so that a frame can be kept and compared with a
    // later one.
    static std::vector<engine::Color32> Screen() {
        engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
        return {screen.readBuffer(), screen.readBuffer() + size_t(screen.width()) * size_t(screen.height())};
    }
    testing_support::ContentBundle content{"scenes_town"};
    GameObject* robot = nullptr;
};

// Renders the same view with the projector on and off and judges only the pixels that differ, so
// no stored reference picture is needed.
TEST_F(TownShadowTest, TheRobotsShadowDarkensTheGroundAtItsFeetOnly) {
    ASSERT_TRUE(ShadowProjector::AddShadowCasterList(robot, true, true));
    Step(2);
    const std::vector<engine::Color32> shadowed = Screen();
    GameObject* projector = GameObject::Find(ShadowProjector::kObjectName);
    // The share of brightness left in full shadow: a factor of 0.338 would leave 0.662.
    const float keep = 1 - projector->GetComponent<ShadowProjector>()->ShadowFactor();
    // Only the projector component is switched off, so the robot stays in both frames and cancels
    // out of the comparison.
    projector->GetComponent<engine::Projector>()->SetEnabled(false);
    Step();
    const std::vector<engine::Color32> plain = Screen();

    // What the projector changes is the ground (one colour where it is lit alike) by the robot's
    // feet on the side away from the sun, darkened by up to the shadow factor: in full inside,
    // less at the filtered edges.
    const int width = engine::RenderPipeline::Get().screen().width();
    engine::Camera* camera = engine::Camera::main();
    const glm::vec3 at = robot->transform()->position(), sun = GameObject::Find("Town/Sun")->transform()->forward();
    const glm::vec2 feet(camera->WorldToScreenPoint(at));
    // The light's direction is flattened onto the ground and taken one unit from the feet; the
    // difference of the two screen points gives the shadow's direction in pixels. This needs a sun
    // that is not exactly vertical, as a zero vector cannot be normalised.
    const glm::vec2 away = glm::vec2(camera->WorldToScreenPoint(at + glm::normalize(glm::vec3(sun.x, 0, sun.z)))) - feet;
    std::optional<engine::Color32> ground;
    int full = 0, changed = 0;
    glm::vec2 middle(0);
    for (size_t i = 0; i < plain.size(); ++i) {
        const engine::Color32 a = shadowed[i], b = plain[i];
        if (a == b) continue;
        ++changed;
        if (!ground) ground = b;
        // The first changed pixel sets the ground colour and the others must match it, so a shadow
        // falling on the robot or a differently coloured object fails here.
        EXPECT_EQ(b, *ground) << "at " << i;
        EXPECT_LE(a.g, b.g);
        // The margin of 2 allows for rounding. With keep at 0.662, a ground green of 100 has a
        // floor of 66.2, so 65 passes and 64 fails.
        EXPECT_GE(a.g + 2, b.g * keep);
        // Adds 1 for a pixel in full shadow; in the same example that is a green from 65 to 68.
        // Lighter pixels count as changed but not as full.
        full += std::abs(a.g - b.g * keep) <= 2;
        // Turns the buffer index into column and row: at width 640, index 1290 is column 10 of row
        // 2.
        const glm::vec2 pixel(float(int(i) % width), float(int(i) / width));
        EXPECT_LT(glm::distance(pixel, feet), 60) << "at " << i;
        middle += pixel;
    }
    // Fatal, because the next check divides by this count.
    ASSERT_GT(changed, 0);
    // The mean changed pixel, seen from the feet, must lie on the side the light points to; a
    // positive dot product tests the side and not the distance.
    EXPECT_GT(glm::dot(middle / float(changed) - feet, away), 0);
    EXPECT_GT(full, 30);
    // More than half must be fully dark, so a shadow that is mostly blurred edge fails even with
    // over 30 full pixels.
    EXPECT_GT(full, changed / 2);
}

// Uses the lighter fixture, as SetLightCamera needs just a box and a camera. A depth of 0 would
// put the far plane on the near one, so 0.1 is the least it may be. The aspect is 4 / 2 = 2 and
// the orthographic size half the height, 1.
TEST_F(MaterialToolTest, AFlatBoxGetsTheSmallestFarPlane) {
    GameObject* go = GameObject::Create("Cam");
    auto* camera = go->AddComponent<engine::Camera>();
    // The camera looks along z at a box 4 wide, 2 high and of no depth.
    ShadowUtils::SetLightCamera(engine::Bounds(glm::vec3(2, 0, 0), glm::vec3(4, 2, 0)), camera);
    EXPECT_NEAR(camera->farClipPlane(), 0.1f, 1e-6);
    EXPECT_NEAR(camera->aspect(), 2, 1e-5);
    EXPECT_NEAR(camera->orthographicSize(), 1, 1e-5);
    EXPECT_NEAR(go->transform()->position().x, 2, 1e-5);
}

}  // namespace

// Extra materials on skinned meshes, alternative materials, and projector shadows fitted around
// their casters.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "battle/material_tool.h"
#include "battle/shadow_projector.h"
#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "tests/world/scheduler_fixture.h"

namespace {

using engine::GameObject;
using testing_support::Layer;
using engine::Material;

class MaterialToolTest : public testing_support::WorldFixture {
protected:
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

TEST_F(MaterialToolTest, OnlySkinnedMeshesWithMaterialsChangeAndRemovalTakesEveryCopy) {
    GameObject* model = GameObject::Create("Model");
    auto* skinned = Child(model, "Body")->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->SetSharedMaterials({a});
    auto* bare = Child(model, "Bare")->AddComponent<engine::SkinnedMeshRenderer>();
    auto* plain = Child(model, "Weapon")->AddComponent<engine::MeshRenderer>();
    plain->SetSharedMaterials({a});

    MaterialTool::AddMaterial(model, extra);
    MaterialTool::AddMaterial(model, extra);
    EXPECT_EQ(skinned->sharedMaterials(), (std::vector<Material*>{a, extra, extra}));
    EXPECT_TRUE(bare->sharedMaterials().empty());
    EXPECT_EQ(plain->sharedMaterials(), std::vector<Material*>{a});
    MaterialTool::RemoveMaterial(model, extra);
    EXPECT_EQ(skinned->sharedMaterials(), std::vector<Material*>{a});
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
        engine::SceneManager::Register("Scenes_Shadow", [this](engine::Scene&) {
            GameObject* sun = GameObject::Create("Sun");
            GameObject* light = GameObject::Create(ShadowProjector::m_DefaultLightNodeName);
            light->transform()->SetParent(sun->transform(), false);
            light->transform()->SetLocalEulerAngles({90, 0, 0});  // straight down
            GameObject* go = GameObject::Create(ShadowProjector::kObjectName);
            go->transform()->SetParent(sun->transform(), false);
            projector = go->AddComponent<engine::Projector>();
            projector->SetMaterial(engine::New<Material>());
            shadows = go->AddComponent<ShadowProjector>();
        });
        SceneSchedulerNative::AddScene(1, "Scenes_Shadow");
        SceneSchedulerNative::SetMainScene(1, "Scenes_Shadow");
        Goto(1);
        StepUntilIdle();
    }
    void TearDown() override {
        ShadowProjector::RemoveAllShadowCasterList();
        SchedulerFixture::TearDown();
    }
    // A model with one skinned mesh (a box of extents 1 around its origin) and a blob shadow.
    GameObject* Model(const char* name, glm::vec3 at) {
        GameObject* model = GameObject::Create(name);
        model->transform()->SetPosition(at);
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(model->transform(), false);
        body->AddComponent<engine::SkinnedMeshRenderer>()->localBounds = engine::Bounds(glm::vec3(0), glm::vec3(2));
        GameObject* blob = GameObject::Create("Shadow");
        blob->transform()->SetParent(model->transform(), false);
        return model;
    }
    engine::Projector* projector = nullptr;
    ShadowProjector* shadows = nullptr;
};

TEST_F(ShadowTest, FitsOneCasterAtTheOriginSeenFromAbove) {
    GameObject* model = Model("Hero", glm::vec3(0));
    ASSERT_TRUE(ShadowProjector::AddShadowCasterList(model, true, true));
    ASSERT_TRUE(ShadowProjector::AddShadowCasterList(model, true, false));  // again: no renderer twice
    EXPECT_EQ(shadows->casterCount(), 1u);
    EXPECT_EQ(shadows->changedRootCount(), 2u);
    EXPECT_EQ(model->layer(), Layer("ShadowCaster"));
    EXPECT_FALSE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
    Step();
    engine::Camera* camera = shadows->lightCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->cullingMask(), 1 << Layer("ShadowCaster"));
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

TEST_F(ShadowTest, TheFirstCasterAfterAClearRebuildsTheTextureOnce) {
    GameObject* hero = Model("Hero", glm::vec3(0));
    hero->SetLayer(4);
    GameObject* pet = Model("Pet", glm::vec3(3, 0, 0));
    ShadowProjector::AddShadowCasterList(hero, true, true);
    Step();
    ShadowProjector::AddShadowCasterList(pet, true, true);
    Step(2);
    EXPECT_EQ(shadows->textureBuilds(), 1);
    // Two casters three apart along x: the box spans x in [-1, 4].
    EXPECT_NEAR(shadows->lightCamera()->transform()->position().x, 1.5f, 1e-5);

    ShadowProjector::RemoveAllShadowCasterList();
    EXPECT_EQ(shadows->shadowTexture(), nullptr);
    EXPECT_FALSE(shadows->lightCamera()->enabled());
    for (GameObject* model : {hero, pet}) {
        EXPECT_EQ(model->layer(), Layer("Character"));
        EXPECT_EQ(model->transform()->Find("Body")->gameObject()->layer(), Layer("Character"));
        EXPECT_TRUE(model->transform()->Find("Shadow")->gameObject()->activeSelf());
    }
    ShadowProjector::AddShadowCasterList(pet, false, false);
    Step();
    EXPECT_EQ(shadows->textureBuilds(), 2);
    EXPECT_NE(shadows->shadowTexture(), nullptr);

    // A texture size change rebuilds; a destroyed caster is skipped.
    shadows->SetTextureWidth(64);
    engine::DestroyImmediate(pet);
    Step();
    EXPECT_EQ(shadows->textureBuilds(), 3);
    EXPECT_EQ(shadows->shadowTexture()->width(), 64);
}

TEST_F(ShadowTest, AnInactiveProjectorDoesNoWork) {
    shadows->gameObject()->SetActive(false);
    ShadowProjector::AddShadowCasterList(Model("Hero", glm::vec3(5, 0, 0)), true, true);
    Step(2);
    EXPECT_EQ(shadows->textureBuilds(), 0);
    EXPECT_EQ(shadows->shadowTexture(), nullptr);
}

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

/*
 * Checks three things of the town code: looking up scene object names and their roots, classifying
 * doll nodes by name, and adding and removing the hologram material on a statue's renderers. The
 * name tests call the Town functions directly and need no world. The hologram tests run on a
 * fixture that builds a statue of five parts sharing one material, and they compare the material
 * names of single renderers, in order, after the calls.
 */
#include <gtest/gtest.h>

#include "engine/assets/object_store.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "tests/support/world_fixture.h"
#include "world/game_town_shader_control.h"
#include "world/town_types.h"

namespace {

using T = SceneClickObjTypeEnum;

TEST(TownNames, MatchOnlyTheLookedUpValuesExactly) {
    SceneObjEnum v = SceneObjEnum::PF_Home;
    EXPECT_FALSE(Town::SceneObjFromName("None", v));
    // v starts as PF_Home, so this shows that a failed lookup resets the output to None instead of
    // leaving the old value.
    EXPECT_EQ(v, SceneObjEnum::None);
    EXPECT_FALSE(Town::SceneObjFromName("SceneFuncObj_Num", v));
    EXPECT_FALSE(Town::SceneObjFromName("pf_born", v));
    ASSERT_TRUE(Town::SceneObjFromName("PF_Born", v));
    EXPECT_EQ(v, SceneObjEnum::PF_Born);
    ASSERT_TRUE(Town::SceneObjFromName("Other_StatueAnchor", v));
    // The number is pinned as well as the name: a value inserted ahead of this one would shift it
    // and fail here.
    EXPECT_EQ(int(v), 29);

    EXPECT_EQ(Town::SceneObjRoot(SceneObjEnum::None), "PF_root");
    EXPECT_EQ(Town::SceneObjRoot(SceneObjEnum::PF_AwakeWay), "PF_root");
    EXPECT_EQ(Town::SceneObjRoot(SceneObjEnum::AF_Arena), "AF_root");
    EXPECT_EQ(Town::SceneObjRoot(SceneObjEnum::Npc_5), "Npc_root");
    EXPECT_EQ(Town::SceneObjRoot(SceneObjEnum::Other_Door), "Other_root");
    EXPECT_EQ(Town::SceneObjName(SceneObjEnum(31)), "");
}

// A name with a missing or non-numeric id, such as OtherPlayer_x_doll, gives the own player with
// id -2, the same result as OwnPlayer_doll. A minus sign counts as part of the number, so -4 is a
// valid id.
TEST(TownNames, DollNodesClassifyByTheirName) {
    struct Case {
        const char* node;
        T type;
        int32_t id;
    } cases[] = {
        {"OwnPlayer_doll", T::OwnPlayer, -2},
        {"OtherPlayer_17_doll", T::OtherPlayer, 17},
        {"Pet_17_doll", T::OwnPet, 17},  // 17 is the own user id below
        {"Pet_18_doll", T::OtherPet, 18},
        {"Npc_2_doll", T::None, 2},
        {"Npc_31_doll", T::None, 31},  // every NPC, whatever its id
        {"OtherPlayer_x_doll", T::OwnPlayer, -2},
        {"OtherPlayer__doll", T::OwnPlayer, -2},
        {"A_1_b_doll", T::OwnPlayer, -2},
        {"OtherPlayer_-4_doll", T::OtherPlayer, -4},
    };
    for (const Case& c : cases) {
        auto [type, id] = Town::ClassifyDollNode(c.node, 17);
        EXPECT_EQ(type, c.type) << c.node;
        EXPECT_EQ(id, c.id) << c.node;
    }
    EXPECT_EQ(Town::NpcNodeName(6), "Npc_6");
}

class HologramTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        base = engine::New<engine::Material>();
        base->SetName("Stone");
        holo = engine::New<engine::Material>();
        holo->SetName("Holo");
        statue = engine::GameObject::Create("Statue");
        for (const char* name : {"Body", "Body_Arm", "Head", "body_low", "Body"}) {
            auto* part = engine::GameObject::Create(name);
            part->transform()->SetParent(statue->transform(), false);
            part->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(base);
            parts.push_back(part->GetComponent<engine::MeshRenderer>());
        }
        // Part 4 has the same name and material as part 0, so a difference between them later can
        // only come from its being inactive.
        parts[4]->gameObject()->SetActive(false);
    }
    std::vector<std::string> Names(engine::Renderer* r) {
        std::vector<std::string> out;
        for (auto* m : r->sharedMaterials()) out.push_back(m ? m->name() : "-");
        return out;
    }
    engine::Material* base = nullptr;
    engine::Material* holo = nullptr;
    engine::GameObject* statue = nullptr;
    std::vector<engine::Renderer*> parts;
};

TEST_F(HologramTest, LayersOntoActiveBodyPartsAndRemovesTheLatest) {
    auto* ctrl = engine::GameObject::Create("Shader")->AddComponent<GameTownShaderControl>();
    EXPECT_EQ(GameTownShaderControl::GetInst(), ctrl);
    ctrl->hologramMat = engine::Ref<engine::Material>(holo);

    ctrl->RemoveHologramMaterial(statue);  // never had it: unchanged
    EXPECT_EQ(Names(parts[0]), (std::vector<std::string>{"Stone"}));

    // Two additions and one removal must leave one layer: Stone, Holo, Holo becomes Stone, Holo.
    // An addition that skipped a material already present would end with Stone alone.
    ctrl->AddHologramMaterial(statue);
    ctrl->AddHologramMaterial(statue);
    ctrl->RemoveHologramMaterial(statue);
    const std::vector<std::string> once{"Stone", "Holo"}, untouched{"Stone"};
    EXPECT_EQ(Names(parts[0]), once);
    EXPECT_EQ(Names(parts[1]), once);
    EXPECT_EQ(Names(parts[2]), untouched);  // "Head"
    EXPECT_EQ(Names(parts[3]), untouched);  // lower case only
    EXPECT_EQ(Names(parts[4]), untouched);  // inactive
    // A null object has to be tolerated; getting past this line is the whole check.
    ctrl->AddHologramMaterial(nullptr);

    engine::DestroyImmediate(ctrl->gameObject());
    // Destroying the object has to clear the instance pointer too, or later users would get a
    // dangling one.
    EXPECT_EQ(GameTownShaderControl::GetInst(), nullptr);
}

TEST_F(HologramTest, RemovalTakesTheEntryNearestTheEnd) {
    auto* other = engine::New<engine::Material>();
    other->SetName("Other");
    // Holo stands at index 0 and 2. Removal has to take index 2, although it is not the last
    // entry, and keep the order of the rest.
    parts[0]->SetSharedMaterials({holo, base, holo, other});
    Town::RemoveHologramMaterial(statue, "Holo");
    EXPECT_EQ(Names(parts[0]), (std::vector<std::string>{"Holo", "Stone", "Other"}));
}

}  // namespace

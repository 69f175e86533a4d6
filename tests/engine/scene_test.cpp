/*
 * Checks how scenes are registered by name, loaded singly, additively or in steps, and unloaded. A
 * registered function builds the scene's objects when the scene is activated, and the tests find
 * these by name to see which scene they landed in. The registry is static, so the fixture empties
 * it after each test.
 */
#include <gtest/gtest.h>

#include "engine/world.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class SceneTest : public testing_support::WorldFixture {
protected:
    void TearDown() override {
        // Without this the names would stay registered for the next test; "Base", for one, is
        // registered by several tests with different builders.
        SceneManager::ClearRegistry();
        WorldFixture::TearDown();
    }
};

TEST_F(SceneTest, AdditiveLoadKeepsOthersAndActiveScene) {
    SceneManager::Register("Base", [](Scene&) { GameObject::Create("base"); });
    SceneManager::Register("Extra", [](Scene&) { GameObject::Create("extra"); });
    SceneManager::LoadScene("Base");
    SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Base");
    // The builder's objects go to the scene being loaded, although "Base" is still the active one.
    EXPECT_EQ(GameObject::Find("extra")->scene()->name(), "Extra");
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndHonoursActivation) {
    SceneManager::Register("Big", [](Scene&) { GameObject::Create("big"); });
    auto op = SceneManager::LoadSceneAsync("Big");
    ASSERT_TRUE(op);
    // Set before the first Step, so the load cannot finish while the test watches it: progress
    // stops at 0.9 and the builder has not run, hence no "big" object.
    op->allowSceneActivation = false;
    Step(5);
    EXPECT_FALSE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_EQ(GameObject::Find("big"), nullptr);
    op->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::Find("big"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorAndEmptyScenesCanBeMadeAndUnloaded) {
    EXPECT_EQ(SceneManager::LoadScene("Nope"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nope"));
    // A null builder is allowed and gives a scene without objects.
    SceneManager::Register("Base", nullptr);
    SceneManager::LoadScene("Base");
    Scene* empty = SceneManager::CreateScene("Temp");
    EXPECT_TRUE(SceneManager::SetActiveScene(empty));
    auto* inTemp = GameObject::Create("inTemp");
    // New objects go to the active scene, so SetActiveScene has to come before Create.
    EXPECT_EQ(inTemp->scene(), empty);
    auto op = SceneManager::UnloadSceneAsync(empty);
    ASSERT_TRUE(op);
    Step();
    EXPECT_TRUE(op->isDone());
    // Unloading the active scene passes the active role to a scene that is still loaded, here
    // "Base".
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Base");
    EXPECT_EQ(SceneManager::GetSceneByName("Temp"), nullptr);
}

TEST_F(SceneTest, ASceneUnloadsAtOnceByNameAndCanLoadSaysWhatNeedsNoBundle) {
    SceneManager::Register("Base", [](Scene&) { GameObject::Create("base"); });
    SceneManager::Register("Side", [](Scene&) { GameObject::Create("side"); });
    EXPECT_TRUE(SceneManager::CanLoad("Side"));
    EXPECT_FALSE(SceneManager::CanLoad("Scenes_InABundle"));
    SceneManager::LoadScene("Base");
    SceneManager::LoadScene("Side", LoadSceneMode::Additive);
    // Looked up before the unload, and the pointer may still be used after it because the object
    // itself lives on until the next Step.
    auto* side = GameObject::Find("side");
    EXPECT_TRUE(SceneManager::UnloadScene("Side"));
    EXPECT_EQ(SceneManager::GetSceneByName("Side"), nullptr);
    EXPECT_TRUE(side->IsDestroying());  // its objects go at the end of the frame
    Step();
    EXPECT_EQ(GameObject::Find("side"), nullptr);
    // The name is no longer loaded, so a second unload returns false.
    EXPECT_FALSE(SceneManager::UnloadScene("Side"));
    EXPECT_FALSE(SceneManager::UnloadScene("Base"));  // the last loaded scene stays
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot unload the scene Base"));
    EXPECT_NE(GameObject::Find("base"), nullptr);
}

}  // namespace

/*
 * Checks the object pool, the component that returns an instance to its pool, and the module that
 * keeps pools by name. A pool makes instances from a template, hands them out from a queue of
 * available ones and takes them back inactive. PoolCtrl sits on an instance and calls a release
 * function, at once or after a delay; CreateObject connects it to the pool. Time matters in
 * several tests, so they advance frames through Step with a fixed frame length. The battle-paused
 * hook is static and must be cleared after each test.
 */
#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "resources/pool_module.h"
#include "tests/support/world_fixture.h"

namespace {

using GameBase::GameObjectPool;
using GameBase::PoolCtrl;
using GameBase::PoolModule;

// The glm constructor takes w first, so this is the identity rotation.
const glm::quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);

// Supplies an inactive template with one child, and a separate parent for the pooled instances.
class PoolTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The hook captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        PoolCtrl::BattlePaused() = [this] { return paused; };
        prefab = engine::GameObject::Create("Hero");
        // A child below the root lets the tests tell recursive activation from activation of the
        // root alone.
        engine::GameObject::Create("Weapon")->transform()->SetParent(prefab->transform());
        prefab->SetActive(false);
        parent = engine::GameObject::Create("Parent");
    }
    void TearDown() override {
        PoolCtrl::BattlePaused() = nullptr;
        WorldFixture::TearDown();
    }
    // The caller owns the returned pool. The callback counts instances as they are made; handing
    // out an existing one again does not raise the count.
    std::unique_ptr<GameObjectPool> MakePool(int count, bool recursive = false) {
        return std::make_unique<GameObjectPool>("Hero", prefab, count, [this](engine::GameObject*) { ++initialized; }, recursive,
                                                parent->transform(), false);
    }

    engine::GameObject* prefab = nullptr;
    engine::GameObject* parent = nullptr;
    bool paused = false;
    int initialized = 0;
};

TEST_F(PoolTest, InitialInstancesWaitInactiveUnderTheParent) {
    auto pool = MakePool(3);
    EXPECT_EQ(pool->GetAllCount(), 3);
    EXPECT_EQ(pool->GetAvailableCount(), 3);
    EXPECT_EQ(pool->GetActiveCount(), 0);
    EXPECT_EQ(initialized, 3);
    for (auto& ref : pool->GetAllObjects()) {
        EXPECT_FALSE(ref->activeSelf());
        EXPECT_EQ(ref->transform()->parent(), parent->transform());
    }
    // A count of zero is valid: the pool starts empty and makes instances on demand.
    auto empty = MakePool(0);
    EXPECT_EQ(empty->GetAllCount(), 0);
}

TEST_F(PoolTest, SpawnReusesTheOldestBeforeMakingNew) {
    auto pool = MakePool(2);
    // Both pointers are taken before Spawn, because Spawn removes instances from this queue.
    engine::GameObject* first = pool->GetUnspawnObjects().front().get();
    engine::GameObject* second = pool->GetUnspawnObjects().back().get();

    engine::GameObject* a = pool->Spawn({1, 2, 3}, kNoRotation);
    EXPECT_EQ(a, first);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(pool->Spawn({}, kNoRotation), second);
    // Two spawns were served from the two initial instances, so the initializer has not run again.
    EXPECT_EQ(initialized, 2);

    // nothing available: a new one, counted as active
    engine::GameObject* made = pool->Spawn({4, 0, 0}, kNoRotation);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pool->GetAllCount(), 3);
    EXPECT_EQ(pool->GetActiveCount(), 3);
    EXPECT_EQ(initialized, 3);
    EXPECT_EQ(made->transform()->parent(), parent->transform());
    EXPECT_NEAR(made->transform()->position().x, 4.0f, 1e-5f);

    // given back in the order b, a: served in that order
    EXPECT_TRUE(pool->UnSpawn(second));
    EXPECT_TRUE(pool->UnSpawn(first));
    EXPECT_EQ(pool->Spawn({}, kNoRotation), second);
    EXPECT_EQ(pool->Spawn({}, kNoRotation), first);
}

TEST_F(PoolTest, DoubleGiveBackIsRefusedAndLogged) {
    auto pool = MakePool(0);
    engine::GameObject* a = pool->Spawn({}, kNoRotation);
    // Detached on purpose, so the parent check below shows that UnSpawn puts the instance back
    // under the pool's parent.
    a->transform()->SetParent(nullptr);
    EXPECT_TRUE(pool->UnSpawn(a));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    // The refusal keeps the instance in the queue once. A second entry would let two later Spawn
    // calls hand out the same object.
    EXPECT_FALSE(pool->UnSpawn(a));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Object has UnSpawn!" + a->name()));
    EXPECT_EQ(pool->GetAvailableCount(), 1);
}

// The argument is a target total, not an addition: 0 grows to 3, while a pool of 5 asked for 3
// stays at 5.
TEST_F(PoolTest, PrePopulateFillsUpToTheCount) {
    auto pool = MakePool(0);
    pool->PrePopulate(3);
    EXPECT_EQ(pool->GetAllCount(), 3);
    EXPECT_EQ(pool->GetAvailableCount(), 3);
    EXPECT_EQ(pool->GetActiveCount(), 0);

    auto five = MakePool(5);
    five->PrePopulate(3);
    EXPECT_EQ(five->GetAllCount(), 5);
    EXPECT_EQ(five->GetAvailableCount(), 5);
}

TEST_F(PoolTest, UnSpawnAllSkipsDestroyedAndClearAllEmpties) {
    auto pool = MakePool(0);
    engine::GameObject* a = pool->Spawn({}, kNoRotation);
    engine::GameObject* b = pool->Spawn({}, kNoRotation);
    engine::GameObject* c = pool->Spawn({}, kNoRotation);
    c->SetActive(false);  // inactive ones are left alone
    // The pool still lists b after this, so UnSpawnAll meets a dead entry; it logs an error and
    // goes on with the others.
    engine::DestroyImmediate(b);
    pool->UnSpawnAll();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[UnSpawnAll]error:Hero"));
    // Of the three, b is destroyed and c was inactive, which leaves a as the one instance given
    // back.
    EXPECT_EQ(pool->GetAvailableCount(), 1);
    EXPECT_EQ(pool->GetUnspawnObjects().front().get(), a);

    // A Ref compares equal to nullptr once its object is destroyed, whereas the raw pointers a and
    // c would dangle after ClearAll.
    engine::Ref<engine::GameObject> ra(a), rc(c);
    pool->ClearAll(true);
    EXPECT_EQ(pool->GetAllCount(), 0);
    EXPECT_EQ(pool->GetAvailableCount(), 0);
    EXPECT_EQ(pool->GetActiveCount(), 0);
    EXPECT_TRUE(ra == nullptr);
    EXPECT_TRUE(rc == nullptr);
    // ClearAll removes the instances but not the template, so the pool can go on spawning.
    EXPECT_NE(pool->Spawn({}, kNoRotation), nullptr);
    EXPECT_EQ(pool->GetAllCount(), 1);

    // deferred: gone at the end of the frame
    engine::Ref<engine::GameObject> last(pool->GetAllObjects().front().get());
    pool->ClearAll(false);
    EXPECT_FALSE(last == nullptr);
    Step();
    EXPECT_TRUE(last == nullptr);
}

TEST_F(PoolTest, DestroyedAvailableInstanceIsPassedOver) {
    auto pool = MakePool(2);
    engine::Ref<engine::GameObject> second(pool->GetUnspawnObjects().back().get());
    // Destroys the head of the queue behind the pool's back; Spawn must skip it and serve the next
    // live entry.
    engine::DestroyImmediate(pool->GetUnspawnObjects().front().get());
    EXPECT_EQ(pool->Spawn({}, kNoRotation), second.get());
    EXPECT_NE(pool->Spawn({}, kNoRotation), nullptr);  // queue empty: made new
}

TEST_F(PoolTest, RecursiveActivationAndForEach) {
    auto pool = MakePool(0, true);
    engine::GameObject* a = pool->Spawn({}, kNoRotation);
    engine::GameObject* weapon = a->transform()->GetChild(0)->gameObject();
    weapon->SetActive(false);
    pool->UnSpawn(a);
    // The queue holds just a, so this spawn returns it, and the recursive pool switches its weapon
    // on again.
    pool->Spawn({}, kNoRotation);
    EXPECT_TRUE(weapon->activeSelf());

    auto plain = MakePool(0, false);
    engine::GameObject* p = plain->Spawn({}, kNoRotation);
    p->transform()->GetChild(0)->gameObject()->SetActive(false);
    plain->UnSpawn(p);
    plain->Spawn({}, kNoRotation);
    // Without recursion the child keeps the state its last user left, so that user's changes carry
    // over to the next.
    EXPECT_FALSE(p->transform()->GetChild(0)->gameObject()->activeSelf());

    // p is still out, so this makes a second instance and switches it off: two in total, one
    // active.
    plain->Spawn({}, kNoRotation)->SetActive(false);
    int all = 0, active = 0;
    plain->ForEach([&](engine::GameObject*) { ++all; }, false);
    plain->ForEach([&](engine::GameObject*) { ++active; }, true);
    // A null function is accepted and does nothing.
    plain->ForEach(nullptr, false);
    EXPECT_EQ(all, 2);
    EXPECT_EQ(active, 1);
}

// Adds a PoolCtrl to an instance outside any pool. The release function records the transform at
// the moment it is called, which shows whether the reset comes before or after the callback.
class PoolCtrlTest : public PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        instance = engine::GameObject::Create("Shot");
        // Position and scale differ from the reset values 0 and 1, so a missing reset would show.
        instance->transform()->SetPosition({5, 5, 5});
        instance->transform()->SetLocalScale({2, 2, 2});
        ctrl = instance->AddComponent<PoolCtrl>();
        ctrl->SetReleaseFunc([this](engine::GameObject* go) {
            released.push_back(go);
            positionAtRelease = go->transform()->position();
            scaleAtRelease = go->transform()->localScale();
        });
    }
    engine::GameObject* instance = nullptr;
    PoolCtrl* ctrl = nullptr;
    std::vector<engine::GameObject*> released;
    glm::vec3 positionAtRelease{-1}, scaleAtRelease{-1};
};

TEST_F(PoolCtrlTest, ReleaseNowAndNeverInitialised) {
    // Release needs Initialize first; otherwise it logs an error and does not call the release
    // function.
    ctrl->Release();
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Release error!Shot"));

    ctrl->Initialize(true);
    EXPECT_TRUE(ctrl->IsInitialized());
    // A delay of zero releases within the call; no frame has to pass.
    ctrl->Release(0.0f);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_FALSE(ctrl->IsInitialized());

    // Without a release function the error is logged, yet the control still ends up uninitialised.
    ctrl->SetReleaseFunc(nullptr);
    ctrl->Initialize(true);
    ctrl->Release();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "m_kReleaseFunc == null"));
    EXPECT_FALSE(ctrl->IsInitialized());
}

// At 0.1 s a frame, 0.45 s runs out in the fifth counted frame (0.5 s). Three paused frames do not
// count when pausing is allowed, giving 5 + 3 = 8; otherwise it stays 5. A delay halfway between
// two frames keeps float rounding from moving the result.
TEST_F(PoolCtrlTest, TimedReleaseStopsWhileTheBattleIsPaused) {
    struct Case {
        bool allowPause;
        int framesToRelease;  // 0.1 s frames, three of them paused
    };
    for (Case c : {Case{true, 8}, Case{false, 5}}) {
        released.clear();
        ctrl->Initialize(c.allowPause);
        ctrl->Release(0.45f);
        int frames = 0;
        // The limit of 20 ends the loop if no release comes, so the test fails on the count and
        // does not hang.
        while (released.empty() && frames < 20) {
            // True for frame indices 1, 2 and 3, so the countdown has already begun when the pause
            // sets in.
            paused = frames >= 1 && frames < 4;
            Step(1, 0.1f);
            ++frames;
        }
        paused = false;
        EXPECT_EQ(frames, c.framesToRelease) << c.allowPause;
        // Already reset when the release function ran, so the pool receives an instance with a
        // neutral transform.
        EXPECT_EQ(positionAtRelease, glm::vec3(0.0f));
        EXPECT_EQ(scaleAtRelease, glm::vec3(1.0f));
        // The reset left the scale at 1; setting it to 2 again makes the next pass prove the reset
        // anew.
        instance->transform()->SetLocalScale({2, 2, 2});
    }
}

// A negative delay means no timed release: after 30 frames, 3 s, the control is still initialised
// and nothing was released.
TEST_F(PoolCtrlTest, NegativeDelayNeverExpires) {
    ctrl->Initialize(false);
    ctrl->Release(-1.0f);
    Step(30, 0.1f);
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(ctrl->IsInitialized());
}

class PoolModuleTest : public PoolTest {};

// The module's one-shot create callbacks, which only the module itself calls.
struct WaitingModule : PoolModule {
    using PoolModule::AddCreateCallback;
    using PoolModule::CreateGameObjectPool;
    using PoolModule::InvokeCreateCallback;
};

TEST_F(PoolModuleTest, CreateCallbacksHearTheirPoolOnce) {
    DebugLog::SetEnableState(true, false);  // as the client's start does
    WaitingModule module;
    std::vector<std::string> heard;
    auto listener = [&heard](const char* who) { return [&heard, who](GameObjectPool* p) { heard.push_back(who + p->Name()); }; };
    EXPECT_TRUE(module.AddCreateCallback("Hero", listener("a ")));
    // The return value says whether this is the first callback for the name. False does not mean
    // refused: "b" is heard below after "a".
    EXPECT_FALSE(module.AddCreateCallback("Hero", listener("b ")));
    EXPECT_FALSE(module.AddCreateCallback("Hero", nullptr));
    EXPECT_TRUE(module.AddCreateCallback("Quiet", nullptr));

    // Without a template nothing is made and the callbacks go on waiting.
    EXPECT_EQ(module.CreateGameObjectPool("Hero", nullptr, 1, false, parent->transform(), nullptr, false), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CreateGameObjectPool[Hero]: null == _kPrefab"));
    EXPECT_FALSE(module.CheckPoolExist("Hero"));
    EXPECT_TRUE(heard.empty());

    // Moves the clock to about 3 s, so that LastUseTime can be told from a value that was left at
    // zero.
    Step(6, 0.5f);
    GameObjectPool* pool = module.CreateGameObjectPool("Hero", prefab, 2, false, parent->transform(), nullptr, false);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"a Hero", "b Hero"}));
    EXPECT_EQ(module.GetPool("Hero"), pool);
    EXPECT_EQ(pool->GetAvailableCount(), 2);
    EXPECT_GT(pool->LastUseTime, 1.0f);
    EXPECT_FLOAT_EQ(pool->LastUseTime, engine::Time::time());
    module.InvokeCreateCallback("Quiet", pool);  // the shared callback does nothing

    // A second pool of the name hears nothing and takes the place of the first, whose instances go.
    engine::Ref<engine::GameObject> first(pool->GetAllObjects().front().get());
    GameObjectPool* second = module.CreateGameObjectPool("Hero", prefab, 1, false, parent->transform(), nullptr, false);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(module.GetPool("Hero"), second);
    // The replaced pool's instances are checked after a frame has passed, since their destruction
    // may be deferred.
    Step();
    EXPECT_TRUE(first == nullptr);
    DebugLog::ResetState();
}

TEST_F(PoolModuleTest, CreatePoolKeepsOnePoolPerName) {
    PoolModule module;
    GameObjectPool* pool = module.CreatePool("Hero", prefab, 2, false, parent->transform());
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(pool->IsCreateFromAB);
    auto* other = engine::GameObject::Create("Other");
    // The name decides. With "Hero" already present, the null template, the count of 9 and the
    // other parent are ignored and the two instances stay.
    GameObjectPool* again = module.CreatePool("Hero", nullptr, 9, true, other->transform(), [](engine::GameObject*) {});
    EXPECT_EQ(again, pool);
    EXPECT_EQ(pool->GetAllCount(), 2);
    EXPECT_TRUE(module.CheckPoolExist("Hero"));
    // no template and no bundle manager: nothing is made
    EXPECT_EQ(module.CreatePool("Missing", nullptr, 1, false, parent->transform()), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ResourceManager.Load:null == kPrefab : Missing"));
    EXPECT_FALSE(module.CheckPoolExist("Missing"));
}

// CreateObject needs no existing pool or parent: it makes the pool under "PoolRoot", spawns an
// instance and initialises its PoolCtrl. Calling Release on that control is enough to bring the
// instance back into the pool.
TEST_F(PoolModuleTest, CreateObjectUsesThePoolRootAndGivesBackThroughTheCtrl) {
    PoolModule module;
    engine::GameObject* a = module.CreateObject("Hero", prefab, false, {1, 0, 0}, kNoRotation);
    ASSERT_NE(a, nullptr);
    auto* ctrl = a->GetComponent<PoolCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->IsInitialized());
    EXPECT_FALSE(ctrl->AllowPause);
    ctrl->Release();
    GameObjectPool* pool = module.GetPool("Hero");
    EXPECT_EQ(pool->GetAvailableCount(), 1);
    EXPECT_EQ(a->transform()->parent()->gameObject()->name(), "PoolRoot");
    // a scene change destroyed the root: found or made again
    engine::DestroyImmediate(a->transform()->parent()->gameObject());
    module.Clear(true, "Hero");
    EXPECT_NE(module.CreateObject("Hero", prefab, false, {}, kNoRotation), nullptr);
    EXPECT_NE(engine::GameObject::Find("PoolRoot"), nullptr);
}

TEST_F(PoolModuleTest, ClearReleaseAndCollection) {
    PoolModule module;
    for (int i = 0; i < 8; ++i) module.CreatePool("P" + std::to_string(i), prefab, 1, false, parent->transform());
    engine::GameObject* held = module.GetPool("P0")->Spawn({}, kNoRotation);

    // switch off: nothing is ever collected
    Step(100, 1.0f);
    module.OnUpdate();
    EXPECT_EQ(module.GetPools().Size(), 8u);

    // Release gives back what is out but keeps the pools, unlike Clear.
    module.Release();
    EXPECT_EQ(module.GetPool("P0")->GetActiveCount(), 0);
    // Puts P0 in use again, which is what protects it from the collection below.
    held = module.GetPool("P0")->Spawn({}, kNoRotation);

    module.GCPoolActive = true;
    // Eight pools are three above the limit. P0 is passed over, P1, P2 and P3 go, and the
    // collection stops at five, so P4 stays although it is just as idle.
    module.OnUpdate();
    // P0 is in use; P1 to P3 go, leaving GCAbove (5) pools
    EXPECT_EQ(module.GetPools().Size(), 5u);
    EXPECT_TRUE(module.CheckPoolExist("P0"));
    EXPECT_FALSE(module.CheckPoolExist("P3"));
    EXPECT_TRUE(module.CheckPoolExist("P4"));

    engine::Ref<engine::GameObject> ref(held);
    // Clear also destroys instances that are still handed out, so held is dead afterwards.
    module.Clear(true);
    EXPECT_EQ(module.GetPools().Size(), 0u);
    EXPECT_TRUE(ref == nullptr);
}

TEST_F(PoolModuleTest, CollectionSparesRecentlyUsedPools) {
    PoolModule module;
    for (int i = 0; i < 7; ++i) module.CreatePool("P" + std::to_string(i), prefab, 0, false, parent->transform());
    module.GCPoolActive = true;
    // 140 frames of 0.25 s make 35 s of idleness for all seven pools.
    Step(140, 0.25f);
    // Asking for an existing pool renews its last use time, so P0 is spared and P1 and P2 go
    // instead: 7 - 2 = 5.
    module.CreatePool("P0", nullptr, 0, false, nullptr);  // used just now
    module.OnUpdate();
    EXPECT_TRUE(module.CheckPoolExist("P0"));
    EXPECT_FALSE(module.CheckPoolExist("P1"));
    EXPECT_FALSE(module.CheckPoolExist("P2"));
    EXPECT_EQ(module.GetPools().Size(), 5u);
    // within the interval: no second collection
    for (int i = 7; i < 10; ++i) module.CreatePool("P" + std::to_string(i), prefab, 0, false, parent->transform());
    // Only 10 s after the first collection. Eight pools are above the limit again and several are
    // long idle, so it is the interval that holds the second one back.
    Step(40, 0.25f);
    module.OnUpdate();
    EXPECT_EQ(module.GetPools().Size(), 8u);
}

}  // namespace

// Maths, physics, navigation and animation reached from scripts.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "tests/bindings/script_host_fixture.h"

using namespace engine;

namespace {

// Builds small scenes in C++ and queries them from Lua, comparing the answers with numbers that
// follow from the geometry. SetUp starts the sample scripts on top of the base fixture, and
// TearDown closes them before the base is torn down. Scripts find the C++ objects by name through
// GameObject.Find, so the names given at creation must match those in the script text. The maths
// test needs no scene at all.
class SimulationBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        StartSampleScripts();
    }
    void TearDown() override {
        CloseScripts();
        ScriptHostFixture::TearDown();
    }
};

TEST_F(SimulationBindings, MathsKeepTheEngineNumbers) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while -0.5 must print as 0
    // without a minus sign.
    EXPECT_EQ(Eval("Mathf.RoundToInt(2.5) .. ',' .. Mathf.RoundToInt(3.5) .. ',' .. Mathf.RoundToInt(-0.5)"), "2,4,0");
    // The snap step from rest: 3/6.8 of the gap stays, the velocity comes back as a second value.
    EXPECT_EQ(Eval("(function() local v, vel = Mathf.SmoothDamp(10, 2, 0, 0.02, nil, 0.02)"
                   " return string.format('%.4f %.1f', v, vel) end)()"),
              "5.5294 -235.3");
    // With smoothing time 0.04 and step 0.02 the divisor is 1 + 1 + 0.48 + 0.235 = 2.715, so the
    // position is 20 / 2.715 and the velocity -500 / 2.715.
    EXPECT_EQ(Eval("(function() local v, vel = Vector3.SmoothDamp(Vector3.New(10, 0, 0), Vector3.zero(), Vector3.zero(), 0.04, nil, 0.02)"
                   " return string.format('%.4f %.3f', v.x, vel.x) end)()"),
              "7.3665 -184.162");
    // The short way round through 360 is expected, not -340.
    EXPECT_EQ(Eval("Mathf.DeltaAngle(350, 10)"), "20");
    EXPECT_EQ(Eval("(function() local e = Quaternion.ToEulerAngles(Quaternion.Euler(10, 200, 30))"
                   " return string.format('%.2f %.2f %.2f', e.x, e.y, e.z) end)()"),
              "10.00 200.00 30.00");
    // Facing along x is a quarter turn about y; the comparison leaves room for float error.
    EXPECT_EQ(Eval("Quaternion.Angle(Quaternion.LookRotation(Vector3.New(1, 0, 0)), Quaternion.Euler(0, 90, 0)) < 0.01"), "true");
    EXPECT_EQ(Eval("Vector3.New(1, 1, 1) == Vector3.New(1, 1, 1.000001)"), "true");  // approximate, as the engine
    EXPECT_EQ(Eval("Vector3.New(1, 1, 1) == Vector3.New(1, 1, 1.001)"), "false");
    EXPECT_EQ(Eval("Vector3.ProjectOnPlane(Vector3.New(1, 2, 3), Vector3.up()).y"), "0");
    // Integer arguments: max excluded; fractional ones: the float form.
    EXPECT_EQ(Eval("(function() Random.InitState(3) for i = 1, 200 do local r = Random.Range(0, 3)"
                   " if r == 3 or r ~= math.floor(r) then return 'bad ' .. r end end return 'ok' end)()"),
              "ok");
    // The last condition rules out a whole number, which the integer form would have returned.
    EXPECT_EQ(Eval("(function() local r = Random.Range(0.5, 0.75) return r >= 0.5 and r <= 0.75 and r ~= math.floor(r) end)()"), "true");
}

TEST_F(SimulationBindings, RaysAndLayersFromScripts) {
    GameObject* wall = GameObject::Create("wall");
    wall->transform()->SetPosition({0, 0, 10});
    // Centred at z = 10 and 2 deep, the box spans z from 9 to 11; the distances and bounds below
    // come from these faces.
    wall->AddComponent<BoxCollider>()->SetSize({4, 4, 2});
    GameObject* water = GameObject::Create("water");
    water->SetLayer(4);
    water->transform()->SetPosition({0, 0, 5});
    water->AddComponent<SphereCollider>();
    // Layer 4 is bit 16 and Default is bit 1, together 17.
    EXPECT_EQ(Eval("LayerMask.GetMask('Water', 'Default')"), "17");
    // The direction has length 3 on purpose, and the nearer of the two objects must win.
    EXPECT_EQ(Eval("Physics.Raycast({origin = Vector3.New(0, 0, 0), direction = Vector3.New(0, 0, 3)}, 100).gameObject.name"), "water");
    // Mask 1 keeps just the Default layer, so the ray passes the water and meets the wall's front
    // face at 9. The next check stops at 8, short of it, and gets nil.
    EXPECT_EQ(Eval("Physics.Raycast({origin = Vector3.zero(), direction = Vector3.forward()}, 100, 1).distance"), "9");
    EXPECT_EQ(Eval("Physics.Raycast({origin = Vector3.zero(), direction = Vector3.forward()}, 8, 1)"), "nil");
    EXPECT_EQ(Eval("#Physics.RaycastAll({origin = Vector3.zero(), direction = Vector3.forward()})"), "2");
    EXPECT_EQ(Eval("Physics.Linecast(Vector3.zero(), Vector3.New(0, 0, 20), 1).collider.size.x"), "4");
    EXPECT_EQ(Eval("GameObject.Find('wall'):GetComponent('BoxCollider').bounds.max.z"), "11");
}

TEST_F(SimulationBindings, AgentsAndClipsFromScripts) {
    auto* floor = GameObject::Create("floor")->AddComponent<NavMeshSurface>();
    // A flat square from -10 to 10 on x and z; the polygon lists indices into these vertices.
    floor->vertices = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    floor->polygons = {{0, 1, 2, 3}};
    GameObject* walker = GameObject::Create("walker");
    walker->AddComponent<NavMeshAgent>();
    EXPECT_EQ(Eval("NavMesh.SamplePosition(Vector3.New(3, 1, 3), 2, NavMesh.AllAreas).position.y < 0.2"), "true");
    // The point lies 30 units beyond the floor's edge, far outside the search radius of 2.
    EXPECT_EQ(Eval("NavMesh.SamplePosition(Vector3.New(40, 0, 0), 2, NavMesh.AllAreas)"), "nil");
    // Nothing blocks the way, so the path has no corners besides its two ends.
    EXPECT_EQ(Eval("(function() local ok, path = NavMesh.CalculatePath(Vector3.New(-5, 0, 0), Vector3.New(5, 0, 0), NavMesh.AllAreas)"
                   " return tostring(ok) .. ' ' .. path.status .. ' ' .. #path.corners end)()"),
              "true 0 2");
    EXPECT_EQ(Eval("GameObject.Find('walker'):GetComponent('NavMeshAgent'):SetDestination(Vector3.New(5, 0, 0))"), "true");
    // Thirty steps of 1/30 make one second of walking.
    Step(30, 1.0f / 30.0f);
    EXPECT_EQ(Eval("GameObject.Find('walker').transform.position.x > 2"), "true");

    // The test owns the clip and the component gets a raw pointer, so the clip must outlive the
    // actor.
    auto clip = std::make_unique<AnimationClip>();
    clip->length = 1;
    clip->wrapMode = WrapMode::Loop;
    GameObject* actor = GameObject::Create("actor");
    actor->AddComponent<Animation>()->AddClip(clip.get(), "Ani_Idle");
    EXPECT_EQ(Eval("GameObject.Find('actor'):GetComponent('Animation'):Play('Ani_Idle')"), "true");
    EXPECT_EQ(Eval("GameObject.Find('actor'):GetComponent('Animation'):IsPlaying('Ani_Idle')"), "true");
    EXPECT_EQ(Eval("GameObject.Find('actor'):GetComponent('Animation'):GetState('Ani_Idle').length"), "1");

    AnimatorController controller;
    AnimatorControllerLayer layer;
    AnimatorStateDef state;
    state.name = "Default";
    // push_back copies, so the state needs its name before it goes into the layer, and the layer
    // its state before it goes into the controller.
    layer.states.push_back(state);
    controller.layers.push_back(layer);
    actor->AddComponent<Animator>()->SetRuntimeAnimatorController(&controller);
    EXPECT_EQ(Eval("GameObject.Find('actor'):GetComponent('Animator'):GetCurrentAnimatorStateInfo(0):IsName('Default')"), "true");
    EXPECT_EQ(Eval("GameObject.Find('actor'):GetComponent('Animator'):GetCurrentAnimatorStateInfo(0):IsName('Run')"), "false");
    // The clip and the controller are locals that die when this body ends, before TearDown runs,
    // so the actor pointing at them has to go first.
    DestroyImmediate(actor);
}

}  // namespace

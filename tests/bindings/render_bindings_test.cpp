// Scripts drive cameras, textures, materials, renderers, particles, input and audio.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "tests/bindings/script_host_fixture.h"

using ClientFramework::LuaManager;

namespace {

// Runs Lua chunks that build cameras, materials, particles and audio sources, then reads the
// results back as text. SetUp starts a Lua manager on a host object after pointing it at the
// sample scripts. Run executes statements, and the names a chunk assigns without "local" stay
// global, which is how later Eval calls reach them. Input, particles and sound move on with Step,
// so the order of queueing, stepping and reading matters.
class RenderBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        UseSampleScripts();
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
    }
    void TearDown() override {
        CloseScripts();
        WorldFixture::TearDown();
    }
    void Run(const std::string& chunk) { manager->DoString(chunk); }
};

TEST_F(RenderBindings, ScriptsConvertThroughTheMainCameraAndRenderIntoATexture) {
    // The texture is a quarter of the 1334x750 screen rounded down: 333.5 becomes 333 and 187.5
    // becomes 187. Nothing stands before the camera, so the pixels read back are the green
    // background. The camera drops its target before the texture is released, and the viewport
    // check further down relies on that: the texture's own aspect, 333/187, would give 0.6404
    // instead of 0.6406.
    Run(R"(
        local go = GameObject.New("Main Camera")
        go.tag = "MainCamera"
        cam = go:AddComponent("Camera")
        cam.fieldOfView = 90
        cam.nearClipPlane = 1
        cam.clearFlags = CameraClearFlags.SolidColor
        cam.backgroundColor = { r = 0, g = 1, b = 0, a = 1 }
        rt = RenderTexture.GetTemporary(math.floor(Screen.width / 4), math.floor(Screen.height / 4), 16)
        cam.targetTexture = rt
        cam:Render()
        shot = Texture2D.New(4, 4)
        RenderTexture.active = rt
        shot:ReadPixels({ x = 0, y = 0, width = 4, height = 4 }, 0, 0)
        shot:Apply()
        RenderTexture.active = nil
        cam.targetTexture = nil
        RenderTexture.ReleaseTemporary(rt)
    )");
    EXPECT_EQ(Eval("Camera.main == cam"), "true");
    EXPECT_EQ(Eval("rt.width .. 'x' .. rt.height"), "333x187");
    EXPECT_EQ(Eval("shot:GetPixel(1, 1).g"), "1");
    // fov 90 at the screen's aspect 1334/750: x = 1 at depth 2 lies 1 / (2 * 1.7787) to the right.
    EXPECT_EQ(Eval("string.format('%.4f', cam:WorldToViewportPoint(Vector3.New(1, 1, 2)).x)"), "0.6406");
    // (667, 375) is the middle of the screen, so the ray runs straight along the unrotated
    // camera's z axis.
    EXPECT_EQ(Eval("cam:ScreenPointToRay(Vector3.New(667, 375, 0)).direction.z"), "1");
    // A PNG opens with an 8-byte signature, so a longer string shows that data follows it.
    EXPECT_EQ(Eval("#shot:EncodeToPNG() > 8"), "true");
}

TEST_F(RenderBindings, MaterialsRenderersParticlesInputAndAudioAnswerScripts) {
    Run(R"(
        cube = GameObject.CreatePrimitive(PrimitiveType.Cube)
        r = cube:GetComponent("MeshRenderer")
        shared = r.sharedMaterial
        r.material.color = { r = 1, g = 0, b = 0, a = 1 }
        r.material:SetFloat("_Cutoff", 0.25)
        Shader.globalMaximumLOD = 200
        fx = GameObject.New("fx"):AddComponent("ParticleSystem")
        fx.loop = false
        fx.duration = 0.5
        src = GameObject.New("voice"):AddComponent("AudioSource")
    )");
    EXPECT_EQ(Eval("r.sharedMaterial ~= shared and r.material == r.sharedMaterial"), "true");
    // Three numbers joined without separators: red 1, cutoff 0.25, and green 1 from the shared
    // material, which the red written to the instance (green 0) must not have touched.
    EXPECT_EQ(Eval("r.material.color.r .. r.material:GetFloat('_Cutoff') .. shared.color.g"), "10.251");
    EXPECT_EQ(Eval("r.material.name"), "Default-Material (Instance)");
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), 200);
    EXPECT_EQ(Eval("fx.isPlaying"), "true");
    // Queued input reaches the scripts with the next Step, so both events are put in before it.
    engine::InputQueue::Get().TapKey(engine::KeyCode::Escape);
    engine::InputQueue::Get().BeginTouch(0, {10, 20});
    Step();
    EXPECT_EQ(Eval("Input.GetKeyDown(KeyCode.Escape) and Input.touchCount == 1"), "true");
    EXPECT_EQ(Eval("Input.GetTouch(0).phase == TouchPhase.Began and Input.GetTouch(0).position.y"), "20");
    // A script's touch arrives with the next frame, as the device's would.
    Run("Input.PushTouch(0, TouchPhase.Moved, Vector2.New(30, 40))");
    EXPECT_EQ(Eval("Input.GetTouch(0).phase == TouchPhase.Began"), "true");
    Step();
    EXPECT_EQ(Eval("Input.GetTouch(0).phase == TouchPhase.Moved and Input.GetTouch(0).position.x"), "30");
    Step(40);  // past the duration: no more emission, the particles live on
    EXPECT_EQ(Eval("not fx.isEmitting and fx.isPlaying and fx.particleCount > 0"), "true");
    Run("fx:Stop(true, ParticleSystemStopBehavior.StopEmittingAndClear)");
    // Lua's "and" yields the count when the system is stopped and false otherwise, so "0" proves
    // both at once.
    EXPECT_EQ(Eval("fx.isStopped and fx.particleCount"), "0");
    // 441 samples at 44100 per second last 0.01 seconds, short enough for two steps to play the
    // clip out.
    auto* clip = engine::AudioClip::Create("beep", 441, 1, 44100);
    lua_State* L = manager->lua()->L();
    engine::lua::Stack<engine::AudioClip*>::Push(L, clip);
    // lua_setglobal pops the pushed clip, which leaves the Lua stack as it was.
    lua_setglobal(L, "beep");
    Run("src.clip = beep; src:Play()");
    EXPECT_EQ(Eval("src.isPlaying and string.format('%.2f', beep.length)"), "0.01");
    Step(2);
    EXPECT_EQ(Eval("src.isPlaying"), "false");
}

}  // namespace

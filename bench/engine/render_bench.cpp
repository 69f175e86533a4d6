// The software renderer against one plain copy of a full 1334x750 frame (the memory a frame has
// to produce), measured in the same run: an idle login screen, the login screen redrawn in full,
// a battle frame of the sample (three actors, the battle display, a hit effect), 200 moving
// primitives, and what a change capture costs the frame thread. Camera conversions are measured
// against the same GLM arithmetic written inline.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/render/capture.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {

// Times whole frames of several scenes, the capture call and camera conversions, and prints each
// as a ratio to a baseline from the same run. The scene structs build a world, fill it and, for
// the login and battle screens, step it a few times, so the timed loops start after the first
// frames. Each loop then makes its own small change, or none, and steps the world. NewWorld comes
// first in every scene, because objects are created without naming a world. main pairs the
// benchmarks by name with their baseline and goal.
constexpr int kWidth = 1334, kHeight = 750;
// Serves both as a layer number and as a bit in the culling mask, where it becomes 1 << 5 = 32.
constexpr int kUILayer = 5;

// The screen size and log level are set before the world is constructed, so whatever its
// constructor reads is already in place.
void NewWorld(std::unique_ptr<World>& world) {
    DeviceProfile profile;
    profile.screenWidth = kWidth;
    profile.screenHeight = kHeight;
    Application::SetProfile(profile);
    Log::SetMinLevel(LogLevel::Error);
    world = std::make_unique<World>();
}

// The client's UI root: a camera canvas scaled to 1334x750 over a camera that clears the
// screen black, its camera drawing the UI layer after the scene's cameras.
struct UiRoot {
    Canvas* canvas = nullptr;
    Transform* root = nullptr;
    // The objects belong to the world and this struct only points at them, so a UiRoot may be a
    // local that goes out of scope after the scene is built.
    UiRoot() {
        auto* go = GameObject::CreateWith<RectTransform>("UICanvas");
        go->SetLayer(kUILayer);
        canvas = go->AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetPlaneDistance(10.0f);
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {float(kWidth), float(kHeight)};
        scaler->matchWidthOrHeight = 1.0f;
        auto* camObj = GameObject::Create("UICamera");
        camObj->transform()->SetParent(go->transform(), false);
        camObj->transform()->SetLocalPosition({0, 0, -1000});
        auto* cam = camObj->AddComponent<Camera>();
        // Clearing depth only keeps the colours that the scene's cameras have drawn; a colour
        // clear here would wipe them out.
        cam->SetClearFlags(CameraClearFlags::Depth);
        cam->SetCullingMask(1 << kUILayer);
        cam->SetOrthographic(true);
        // Half the view's height: 7.5 units over 750 pixels is 100 pixels to a unit, and the width
        // is 13.34 units.
        cam->SetOrthographicSize(3.75f);
        cam->SetDepth(10);
        canvas->SetWorldCamera(cam);
        auto* safe = GameObject::Create("SafeCamera")->AddComponent<Camera>();
        // With an empty mask this camera draws no objects. It is there for its clear, and its low
        // depth puts it before the UI camera.
        safe->SetCullingMask(0);
        safe->SetClearFlags(CameraClearFlags::SolidColor);
        safe->SetBackgroundColor(Color::black());
        safe->SetDepth(-50);
        root = go->transform();
    }
};

RectTransform* Box(Transform* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    auto* go = GameObject::CreateWith<RectTransform>("Box");
    go->SetLayer(kUILayer);
    go->transform()->SetParent(parent, false);
    // The cast holds because CreateWith gave the object a RectTransform in place of a plain
    // Transform.
    auto* rt = static_cast<RectTransform*>(go->transform());
    // Both anchors sit at one point, so the box does not stretch with its parent and size is its
    // full size.
    rt->SetAnchorMin(anchor);
    rt->SetAnchorMax(anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// No sprite is set, so the image is a plain rectangle of the colour.
Image* Fill(Transform* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, Color color) {
    auto* image = Box(parent, anchor, pos, size)->gameObject()->AddComponent<Image>();
    image->SetColor(color);
    return image;
}

Text* Label(Transform* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, std::string text, int fontSize, Color color) {
    auto* label = Box(parent, anchor, pos, size)->gameObject()->AddComponent<Text>();
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetText(std::move(text));
    return label;
}

// A template of the sample content with the components the engine alone has.
GameObject* EngineTemplate(const std::string& relativePath) {
    // The types have to be registered before the filter below looks them up, or it would drop
    // components the engine does have.
    RegisterRenderComponentTypes();
    RegisterUIComponentTypes();
    std::ifstream in(std::string(CLIENT_SOURCE_DIR) + "/" + relativePath);
    // A missing file or broken JSON throws here and ends the run, so no empty screen gets
    // measured.
    nlohmann::json desc = nlohmann::json::parse(in);
    // A lambda cannot name itself, so it receives itself as self in order to walk down the
    // children.
    auto strip = [](auto& self, nlohmann::json& node) -> void {
        if (auto it = node.find("components"); it != node.end())
            it->erase(std::remove_if(it->begin(), it->end(),
                                     [](const nlohmann::json& c) {
                                         // A component stays only if its type is registered and
                                         // can be created; the sample's own script types go, while
                                         // their nodes and children stay.
                                         const auto* info = ComponentTypes::Find(c.value("type", std::string()));
                                         return !info || !info->create;
                                     }),
                      it->end());
        if (auto it = node.find("children"); it != node.end())
            for (auto& child : *it) self(self, child);
    };
    strip(strip, desc);
    return BuildTemplate(desc);
}

// An asset of a content bundle folder, with what it names from the same folder.
Object* BundleAsset(AssetStore& store, const std::string& bundle, std::string_view name) {
    // Takes the first file whose name without extension equals name and returns the first object
    // made from it, or null when no file matches. A missing folder throws. Files that differ only
    // in extension are not told apart, and the folder's listing order is not fixed, so names
    // should be unique within a bundle.
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(CLIENT_SOURCE_DIR) / "content/bundles" / bundle)) {
        if (file.path().stem() != name) continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        auto made = MaterializeAsset(file.path().filename().string(), bytes, store,
                                     [&](std::string_view n, const AssetType*) { return BundleAsset(store, bundle, n); });
        return made.empty() ? nullptr : made.front();
    }
    return nullptr;
}

// The login screen as the sample shows it: the server line, the enter button, the logo, the
// notice and repair buttons and the version, over the screen's background.
struct LoginScreen {
    std::unique_ptr<World> world;
    Image* background = nullptr;
    Image* enter = nullptr;
    LoginScreen() {
        NewWorld(world);
        UiRoot ui;
        GameObject* panel = Instantiate(EngineTemplate("content/bundles/ui_login_panel/ui_login_panel.prefab"), ui.root);
        // Sets which nodes are hidden and which are shown; a node the template lacks is skipped.
        const std::pair<const char*, bool> shown[] = {{"Node_SelectServer", false}, {"Node_Login", false},      {"Node_Sdk_Login_UI", false},
                                                      {"Node_SwitchServer", true},  {"Node_OpenNotice", true}, {"Node_ResetCache", true}};
        for (auto [node, active] : shown)
            if (Transform* t = panel->transform()->Find(node)) t->gameObject()->SetActive(active);
        // Does nothing if the path or its Text is absent, so a renamed label keeps the template's
        // words without an error.
        auto text = [&](const char* path, const char* value) {
            if (Transform* t = panel->transform()->Find(path))
                if (auto* label = t->GetComponent<Text>()) label->SetText(value);
        };
        text("Node_SwitchServer/Panel_Server/Text_SelectServerName", "1\xE5\x8C\xBA Dev");
        text("Text_VersionNumber", "v1.0.1 build");
        // The logo gets a flat tint and a text label as its child.
        if (Transform* logo = panel->transform()->Find("Obj_LogoImg")) {
            logo->GetComponent<Image>()->SetColor(Color(0.9f, 0.55f, 0.2f, 1));
            Label(logo, {0.5f, 0.5f}, {0, 0}, {400, 120}, "REDed", 72, Color::white())->SetAlignment(TextAnchor::MiddleCenter);
        }
        // Unlike the nodes above, these two are used unchecked: the template must contain both,
        // with an Image on each. The benchmarks recolour them later.
        background = panel->transform()->Find("Image_LoginBG")->GetComponent<Image>();
        enter = panel->transform()->Find("Node_SwitchServer/Button_EnterGame")->GetComponent<Image>();
        // First-time work such as layout and the first full drawing happens here, outside the
        // timed loops.
        for (int i = 0; i < 3; ++i) world->Step(1.0f / 60.0f);
    }
};

// A battle frame of the sample: the arena, three actors under the battle camera, their health
// bars, a damage number and the count-down, the dialogue line below, and the content's hit
// effect played again whenever it is over.
struct BattleScene {
    // Declared before the world so that it is destroyed after it, because the effect in the world
    // was made with this store.
    AssetStore store;
    std::unique_ptr<World> world;
    std::vector<Transform*> actors;
    ParticleSystem* hit = nullptr;
    BattleScene() {
        NewWorld(world);
        auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->transform()->SetRotation(glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 8, -12});
        // The pitch aims the camera at the origin: from 8 up and 12 back, atan(8 / 12) is 33.69
        // degrees.
        cam->transform()->SetLocalEulerAngles({33.69f, 0, 0});
        cam->SetClearFlags(CameraClearFlags::SolidColor);
        cam->SetBackgroundColor(Color(0.12f, 0.1f, 0.16f, 1));
        GameObject* arena = CreatePrimitive(PrimitiveType::Plane);
        arena->transform()->SetLocalScale({3, 1, 3});
        auto* ground = New<Material>(Shader::Find("Standard"));
        ground->SetColor(Color(0.45f, 0.53f, 0.47f));
        arena->GetComponent<Renderer>()->SetSharedMaterial(ground);
        // One material is shared by all three actors, so a change to it would show on each of
        // them.
        auto* skin = New<Material>(Shader::Find("Standard"));
        skin->SetColor(Color(0.86f, 0.46f, 0.2f));
        const glm::vec3 places[] = {{-4, 1, -2}, {-1.2f, 1, 2}, {-1.6f, 1, 1}};
        for (glm::vec3 p : places) {
            GameObject* actor = CreatePrimitive(PrimitiveType::Capsule);
            actor->transform()->SetPosition(p);
            actor->GetComponent<Renderer>()->SetSharedMaterial(skin);
            actors.push_back(actor->transform());
        }
        // Registered before the effect is loaded, so that its component types can be found by
        // name.
        RegisterRenderComponentTypes();
        GameObject* effect = Instantiate(dynamic_cast<GameObject*>(BundleAsset(store, "bcommon_hit_01", "BCommon_Hit_01")));
        // Puts the effect on the second actor, half a unit above its centre: (-1.2, 1.5, 2).
        effect->transform()->SetPosition(places[1] + glm::vec3(0, 0.5f, 0));
        hit = effect->GetComponent<ParticleSystem>();
        hit->Play();

        UiRoot ui;
        for (int i = 0; i < 3; ++i) {
            // The bars step right and down with the actors' index: (-125, 40), (-95, -25), (-65,
            // -90).
            glm::vec2 at(-125.0f + float(i) * 30.0f, 40.0f - float(i) * 65.0f);
            Fill(ui.root, {0.5f, 0.5f}, at, {120, 14}, Color(0.1f, 0.1f, 0.1f, 1));
            // The red part lies inside the dark one. Moved 15 left and 86 wide, it runs from -58
            // to 28 within -60 to 60, which leaves a border of 2 at the left, top and bottom and
            // an empty stretch at the right.
            Fill(ui.root, {0.5f, 0.5f}, at - glm::vec2(15, 0), {86, 10}, Color(0.85f, 0.15f, 0.15f, 1));
        }
        Label(ui.root, {0.5f, 0.5f}, {-60, 100}, {120, 50}, "180", 36, Color(0.95f, 0.4f, 0.2f, 1));
        Label(ui.root, {0.5f, 1.0f}, {0, -55}, {200, 60}, "30", 48, Color(1, 0.95f, 0.6f, 1))->SetAlignment(TextAnchor::MiddleCenter);
        // The two labels below are children of this box and are placed from its top left corner,
        // so they move with it.
        RectTransform* dialogue = Fill(ui.root, {0.5f, 0.0f}, {0, 120}, {1254, 200}, Color(0.11f, 0.13f, 0.18f, 1))->rectTransform();
        Label(dialogue, {0.0f, 1.0f}, {160, -35}, {260, 40}, "Brambo", 28, Color(1, 0.85f, 0.4f, 1));
        Label(dialogue, {0.0f, 1.0f}, {380, -85}, {700, 50}, "Where do I find the smiths", 32, Color(0.9f, 0.92f, 1, 1));
        for (int i = 0; i < 6; ++i) world->Step(1.0f / 60.0f);
    }
    // The actors sway as the skill plays: every frame draws the scene anew.
    void Frame(int n) {
        // The effect is started again as soon as it and its children have died out, so later
        // iterations do not measure an emptier scene.
        if (!hit->IsAlive(true)) hit->Play();
        for (size_t i = 0; i < actors.size(); ++i) {
            glm::vec3 p = actors[i]->position();
            // Odd frames move right and even ones back, by 0.01, 0.02 and 0.03 for the three
            // actors. The scene changes each frame but does not drift, however many iterations
            // run.
            p.x += (n & 1 ? 0.01f : -0.01f) * float(i + 1);
            actors[i]->SetPosition(p);
        }
        world->Step(1.0f / 60.0f);
    }
};

void BM_CopyFrame(benchmark::State& state) {
    // One frame is 1334 x 750 = 1,000,500 pixels. Both buffers are filled before the loop, so
    // their first memory access is not timed.
    std::vector<Color32> frame(size_t(kWidth) * kHeight, Color32{40, 50, 70, 255}), copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), copy.size() * sizeof(Color32));
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleLoginFrame(benchmark::State& state) {
    LoginScreen screen;
    // Nothing is changed between steps, so this is the price of a frame with nothing new to show.
    for (auto _ : state) screen.world->Step(1.0f / 60.0f);
}
BENCHMARK(BM_IdleLoginFrame)->Unit(benchmark::kMicrosecond);

// The background changes colour every frame: all of the screen is drawn again.
void BM_LoginFullRedraw(benchmark::State& state) {
    LoginScreen screen;
    int n = 0;
    for (auto _ : state) {
        // The two colours must differ, or the setter would bring no change. The gap of 0.01 in red
        // survives rounding to 8 bits: about 41 against 43.
        screen.background->SetColor(++n & 1 ? Color(0.16f, 0.2f, 0.3f, 1) : Color(0.17f, 0.2f, 0.3f, 1));
        screen.world->Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_LoginFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_BattleFrame(benchmark::State& state) {
    BattleScene scene;
    int n = 0;
    // Counting starts at 1, so the first timed frame sways right and the next one back.
    for (auto _ : state) scene.Frame(++n);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

// 200 primitives under a camera that turns a little every frame.
void BM_Frame200Primitives(benchmark::State& state) {
    std::unique_ptr<World> world;
    NewWorld(world);
    auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->transform()->SetRotation(glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
    Camera* camera = GameObject::Create("Main")->AddComponent<Camera>();
    camera->transform()->SetPosition({0, 6, -14});
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    const PrimitiveType kinds[] = {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Quad};
    for (int i = 0; i < 200; ++i) {
        GameObject* go = CreatePrimitive(kinds[i % 4]);
        // Twenty columns, five rows in depth and two layers. For i = 137, x is 17 - 9.5 = 7.5, y
        // is 0.5 + 1 = 1.5 and z is (6 % 5) * 2 = 2.
        go->transform()->SetPosition({float(i % 20) - 9.5f, 0.5f + float(i / 100), float((i / 20) % 5) * 2.0f});
        // Every primitive has a material of its own, even where the colours repeat, so there are
        // 200 materials in the scene.
        auto* mat = New<Material>(Shader::Find("Standard"));
        mat->SetColor(Color(float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.6f));
        go->GetComponent<Renderer>()->SetSharedMaterial(mat);
    }
    int n = 0;
    for (auto _ : state) {
        // Swings between 20.1 and 20 degrees. The primitives stand still in the world, but the
        // turning camera moves them all on the screen.
        float angle = 20.0f + float(++n & 1) * 0.1f;
        camera->transform()->SetRotation(glm::angleAxis(glm::radians(angle), glm::vec3(1, 0, 0)));
        world->Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_Frame200Primitives)->Unit(benchmark::kMicrosecond);

// What a change capture costs the frame that writes a picture: the enter button changes colour
// every frame, and only the capture's own call after the frame is timed (the worker writes the
// picture before the next frame).
void BM_CaptureOnFrameThread(benchmark::State& state) {
    LoginScreen screen;
    // The process id keeps two runs at the same time from writing into, or deleting, each other's
    // folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("render-bench-" + std::to_string(::getpid()));
    {
        // The inner block destroys the capture before the folder is removed, so it is no longer
        // there to write into it.
        ChangeCapture capture(folder.string(), 0.0f, [] { return std::string("ui_login_panel"); });
        int n = 0;
        for (auto _ : state) {
            screen.enter->SetColor(++n & 1 ? Color(0.85f, 0.55f, 0.2f, 1) : Color(0.8f, 0.55f, 0.2f, 1));
            screen.world->Step(1.0f / 60.0f);
            auto t0 = std::chrono::steady_clock::now();
            capture.AfterFrame(1.0f / 60.0f);
            // Only this measured span counts, because the benchmark is registered with manual
            // time. The recolouring, the step and the wait are left out.
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            // Waiting after the clock has stopped keeps one picture's encoding from overlapping
            // the next frame and its timing.
            capture.Wait();
        }
    }
    std::error_code ec;
    // With an error code given, a failed clean-up does not throw and the result stands.
    std::filesystem::remove_all(folder, ec);
}
// Each picture is also encoded and written (off the timed part): a fixed count keeps it short.
BENCHMARK(BM_CaptureOnFrameThread)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// The same arithmetic as ScreenPointToRay and a projection round trip, from the camera's pose.
struct CameraScene {
    std::unique_ptr<World> world;
    Camera* camera = nullptr;
    CameraScene() {
        NewWorld(world);
        camera = GameObject::Create("Main")->AddComponent<Camera>();
        camera->transform()->SetPosition({0, 6, -14});
        camera->transform()->SetRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0)));
    }
};

void BM_InlineRayAndRoundTrip(benchmark::State& state) {
    CameraScene scene;
    Transform* t = scene.camera->transform();
    float x = 100;
    for (auto _ : state) {
        // The pose is read again in each iteration, so this side also pays for fetching it, as a
        // camera call would.
        glm::quat q = t->rotation();
        glm::vec3 p = t->position();
        glm::mat3 r = glm::mat3_cast(q);
        glm::mat4 toWorld(r);
        toWorld[3] = glm::vec4(p, 1);
        // GLM's projection looks along -Z while the camera faces +Z, so the third axis is flipped
        // before the inverse gives the view matrix.
        toWorld[2] = -toWorld[2];
        glm::mat4 view = glm::inverse(toWorld);
        glm::mat4 proj = glm::perspective(glm::radians(60.0f), 1334.0f / 750.0f, 0.3f, 1000.0f);
        glm::mat4 inv = glm::inverse(proj * view);
        // Maps pixels to the range -1 to 1: x = 100 gives about -0.85, and y = 400 gives about
        // 0.067.
        glm::vec2 ndc(x / 1334.0f * 2 - 1, 400.0f / 750.0f * 2 - 1);
        // The same pixel at depth -1 and 1, the near and far planes in GLM's default clip range.
        // The next line divides by w to undo the perspective; without that the points would not be
        // in world space.
        glm::vec4 n = inv * glm::vec4(ndc, -1, 1), f = inv * glm::vec4(ndc, 1, 1);
        glm::vec3 origin = glm::vec3(n) / n.w, dir = glm::normalize(glm::vec3(f) / f.w - origin);
        // Projects a point 10 units along the ray, then takes it back to the world through the
        // inverse.
        glm::vec4 c = proj * view * glm::vec4(origin + dir * 10.0f, 1);
        glm::vec3 back = glm::vec3(inv * glm::vec4(glm::vec3(c) / c.w, 1));
        benchmark::DoNotOptimize(back);
        // Moves on by a pixel, up to 1301 and then back to 100, so the input varies. The other
        // camera benchmark must sweep in the same way to stay comparable.
        x = x > 1300 ? 100 : x + 1;
    }
}
BENCHMARK(BM_InlineRayAndRoundTrip);

void BM_CameraRayAndRoundTrip(benchmark::State& state) {
    CameraScene scene;
    Camera* cam = scene.camera;
    float x = 100;
    for (auto _ : state) {
        Ray ray = cam->ScreenPointToRay({x, 400, 0});
        // The screen point keeps its depth in z, which the next call needs to return to the same
        // world point.
        glm::vec3 s = cam->WorldToScreenPoint(ray.GetPoint(10.0f));
        glm::vec3 back = cam->ScreenToWorldPoint(s);
        benchmark::DoNotOptimize(back);
        x = x > 1300 ? 100 : x + 1;
    }
}
BENCHMARK(BM_CameraRayAndRoundTrip);

// The returned function runs after this call has ended, so it owns its copy of the text. Three
// decimals are printed because the smallest goal is 0.1.
bench::RatioReporter::Line Goal(std::string what, double goal) {
    return [what = std::move(what), goal](double ratio) {
        char line[200];
        std::snprintf(line, sizeof line, "%s: %.3fx (goal <= %gx)\n", what.c_str(), ratio, goal);
        return std::string(line);
    };
}

}  // namespace

int main(int argc, char** argv) {
    const std::string copy = "BM_CopyFrame";
    // Each entry holds the baseline, the measured benchmark and its line. Names must match the
    // registered ones in full: the capture's has a suffix for its 40 iterations and manual time,
    // so changing that registration means changing it here too.
    return bench::RunWithRatios(
        argc, argv,
        {{copy, "BM_IdleLoginFrame", Goal("render: an idle login screen frame / one copy of a 1334x750 frame", 0.1)},
         {copy, "BM_LoginFullRedraw", Goal("render: the login screen drawn in full / one frame copy", 8)},
         {copy, "BM_BattleFrame", Goal("render: a battle frame (three actors, battle display, hit effect) / one frame copy", 25)},
         {copy, "BM_Frame200Primitives", Goal("render: a frame of 200 moving primitives / one frame copy", 100)},
         {copy, "BM_CaptureOnFrameThread/iterations:40/manual_time", Goal("capture: a changed frame's capture on the frame thread / one frame copy", 1)},
         {"BM_InlineRayAndRoundTrip", "BM_CameraRayAndRoundTrip",
          Goal("camera: ScreenPointToRay and a projection round trip / the same GLM arithmetic inline", 1.5)}});
}

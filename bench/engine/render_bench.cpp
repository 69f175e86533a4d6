// The software renderer against the memory traffic of the same frame, and camera conversions
// against the same GLM arithmetic written inline.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <memory>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/render/lighting.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

struct Scene {
    std::unique_ptr<World> world;
    Camera* camera = nullptr;
    Scene() {
        DeviceProfile profile;
        profile.screenWidth = 1334;
        profile.screenHeight = 750;
        Application::SetProfile(profile);
        Log::SetMinLevel(LogLevel::Error);
        world = std::make_unique<World>();
        auto* sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->transform()->SetRotation(glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
        camera = GameObject::Create("Main")->AddComponent<Camera>();
        camera->transform()->SetPosition({0, 6, -14});
        camera->transform()->SetRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0)));
        camera->SetClearFlags(CameraClearFlags::SolidColor);
        const PrimitiveType kinds[] = {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Quad};
        for (int i = 0; i < 200; ++i) {
            GameObject* go = CreatePrimitive(kinds[i % 4]);
            go->transform()->SetPosition({float(i % 20) - 9.5f, 0.5f + float(i / 100), float((i / 20) % 5) * 2.0f});
            auto* mat = New<Material>(Shader::Find("Standard"));
            mat->SetColor(Color(float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.6f));
            go->GetComponent<Renderer>()->SetSharedMaterial(mat);
        }
        RenderPipeline::Get().screen();
    }
};

void BM_ClearAndCopyScreen(benchmark::State& state) {
    Scene scene;
    RenderTexture& screen = RenderPipeline::Get().screen();
    std::vector<Color32> copy(size_t(screen.width()) * size_t(screen.height()));
    for (auto _ : state) {
        screen.Clear(true, true, Color::black());
        std::memcpy(copy.data(), screen.colorBuffer(), copy.size() * sizeof(Color32));
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ClearAndCopyScreen)->Unit(benchmark::kMillisecond);

void BM_RenderFrame200Primitives(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        RenderPipeline::Get().RenderFrame();
        benchmark::DoNotOptimize(RenderPipeline::Get().screen().colorBuffer());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame200Primitives)->Unit(benchmark::kMillisecond);

// The same arithmetic as ScreenPointToRay and a projection round trip, from the camera's pose.
void BM_InlineRayAndRoundTrip(benchmark::State& state) {
    Scene scene;
    Transform* t = scene.camera->transform();
    float x = 100;
    for (auto _ : state) {
        glm::quat q = t->rotation();
        glm::vec3 p = t->position();
        glm::mat3 r = glm::mat3_cast(q);
        glm::mat4 toWorld(r);
        toWorld[3] = glm::vec4(p, 1);
        toWorld[2] = -toWorld[2];
        glm::mat4 view = glm::inverse(toWorld);
        glm::mat4 proj = glm::perspective(glm::radians(60.0f), 1334.0f / 750.0f, 0.3f, 1000.0f);
        glm::mat4 inv = glm::inverse(proj * view);
        glm::vec2 ndc(x / 1334.0f * 2 - 1, 400.0f / 750.0f * 2 - 1);
        glm::vec4 n = inv * glm::vec4(ndc, -1, 1), f = inv * glm::vec4(ndc, 1, 1);
        glm::vec3 origin = glm::vec3(n) / n.w, dir = glm::normalize(glm::vec3(f) / f.w - origin);
        glm::vec4 c = proj * view * glm::vec4(origin + dir * 10.0f, 1);
        glm::vec3 back = glm::vec3(inv * glm::vec4(glm::vec3(c) / c.w, 1));
        benchmark::DoNotOptimize(back);
        x = x > 1300 ? 100 : x + 1;
    }
}
BENCHMARK(BM_InlineRayAndRoundTrip);

void BM_CameraRayAndRoundTrip(benchmark::State& state) {
    Scene scene;
    Camera* cam = scene.camera;
    float x = 100;
    for (auto _ : state) {
        Ray ray = cam->ScreenPointToRay({x, 400, 0});
        glm::vec3 s = cam->WorldToScreenPoint(ray.GetPoint(10.0f));
        glm::vec3 back = cam->ScreenToWorldPoint(s);
        benchmark::DoNotOptimize(back);
        x = x > 1300 ? 100 : x + 1;
    }
}
BENCHMARK(BM_CameraRayAndRoundTrip);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_ClearAndCopyScreen", "BM_RenderFrame200Primitives",
          [](double ratio) {
              return "render: a 1334x750 frame of 200 primitives costs " + std::to_string(ratio) +
                     "x clearing and copying the screen (frames per second in the fps column)\n";
          }},
         {"BM_InlineRayAndRoundTrip", "BM_CameraRayAndRoundTrip", [](double ratio) {
              return "camera: ScreenPointToRay and a projection round trip cost " + std::to_string(ratio) +
                     "x the same GLM arithmetic inline (goal <= 1.5x)\n";
          }}});
}

// The model views' hot paths against plain loops doing the same arithmetic:
// - the shadow refit around 50 casters (bounds of every caster, the light camera fitted through
//   the eight corners) against the same bounds and corner maths over a plain array;
// - typing a 400-character line with two inline images, one character a frame, against the same
//   growing text set on a plain text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/drama_word_play.h"
#include "battle/shadow_projector.h"
#include "bench/resources/ratio_reporter.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "widgets/text_pic.h"

namespace {

// Times two hot paths, each against a plain loop doing comparable work. Casters() supplies the
// same 50 models to both refits: the plain one gathers renderer bounds and fits an orthographic
// camera by hand, the other registers the models with a ShadowProjector and calls its LateUpdate.
// The typing pair shares TypingScene and the text from Line(), and each timed pass steps the world
// one frame. main hands both pairs to the ratio reporter, baseline first. Every benchmark builds
// its own world before creating objects, so no pair inherits objects from another.
constexpr int kCasters = 50;

// Lays the models out in rows of ten, two units apart: model 23 stands at x = 3 * 2 = 6 and z = 2
// * 2 = 4. The renderer sits on a child, which is why the plain refit looks it up with
// GetComponentInChildren. Both callers construct their world first.
std::vector<engine::GameObject*> Casters() {
    std::vector<engine::GameObject*> models;
    for (int i = 0; i < kCasters; ++i) {
        auto* model = engine::GameObject::Create("Model");
        model->transform()->SetPosition({float(i % 10) * 2.0f, 0.0f, float(i / 10) * 2.0f});
        auto* body = engine::GameObject::Create("Body");
        body->transform()->SetParent(model->transform(), false);
        body->AddComponent<engine::SkinnedMeshRenderer>()->localBounds = engine::Bounds(glm::vec3(0, 1, 0), glm::vec3(1, 2, 1));
        models.push_back(model);
    }
    return models;
}

void BM_PlainRefit(benchmark::State& state) {
    engine::World world;
    std::vector<engine::Renderer*> renderers;
    for (auto* m : Casters()) renderers.push_back(m->GetComponentInChildren<engine::SkinnedMeshRenderer>());
    auto* light = engine::GameObject::Create("Light");
    light->transform()->SetEulerAngles({60, 30, 0});
    auto* camera = light->AddComponent<engine::Camera>();
    engine::Transform* t = light->transform();
    for (auto _ : state) {
        // Seeds the union with a real renderer's box, so the list must not be empty. Starting from
        // a default box instead could pull its own position into the result.
        engine::Bounds b = renderers[0]->bounds();
        for (size_t i = 1; i < renderers.size(); ++i) b.Encapsulate(renderers[i]->bounds());
        // Resets the position on every pass, so the pull-back applied further down does not add up
        // from one iteration to the next. It must come before the corner loop, which measures in
        // the light's local space.
        t->SetPosition(b.center);
        glm::vec3 lo = b.min(), hi = b.max();
        float maxX = -FLT_MAX, maxY = -FLT_MAX, maxZ = -FLT_MAX, minZ = FLT_MAX;
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i pick low or high on each axis, which covers all eight
            // corners. For i = 5, binary 101, the corner is hi.x, lo.y, hi.z.
            glm::vec3 p = t->InverseTransformPoint({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
            maxX = std::max(maxX, std::abs(p.x));
            maxY = std::max(maxY, std::abs(p.y));
            maxZ = std::max(maxZ, p.z);
            minZ = std::min(minZ, p.z);
        }
        // A negative minZ means that some corner lies behind the light. Moving back by that
        // distance puts the nearest corner at depth zero, and the far distance grows by the same
        // amount: with minZ = -4 and maxZ = 4 the light retreats 4 and maxZ becomes 8.
        if (minZ < 0) {
            t->SetPosition(t->position() - t->forward() * -minZ);
            maxZ -= minZ;
        }
        // maxX and maxY are half extents measured from the light's axis, so their quotient is the
        // aspect and maxY alone serves as the orthographic size.
        camera->SetAspect(maxX / maxY);
        camera->SetOrthographicSize(maxY);
        camera->SetFarClipPlane(maxZ);
        benchmark::DoNotOptimize(camera->aspect());
    }
}
BENCHMARK(BM_PlainRefit)->Unit(benchmark::kMicrosecond);

void BM_ShadowRefit(benchmark::State& state) {
    engine::World world;
    auto* go = engine::GameObject::Create(ShadowProjector::kObjectName);
    go->transform()->SetEulerAngles({60, 30, 0});
    go->AddComponent<engine::Projector>();
    auto* shadows = go->AddComponent<ShadowProjector>();
    // Start is called by hand, and LateUpdate is too, because this world is never stepped. Only
    // the refit itself is therefore inside the timed loop.
    shadows->Start();
    for (auto* m : Casters()) shadows->SetShadowCasterList(m, true);
    for (auto _ : state) shadows->LateUpdate();
    // Fewer registered casters would make the refit cheaper and the ratio meaningless, so the run
    // is reported as an error instead.
    if (shadows->casterCount() != size_t(kCasters)) state.SkipWithError("casters missing");
}
BENCHMARK(BM_ShadowRefit)->Unit(benchmark::kMicrosecond);

// ---- typing ----

constexpr int kLineUnits = 400;

// Each tag is 36 characters. Filling with five-character words stops at 201, the second tag brings
// the line to 237, and the next fill overshoots to 402. The final cut to 400 therefore trims only
// filler and leaves both tags whole.
std::string Line() {
    std::string line = "<quad name=Icon_A size=20 width=1 />";
    while (line.size() < 200) line += "word ";
    line += "<quad name=Icon_B size=20 width=1 />";
    while (line.size() < size_t(kLineUnits)) line += "text ";
    return line.substr(0, kLineUnits);
}

struct TypingScene {
    TypingScene() {
        engine::Application::SetProfile(engine::DeviceProfile{});
        engine::RegisterUIComponentTypes();
        // The icon lookup is shared static state, set before any text exists. It answers every
        // name with an empty optional, so the benchmark needs no icon assets.
        TextPic::IconSource() = [](const std::string&) { return std::optional<int32_t>(); };
        world = std::make_unique<engine::World>();
        auto* canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas");
        canvas->AddComponent<engine::Canvas>();
        line = engine::GameObject::CreateWith<engine::RectTransform>("Line");
        line->transform()->SetParent(canvas->transform(), false);
        static_cast<engine::RectTransform*>(line->transform())->SetSizeDelta({600, 300});
    }
    ~TypingScene() {
        // The world goes first, so its text components are gone before the shared icon lookup is
        // cleared.
        world.reset();
        TextPic::IconSource() = nullptr;
    }
    std::unique_ptr<engine::World> world;
    engine::GameObject* line = nullptr;
};

constexpr float kFrame = 1.0f / 60.0f;

// The same growing text set on a plain text, one character a frame.
void BM_PlainGrowingText(benchmark::State& state) {
    TypingScene scene;
    auto* text = scene.line->AddComponent<engine::Text>();
    const std::string full = Line();
    size_t shown = 0;
    for (auto _ : state) {
        // Runs from 1 to 400 and then back to 1, so the text is never set empty.
        shown = shown >= full.size() ? 1 : shown + 1;
        text->SetText(full.substr(0, shown));
        scene.world->Step(kFrame);
    }
}
BENCHMARK(BM_PlainGrowingText)->Unit(benchmark::kMicrosecond);

// The typewriter on a text with inline images, one character a frame, a new line after each.
void BM_TypewriterLine(benchmark::State& state) {
    TypingScene scene;
    auto* text = scene.line->AddComponent<TextPic>();
    auto* play = scene.line->AddComponent<DramaWordPlay>();
    const std::string full = Line();
    for (auto _ : state) {
        // True on the first pass and whenever a line has finished. Restarting happens with the
        // clock paused, so only the frames that type are measured.
        if (!play->typing()) {
            state.PauseTiming();
            text->SetText("");
            play->PlayDrama(full, 20000);
            scene.world->Step(0.1f);  // the first tenth passes before the first character
            state.ResumeTiming();
        }
        scene.world->Step(kFrame);
    }
}
BENCHMARK(BM_TypewriterLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // In each pair the first name is the baseline and the second the measured side. The names must
    // match the registered benchmarks.
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_PlainRefit", "BM_ShadowRefit",
          [](double ratio) {
              char line[160];
              std::snprintf(line, sizeof line,
                            "shadow refit around %d casters / plain bounds and corner loop = %.2f (goal: 1.5 or less)\n", kCasters,
                            ratio);
              return std::string(line);
          }},
         {"BM_PlainGrowingText", "BM_TypewriterLine", [](double ratio) {
              char line[160];
              std::snprintf(line, sizeof line,
                            "typing %d characters with two inline images, one a frame / the growing plain text = %.2f (goal: 2 or less)\n",
                            kLineUnits, ratio);
              return std::string(line);
          }}});
}

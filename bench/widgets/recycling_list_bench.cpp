// A vertical UIWarpContent of 100,000 items scrolled by one line every frame, against one of 100
// items with the same template and window: moving the window visits the old and new windows
// only, so the frame costs the same whatever the item count. A frame here is the list's part of
// one: the scroll view's late step (which moves the window) and the list's update and late step;
// the screen's drawing, the same for both, is left out.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/scroll_rect.h"
#include "resources/pool_module.h"
#include "widgets/ui_warp_content.h"
#include "widgets/widget_types.h"

using namespace engine;

namespace {

RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 size) {
    auto* go = GameObject::CreateWith<RectTransform>(name);
    if (parent) go->transform()->SetParent(parent, false);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta(size);
    return rt;
}

// 10 lines of 60 x 40 rows held; the content moves one line (45) a frame over 80 lines, down
// and back, starting in the middle of the data.
void Scroll(benchmark::State& state, int items) {
    DeviceProfile profile;
    Application::SetProfile(profile);
    Log::SetMinLevel(LogLevel::Error);
    RegisterUIComponentTypes();
    RegisterWidgetTypes();
    auto world = std::make_unique<World>();
    auto pools = std::make_unique<GameBase::PoolModule>();
    auto* canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    RectTransform* view = Rect("View", canvasGo->transform(), {300, 400});
    view->gameObject()->AddComponent<Image>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    RectTransform* content = Rect("Content", view, {300, 400});
    scroll->SetContent(content);
    RectTransform* templates = Rect("Templates", canvasGo->transform(), {0, 0});
    templates->gameObject()->SetActive(false);
    RectTransform* row = Rect("Row", templates, {60, 40});
    auto* list = view->gameObject()->AddComponent<UIWarpContent>();
    list->arrangement = UIWarpContent::Arrangement::Vertical;
    list->cellWidth = 60;
    list->cellHeight = 40;
    list->cellHeightSpace = 5;
    list->viewCount = 10;
    list->scrollRect = scroll;
    list->content = content;
    list->goItemPrefab = row->gameObject();
    int filled = 0;
    list->onInitializeItem = [&filled](GameObject*, int32_t) { ++filled; };
    list->Init(items);
    const int first = items > 1000 ? items / 2 : 0;
    const float dt = 1.0f / 60.0f;
    int line = 0, step = 1;
    content->SetAnchoredPosition({0, float(first) * 45});
    world->Step(dt);
    for (auto _ : state) {
        line += step;
        if (line == 80 || line == 0) step = -step;
        content->SetAnchoredPosition({0, float(first + line) * 45 + 1});
        scroll->LateUpdate();
        list->Update();
        list->LateUpdate();
    }
    if (list->GetCurrentScrollPerLineIndex() != first + line) state.SkipWithError("the window did not follow the content");
    benchmark::DoNotOptimize(filled);
    list = nullptr;
    pools.reset();
    world.reset();
}

void BM_Scroll100Items(benchmark::State& state) { Scroll(state, 100); }
void BM_Scroll100000Items(benchmark::State& state) { Scroll(state, 100000); }

BENCHMARK(BM_Scroll100Items);
BENCHMARK(BM_Scroll100000Items);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_Scroll100Items", "BM_Scroll100000Items", [](double r) {
        return "recycling list: a frame scrolling 100,000 items takes " + std::to_string(r) + " x one scrolling 100 (goal <= 1.1)\n";
    });
}

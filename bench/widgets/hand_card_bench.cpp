// One frame of a touch dragging a card out of a list of 200 cards over a canvas with 10 drop
// targets (the card's axis test, its copy following the pointer, the targets' enter and exit),
// against the event system's plain drag dispatch to a handler that does nothing, on the same
// canvas and with the same touch path.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "widgets/hand_cards.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/widget_types.h"

using namespace engine;

namespace {

class PlainDrag : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData& e) override { benchmark::DoNotOptimize(e.position); }
    void OnEndDrag(PointerEventData&) override {}
};

RectTransform* Rect(const std::string& name, Transform* parent, glm::vec2 pos, glm::vec2 size) {
    auto* go = GameObject::CreateWith<RectTransform>(name);
    go->transform()->SetParent(parent, false);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
}

template <bool Cards>
void DragFrame(benchmark::State& state) {
    DeviceProfile profile;
    Application::SetProfile(profile);
    Log::SetMinLevel(LogLevel::Error);
    RegisterUIComponentTypes();
    RegisterWidgetTypes();
    auto world = std::make_unique<World>();
    auto* canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>()->gameObject()->AddComponent<StandaloneInputModule>();

    RectTransform* view = Rect("Hand", canvasGo->transform(), {0, -250}, {1200, 200});
    view->gameObject()->AddComponent<Image>();
    auto* scroll = view->gameObject()->AddComponent<ReScrollRect>();
    RectTransform* content = Rect("Content", view, {0, 0}, {200 * 110, 200});
    scroll->SetContent(content);
    scroll->vertical = false;
    // Cards sit view / content / slot / card; the pressed one is at the screen centre.
    for (int i = 0; i < 200; ++i) {
        RectTransform* slot = Rect("Slot" + std::to_string(i), content, {110.0f * float(i - 100), 0}, {100, 150});
        RectTransform* card = Rect("Card", slot, {0, 0}, {100, 150});
        card->gameObject()->AddComponent<Image>();
        if (Cards) {
            card->gameObject()->AddComponent<DragHandCard>()->isDragX = false;
            card->gameObject()->AddComponent<ClickHandCard>();
        } else {
            card->gameObject()->AddComponent<PlainDrag>();
        }
    }
    for (int i = 0; i < 10; ++i) {
        RectTransform* target = Rect("Target" + std::to_string(i), canvasGo->transform(), {120.0f * float(i - 5), 150}, {100, 100});
        target->gameObject()->AddComponent<Image>();
        if (Cards) target->gameObject()->AddComponent<DropHandCard>();
    }
    world->Step(1.0f / 60);

    InputQueue& input = InputQueue::Get();
    glm::vec2 press(667, 375 - 250);
    input.BeginTouch(0, press);
    world->Step(1.0f / 60);
    input.MoveTouch(0, press + glm::vec2(0, 30));  // the drag begins
    world->Step(1.0f / 60);
    input.MoveTouch(0, press + glm::vec2(0, 35));  // straight up: the card takes it
    world->Step(1.0f / 60);
    DragHandCard* dragged = nullptr;
    if (Cards)
        for (auto* card : FindObjectsOfType<DragHandCard>())
            if (card->m_DraggingIcon) dragged = card;
    if (Cards && !dragged) state.SkipWithError("no card is being dragged");
    int frame = 0;
    for (auto _ : state) {
        // Up to the targets and across them, back and forth.
        float t = float(frame++ % 120) / 120.0f;
        glm::vec2 at = press + glm::vec2(-600 + 1200 * t, 100 + 300 * t);
        input.MoveTouch(0, at);
        world->Step(1.0f / 60);
    }
    input.EndTouch(0, press);
    world->Step(1.0f / 60);
    world.reset();
}

void BM_PlainDragDispatch(benchmark::State& state) { DragFrame<false>(state); }
void BM_HandCardDrag(benchmark::State& state) { DragFrame<true>(state); }

BENCHMARK(BM_PlainDragDispatch);
BENCHMARK(BM_HandCardDrag);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainDragDispatch", "BM_HandCardDrag", [](double r) {
        return "hand cards: a frame dragging a card over a list of 200 cards and 10 drop targets takes " + std::to_string(r) +
               " x the plain drag dispatch (goal <= 1.5)\n";
    });
}

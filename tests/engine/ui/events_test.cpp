/*
 * Checks how the event system picks the object under a screen point and which handlers then hear
 * about a touch. Handler components append to one global list, g_events, and the pointer tests
 * compare what Take drains from it after stepping frames, so the order of events is pinned as well
 * as their presence. The hit tests ask for raycasts directly and send no touches. The pointer
 * tests put a Button inside a List: the button handles presses, while drag and drop events land on
 * the list, the only one of the two with handlers for them.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// Global because the handlers hold no reference to the fixture. It outlives a single test, so
// SetUp has to empty it.
std::vector<std::string> g_events;

// Records every pointer event it gets as "name:event".
class Recorder : public UIBehaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
public:
    void OnPointerEnter(PointerEventData&) override { Log("enter"); }
    void OnPointerExit(PointerEventData&) override { Log("exit"); }
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData& e) override { Log("click" + std::to_string(e.clickCount)); }

protected:
    void Log(const std::string& what) { g_events.push_back(name() + ":" + what); }
};

// Inherits the press handlers too, so the list could log down, up and click itself. That no
// List:down is expected shows that a press stops at the button.
class DragRecorder : public Recorder,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler {
public:
    void OnInitializePotentialDrag(PointerEventData&) override { Log("initDrag"); }
    void OnBeginDrag(PointerEventData&) override { Log("beginDrag"); }
    void OnDrag(PointerEventData& e) override { Log("drag"); }
    void OnEndDrag(PointerEventData&) override { Log("endDrag"); }
    void OnDrop(PointerEventData&) override { Log("drop"); }
};

// Turns down every location, so its object takes no hits while this component is enabled.
class Refuse : public UIBehaviour, public ICanvasRaycastFilter {
public:
    bool IsRaycastLocationValid(glm::vec2, const Camera*) const override { return false; }
};

// Adds nothing to its base; it gives a Box something for raycasts to land on.
class PlainGraphic : public MaskableGraphic {};

class EventFixture : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        g_events.clear();
        system = MakeEventSystem();
        canvas = MakeCanvas();
    }
    GameObject* Box(const std::string& name, Transform* parent, float x, float y, float w, float h) {
        GameObject* go = MakeRect(name, parent);
        Place(go, x, y, w, h);
        go->AddComponent<PlainGraphic>();
        return go;
    }
    // The canvas rect is centred: (0, 0) in it is the screen point (667, 375).
    GameObject* Hit(glm::vec2 screen) { return system->ObjectUnderScreenPoint(screen); }
    // Copies before clearing, so a comparison sees just the events since the last Take or SetUp.
    std::vector<std::string> Take() {
        auto out = g_events;
        g_events.clear();
        return out;
    }
    EventSystem* system = nullptr;
    Canvas* canvas = nullptr;
};

using Events = std::vector<std::string>;

// The steps build on each other: each one starts from the sorting, filters and flags the previous
// ones left behind.
TEST_F(EventFixture, HitsGoToTheTopmostGraphicThroughSortingGroupsAndFilters) {
    GameObject* back = Box("Back", canvas->transform(), -300, -200, 600, 400);
    GameObject* panel = MakeRect("Panel", canvas->transform());
    Place(panel, -100, -100, 200, 200);
    auto* nested = panel->AddComponent<Canvas>();
    panel->AddComponent<GraphicRaycaster>();
    GameObject* inPanel = Box("InPanel", panel->transform(), 0, 0, 200, 200);
    GameObject* front = Box("Front", canvas->transform(), -50, -50, 100, 100);  // drawn after the panel
    glm::vec2 centre(667, 375);

    // On screen Back spans x 367 to 967, the panel 567 to 767 and Front 617 to 717. So x 667 lies
    // in all three, 587 misses Front and 417 is in Back alone.
    EXPECT_EQ(Hit(centre), front);
    EXPECT_EQ(Hit({667 - 80, 375}), inPanel);
    EXPECT_EQ(Hit({667 - 250, 375}), back);
    EXPECT_EQ(Hit({10, 10}), nullptr);
    EXPECT_EQ(inPanel->GetComponent<Graphic>()->canvas(), nested);

    // Override sorting puts the panel's canvas above its parent's graphics.
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(5);
    EXPECT_EQ(Hit(centre), inPanel);
    EXPECT_EQ(nested->sortingOrder(), 5);

    // A canvas group that does not block lets hits through to what lies below.
    auto* group = panel->AddComponent<CanvasGroup>();
    group->SetBlocksRaycasts(false);
    EXPECT_EQ(Hit(centre), front);
    group->SetBlocksRaycasts(true);
    EXPECT_EQ(Hit(centre), inPanel);

    // A raycast filter that refuses; then a graphic that is no raycast target.
    Refuse* refuse = inPanel->AddComponent<Refuse>();
    EXPECT_EQ(Hit(centre), front);
    refuse->SetEnabled(false);
    EXPECT_EQ(Hit(centre), inPanel);
    inPanel->GetComponent<Graphic>()->SetRaycastTarget(false);
    EXPECT_EQ(Hit(centre), front);

    // Inactive objects and disabled canvases take no hits.
    front->SetActive(false);
    // InPanel is still no raycast target from the step before, so with Front gone the hit falls
    // through to Back.
    EXPECT_EQ(Hit(centre), back);
    canvas->SetEnabled(false);
    EXPECT_EQ(Hit(centre), nullptr);
}

TEST_F(EventFixture, RaycastAllOrdersHitsOfAllRaycastersBestFirst) {
    GameObject* a = Box("A", canvas->transform(), -100, -100, 200, 200);
    GameObject* b = Box("B", a->transform(), 50, 50, 100, 100);
    Canvas* other = MakeCanvas("Other");
    // C is made last but sorts below the first canvas, so it has to come last in the results.
    other->SetSortingOrder(-1);
    GameObject* c = Box("C", other->transform(), -100, -100, 200, 200);
    PointerEventData data(system);
    data.position = {667, 375};
    std::vector<RaycastResult> results;
    system->RaycastAll(data, results);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].gameObject.get(), b);
    EXPECT_EQ(results[1].gameObject.get(), a);
    EXPECT_EQ(results[2].gameObject.get(), c);
    // Within one canvas the child is drawn after its parent and has the greater depth.
    EXPECT_GT(results[0].depth, results[1].depth);
}

class PointerEvents : public EventFixture {
protected:
    void SetUp() override {
        EventFixture::SetUp();
        list = Box("List", canvas->transform(), -300, -200, 600, 400);
        list->AddComponent<DragRecorder>();
        // Child positions count from the parent's lower-left corner: the button spans 100 to 300
        // by 100 to 200 in the list, which puts its centre at (200, 150).
        button = Box("Button", list->transform(), 100, 100, 200, 100);
        button->AddComponent<Recorder>();
    }
    // The button's centre on screen.
    glm::vec2 ButtonPoint() const { return {667 - 300 + 200, 375 - 200 + 150}; }
    GameObject* list = nullptr;
    GameObject* button = nullptr;
};

TEST_F(PointerEvents, TapPressesAndClicksTheButton) {
    glm::vec2 p = ButtonPoint();
    input().BeginTouch(0, p);
    Step();
    // Enter reaches the button and its parent, while down goes to the nearest handler only. The
    // button has no drag handlers, so initDrag passes up to the list.
    EXPECT_EQ(Take(), (Events{"Button:enter", "List:enter", "Button:down", "List:initDrag"}));
    EXPECT_TRUE(system->IsPointerOverGameObject(0));
    input().EndTouch(0, p);
    Step();
    // A touch leaves on release: the exit goes to the first exit handler only.
    EXPECT_EQ(Take(), (Events{"Button:up", "Button:click1", "Button:exit"}));
    EXPECT_FALSE(system->IsPointerOverGameObject(0));
}

TEST_F(PointerEvents, DragPastTheThresholdReleasesThePressAndCancelsTheClick) {
    glm::vec2 p = ButtonPoint();
    input().BeginTouch(0, p);
    Step();
    Take();
    input().MoveTouch(0, p + glm::vec2(6, 0));  // 6 px: below the 10 px threshold
    Step();
    EXPECT_EQ(Take(), Events{});
    input().MoveTouch(0, p + glm::vec2(6, 8));  // exactly 10 px from the press
    Step();
    // The distance is sqrt(36 + 64) = 10, so reaching the threshold is enough. The button loses
    // its press between the start of the drag and the first drag event.
    EXPECT_EQ(Take(), (Events{"List:beginDrag", "Button:up", "List:drag"}));
    input().MoveTouch(0, p + glm::vec2(30, 8));
    Step();
    EXPECT_EQ(Take(), (Events{"List:drag"}));
    input().EndTouch(0, p + glm::vec2(30, 8));
    Step();
    // The finger is still over the button, 30 px right of its centre, but the drop goes up to the
    // list, which handles it. No up or click follows, since the press already ended when the drag
    // began.
    EXPECT_EQ(Take(), (Events{"List:drop", "List:endDrag", "Button:exit"}));
}

TEST_F(PointerEvents, DragBelowTheThresholdStillClicks) {
    glm::vec2 p = ButtonPoint();
    input().BeginTouch(0, p);
    // About 7.1 px from the press. All three touch phases are queued before the first frame runs,
    // and the expected events show that none is lost.
    input().MoveTouch(0, p + glm::vec2(5, 5));
    input().EndTouch(0, p + glm::vec2(5, 5));
    Step(3);
    EXPECT_EQ(Take(), (Events{"Button:enter", "List:enter", "Button:down", "List:initDrag", "Button:up", "Button:click1",
                              "Button:exit"}));
}

TEST_F(PointerEvents, ReleaseAwayFromThePressedObjectDoesNotClick) {
    list->GetComponent<DragRecorder>()->SetEnabled(false);
    glm::vec2 p = ButtonPoint();
    // The touch travels about 626 px, so the usual threshold would make it a drag. Raising it
    // leaves the release point as the sole reason for the missing click.
    system->SetPixelDragThreshold(1000);
    input().BeginTouch(0, p);
    input().MoveTouch(0, {20, 20});
    input().EndTouch(0, {20, 20});
    Step(3);
    // The button still gets its up after the pointer has left it. The list's recorder is disabled
    // and logs nothing.
    EXPECT_EQ(Take(), (Events{"Button:enter", "Button:down", "Button:exit", "Button:up"}));
}

}  // namespace

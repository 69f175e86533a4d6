// Hand cards: the axis rule that decides whether a drag is the card's or the list's, a card
// dragged onto a drop target through the event system, clicks passed to what lies beneath,
// drop targets that ignore a card only scrolling, self-dragging cards; and the effect player's
// flight along its curve and its interruption.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "tests/widgets/list_fixture.h"
#include "ui/delay_components.h"
#include "widgets/effect_player.h"
#include "widgets/hand_cards.h"
#include "widgets/re_scroll_rect.h"

namespace {

using engine::GameObject;

// Logs the submit and click events it receives.
class Recorder : public engine::Behaviour, public engine::ISubmitHandler, public engine::IPointerClickHandler {
public:
    std::vector<std::string>* log = nullptr;
    void OnSubmit(engine::BaseEventData&) override { log->push_back("submit"); }
    void OnPointerClick(engine::PointerEventData&) override { log->push_back("click"); }
};

// Target and card callbacks write into one log, so a test can check the order across both objects.
// The canvas centre is screen (667, 375); the list spans y 275 to 475 around it, clear of the
// target, which starts at 575.
class HandCards : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        view = MakeView<ReScrollRect>("Hand", {600, 200});
        view->vertical = false;
        // Twice the view's width of 600, which leaves 600 units of sideways scrolling for a drag
        // the card turns down.
        RT(view->content()->gameObject())->SetSizeDelta({1200, 200});
        target = MakeRect("Target", canvas->transform());
        Place(target, -100, 200, 200, 100);  // screen (567, 575) to (767, 675)
        target->AddComponent<engine::Image>();
        drop = target->AddComponent<DropHandCard>();
        glow = MakeRect("Glow", target->transform());
        drop->receivingObject = engine::Ref<GameObject>(glow);
        drop->GetDropFun = [this](int a, int b) { log.push_back("drop " + std::to_string(a) + " " + std::to_string(b)); };
        drop->OnPointerEnterFun = [this](int a, int) { log.push_back("enter " + std::to_string(a)); };
        Step();
    }
    // A card at the list's centre: view / content / slot / card.
    DragHandCard* MakeCard(const std::string& name) {
        GameObject* slot = MakeRect(name + "Slot", view->content());
        RT(slot)->SetAnchorMin({0, 1});
        RT(slot)->SetAnchorMax({0, 1});
        // Half the view's 600 x 200 in from the content's top-left corner, so an unscrolled list
        // shows the card at screen (667, 375), where the drags start.
        RT(slot)->SetAnchoredPosition({300, -100});
        GameObject* go = MakeRect(name, slot->transform());
        RT(go)->SetSizeDelta({100, 150});
        go->AddComponent<engine::Image>();
        auto* card = go->AddComponent<DragHandCard>();
        // Two different numbers, so that "drop 7 9" in the log also proves the order in which the
        // parameters arrive.
        card->DragParam = 7;
        card->DropParam = 9;
        card->DragEndFun = [this](int a, int) { log.push_back("end " + std::to_string(a)); };
        Step();
        return card;
    }
    // Plays a whole touch: press at the first point, one frame per further point, release at the
    // last. The path must not be empty; a single point gives a press and release without movement.
    void Drag(const std::vector<glm::vec2>& path) {
        input().BeginTouch(0, path.front());
        Step();
        for (size_t i = 1; i < path.size(); ++i) {
            input().MoveTouch(0, path[i]);
            Step();
        }
        input().EndTouch(0, path.back());
        Step();
    }

    ReScrollRect* view = nullptr;
    GameObject* target = nullptr;
    GameObject* glow = nullptr;
    DropHandCard* drop = nullptr;
    std::vector<std::string> log;
};

// With only one axis allowed, travel on the other axis decides first: for a vertical card, 2
// sideways refuses the drag even beside 5 upwards, while 1.5 beside 1 passes. Travel along the
// card's own axis can also be too short, as 0.5 is. With neither axis allowed, no distance helps.
TEST_F(HandCards, TheAxisRuleDecidesWhoseDragItIs) {
    DragHandCard* card = MakeCard("Card");
    struct Case {
        bool x, y;
        glm::vec2 travel;
        bool cards;
    };
    for (Case c : {Case{true, true, {0, 0}, true}, Case{false, true, {2, 5}, false}, Case{false, true, {1.5f, 1}, true},
                   Case{false, true, {0, 0.5f}, false}, Case{true, false, {3, 2}, false}, Case{true, false, {1, 1.9f}, true},
                   Case{false, false, {9, 9}, false}}) {
        card->isDragX = c.x;
        card->isDragY = c.y;
        // AxisAllows takes a position, not a travel, so the start is set by hand and the travel
        // added to it below.
        card->beginPos = {100, 100};
        EXPECT_EQ(card->AxisAllows(glm::vec2(100, 100) + c.travel), c.cards) << c.x << c.y << " travel " << c.travel.x << "," << c.travel.y;
    }
}

TEST_F(HandCards, ACardDroppedOnTheTargetReportsAndItsCopyGoes) {
    DragHandCard* card = MakeCard("Card");
    GameObject* icon = nullptr;
    card->DragBeginFun = [&](int, int, GameObject* go) { icon = go; };
    const glm::vec2 start(667, 375);
    const float listX = view->content()->localPosition().x;
    // The points climb from y 375 through 415 and 495 to 625. Only the last lies on the target, so
    // the log holds a single enter, and the release there gives the drop before the end.
    Drag({start, start + glm::vec2(0, 40), start + glm::vec2(0, 120), start + glm::vec2(0, 250)});
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon, card->gameObject()) << "a copy follows the pointer";
    EXPECT_EQ(log, (std::vector<std::string>{"enter 7", "drop 7 9", "end 7"}));
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FALSE(card->m_DraggingIcon);
    // One more frame passes before the children are counted, which leaves room for a deferred
    // destroy.
    Step();
    EXPECT_EQ(card->transform()->children().size(), 0u) << "the copy, a child of the card, is gone";
    EXPECT_EQ(view->content()->localPosition().x, listX) << "the list did not scroll";
}

TEST_F(HandCards, AVerticalOnlyCardLeavesSidewaysDragsToTheListAndLightsNothing) {
    DragHandCard* card = MakeCard("Card");
    card->isDragX = false;
    card->hasScroll = true;
    const glm::vec2 start(667, 375);
    const float listX = view->content()->localPosition().x;
    std::vector<glm::vec2> path{start};
    // Each step goes 40 sideways as well as 40 up, so the diagonal is far beyond the sideways
    // travel a vertical card tolerates.
    for (int i = 1; i <= 6; ++i) path.push_back(start + glm::vec2(-40.0f * float(i), 40.0f * float(i)));
    Drag(path);
    // A loose bound: the pointer moves 240 to the left in all, and only the fact that the content
    // followed matters.
    EXPECT_LT(view->content()->localPosition().x, listX - 50) << "the list scrolled";
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(card->isCanDrag);

    // A drop target hovered by a card that only scrolls stays dark.
    engine::PointerEventData e(engine::EventSystem::current());
    // The drag above passes left of the target: at the target's lower edge, y 575, it is already
    // at x 467, and the target starts at 567. The handlers are therefore called directly, with
    // pointerDrag naming the card.
    e.pointerDrag = engine::Ref<GameObject>(card->gameObject());
    drop->OnPointerEnter(e);
    drop->OnDrop(e);
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_TRUE(log.empty());
}

TEST_F(HandCards, ASelfDraggingCardIsDestroyedAfterItsEndCallback) {
    DragHandCard* card = MakeCard("Card");
    card->isSelf = true;
    card->hasScroll = true;
    engine::Ref<GameObject> self(card->gameObject());
    bool aliveAtEnd = false;
    // Replaces the logging callback from MakeCard. The reference turns false once the object is
    // destroyed, so reading it here shows whether the card outlives its own callback.
    card->DragEndFun = [&](int, int) { aliveAtEnd = bool(self); };
    const glm::vec2 start(667, 375);
    // Released at y 455, short of the target, so the card goes even without a drop.
    Drag({start, start + glm::vec2(0, 40), start + glm::vec2(0, 80)});
    EXPECT_TRUE(aliveAtEnd);
    Step();
    EXPECT_FALSE(self);
}

TEST_F(HandCards, AClickReachesWhatLiesBeneathBeforeTheCardsCallback) {
    GameObject* below = MakeRect("Below", canvas->transform());
    Place(below, -100, -100, 200, 200);
    below->AddComponent<engine::Image>();
    below->AddComponent<Recorder>()->log = &log;
    GameObject* go = MakeRect("Card", canvas->transform());
    // Created after Below and within its area, so the card lies on top and takes the touch at the
    // centre.
    Place(go, -50, -50, 100, 100);
    go->AddComponent<engine::Image>();
    auto* card = go->AddComponent<ClickHandCard>();
    GameObject* highlight = MakeRect("Highlight", go->transform());
    card->receivingObject = engine::Ref<GameObject>(highlight);
    card->OnPointerClickParam1 = 3;
    card->OnPointerClickFun = [this](int a, int) { log.push_back("card " + std::to_string(a)); };
    // The receiver was assigned after the component had been added to an active object. Switching
    // the object off and on runs the enable step again with the receiver known, which leaves the
    // highlight off.
    card->gameObject()->SetActive(false);
    card->gameObject()->SetActive(true);
    EXPECT_FALSE(highlight->activeSelf());
    Step();
    input().BeginTouch(0, {667, 375});
    Step();
    EXPECT_TRUE(highlight->activeSelf());
    input().EndTouch(0, {667, 375});
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"submit", "click", "card 3"}));
}

class EffectPlayerTest : public widgets_testing::ListFixture {
protected:
    EffectPlayer* Make(glm::vec3 origin) {
        GameObject* go = GameObject::Create("Flyer");
        go->transform()->SetPosition(origin);
        GameObject* icon = GameObject::Create("Image_Icon");
        icon->transform()->SetParent(go->transform(), false);
        hold = GameObject::Create("Hold");
        move = GameObject::Create("Move");
        high = GameObject::Create("High");
        high->AddComponent<DelayTimeRemove>();
        via = GameObject::Create("Via");
        via->transform()->SetPosition({15, 10, 0});
        to = GameObject::Create("To");
        to->transform()->SetPosition({20, 0, 0});
        // Made inactive, set up, then woken as a template clone would be.
        go->SetActive(false);
        auto* player = go->AddComponent<EffectPlayer>();
        player->holdEffect = engine::Ref<GameObject>(hold);
        player->moveEffect = engine::Ref<GameObject>(move);
        player->highlightEffect = engine::Ref<GameObject>(high);
        player->intervalTrans = engine::Ref<engine::Transform>(via->transform());
        player->toTrans = engine::Ref<engine::Transform>(to->transform());
        // Waking builds the curve, so every reference must be set before this line; the first test
        // finds all 20 points without a frame having passed.
        go->SetActive(true);
        return player;
    }
    GameObject *hold = nullptr, *move = nullptr, *high = nullptr, *via = nullptr, *to = nullptr;
};

TEST_F(EffectPlayerTest, HoldsThenFliesTwentyPointsEndingOnTheDestination) {
    EffectPlayer* player = Make({10, 0, 0});
    ASSERT_EQ(player->points.size(), 20u);
    to->transform()->SetPosition({99, 99, 0});  // the curve was fixed at creation
    EXPECT_EQ(player->points.back(), glm::vec3(20, 0, 0));
    EXPECT_FALSE(hold->activeSelf());

    player->PlayEffect(1, 2, 3, 2.0f, 0.5f, 0.5f);
    EXPECT_TRUE(hold->activeSelf());
    int held = 0;
    // The cap of 60 frames makes a play that never leaves the hold fail instead of hanging. At 60
    // frames a second the hold of 0.5 s takes about 30, and the tolerance is little more than one
    // frame.
    for (; held < 60 && !move->activeSelf(); ++held) Step();
    EXPECT_NEAR(float(held) / 60, 0.5f, 0.02f);
    EXPECT_FALSE(hold->activeSelf());
    Step(6);  // 0.1 s into the flight: about the first point
    EXPECT_LT(glm::distance(player->transform()->position(), player->points[0]), 0.3f);
    // A flight of 2 s over 20 points spends 0.1 s, or 6 frames, on each; about 114 frames remain
    // here, well inside the cap.
    for (int i = 0; i < 200 && !high->activeSelf(); ++i) Step();
    EXPECT_TRUE(high->activeSelf());
    EXPECT_EQ(player->transform()->position(), glm::vec3(20, 0, 0));
    // 33 frames are 0.55 s, just past the 0.5 s of the highlight, after which the player switches
    // itself off and returns to its origin.
    Step(33);
    EXPECT_TRUE(player->isPlayFinish);
    EXPECT_FALSE(player->gameObject()->activeSelf());
    EXPECT_EQ(player->transform()->position(), glm::vec3(10, 0, 0));
}

// An origin of exactly zero counts as no home, so in the second round the player stays where it
// was when disabled.
TEST_F(EffectPlayerTest, ADisableInTheHoldStopsThePlayAndReturnsHomeUnlessHomeIsZero) {
    for (glm::vec3 origin : {glm::vec3(10, 0, 0), glm::vec3(0)}) {
        EffectPlayer* player = Make(origin);
        player->PlayEffect(0, 0, 0, 2.0f, 0.5f, 0.5f);
        Step(10);
        // The flight has not begun after 10 frames, so the player is moved by hand; otherwise a
        // return home could not be told from never having left.
        player->transform()->SetPosition({4, 4, 0});
        player->gameObject()->SetActive(false);
        EXPECT_TRUE(player->isHideByOthers);
        EXPECT_FALSE(hold->activeSelf());
        EXPECT_EQ(player->transform()->position(), origin == glm::vec3(0) ? glm::vec3(4, 4, 0) : origin);
        // 240 frames are 4 s, longer than the whole play of 3 s, so a play that survived the
        // disable would have shown its later effects by now.
        Step(240);
        EXPECT_FALSE(move->activeSelf());
        EXPECT_FALSE(high->activeSelf());
        EXPECT_FALSE(player->isPlayFinish);
    }
}

}  // namespace

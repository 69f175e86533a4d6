// Mesh effects, size components, queued and timed displays, the expression converter and sprite
// numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/render/texture.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/ui_tools.h"
#include "widgets/calculator.h"
#include "widgets/mesh_effects.h"
#include "widgets/size_components.h"
#include "widgets/timed_displays.h"
#include "widgets/ui_image_text.h"
#include "widgets/widget_types.h"

namespace {

using engine::Color;
using engine::Color32;

// Common base for the widget tests below. Many of them build their object inactive, set its fields
// and then activate it, so that the component's first enable already sees the final settings.
class SmallWidgetsTest : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // Makes the widget types known by name, which the test that builds from a JSON template
        // relies on.
        RegisterWidgetTypes();
        canvas = MakeCanvas();
    }
    void TearDown() override {
        // The sprite hooks in these tests capture local variables by reference, so a hook left
        // installed would point at variables that no longer exist.
        UITools::SpriteSource() = nullptr;
        UIFixture::TearDown();
    }
    // Without a parent the object goes directly under the canvas.
    engine::GameObject* Rect(const std::string& name, glm::vec2 size, engine::Transform* parent = nullptr) {
        engine::GameObject* go = MakeRect(name, parent ? parent : canvas->transform());
        RT(go)->SetSizeDelta(size);
        return go;
    }
    engine::Canvas* canvas = nullptr;
};

// ---- Gradient ----

TEST_F(SmallWidgetsTest, GradientGlobalRefusesDiagonalsAndSparesTaggedColours) {
    auto* go = Rect("Text", {400, 100});
    auto* text = go->AddComponent<engine::Text>();
    text->SetText("ab\n<color=#00ff00>c</color>d");
    auto* g = go->AddComponent<Gradient>();
    // The mode is left at its default here, which is the global one. A diagonal is not supported
    // there, and building the mesh changes the field itself to Vertical, as the first check shows.
    g->gradientDir = Gradient::GradientDir::DiagonalLeftToRight;
    g->vertex1 = Color(1, 0, 0, 1);
    g->vertex2 = Color(0, 0, 1, 1);
    Step();
    text->Rebuild();
    EXPECT_EQ(g->gradientDir, Gradient::GradientDir::Vertical);
    const auto& m = text->mesh().vertices;
    EXPECT_EQ(m[0].color, Color32(255, 0, 0, 255));  // top of the mesh: vertex1
    // The tagged "c" keeps its own green; the bottom of the last line is vertex2.
    bool green = false;
    // One matching vertex is enough: it shows that the gradient skipped a glyph whose colour
    // differs from the text's own.
    for (const auto& v : m) green |= v.color == Color32(0, 255, 0, 255);
    EXPECT_TRUE(green);
    // The second vertex from the end is the bottom-right corner of "d", the last glyph on the
    // lowest line.
    EXPECT_EQ(m[m.size() - 2].color, Color32(0, 0, 255, 255));
}

TEST_F(SmallWidgetsTest, GradientLocalToleratesByteColoursGlobalComparesExactly) {
    for (auto mode : {Gradient::GradientMode::Local, Gradient::GradientMode::Global}) {
        auto* go = Rect("Img", {100, 100});
        auto* image = go->AddComponent<engine::Image>();
        // 0.5 has no exact byte value: 127 / 255 is about 0.498 and 128 / 255 about 0.502. Turned
        // back into a float, the vertex colour is therefore near the image's colour but not equal
        // to it.
        image->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
        auto* g = go->AddComponent<Gradient>();
        g->gradientMode = mode;
        // Both ends are black, so a vertex the gradient touches changes colour wherever it lies.
        g->vertex1 = g->vertex2 = Color(0, 0, 0, 1);
        Step();
        image->SetVerticesDirty();
        image->Rebuild();
        Color32 grey = Color32::From(Color(0.5f, 0.5f, 0.5f, 1));
        bool tinted = image->mesh().vertices[0].color != grey;
        // The local mode accepts the near match and tints the vertex; the global mode compares
        // exactly, takes the vertex for one with a colour of its own and leaves it.
        EXPECT_EQ(tinted, mode == Gradient::GradientMode::Local);
        engine::DestroyImmediate(go);
    }
}

TEST_F(SmallWidgetsTest, GradientLocalCornersFollowTheDirection) {
    auto* go = Rect("Text", {400, 100});
    auto* text = go->AddComponent<engine::Text>();
    text->SetText("a");
    auto* g = go->AddComponent<Gradient>();
    g->gradientMode = Gradient::GradientMode::Local;
    g->vertex1 = Color(1, 1, 1, 1);
    g->vertex2 = Color(0, 0, 0, 1);
    // H is halfway between white and black. The comparison below allows a difference of 1, so
    // rounding to 127 or 128 both pass.
    const uint8_t W = 255, B = 0, H = 127;
    // The corners follow the text quad: top-left, top-right, bottom-right, bottom-left. Left to
    // right runs from white at the top-left to black at the bottom-right, with the two other
    // corners halfway; right to left starts at the top-right.
    struct Case {
        Gradient::GradientDir dir;
        uint8_t corners[4];
    } cases[] = {{Gradient::GradientDir::Vertical, {W, W, B, B}},
                 {Gradient::GradientDir::Horizontal, {W, B, B, W}},
                 {Gradient::GradientDir::DiagonalLeftToRight, {W, H, B, H}},
                 {Gradient::GradientDir::DiagonalRightToLeft, {H, W, H, B}}};
    Step();
    for (const Case& c : cases) {
        g->gradientDir = c.dir;
        // The direction is a plain field, so changing it does not tell the text to rebuild.
        // Without this line the loop could read the colours of the previous case.
        text->SetVerticesDirty();
        text->Rebuild();
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(text->mesh().vertices[size_t(k)].color.r, c.corners[k], 1) << int(c.dir) << " corner " << k;
    }
}

// ---- UIImageMirror ----

TEST_F(SmallWidgetsTest, MirrorDrawsTheLeftHalfTwice) {
    auto* go = Rect("Img", {100, 50});
    auto* image = go->AddComponent<engine::Image>();
    go->AddComponent<UIImageMirror>()->_direction = UIImageMirror::MirrorDir::Horizontal;
    image->SetVerticesDirty();
    image->Rebuild();
    const auto& mesh = image->mesh();
    // The mirrored half shares the middle edge with the first, so it adds two vertices to the
    // four. Two quads need 2 * 6 = 12 indices.
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.indices.size(), 12u);
    // Vertices 0..3 fill the left half; 4 and 5 mirror 0 and 1 onto the right edge.
    EXPECT_FLOAT_EQ(mesh.vertices[0].position.x, -50);
    EXPECT_FLOAT_EQ(mesh.vertices[2].position.x, 0);
    EXPECT_FLOAT_EQ(mesh.vertices[4].position.x, 50);
    // The same texture coordinate at the opposite edge is what makes the right half a mirror
    // image.
    EXPECT_EQ(mesh.vertices[4].uv0, mesh.vertices[0].uv0);
    EXPECT_FLOAT_EQ(mesh.vertices[5].position.y, mesh.vertices[1].position.y);

    // Mirrors along both axes: a grid of 3 x 3 shared vertices makes four quads, hence 9 vertices
    // and 24 indices.
    go->GetComponent<UIImageMirror>()->_direction = UIImageMirror::MirrorDir::Quater;
    image->SetVerticesDirty();
    image->Rebuild();
    EXPECT_EQ(image->mesh().vertices.size(), 9u);
    EXPECT_EQ(image->mesh().indices.size(), 24u);
    EXPECT_FLOAT_EQ(image->mesh().vertices[8].position.y, 25);  // mirror of vertex 4 along y
}

// ---- ShrinkText ----

TEST_F(SmallWidgetsTest, ShrinkTextTakesTheLargestSizeThatFits) {
    const std::string words = "the quick brown fox jumps over the lazy dog again and again";
    // Lays the words out at a fixed size, without the component, and reports whether the generator
    // shows them to the last character.
    auto fits = [&](int size, glm::vec2 rect) {
        engine::TextGenerator gen;
        engine::TextGenerationSettings s;
        s.font = engine::Font::GetDefault();
        s.fontSize = size;
        s.generationExtents = rect;
        gen.Populate(words, s);
        return gen.characterCountVisible() == int(words.size());
    };
    // The box where 24 is the first size from 30 down that shows every character.
    glm::vec2 rect(0.0f);
    // Searches for the box height instead of fixing it, since it depends on the font's metrics.
    // The height found shows everything at 24 but not at 25, so 24 is the size the component has
    // to choose.
    for (float h = 40; h < 400 && rect == glm::vec2(0.0f); h += 1)
        if (fits(24, {300, h}) && !fits(25, {300, h})) rect = {300, h};
    ASSERT_NE(rect, glm::vec2(0.0f));
    auto* go = Rect("Text", rect);
    auto* t = go->AddComponent<ShrinkText>();
    t->SetResizeTextForBestFit(true);
    // The range of 20 to 30 has 24 well inside it, so the right answer cannot come from stopping
    // at either end.
    t->SetResizeTextMaxSize(30);
    t->SetResizeTextMinSize(20);
    t->SetText(words);
    t->Rebuild();
    EXPECT_EQ(t->cachedTextGenerator().characterCountVisible(), int(words.size()));
    engine::TextGenerator at24;
    // Takes the component's own settings and pins the size to 24 with best fit off. An equal line
    // count then shows that the component laid its text out as size 24 does.
    engine::TextGenerationSettings s = t->GetGenerationSettings(rect);
    s.fontSize = 24;
    s.resizeTextForBestFit = false;
    at24.Populate(words, s);
    EXPECT_EQ(t->VisibleLines, at24.lineCount());
    // With a single line the comparison above would say little, so the text has to wrap.
    EXPECT_GT(t->VisibleLines, 1);
}

// ---- TextAlphaAdapter ----

TEST_F(SmallWidgetsTest, ColourTagsFollowTheTextAlpha) {
    auto* go = Rect("Text", {300, 50});
    auto* t = go->AddComponent<engine::Text>();
    t->SetColor(Color(1, 1, 1, 0.5f));
    t->SetText("<color=#FF0000>a</color> <color=#FF0000>b</color>");
    go->AddComponent<TextAlphaAdapter>();
    Step();
    // 0.5 * 255 = 127.5 is cut to 127, which is 7f. Both tags change, not just the first.
    EXPECT_EQ(t->text(), "<color=#FF00007f>a</color> <color=#FF00007f>b</color>");
    t->SetColor(Color(1, 1, 1, 1));
    Step();
    // The tag already had an alpha from the step before; it is replaced, not appended a second
    // time.
    EXPECT_EQ(t->text(), "<color=#FF0000ff>a</color> <color=#FF0000ff>b</color>");
    t->SetColor(Color(1, 1, 1, 0.05f));
    Step();
    // 0.05 * 255 = 12.75 is cut to 12, written as 0c. The leading zero matters, because a single
    // digit would not make a valid eight-digit colour.
    EXPECT_EQ(t->text(), "<color=#FF00000c>a</color> <color=#FF00000c>b</color>");
    t->SetColor(Color(1, 1, 1, 0));
    Step();
    EXPECT_EQ(t->text(), "<color=#FF000000>a</color> <color=#FF000000>b</color>");
}

// ---- size components ----

TEST_F(SmallWidgetsTest, PreferredAutoSizeSumsActiveContentPlusOffset) {
    auto* root = Rect("Root", {10, 10});
    // Kept inactive while the children and fields are set, so the size is worked out on activation
    // from the complete object. The checks follow without a Step.
    root->SetActive(false);
    Rect("Icon", {40, 40}, root->transform())->AddComponent<engine::Image>();
    // Far larger than the rest, so that counting an inactive child by mistake would show at once.
    auto* hidden = Rect("Hidden", {500, 500}, root->transform());
    hidden->AddComponent<engine::Image>();
    hidden->SetActive(false);
    auto* label = Rect("Label", {100, 30}, root->transform())->AddComponent<engine::Text>();
    label->SetText("size me");
    auto* size = root->AddComponent<PreferredAutoSize>();
    size->FindImage = size->FindText = true;
    size->ApplyWidth = true;
    size->DefaultSize = {0, 50};
    size->Offset = {10, 0};
    root->SetActive(true);
    // The icon's 40, the label's preferred width and the offset of 10 replace the root's own
    // width. The label counts with its preferred width, not the 100 of its rect.
    EXPECT_FLOAT_EQ(RT(root)->sizeDelta().x, 40 + label->preferredWidth() + 10);
    // Only the width is applied from the content; the height is the default of 50.
    EXPECT_FLOAT_EQ(RT(root)->sizeDelta().y, 50);
}

// A screen twice the reference size: the UI root reads scales of 2.
class DoubleScreenTest : public SmallWidgetsTest {
protected:
    void Customize(engine::DeviceProfile& p) override {
        p.screenWidth = 2 * UIManager::ManualWidth;
        p.screenHeight = 2 * UIManager::ManualHeight;
    }
};

TEST_F(DoubleScreenTest, DragMovesByScreenPixelsOverTheScaleOnRow60AndReturns) {
    ASSERT_TRUE(UIManager::GetInst());
    // The scale is read after a frame has run, and the assert below makes sure it is 2 before the
    // drag figures rely on it.
    Step();
    ASSERT_FLOAT_EQ(UIManager::ScreenWidthScale(), 2);
    auto* go = Rect("Card", {50, 50});
    go->transform()->SetLocalPosition({10, 20, 0});
    auto* drag = go->AddComponent<MyDragObject>();
    std::vector<glm::vec3> ups;
    drag->DragUpFunc = [&](glm::vec3 p) { ups.push_back(p); };
    int destroyed = 0, mouseUps = 0;
    drag->DestroyFunc = [&](auto, auto) { ++destroyed; };
    drag->MouseUpFunc = [&](auto) { ++mouseUps; };
    engine::PointerEventData e(nullptr);
    drag->OnBeginDrag(e);
    e.delta = {100, 0};
    drag->OnDrag(e);
    // 100 screen pixels over a scale of 2 are 50 units, so x goes from 10 to 60. While dragged the
    // object lies on row 60 whatever its own y was.
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(60, 60, 0));
    drag->OnEndDrag(e);
    drag->OnPointerUp(e);
    // The callback gets the dragged x of 60 with the original y of 20, not row 60. Afterwards the
    // object is back at its starting place.
    EXPECT_EQ(ups, std::vector<glm::vec3>{glm::vec3(60, 20, 0)});
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(10, 20, 0));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(mouseUps, 0);  // the end of the drag came first
    // Disabling and enabling clears the memory of the finished drag, so the next pointer-up counts
    // as a plain one and reaches MouseUpFunc.
    go->SetActive(false);
    go->SetActive(true);
    drag->OnPointerUp(e);
    EXPECT_EQ(mouseUps, 1);
}

// ---- queued and timed displays ----

TEST_F(SmallWidgetsTest, DisplayOneByOneKeepsTheMinimumInterval) {
    auto* itemTemplate = Rect("Item", {10, 10});
    itemTemplate->SetActive(false);
    auto* host = Rect("Host", {100, 100});
    // The host stays inactive until prefab and interval are set, so the component starts up with
    // both.
    host->SetActive(false);
    auto* d = host->AddComponent<UIDisplayOneByOne>();
    d->Prefab = engine::Ref<engine::GameObject>(itemTemplate);
    d->MiniInterval = 1;
    host->SetActive(true);
    std::vector<std::pair<float, engine::GameObject*>> shown;
    // Records time and object for each show, so the test can check the spacing and also whether an
    // object was used again.
    d->OnShowItem = [&](engine::GameObject* item) { shown.emplace_back(engine::Time::time(), item); };
    Step(30, 0.1f);  // the first show is compared with game time 0
    float t0 = engine::Time::time();
    d->ShowOne();
    d->ShowOne();
    d->ShowOne();
    Step(40, 0.1f);
    // Three requests in the same frame are queued: the first shows at once, the others 1 s and 2 s
    // later. The tolerance of 0.11 covers one step of 0.1 s.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NEAR(shown[0].first - t0, 0, 1e-4);
    EXPECT_NEAR(shown[1].first - t0, 1, 0.11);
    EXPECT_NEAR(shown[2].first - t0, 2, 0.11);
    // The pool may hand the same object out again. So the first item must be inactive, unless it
    // is also the one now shown.
    EXPECT_FALSE(shown[0].second->activeSelf() && shown[0].second != shown[2].second);
    EXPECT_EQ(d->current(), shown[2].second);
    EXPECT_EQ(d->pool()->GetActiveCount(), 1);
    // A lone request 0.3 s after a show waits out the rest of the interval.
    d->AutoRecycleTime = 2;
    // By now more than the interval has passed since the third show, so the next request is shown
    // within the call and the count is 4 without a Step.
    Step(7, 0.1f);
    d->ShowOne();
    ASSERT_EQ(shown.size(), 4u);
    // 0.3 s after that show a new request has to wait the remaining 0.7 s, and the 12 steps below
    // leave enough time for it.
    Step(3, 0.1f);
    d->ShowOne();
    Step(12, 0.1f);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_NEAR(shown[4].first - shown[3].first, 1, 0.11);
    EXPECT_FALSE(shown[3].second->activeSelf() && shown[3].second != shown[4].second);
    Step(25, 0.1f);  // the last item recycles itself after 2 s
    // After recycling nothing is current, and the pool counts no active object.
    EXPECT_EQ(d->current(), nullptr);
    EXPECT_EQ(d->pool()->GetActiveCount(), 0);
}

TEST_F(SmallWidgetsTest, TimerCountsDownInMinutesAndSeconds) {
    // Seconds are cut, not rounded: 125.5 is 2 minutes and 5 seconds. Minutes have no upper limit,
    // so 6000 seconds read as 100 minutes instead of turning into hours.
    EXPECT_EQ(UITimer::Format(125.5f), "02 : 05");
    EXPECT_EQ(UITimer::Format(0), "00 : 00");
    EXPECT_EQ(UITimer::Format(6000), "100 : 00");
    auto* go = Rect("Timer", {100, 30});
    auto* text = go->AddComponent<engine::Text>();
    auto* timer = go->AddComponent<UITimer>();
    // One step of 0.1 s leaves about 125.5, which still reads as 02 : 05.
    timer->LeftTime = 125.6f;
    timer->AutoStart = true;
    Step(1, 0.1f);
    EXPECT_EQ(text->text(), "02 : 05");
    // 400 steps of 0.33 s are 132 s, more than is left. The timer must stop at exactly 0 and not
    // run into negative time.
    Step(400, 0.33f);
    EXPECT_EQ(timer->LeftTime, 0);
    EXPECT_EQ(text->text(), "00 : 00");
}

TEST_F(SmallWidgetsTest, TweenTextWordRevealsLetters) {
    auto* go = Rect("Word", {100, 30});
    auto* text = go->AddComponent<engine::Text>();
    // The word is set on the component before Begin, and the letters checked below show that the
    // tween Begin returns works with it.
    go->AddComponent<uTweenTextWord>()->ShowWord = "hello";
    auto* tween = uTweenTextWord::Begin(text, 0, 5, 1.0f, 0);
    // Sample sets the progress directly, without frames or time. Halfway from 0 to 5 is 2.5, and
    // three letters are expected, so the half counts up.
    tween->Sample(0.5f, false);
    EXPECT_EQ(text->text(), "hel");
    tween->Sample(1.0f, true);
    EXPECT_EQ(text->text(), "hello");
    tween->to = 9;  // beyond the word: all of it
    tween->Sample(1.0f, true);
    EXPECT_EQ(text->text(), "hello");
}

// ---- sprite numbers ----

TEST_F(SmallWidgetsTest, ImageTextRequestsOneSpritePerCharacterAndReusesPlaces) {
    std::vector<int32_t> requests;
    // Delivers the sprite within the call, so sizes can be checked straight after SetValue. The
    // test after this one covers late delivery.
    UITools::SpriteSource() = [&](int32_t type, int32_t id, std::function<void(engine::Sprite*)> cb, bool) {
        EXPECT_EQ(type, int32_t(UIConfigTypeEnum::UIOther));
        requests.push_back(id);
        cb(engine::Sprite::Create(nullptr, {0, 0, 20, 30}, {0.5f, 0.5f}, 100.0f));
    };
    auto* root = Rect("Num", {10, 30});
    root->SetActive(false);
    auto* raw = Rect("Raw", {20, 30}, root->transform())->AddComponent<engine::Image>();
    auto* numbers = root->AddComponent<UIImageText>();
    numbers->RawImg = engine::Ref<engine::Image>(raw);
    numbers->_zeroSpriteId = 100;
    numbers->_spacing = 2;
    root->SetActive(true);
    numbers->SetValue(305);
    // A digit's sprite is the zero sprite's number plus the digit: 3, 0 and 5 with a base of 100
    // give 103, 100 and 105.
    EXPECT_EQ(requests, (std::vector<int32_t>{103, 100, 105}));
    ASSERT_EQ(numbers->places().size(), 3u);
    // The digit width is read from the first place instead of being written down, so the checks
    // below hold whatever units the sprite size is turned into.
    const float w = numbers->places()[0]->preferredWidth();
    EXPECT_FLOAT_EQ(RT(root)->rect().width, 3 * w + 2 * 2);
    // The third digit's middle lies after two digits with their gaps, plus half a digit.
    EXPECT_FLOAT_EQ(numbers->places()[2]->rectTransform()->anchoredPosition().x, 2 * (w + 2) + w / 2);
    numbers->SetValue(7);
    // One digit needs one place; the two others are hidden and kept for later numbers.
    EXPECT_TRUE(numbers->places()[0]->gameObject()->activeSelf());
    EXPECT_FALSE(numbers->places()[1]->gameObject()->activeSelf());
    EXPECT_FALSE(numbers->places()[2]->gameObject()->activeSelf());
    numbers->SetValue(1234);
    // The three existing places are used again and one is added.
    EXPECT_EQ(numbers->places().size(), 4u);
    for (const auto& p : numbers->places()) EXPECT_TRUE(p->gameObject()->activeSelf());
    requests.clear();
    numbers->SetValue(-5);
    // The minus sign goes through the same sum as a digit. Its character code is 45 and that of
    // "0" is 48, so it asks for 100 - 3 = 97.
    EXPECT_EQ(requests, (std::vector<int32_t>{97, 105}));
    numbers->SetValue("");
    // The width is the digits plus one gap fewer than there are digits. With no digits that leaves
    // minus one gap of 2, so an empty value gives a negative width.
    EXPECT_FLOAT_EQ(RT(root)->rect().width, -2);
}

// Sprites that arrive frames later (their bundle not loaded yet) leave every path at the right
// size once they are in: a first number, a re-used one with narrower digits, a value replaced
// before its sprites came, and a single sprite; a number destroyed meanwhile is left alone.
TEST_F(SmallWidgetsTest, ImageTextTakesItsSizeFromSpritesThatArriveLater) {
    // Holds the deliveries back until arrive runs them, in the order in which they were asked for.
    std::vector<std::function<void()>> pending;
    UITools::SpriteSource() = [&](int32_t, int32_t id, std::function<void(engine::Sprite*)> cb, bool) {
        // Number 1 is the single icon of 48 x 40, 101 is the digit "1" and 10 wide, and the other
        // digits are 20 wide.
        const glm::vec2 size = id == 1 ? glm::vec2(48, 40) : glm::vec2(id == 101 ? 10 : 20, 30);  // "1" is narrow
        pending.push_back([cb, size] { cb(engine::Sprite::Create(nullptr, {0, 0, size.x, size.y}, {0.5f, 0.5f}, 100.0f)); });
    };
    auto arrive = [&] {
        // Empties the list before running the callbacks. A callback that asks for another sprite
        // then adds to a fresh list and does not disturb the loop.
        for (auto& deliver : std::exchange(pending, {})) deliver();
    };
    auto make = [&](const char* name) {
        auto* root = Rect(name, {10, 30});
        root->SetActive(false);
        auto* numbers = root->AddComponent<UIImageText>();
        numbers->RawImg = engine::Ref<engine::Image>(Rect("Raw", {20, 30}, root->transform())->AddComponent<engine::Image>());
        numbers->_zeroSpriteId = 100;
        numbers->_spacing = 2;
        root->SetActive(true);
        return numbers;
    };
    UIImageText* numbers = make("Num");
    auto width = [&] { return RT(numbers->gameObject())->rect().width; };

    numbers->SetValue(305);
    arrive();
    // Three digits of 20 and two gaps of 2 make 64. The third digit starts at 44, so its middle is
    // at 54.
    EXPECT_FLOAT_EQ(width(), 3 * 20 + 2 * 2);
    EXPECT_FLOAT_EQ(numbers->places()[2]->rectTransform()->anchoredPosition().x, 2 * 22 + 10);  // its middle

    numbers->SetValue(11);  // laid out with the wider digits still shown
    arrive();
    EXPECT_FLOAT_EQ(width(), 10 + 2 + 10);
    // The second digit starts at 10 + 2 = 12, and half its width of 10 puts its middle at 17.
    EXPECT_FLOAT_EQ(numbers->places()[1]->rectTransform()->anchoredPosition().x, 12 + 5);

    numbers->SetValue(7);
    numbers->SetValue(1);  // the sprite for 7 comes too, but after it was asked for
    // The sprite for 7 is delivered first and the one for 1 after it, both for the same place. The
    // final width must be that of the narrow 1.
    arrive();
    EXPECT_FLOAT_EQ(width(), 10);

    UIImageText* icon = make("Icon");
    // SetSprite takes the sprite's own number, without adding the zero sprite's base, so 1 is the
    // icon and not the digit.
    icon->SetSprite(1);
    arrive();
    EXPECT_EQ(icon->RawImg->rectTransform()->sizeDelta(), glm::vec2(48, 40));

    numbers->SetValue(99);
    // Two sprites are still outstanding when the number goes away. There is no check after arrive:
    // the test passes if the late callbacks leave the destroyed object alone.
    engine::Destroy(numbers->gameObject());
    Step();
    arrive();
}

}  // namespace

namespace {

TEST_F(SmallWidgetsTest, ResetWidthAndAdjustRotateFollowTheirContent) {
    auto* box = Rect("Box", {10, 10});
    auto* label = Rect("Label", {120, 24}, box->transform())->AddComponent<engine::Text>();
    label->SetText("label");
    auto* reset = box->AddComponent<ResetWidth>();
    reset->m_Offset = 8;
    Step();
    // 120 + 8 = 128 and 24 + 30 = 54. The second part shows that the box follows a change of the
    // label's rect on the next frame.
    EXPECT_EQ(RT(box)->sizeDelta(), glm::vec2(128, 54));  // width + offset, height + 30
    RT(label->gameObject())->SetSizeDelta({200, 24});
    Step();
    EXPECT_EQ(RT(box)->sizeDelta(), glm::vec2(208, 54));

    // A turned panel: a horizontal child's height follows the own width, a vertical child's width
    // the own height.
    auto* turned = Rect("Turned", {100, 50});
    turned->SetActive(false);
    auto* hor = Rect("Hor", {40, 20}, turned->transform());
    auto* ver = Rect("Ver", {30, 10}, turned->transform());
    auto* adjust = turned->AddComponent<AdjustRotateUIObj>();
    adjust->AddHorizontal(RT(hor));
    adjust->AddVertical(RT(ver));
    // Activated at 100 x 50 and resized afterwards, so that the component has the original sizes
    // to compare with.
    turned->SetActive(true);
    RT(turned)->SetSizeDelta({200, 100});
    Step();
    // The panel's width doubled from 100 to 200, so the child's height goes from 20 to 40 while
    // its width stays 40. In the same way the vertical child's width goes from 30 to 60 with the
    // panel's height.
    EXPECT_EQ(RT(hor)->rect().size(), glm::vec2(40, 40));
    EXPECT_EQ(RT(ver)->rect().size(), glm::vec2(60, 10));
}

TEST_F(SmallWidgetsTest, AdjustRotateTakesItsChildrenFromTheTemplate) {
    engine::GameObject* authored = engine::BuildTemplate(nlohmann::json::parse(R"({"name": "Turned",
        "rect": {"sizeDelta": [100, 50]},
        "components": [{"type": "AdjustRotateUIObj", "fields": {"horObjs": [{"uiRt": {"ref": "Hor"}}], "verObjs": [{"uiRt": {"ref": "Ver"}}]}}],
        "children": [{"name": "Hor", "rect": {"sizeDelta": [40, 20]}}, {"name": "Ver", "rect": {"sizeDelta": [30, 10]}}]})"));
    ASSERT_NE(authored, nullptr);
    // The template's references name its own children. The copy must refer to the copied "Hor" and
    // "Ver", or resizing it would change the template.
    engine::GameObject* turned = engine::Instantiate(authored, canvas->transform());
    auto* adjust = turned->GetComponent<AdjustRotateUIObj>();
    ASSERT_EQ(adjust->horObjs.size(), 1u);
    ASSERT_EQ(adjust->verObjs.size(), 1u);
    auto* hor = RT(turned->transform()->Find("Hor")->gameObject());
    auto* ver = RT(turned->transform()->Find("Ver")->gameObject());
    EXPECT_EQ(adjust->horObjs[0].uiRt.get(), hor);  // the copy's own children
    RT(turned)->SetSizeDelta({200, 100});
    Step();
    EXPECT_EQ(hor->rect().size(), glm::vec2(40, 40));
    EXPECT_EQ(ver->rect().size(), glm::vec2(60, 10));
}

TEST(Calculator, PostfixOrderByPriorityAndOneOperatorOnTwoNumbers) {
    // Equal priorities are taken from the left for "-", so "8-2-1" means (8-2)-1. For "^" they are
    // taken from the right, so "2^3^2" means 2^(3^2). Input that is not a complete expression,
    // such as "1+" or "1..2*3", gives an empty list and not a partial one, the same result as
    // empty input.
    struct Case {
        const char* infix;
        std::vector<std::string> postfix;
    } cases[] = {
        {"1+2*3", {"1", "2", "3", "*", "+"}},
        {"8-2-1", {"8", "2", "-", "1", "-"}},
        {"2^3^2", {"2", "3", "2", "^", "^"}},
        {" 10 % 4 ^ 2 / 1.5 ", {"10", "4", "2", "^", "%", "1.5", "/"}},
        {"7", {"7"}},
        {"", {}},
        {"1+", {}},
        {"+1", {}},
        {"1+x", {}},
        {"1..2*3", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Calculator::ToPostfix(c.infix), c.postfix) << c.infix;
    // -1 marks a character that is not an operator, below the lowest real priority of 0.
    EXPECT_EQ(Calculator::Priority('#'), -1);
    EXPECT_EQ(Calculator::Priority('-'), 0);
    EXPECT_EQ(Calculator::Priority('%'), 1);
    EXPECT_EQ(Calculator::Priority('^'), 2);
    EXPECT_EQ(Calculator::Calculate(7, 2, '%'), 1);
    EXPECT_EQ(Calculator::Calculate(2, 10, '^'), 1024);
    EXPECT_EQ(Calculator::Calculate(1, 4, '/'), 0.25);
    // An unknown operator gives NaN. NaN is unequal even to itself, so callers have to test with
    // isnan.
    EXPECT_TRUE(std::isnan(Calculator::Calculate(1, 2, '&')));
}

TEST_F(SmallWidgetsTest, AutoScrollTextMovesCopiesInEveryThreeSeconds) {
    auto* host = Rect("Ticker", {400, 100});
    host->SetActive(false);
    auto* content = Rect("Content", {400, 100}, host->transform());
    auto* born = Rect("Born", {1, 1}, host->transform());
    // Copies come in from 100 below and leave to 100 above, passing the height of the template
    // text in between.
    born->transform()->SetLocalPosition({0, -100, 0});
    auto* gone = Rect("Gone", {1, 1}, host->transform());
    gone->transform()->SetLocalPosition({0, 100, 0});
    auto* shown = Rect("Shown", {300, 30}, host->transform());
    auto* templateText = shown->AddComponent<engine::Text>();
    auto* ticker = host->AddComponent<UIAutoScrollText>();
    ticker->chatText = engine::Ref<engine::Text>(templateText);
    ticker->content = engine::Ref<engine::Transform>(content->transform());
    ticker->bornPoint = engine::Ref<engine::Transform>(born->transform());
    ticker->gonePoint = engine::Ref<engine::Transform>(gone->transform());
    ticker->tempText = {"first", "second"};
    host->SetActive(true);
    // 175 frames are about 2.92 s, just short of the first interval; the 10 after them bring the
    // total to about 3.08 s.
    Step(175, 1.0f / 60);
    EXPECT_EQ(content->transform()->children().size(), 0u);
    Step(10, 1.0f / 60);  // 3 s: the first copy comes in
    ASSERT_EQ(content->transform()->children().size(), 1u);
    // A little over a second after it came in, the copy has reached its resting place at the
    // template's height.
    Step(70, 1.0f / 60);
    ASSERT_NE(ticker->currentText(), nullptr);
    EXPECT_EQ(ticker->currentText()->text(), "first");
    EXPECT_NEAR(ticker->currentText()->transform()->position().y, shown->transform()->position().y, 0.01f);
    // The total is now 438 frames, or 7.3 s: enough for the second copy to come in at 6 s and for
    // the first to leave and be removed.
    Step(183, 1.0f / 60);  // 6 s: the second comes in, the first leaves and is gone a second later
    ASSERT_EQ(content->transform()->children().size(), 1u);
    EXPECT_EQ(ticker->currentText()->text(), "second");
    // The index has moved past both texts, so it equals the number of texts once the second is
    // shown.
    EXPECT_EQ(ticker->currentIndex, 2);
}

}  // namespace

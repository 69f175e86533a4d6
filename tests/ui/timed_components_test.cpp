// Message items, the display queue, the delay components and the count-down text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/assets/object_store.h"
#include "engine/ui/text.h"
#include "tests/ui/tools_fixture.h"
#include "ui/delay_components.h"
#include "ui/message_items.h"

namespace {

using engine::GameObject;

// Gives the tests a Lua function that records its calls as text, and a server clock that they move
// by hand.
class TimedTest : public testing_support::ToolsFixture {
protected:
    void SetUp() override {
        // note writes a table as "self" and a number in its short form, joined by spaces, so a
        // call with the owner and 0.525 is kept as "self 0.525".
        scripts = "calls = {}\n"
                  "function note(...) local p = {} for i = 1, select('#', ...) do local v = select(i, ...)\n"
                  "  p[#p + 1] = type(v) == 'table' and 'self' or type(v) == 'number' and string.format('%g', v) or tostring(v) end calls[#calls + 1] = table.concat(p, ' ') end\n";
        ToolsFixture::SetUp();
        // The clock reads serverMs at the time of each call, so it moves only when a test adds to
        // it; engine steps alone leave it standing.
        UIWorldReads::Get().serverMillis = [this] { return serverMs; };
    }
    engine::lua::LuaFunction Note() { return engine::lua::LuaFunction(*LuaGlobal("note").AsRef()); }
    // Entries are joined by commas, so two calls read like "9,1", and no calls give an empty
    // string.
    std::string Calls() {
        auto out = lua->CallFunction("table.concat", LuaGlobal("calls"), std::string(","));
        return out.empty() ? "" : out[0].AsString();
    }
    // Puts a new table in the global. note looks the global up on each call, so later entries go
    // to the new table.
    void ClearCalls() { lua->DoString("calls = {}"); }
    uint64_t serverMs = 1'000'000'000;
};

// ---------------- message items ----------------

TEST_F(TimedTest, MessageItemEndsOncePerPlay) {
    // Both completion types go through the same two plays: None leaves the object shown at the
    // end, Hide switches it off. The Lua callback must come once per play either way.
    struct Case {
        CompleteEventTypeEnum type;
        bool activeAfter;
    };
    for (Case c : {Case{CompleteEventTypeEnum::None, true}, Case{CompleteEventTypeEnum::Hide, false}}) {
        GameObject* go = GameObject::CreateWith<engine::RectTransform>("Msg");
        GameObject* textObj = GameObject::CreateWith<engine::RectTransform>("Text");
        textObj->transform()->SetParent(go->transform(), false);
        auto* clip = engine::New<engine::AnimationClip>();
        clip->length = 0.5f;
        auto* ani = go->AddComponent<engine::Animation>();
        // The clip should run only when the item plays it, not by itself when the object wakes.
        ani->playAutomatically = false;
        ani->AddClip(clip, "show");
        ani->SetClip(clip);
        auto* item = go->AddComponent<UI_MessageInfo_Update>();
        item->m_ani = ani;
        item->m_Text = textObj->AddComponent<engine::Text>();
        item->m_CompleteType = c.type;
        ClearCalls();
        lua->DoString("function done() note('done') end");
        item->SetCompleteFunc(engine::lua::LuaFunction(*LuaGlobal("done").AsRef()));
        Step();
        ClearCalls();  // the end step of the item before its first play
        item->SetMessageInfoText("hello");
        EXPECT_EQ(item->m_Text->text(), "hello");
        // One second is twice the length of the clip, so a repeated end report would show up here
        // as well.
        StepSeconds(1.0f);
        EXPECT_EQ(Calls(), "done") << int(c.type);
        EXPECT_EQ(go->activeSelf(), c.activeAfter);
        // After Hide the object is off at this point, so setting a text has to switch it on again
        // as well as replay the clip.
        item->SetMessageInfoText("again");
        EXPECT_TRUE(go->activeSelf());
        StepSeconds(1.0f);
        EXPECT_EQ(Calls(), "done,done") << int(c.type);
    }
}

// Two items fit and the third waits. At 1 s the first has had its minimum time, so it is hidden
// and shown again for the waiting entry. The second reaches its 3 s at 3 s, the reused one at 1 +
// 3 = 4 s. That makes three shows and three hides, the six events counted at the end.
TEST_F(TimedTest, DisplayQueueShowsReplacesAndHides) {
    GameObject* parent = GameObject::CreateWith<engine::RectTransform>("Queue");
    GameObject* prefab = GameObject::CreateWith<engine::RectTransform>("Pop");
    prefab->SetActive(false);
    auto* queue = parent->AddComponent<UIReplaceDisplayItem>();
    queue->MaxCount = 2;
    queue->MinSeconds = 1;
    queue->RemainSeconds = 3;
    queue->Prefab = prefab;
    std::vector<std::string> events;
    // An entry looks like "show12@10": the instance id modulo 1000, then the time in tenths of a
    // second.
    auto stamp = [&](const char* what, GameObject* go) {
        events.push_back(std::string(what) + std::to_string(go->GetInstanceID() % 1000) + "@" +
                         std::to_string(int(std::lround(engine::Time::time() * 10))));
    };
    queue->OnShowNext = [&](GameObject* go) { stamp("show", go); };
    queue->OnHide = [&](GameObject* go) { stamp("hide", go); };
    float t0 = engine::Time::time();
    queue->AddOne();
    queue->AddOne();
    queue->AddOne();
    EXPECT_EQ(queue->records().size(), 2u);
    EXPECT_EQ(queue->waitCount(), 1);
    // Hidden items are switched off and kept for reuse, so these pointers can still be read after
    // the records are gone.
    GameObject* first = queue->records()[0]->ItemGo.get();
    GameObject* second = queue->records()[1]->ItemGo.get();
    // Steps by 0.05 s up to a time counted from t0. The checks sit 0.05 s beside a deadline, so
    // the one at 1 s is looked at from 0.95 and 1.05.
    auto at = [&](float t) {
        while (engine::Time::time() - t0 < t - 1e-3f) Step(1, 0.05f);
    };
    at(0.95f);
    EXPECT_EQ(queue->waitCount(), 1);
    at(1.05f);
    ASSERT_EQ(queue->records().size(), 2u);
    EXPECT_EQ(queue->records()[1]->ItemGo.get(), first);  // the pooled item again
    // A reused item moves to the end of its siblings, like one just added.
    EXPECT_EQ(first->transform()->GetSiblingIndex(), parent->transform()->childCount() - 1);
    at(3.05f);
    EXPECT_FALSE(second->activeSelf());
    EXPECT_TRUE(first->activeSelf());
    at(4.05f);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(queue->records().empty());
    queue->ForceHide(second);  // not on show: nothing
    EXPECT_EQ(events.size(), 6u);
}

// ---------------- delays ----------------

TEST_F(TimedTest, DelayShowsLaterAndRestartsWhenShownAgain) {
    GameObject* go = GameObject::Create("Late");
    go->SetActive(false);
    // Added while the object is off, so the delay time is set before the component is first
    // enabled.
    go->AddComponent<Delay>()->delayTime = 0.5f;
    go->SetActive(true);
    EXPECT_FALSE(go->activeSelf());
    StepSeconds(0.3f);
    go->SetActive(true);  // shown by other code while hidden: the delay starts over
    EXPECT_FALSE(go->activeSelf());
    // Now 0.7 s after the first showing but only 0.4 s after the second, so the object must still
    // be hidden. Another 0.15 s makes 0.55 and passes the delay.
    StepSeconds(0.4f);
    EXPECT_FALSE(go->activeSelf());
    StepSeconds(0.15f);
    EXPECT_TRUE(go->activeSelf());
}

// An id holds one pending callback: "b" replaces "a" at 0.2 s, before "a" is due at 0.5 s, so "a"
// does not run. "c" has its own id and runs beside "b".
TEST_F(TimedTest, DelayedCallbacksById) {
    auto* d = GameObject::Create("Delays")->AddComponent<DelayTimeRemove>();
    std::vector<std::string> ran;
    d->SetDelayCallBackById(0.5f, [&] { ran.push_back("a"); }, 1);
    StepSeconds(0.2f);
    d->SetDelayCallBackById(0.5f, [&] { ran.push_back("b"); }, 1);
    d->SetDelayCallBackById(0.5f, [&] { ran.push_back("c"); }, 2);
    StepSeconds(1.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "c"}));
}

// ---------------- count-down ----------------

TEST_F(TimedTest, CountDownFormats) {
    auto* c = GameObject::Create("Count")->AddComponent<CountDownTimer>();
    using F = CountDownTimer::TimerFormat;
    struct Case {
        F format;
        bool words;
        int32_t seconds;
        std::string text;
    };
    // One of each unit, 90061 s in all, so a dropped or misplaced unit shows in the text.
    const int32_t dhms = 86400 + 3600 + 60 + 1;
    // SecondHour folds days into hours, 24 + 1 = 25. SecondDayShort changes with size: minutes and
    // seconds below an hour, hours and minutes below a day, days and hours from 86400 on. Negative
    // input is not clamped: -5 leaves 0 minutes and -5 seconds, and the padding zero goes before
    // the sign, giving "0:0-5".
    const Case cases[] = {
        {F::SecondHour, false, dhms, "25:01:01"},
        {F::SecondDay, false, dhms, "1:01:01:01"},
        {F::HourDay, false, dhms, "1:01"},
        {F::SecondHour, false, 3725, "1:02:05"},
        {F::SecondHour, true, 3725, "1h02m05s"},
        {F::SecondDayShort, false, 86399, "23:59"},
        {F::SecondDayShort, false, 3599, "59:59"},
        {F::SecondDayShort, false, 86400, "1d00"},
        {F::SecondMinute, false, -5, "0:0-5"},
        {F::Second, false, 42, "42"},
        {F::MinuteDay, false, dhms, "1:01:01"},
        {F::SecondDayChinese, false, dhms, "1d01:01:01"},
        {F(12), false, 5, ""},
    };
    for (const Case& k : cases) {
        c->timeFormat = k.format;
        c->isChinese = k.words;
        EXPECT_EQ(c->FormatIntToHours(k.seconds), k.text) << int(k.format) << " " << k.seconds;
    }
}

// The text is set at once, but the end waits for the next step. The finish callback comes first
// with the id 9, then a last progress of 1. No owner was set, so neither call has a leading
// "self".
TEST_F(TimedTest, CountDownOfZeroEndsOnTheNextFrame) {
    GameObject* go = GameObject::CreateWith<engine::RectTransform>("Count");
    auto* text = go->AddComponent<engine::Text>();
    auto* c = go->AddComponent<CountDownTimer>();
    c->OnTimerFinished = Note();
    c->OnTimerProgressUpdated = Note();
    c->StartTimer(0, 9);
    EXPECT_EQ(text->text(), "0:00:00");
    // The clock does not follow Step, so it is moved by about one frame by hand.
    serverMs += 16;
    Step();
    EXPECT_FALSE(c->counting());
    EXPECT_EQ(Calls(), "9,1");
}

TEST_F(TimedTest, CountDownFollowsTheServerClock) {
    GameObject* go = GameObject::CreateWith<engine::RectTransform>("Count");
    auto* text = go->AddComponent<engine::Text>();
    auto* c = go->AddComponent<CountDownTimer>();
    c->timeFormat = CountDownTimer::TimerFormat::Second;
    c->OnTimerFinished = Note();
    c->OnTimerProgressUpdated = Note();
    lua->DoString("owner = {}");
    // Once an owner is set, both callbacks get it as their first argument.
    c->SetSelf(engine::lua::LuaTable(*LuaGlobal("owner").AsRef()));
    c->StartTimer(2, 4);
    serverMs += 50;  // within 0.1 s: no report
    Step();
    EXPECT_EQ(Calls(), "");
    serverMs += 1000;
    Step();
    EXPECT_EQ(text->text(), "1");
    // 1050 ms of 2000 have passed, which is 0.525. The 0.95 s that remain are shown as "1".
    EXPECT_EQ(Calls(), "self 0.525");
    ClearCalls();
    serverMs += 1000;
    Step();
    EXPECT_EQ(text->text(), "0");
    // The progress is not capped: 2050 / 2000 = 1.025 is reported first, then the finish with id
    // 4, then exactly 1.
    EXPECT_EQ(Calls(), "self 1.025,self 4,self 1");  // slightly above 1 before the final 1
    EXPECT_EQ(c->GetSavedTime(), 0);
}

// A plain std::string clear usually keeps its capacity, so the check on capacity tells whether the
// storage was really given up. The string must stay usable afterwards.
TEST(StringBuilderExtensionTest, ClearGivesUpTheStorage) {
    std::string b(200, 'x');
    StringBuilderExtension::Clear(b);
    EXPECT_TRUE(b.empty());
    EXPECT_LT(b.capacity(), 200u);
    b += "again";
    EXPECT_EQ(b, "again");
}

}  // namespace

/*
 * Checks the registry of managers by name, the start-up that fills it and the controller that
 * delivers messages. The facade places managers on the "GameManager" object, so the fixture
 * creates that before anything is registered. A message goes to the command registered for its
 * name, or otherwise to the views that listed it. Registry entries end with their world, while the
 * dispatcher test removes its own command and views. The start-up hook is shared, so each test
 * that sets it relies on TearDown to clear it.
 */
#include <gtest/gtest.h>

#include "core/base.h"
#include "core/facade.h"
#include "engine/application.h"
#include "engine/input/gui.h"
#include "engine/render/render_pipeline.h"
#include "tests/support/world_fixture.h"

namespace {

// Two empty types, so that a lookup by component type can tell one manager from the other.
class PanelLike : public Manager {};
class OtherManager : public Manager {};

struct CountingCommand : ControllerCommand {
    // The count is static because the command is registered by type and the test never holds the
    // object that runs. It has to be set to 0 before use.
    static inline int runs = 0;
    void Execute(const IMessage&) override { ++runs; }
};

struct RecordingView : IView {
    // Names are kept in order of arrival, so a test can check which messages came and how often.
    std::vector<std::string> seen;
    void OnMessage(const IMessage& m) override { seen.push_back(m.Name()); }
};

class FacadeTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        host = engine::GameObject::Create("GameManager");
    }
    void TearDown() override {
        // The hook may hold a lambda that captures a test's local variables by reference, so it
        // must not outlive the test.
        StartUpManagers::Register() = nullptr;
        WorldFixture::TearDown();
    }
    engine::GameObject* host = nullptr;
};

TEST_F(FacadeTest, AddManagerAdoptsExistingComponentUnderTheHost) {
    auto* elsewhere = engine::GameObject::Create("_PanelManager");
    auto* existing = elsewhere->AddComponent<PanelLike>();
    // The component already exists on another object, so it is taken over and that object is moved
    // under the host, instead of a second one being added.
    auto* got = AppFacade::Instance().AddManager<PanelLike>("PanelManager");
    EXPECT_EQ(got, existing);
    EXPECT_EQ(elsewhere->transform()->parent(), host->transform());
    EXPECT_EQ(host->GetComponent<PanelLike>(), nullptr);  // no second one made
    EXPECT_EQ(AppFacade::Instance().GetManager<PanelLike>("PanelManager"), existing);
}

TEST_F(FacadeTest, RegisteredNameWinsOverOtherComponentsAndTakenNamesStay) {
    auto& f = AppFacade::Instance();
    auto* first = f.AddManager<OtherManager>("Other");
    engine::GameObject::Create("another")->AddComponent<OtherManager>();
    // A second OtherManager now exists elsewhere, but the name is looked up first and still gives
    // the one registered under it.
    EXPECT_EQ(f.AddManager<OtherManager>("Other"), first);
    EXPECT_EQ(host->GetComponent<OtherManager>(), first);

    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    f.AddManager("Plain", a);
    // The name is already taken by a, so b is not registered and nothing is replaced.
    f.AddManager("Plain", b);
    EXPECT_EQ(f.GetManagerObject("Plain"), a);
    // A name that was never registered gives null.
    EXPECT_EQ(f.GetManagerObject("NetworkManager"), nullptr);
}

TEST_F(FacadeTest, DestroyedManagerStaysRegisteredButReadsAbsent) {
    auto& f = AppFacade::Instance();
    auto* m = f.AddManager<OtherManager>("Other");
    // The component is destroyed without telling the facade. Its entry stays, so the name still
    // counts as registered while the lookup gives null, and RemoveManager is what frees the name.
    engine::DestroyImmediate(m);
    EXPECT_TRUE(f.IsRegistered("Other"));
    EXPECT_EQ(f.GetManager<OtherManager>("Other"), nullptr);
    f.RemoveManager("Other");
    EXPECT_FALSE(f.IsRegistered("Other"));
}

TEST_F(FacadeTest, TheRegistryEndsWithItsWorld) {
    AppFacade::Instance().AddManager<OtherManager>("Other");
    NextWorld();
    EXPECT_TRUE(Facade::RegisteredNames().empty());
    // The old host went with its world. A new one is made before the next manager is added,
    // because managers are placed on it.
    host = engine::GameObject::Create("GameManager");
    auto* again = AppFacade::Instance().AddManager<OtherManager>("Other");
    ASSERT_NE(again, nullptr);  // a stale entry would read absent and keep the name taken
    EXPECT_EQ(again->gameObject(), host);
}

TEST_F(FacadeTest, StartUpRunsOnceAndRegistersInOrder) {
    std::vector<std::string> order;
    StartUpManagers::Register() = [&](AppFacade& f) {
        f.AddManager<OtherManager>("Other");
        order.push_back("Other");
        f.AddManager<PanelLike>("PanelManager");
        order.push_back("PanelManager");
    };
    AppFacade::Instance().StartUp();
    // The second call must do nothing. If the hook ran again, order would hold four names instead
    // of two.
    AppFacade::Instance().StartUp();
    EXPECT_EQ(order, (std::vector<std::string>{"Other", "PanelManager"}));
    EXPECT_EQ(host->GetComponents<PanelLike>().size(), 1u);
}

TEST_F(FacadeTest, DispatcherRunsCommandsOverViewsAndKeepsViewLists) {
    auto& c = Controller::Instance();
    RecordingView view;
    // "A" is listed twice and also gets a command on the next line, while "B" is left to the view
    // alone.
    c.RegisterViewCommand(&view, {"A", "B", "A"});
    c.RegisterCommand("A", CommandTypeOf<CountingCommand>());
    CountingCommand::runs = 0;
    c.ExecuteCommand(Message("A"));
    c.ExecuteCommand(Message("B"));
    EXPECT_EQ(CountingCommand::runs, 1);
    EXPECT_EQ(view.seen, (std::vector<std::string>{"B"}));  // "A" has a command: views never see it
    c.RemoveViewCommand(&view, {"A", "B"});
    // The view has been removed from both names, so the count stays at 1.
    c.ExecuteCommand(Message("B"));
    EXPECT_EQ(view.seen.size(), 1u);
    // Registering "B" twice in one call still delivers the message once, taking the count from 1
    // to 2.
    c.RegisterViewCommand(&view, {"B", "B"});
    c.ExecuteCommand(Message("B"));
    EXPECT_EQ(view.seen.size(), 2u);  // one entry per name, however often registered
    c.RemoveCommand("A");
    // The view is a local variable and the controller outlives the test, so it has to be taken out
    // before it goes out of scope.
    c.RemoveViewCommand(&view, {"B"});
}

TEST_F(FacadeTest, TheDevelopmentViewLabelsTheWorkersLatestNotice) {
    engine::GameObject* generator = engine::GameObject::Create("GlobalGenerator");
    // An empty hook lets StartUp run without adding managers. What matters here is that it puts an
    // AppView on the "GlobalGenerator" object, which therefore has to exist first.
    StartUpManagers::Register() = [](AppFacade&) {};
    AppFacade::Instance().StartUp();
    ASSERT_NE(generator->GetComponent<AppView>(), nullptr);
    auto labels = [] {
        std::vector<std::string> out;
        for (const auto& l : engine::ImmediateGui::Get().labels()) out.push_back(l.text);
        return out;
    };
    // Lit pixels of the screen within a GUI rectangle (top-left origin).
    auto lit = [](const engine::Rect& r) {
        // The rectangle counts rows from the top and the buffer from the bottom, hence height - 1
        // - y. Nothing is clipped, so the rectangle has to lie within the screen.
        engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
        int n = 0;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x)
                n += screen.colorBuffer()[size_t(screen.height() - 1 - y) * size_t(screen.width()) + size_t(x)].r > 128;
        return n;
    };
    const engine::Rect notice(10, 120, 960, 50), screen(0, 0, float(engine::Screen::width()), float(engine::Screen::height()));
    AppFacade::Instance().SendMessageCommand(NotiConst::UPDATE_DOWNLOAD, std::string("lua.zip 40%"));
    Step();
    ASSERT_FALSE(labels().empty());
    EXPECT_EQ(labels().back(), "lua.zip 40%");
    EXPECT_GT(lit(notice), 50);  // drawn on the screen
    AppFacade::Instance().SendMessageCommand(NotiConst::UPDATE_MESSAGE, std::string("done"));
    // Sent last, yet the label still reads "done", because the view does not listen for this name.
    AppFacade::Instance().SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::string("not for the view"));
    Step();
    EXPECT_EQ(labels().back(), "done");
    engine::Destroy(generator);
    Step(2);
    EXPECT_TRUE(labels().empty());
    // The whole screen is counted, not just the notice's area, so no bright pixel of any label may
    // be left once the view's object is destroyed.
    EXPECT_EQ(lit(screen), 0);
}

TEST(MessageText, NamesBodyAndType) {
    // A missing body and a missing type are both written as "null", while a string body appears as
    // its own text.
    EXPECT_EQ(Message("X").ToString(), "Notification Name: X\nBody:null\nType:null");
    EXPECT_EQ(Message("X", std::string("b"), "t").ToString(), "Notification Name: X\nBody:b\nType:t");
}

}  // namespace

// The tutorial's finder, mask, arrow and trail, and two scenes drawn against reference pictures:
// a walking character's name bubble, and a click through the overlay's hole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/navigation.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "tests/support/reference_picture.h"
#include "tests/ui/tools_fixture.h"
#include "ui/tutorial.h"
#include "ui/tutorial_nav.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

// Adds to the tools fixture what the tutorial needs: its two bundles, Lua callbacks that record
// what was reported, and a loading flag the tests switch. The tests drive a TutorialHelper frame
// by frame with Step and read the results back from Lua globals.
class TutorialTest : public testing_support::ToolsFixture {
protected:
    void SetUp() override {
        // Both names have to be in contentBundles before ToolsFixture::SetUp, because that is
        // where the list is walked and packed.
        contentBundles.push_back("ui_tutorial_panel");
        contentBundles.push_back("ui_tutorialnavarrow");
        // onFound goes by the number of arguments, not their value, so a call without arguments is
        // noted as 'none'. Every call adds an entry, which lets a test tell one report from two.
        scripts = "found = {}\n"
                  "function onFound(...) found[#found + 1] = select('#', ...) > 0 and 'object' or 'none' end\n"
                  "clicks = 0\n"
                  "function onEvent() clicks = clicks + 1 end\n";
        ToolsFixture::SetUp();
        // The member is read at each call, so a test can switch loading in the middle of a run.
        // ToolsFixture::TearDown replaces the whole table of reads and with it this captured
        // pointer.
        UIWorldReads::Get().isInLoading = [this] { return loading; };
    }
    // The overlay from its bundle under "GUIRoot".
    TutorialHelper* Overlay() {
        GameObject* prefab = nullptr;
        ClientFramework::ResourceManager::LoadPrefabAsync("UI_Tutorial_Panel", [&](engine::Object* o) { prefab = dynamic_cast<GameObject*>(o); });
        // The load answers through the callback while frames run. The limit of 30 frames turns a
        // load that never answers into a failed expectation instead of a hang.
        for (int i = 0; i < 30 && !prefab; ++i) Step();
        EXPECT_NE(prefab, nullptr);
        if (!prefab) return nullptr;
        GameObject* go = engine::Instantiate(prefab, UIManager::GUIRoot()->transform());
        return go->GetComponent<TutorialHelper>();
    }
    engine::lua::LuaFunction Fn(const char* name) { return engine::lua::LuaFunction(*LuaGlobal(name).AsRef()); }
    // Joins the recorded reports with commas. An empty string means that no callback has come yet,
    // which is different from "none", a callback that came without an object.
    std::string Found() {
        auto out = lua->CallFunction("table.concat", LuaGlobal("found"), std::string(","));
        return out.empty() ? "" : out[0].AsString();
    }
    static RectTransform* Rect(const std::string& name, engine::Transform* parent, glm::vec2 size, glm::vec2 at) {
        auto* go = GameObject::CreateWith<RectTransform>(name);
        // Passing false keeps the local values, so the size and position set below are relative to
        // the parent. With both anchors at one point sizeDelta is the size itself; with stretched
        // anchors it is added to the parent's size.
        go->transform()->SetParent(parent, false);
        go->SetLayer(5);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
        return rt;
    }
    bool loading = false;
};

TEST_F(TutorialTest, TheTimeOutCountsFailedChecksNotLoadingWaits) {
    TutorialHelper* helper = Overlay();
    helper->FindAction = Fn("onFound");
    loading = true;
    // The time-out is 0.1 s, and the 40 frames of 0.025 s that follow make a full second. If
    // loading time counted, the search would have given up long before the flag is cleared.
    helper->FindGameObject("Nowhere/AtAll", 0, 0.1f, false);
    // Frames of one check each: a second of scene switch, then the failed checks.
    for (int i = 0; i < 40; ++i) Step(1, 0.025f);
    EXPECT_EQ(Found(), "");
    loading = false;
    int frames = 0;
    // The frame limit ends the loop when no report comes; the check for "none" then fails. At
    // 0.025 s a frame, 0.1 s is used up after about four failed checks.
    while (Found().empty() && frames < 40) {
        Step(1, 0.025f);
        ++frames;
    }
    EXPECT_EQ(Found(), "none");
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 6);  // 4 or 5 checks, and the end of the last loading wait
}

TEST_F(TutorialTest, AnInactiveTargetIsReportedOnceActiveUnlessIgnored) {
    TutorialHelper* helper = Overlay();
    helper->FindAction = Fn("onFound");
    GameObject* hidden = GameObject::Create("Hidden");
    // The child itself stays active and is hidden through its parent alone, so the search has to
    // look at the state in the hierarchy and not at the child's own flag.
    GameObject::Create("Child")->transform()->SetParent(hidden->transform(), false);
    hidden->SetActive(false);
    // With a time-out of 0 the search does not give up: ten frames pass without even a "none", and
    // the target is still reported after its parent is shown.
    helper->FindGameObject("Hidden/Child", 0, 0, false);
    Step(10);
    EXPECT_EQ(Found(), "");
    hidden->SetActive(true);
    Step(3);
    EXPECT_EQ(Found(), "object");
    hidden->SetActive(false);
    // The last argument accepts an inactive target, so the parent can stay hidden. The 0.1 s delay
    // still applies: after three frames the text holds just the first search's report, and the
    // second entry comes within the next six.
    helper->FindGameObject("Hidden/Child", 0.1f, 0, true);
    Step(3);
    EXPECT_EQ(Found(), "object");  // the wait time first
    Step(6);
    EXPECT_EQ(Found(), "object,object");
}

TEST_F(TutorialTest, ArrowSidesAroundTheProxy) {
    TutorialHelper* helper = Overlay();
    helper->m_transProxy->SetLocalPosition({10, 20, 0});
    helper->m_transProxy->SetSizeDelta({100, 60});
    struct Case {
        int side;
        glm::vec2 at;
    };
    // Sides 0 to 7 run clockwise from the top, and 9 is the centre. The proxy's half size is 50 by
    // 30, and the arrow stands a further 35 across or 25 up: side 1 is at 10 + 50 + 35 = 95 and 20
    // + 30 + 25 = 75, side 5 at -75 and -35.
    const Case cases[] = {{0, {10, 75}}, {1, {95, 75}}, {2, {95, 20}}, {3, {95, -35}}, {4, {10, -35}},
                          {5, {-75, -35}}, {6, {-75, 20}}, {7, {-75, 75}}, {9, {10, 20}}};
    for (const Case& c : cases) {
        helper->ArrowFollow(ElementSide(c.side));
        EXPECT_EQ(glm::vec2(helper->m_arrowParent->localPosition()), c.at) << c.side;
    }
    // Letting go also puts the arrow's parent back at its local origin, so no offset of the last
    // side is left for the next target.
    helper->ReleaseFollow();
    EXPECT_EQ(helper->m_arrowParent->localPosition(), glm::vec3(0));
    EXPECT_FALSE(helper->following());
}

TEST_F(TutorialTest, TheMaskFramesItsHoleAndLetsClicksThrough) {
    TutorialHelper* helper = Overlay();
    HollowOutMask* mask = helper->m_hollowMask.get();
    RectTransform* proxy = helper->m_transProxy.get();
    proxy->SetSizeDelta({100, 60});
    proxy->SetAnchoredPosition({50, 0});
    mask->SetTarget(proxy);
    // The hole is the proxy's rectangle: centred at x = 50 with a width of 100 it runs from 0 to
    // 100, and a height of 60 gives -30 to 30. It can be read right after SetTarget, while the
    // mesh is read after a frame.
    EXPECT_EQ(mask->holeMin(), glm::vec2(0, -30));
    EXPECT_EQ(mask->holeMax(), glm::vec2(100, 30));
    Step();
    const engine::UIMesh& mesh = mask->mesh();
    // Four outer corners come first, then the four of the hole. The frame between them has four
    // sides of two triangles each, so 8 * 3 = 24 indices. The order matters to the checks below,
    // which pick corners by index.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.indices.size(), 24u);
    EXPECT_EQ(glm::vec2(mesh.vertices[4].position), glm::vec2(0, 30));   // hole top-left
    EXPECT_EQ(glm::vec2(mesh.vertices[6].position), glm::vec2(100, -30)); // hole bottom-right
    EXPECT_EQ(std::vector<uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 3), (std::vector<uint32_t>{4, 0, 1}));

    engine::Camera* ui = UIManager::UICamera();
    glm::vec2 inHole(ui->WorldToScreenPoint(proxy->position()));
    // The offset is in the proxy's own space, so the point lies at x = 50 - 200 = -150, well left
    // of the hole's edge at 0.
    glm::vec2 outside(ui->WorldToScreenPoint(proxy->TransformPoint({-200, 0, 0})));
    // A location that is not valid means the mask does not take the ray, and whatever lies beneath
    // can be hit. Clearing IsHollowEvent makes the same point valid again, though the hole is
    // still drawn.
    EXPECT_FALSE(mask->IsRaycastLocationValid(inHole, ui));
    EXPECT_TRUE(mask->IsRaycastLocationValid(outside, ui));
    mask->IsHollowEvent = false;
    EXPECT_TRUE(mask->IsRaycastLocationValid(inHole, ui));

    // A proxy scaled to zero counts as no hole: both corners read (0, 0) and not the proxy's place
    // at (50, 0). The mesh falls back to one quad of four vertices, without a new SetTarget.
    proxy->SetLocalScale(glm::vec3(0));
    Step();
    EXPECT_EQ(mask->holeMin(), glm::vec2(0));
    EXPECT_EQ(mask->holeMax(), glm::vec2(0));
    EXPECT_EQ(mask->mesh().vertices.size(), 4u);  // covers all of its area
}

TEST_F(TutorialTest, CopiesGoAboveTheMaskWithTheirWorldPose) {
    TutorialHelper* helper = Overlay();
    GameObject* a = GameObject::Create("IconA");
    a->transform()->SetPosition({1, 2, 3});
    a->transform()->SetLocalScale({2, 2, 2});
    GameObject::Create("IconB");
    std::vector<std::string> paths = {"IconA", "Missing", "IconB"};
    helper->CoypBatch(&paths, helper->transform());
    // A null list has to leave the children alone; the count of two below covers this call and the
    // skipped "Missing" path together.
    helper->CoypBatch(nullptr, helper->transform());
    int copies = 0;
    for (engine::Transform* c : helper->transform()->children()) copies += c->gameObject()->name().starts_with("Icon") ? 1 : 0;
    EXPECT_EQ(copies, 2);
    // Copies are appended in the order of the paths, so with two made the copy of IconA is the
    // last child but one.
    engine::Transform* copy = helper->transform()->GetChild(helper->transform()->childCount() - 2);
    EXPECT_NEAR(glm::distance(copy->position(), glm::vec3(1, 2, 3)), 0, 1e-3f);
    // The local scale is carried over as it is, not adjusted to the new parent's scale, while the
    // position is compared in world space.
    EXPECT_EQ(copy->localScale(), glm::vec3(2));
}

TEST_F(TutorialTest, LookAtTurnsAboutTheVerticalAxisOnly) {
    auto* look = GameObject::Create("Guide")->AddComponent<TutorialLookAt>();
    GameObject* target = GameObject::Create("Goal");
    // The goal is straight along +x and 5 units up. A full look-at would pitch upward as well;
    // here yaw becomes 90 and pitch stays 0.
    target->transform()->SetPosition({10, 5, 0});
    look->LookAt("Nothing");
    EXPECT_FALSE(look->turning());
    look->LookAt("Goal");
    Step();
    EXPECT_NEAR(look->transform()->localEulerAngles().y, 90, 1e-3f);
    EXPECT_NEAR(look->transform()->localEulerAngles().x, 0, 1e-3f);
    // The turning is stopped before the rotation is reset. The quaternion below takes w first, so
    // (1, 0, 0, 0) is no rotation at all.
    look->StopLookAt();
    look->ResetTransform();
    EXPECT_EQ(look->transform()->localRotation(), glm::quat(1, 0, 0, 0));
}

// ---------------- trail ----------------

class TrailTest : public TutorialTest {
protected:
    // Lays a flat 40 by 40 floor around the origin and puts the agent on it. The surface is
    // rebuilt after its vertices and polygons are filled in, and the trail gets the agent through
    // the townPlayerAgent read.
    void SetUp() override {
        TutorialTest::SetUp();
        auto* floor = GameObject::Create("floor")->AddComponent<engine::NavMeshSurface>();
        floor->vertices = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
        floor->polygons = {{0, 1, 2, 3}};
        floor->Rebuild();
        GameObject* player = GameObject::Create("Player");
        agent = player->AddComponent<engine::NavMeshAgent>();
        UIWorldReads::Get().townPlayerAgent = [this] { return agent; };
        target = GameObject::Create("Goal")->transform();
    }
    // Returns the places of the pool's active objects, in the pool's order. Inactive ones are
    // spares and are left out; a pool that is not there yet gives an empty list, the same as a
    // hidden trail.
    std::vector<glm::vec3> Cells() {
        std::vector<glm::vec3> out;
        TutorialNav* nav = TutorialNav::Instance();
        if (!nav->Pool()) return out;
        for (auto& go : nav->Pool()->GetAllObjects())
            if (go && go->activeSelf()) out.push_back(go->transform()->position());
        return out;
    }
    // The pool exists only once the arrow has been loaded, and the last Step lets the trail place
    // its cells. With a pool already there this is a single frame.
    void StepUntilPool() {
        for (int i = 0; i < 30 && !TutorialNav::Instance()->Pool(); ++i) Step();
        Step();
    }
    engine::NavMeshAgent* agent = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(TrailTest, CellsAreSpacedAlongEachSegment) {
    struct Case {
        float length;
        std::vector<float> xs;
    };
    // Cells start at the segment's beginning and stand 2 apart, with none on its end: a length of
    // 4 gives 0 and 2, and a length of 1, shorter than the spacing, still gets the one at 0.
    for (const Case& c : {Case{4.0f, {0.0f, 2.0f}}, Case{1.0f, {0.0f}}}) {
        target->SetPosition({c.length, 0, 0});
        TutorialNav::Instance()->SetTarget("UI_TutorialNavArrow", target);
        StepUntilPool();
        std::vector<glm::vec3> cells = Cells();
        ASSERT_EQ(cells.size(), c.xs.size()) << c.length;
        for (size_t i = 0; i < cells.size(); ++i) EXPECT_NEAR(cells[i].x, c.xs[i], 1e-3f) << c.length;
    }
    TutorialNav* nav = TutorialNav::Instance();
    nav->ArrowHeight = 0.5f;
    target->SetPosition({4, 0, 0});
    nav->SetTarget("UI_TutorialNavArrow", target);
    Step(2);
    for (const glm::vec3& p : Cells()) EXPECT_FLOAT_EQ(p.y, 0.5f);

    // Hidden and shown again: the pool is reused, not loaded again.
    GameBase::GameObjectPool* pool = nav->Pool();
    // Hiding empties the list of active cells but keeps the pool. The same pointer and two cells
    // after the next SetTarget show that its objects were taken up again.
    nav->Hide();
    EXPECT_TRUE(Cells().empty());
    nav->SetTarget("UI_TutorialNavArrow", target);
    Step(2);
    EXPECT_EQ(nav->Pool(), pool);
    EXPECT_EQ(Cells().size(), 2u);
    nav->SetTarget("UI_TutorialNavArrow", std::string("No/Such"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "target is null."));
}

TEST_F(TrailTest, ThePathIsCutAtThirtyTwoCorners) {
    // A winding corridor: twenty lanes joined at alternate ends, two corners at every turn.
    engine::DestroyImmediate(GameObject::Find("floor"));
    auto* maze = GameObject::Create("maze")->AddComponent<engine::NavMeshSurface>();
    // Adds one rectangle as a polygon. The index of its first corner is taken before the insert,
    // as the four new vertices follow from there; rectangles share no vertices and meet only along
    // touching edges.
    auto quad = [maze](float x0, float z0, float x1, float z1) {
        int n = int(maze->vertices.size());
        maze->vertices.insert(maze->vertices.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}});
        maze->polygons.push_back({n, n + 1, n + 2, n + 3});
    };
    for (int lane = 0; lane < 20; ++lane) {
        float z = 4.0f * float(lane);
        quad(0, z, 8, z + 2);
        // Joins a lane to the next, at x 6 to 8 after an even lane and 0 to 2 after an odd one, so
        // the path must cross the lane's length each time. The twentieth lane has no successor and
        // gets no link.
        if (lane < 19) quad(lane % 2 ? 0.0f : 6.0f, z + 2, lane % 2 ? 2.0f : 8.0f, z + 4);
    }
    maze->Rebuild();
    ASSERT_TRUE(agent->Warp({1, 0, 1}));
    target->SetPosition({1, 0, 77});
    engine::NavMeshPath whole;
    ASSERT_TRUE(agent->CalculatePath(target->position(), whole));
    // Nineteen turns with two corners each, plus start and end, come to about 40. The full path
    // has to exceed the limit, or the count at the end would not show a cut.
    ASSERT_GT(whole.corners().size(), size_t(TutorialNav::kMaxCorners));

    TutorialNav* nav = TutorialNav::Instance();
    // No segment is nearly this long, so each gets just the cell at its start and the cells count
    // the segments: one fewer than the corners kept.
    nav->Distance = 1000;  // one cell a segment
    nav->SetTarget("UI_TutorialNavArrow", target);
    StepUntilPool();
    EXPECT_EQ(Cells().size(), size_t(TutorialNav::kMaxCorners - 1));
}

// ---------------- scenes ----------------

TEST_F(TutorialTest, AWalkingCharactersNameBubbleHidesBeyondRange) {
    mainCamera->transform()->SetPosition({0, 2, -6});
    mainCamera->SetCullingMask(1);
    auto* light = GameObject::Create("Sun")->AddComponent<engine::Light>();
    light->transform()->SetEulerAngles({50, 30, 0});
    GameObject* hero = engine::CreatePrimitive(engine::PrimitiveType::Capsule);
    hero->SetName("Hero");
    auto* bubble = hero->AddComponent<BubbleInfo>();
    bubble->EBubbleType = BubbleInfo::BubbbleTypeEnum::BUBBLE_PLAYERNAME;
    bubble->UIOffset = {0, 1.4f, 0};
    bubble->RotateSameCamera = true;
    bubble->UIScale = glm::vec3(3);
    bubble->CheckCameraCanViewLength = 12;
    // The bubble's root object appears some frames after the component is added, so the text is
    // set only when it is there.
    for (int i = 0; i < 30 && !bubble->UIRootObj(); ++i) Step();
    bubble->SetText("Hero", "");
    Step(2);
    ASSERT_TRUE(bubble->UIRootObj()->activeSelf());
    int off = testing_support::PixelsOffReference(engine::RenderPipeline::Get().screen(), "tests/ui/reference/name_bubble.png");
    // A negative result is no pixel count, so it is not compared, and the range check below still
    // runs.
    if (off >= 0) {
        EXPECT_EQ(off, 0);
    }
    float z = 0;
    // Moves the hero away by 0.1 a frame until the bubble hides; the bound of 20 ends the loop if
    // it never does. With the camera at z = -6 a range of 12 ends near z = 6, and the window of
    // 0.2 either side leaves room for the step and the camera's height.
    while (bubble->UIRootObj()->activeSelf() && z < 20) {
        z += 0.1f;
        hero->transform()->SetPosition({0, 0, z});
        Step();
    }
    EXPECT_GT(z, 5.8f);
    EXPECT_LT(z, 6.2f);  // 12 units from the camera at z = -6
}

TEST_F(TutorialTest, AClickInTheHoleReachesTheButton) {
    // With the anchors stretched below, a size of zero means exactly the parent's size, so the
    // panel fills the GUI root.
    RectTransform* panel = Rect("Panel", UIManager::GUIRoot()->transform(), {0, 0}, {0, 0});
    panel->SetAnchorMin({0, 0});
    panel->SetAnchorMax({1, 1});
    RectTransform* buttonRect = Rect("Button_Login", panel, {200, 60}, {150, -70});
    buttonRect->gameObject()->AddComponent<engine::Image>()->SetColor(engine::Color(0.2f, 0.6f, 0.3f, 1));
    auto* button = buttonRect->gameObject()->AddComponent<engine::Button>();
    int clicked = 0;
    button->onClick.AddListener([&] { ++clicked; });
    // The overlay is created after the panel under the same root, which puts it above the button.
    // A tap can reach the button only through the hole.
    TutorialHelper* helper = Overlay();
    helper->EventAction = Fn("onEvent");
    Step();
    // The proxy takes the button's size, which is what cuts the hole; its width of 200 is checked
    // after the frames have run.
    helper->SetTarget(buttonRect, true);
    helper->ArrowFollow(ElementSide::Left);
    helper->ForwardEvent(buttonRect->gameObject());
    Step(15);  // past the shared click throttle
    EXPECT_NEAR(helper->m_transProxy->rect().width, 200, 1e-3f);
    int off = testing_support::PixelsOffReference(engine::RenderPipeline::Get().screen(), "tests/ui/reference/tutorial_hole.png");
    if (off >= 0) {
        EXPECT_EQ(off, 0);
    }

    Tap(ScreenCentre(buttonRect->gameObject()));
    EXPECT_EQ(clicked, 1);
    // One tap does two things: the button's own listener runs, and the forwarded event calls the
    // Lua function once.
    EXPECT_EQ(LuaGlobal("clicks").AsNumber(), 1);
    // Outside the hole the mask catches the click.
    Step(15);
    Tap(ScreenCentre(buttonRect->gameObject()) + glm::vec2(0, 100));
    EXPECT_EQ(clicked, 1);
    // With the hollow switched off the hole catches clicks too.
    helper->m_hollowMask->IsHollowEvent = false;
    helper->ForwardEvent(buttonRect->gameObject());
    Step(15);
    engine::GameObject* proxy = helper->m_transProxy->gameObject();
    // The proxy's image lies over the hole too. With it out of the hit test, it is the mask that
    // has to keep the tap from the button.
    proxy->GetComponent<engine::Image>()->SetRaycastTarget(false);
    Tap(ScreenCentre(buttonRect->gameObject()));
    EXPECT_EQ(clicked, 1);
}

}  // namespace

/*
 * Exercises the UITools helpers for sprite loading, button states, graying, language components,
 * hiding the UI and screen capture. The fixture swaps the sprite source for one that only queues
 * requests, so a test decides when and in which order sprites are delivered through Arrive.
 * SpriteNamed hands out one cached sprite per id, which lets the tests compare plain pointers. Log
 * lines, pending counts and the length of the request list show what was refused or dropped, not
 * just what was applied.
 */
#include "ui/ui_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "core/debug_log.h"
#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/ui/tools_fixture.h"

namespace {

using engine::GameObject;

class UIToolsTest : public testing_support::ToolsFixture {
protected:
    void SetUp() override {
        ToolsFixture::SetUp();
        // Sprites arrive when the test says so: requests wait here by (type, id).
        UITools::SpriteSource() = [this](int32_t type, int32_t id, std::function<void(engine::Sprite*)> cb, bool) {
            requests.push_back({type, id, std::move(cb)});
        };
    }
    // operator[] puts a null entry in the map on first use and the reference fills it in place, so
    // later calls for the same id return the same sprite. The pointer comparisons in the tests
    // depend on that.
    engine::Sprite* SpriteNamed(int id) {
        auto& s = sprites[id];
        if (!s) {
            auto* tex = engine::New<engine::Texture2D>(4, 4);
            s = engine::Sprite::Create(tex, engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
            s->SetName("sprite" + std::to_string(id));
        }
        return s;
    }
    // Delivers the pending request for (type, id).
    void Arrive(int32_t type, int32_t id) {
        // The oldest request for the key that still has its callback is answered, so two equal
        // requests need two calls and are served in the order they were made.
        for (auto& r : requests)
            if (r.type == type && r.id == id && r.cb) {
                // The callback is moved to a local and the entry emptied before it runs: a
                // callback may queue another request and reallocate the vector, which would leave
                // r dangling. For the same reason the loop returns right after the call.
                auto cb = std::move(r.cb);
                r.cb = nullptr;
                cb(SpriteNamed(id));
                return;
            }
        // FAIL only leaves this helper; the calling test records the failure and carries on.
        FAIL() << "no request for " << type << "," << id;
    }
    engine::Image* MakeImage(const std::string& name) { return GameObject::CreateWith<engine::RectTransform>(name)->AddComponent<engine::Image>(); }

    struct Request {
        int32_t type, id;
        std::function<void(engine::Sprite*)> cb;
    };
    // Answered requests stay in the list with an empty callback, so size() counts what was asked
    // for, not what is still outstanding.
    std::vector<Request> requests;
    std::map<int, engine::Sprite*> sprites;
    static constexpr int32_t kIcon = int32_t(UIConfigTypeEnum::Icon);
};

// Both ids are requested for one image before either sprite arrives. Whichever order is used,
// sprite 5 must be discarded without running its callback: after 6 it would overwrite the newer
// picture, before 6 it would show a picture no longer wanted.
TEST_F(UIToolsTest, TheLatestImageRequestWinsInEitherArrivalOrder) {
    for (bool lateFirst : {true, false}) {
        engine::Image* image = MakeImage("Icon");
        std::vector<int> called;
        UITools::SetImageSpriteWithCallback(image, kIcon, 5, [&] { called.push_back(5); });
        UITools::SetImageSpriteWithCallback(image, kIcon, 6, [&] { called.push_back(6); });
        if (lateFirst) {
            Arrive(kIcon, 6);
            Arrive(kIcon, 5);
        } else {
            Arrive(kIcon, 5);
            Arrive(kIcon, 6);
        }
        EXPECT_EQ(image->sprite(), SpriteNamed(6)) << lateFirst;
        EXPECT_EQ(called, std::vector<int>{6}) << lateFirst;
        // A dropped arrival must not leave an entry behind either.
        EXPECT_EQ(UITools::PendingImageCount(), 0u);
        requests.clear();
    }
}

TEST_F(UIToolsTest, ArrivalsForAGoneImageOrASecondSameRequestAreDropped) {
    engine::Image* image = MakeImage("Gone");
    bool called = false;
    UITools::SetImageSpriteWithCallback(image, kIcon, 5, [&] { called = true; });
    // The image goes while its request is still queued, so Arrive runs a callback whose target no
    // longer exists. It must neither touch the image nor notify the caller.
    engine::DestroyImmediate(image->gameObject());
    Arrive(kIcon, 5);
    EXPECT_FALSE(called);

    // Two requests for the same row: the first arrival ends the pending request.
    engine::Image* twice = MakeImage("Twice");
    int calls = 0;
    UITools::SetImageSpriteWithCallback(twice, kIcon, 7, [&] { ++calls; });
    // The different increments show who was notified: 1 means the first callback alone, 10 the
    // second alone, 11 both.
    UITools::SetImageSpriteWithCallback(twice, kIcon, 7, [&] { calls += 10; });
    Arrive(kIcon, 7);
    Arrive(kIcon, 7);
    EXPECT_EQ(calls, 1);

    UITools::SetImageSpriteWithCallback(nullptr, kIcon, 1, [&] { ++calls; });
    EXPECT_TRUE(log.Contains("ChangeImageSprite error: image is null"));
    // One request for 5 and two for 7.
    EXPECT_EQ(requests.size(), 3u);  // the empty image asked for nothing
}

TEST_F(UIToolsTest, ButtonStatesOfNeighbouringButtonsKeepTheirOwnRequests) {
    // Buttons whose instance numbers differ by one: id + state would make (N, 1) and (N+1, 0) one key.
    GameObject* a = GameObject::CreateWith<engine::RectTransform>("A");
    GameObject* b = GameObject::CreateWith<engine::RectTransform>("B");
    auto* ba = a->AddComponent<engine::Button>();
    auto* bb = b->AddComponent<engine::Button>();
    // The case only proves something when the ids are consecutive, so the test stops here if they
    // are not.
    ASSERT_EQ(bb->GetInstanceID(), ba->GetInstanceID() + 1);
    ba->SetTransition(engine::Selectable::Transition::SpriteSwap);
    bb->SetTransition(engine::Selectable::Transition::SpriteSwap);
    // State 1 fills pressedSprite and state 0 highlightedSprite. With a shared key one of the two
    // requests would replace the other, and the pending count would be 1 instead of 2.
    UITools::SetButtonSpriteState(a, kIcon, 11, 1);
    UITools::SetButtonSpriteState(b, kIcon, 12, 0);
    EXPECT_EQ(UITools::PendingButtonCount(), 2u);
    Arrive(kIcon, 11);
    Arrive(kIcon, 12);
    EXPECT_EQ(ba->spriteState().pressedSprite.get(), SpriteNamed(11));
    EXPECT_EQ(bb->spriteState().highlightedSprite.get(), SpriteNamed(12));
    EXPECT_EQ(UITools::PendingButtonCount(), 0u);

    // A colour-tint button is refused before anything is loaded.
    GameObject* tint = GameObject::CreateWith<engine::RectTransform>("Tint");
    tint->AddComponent<engine::Button>();
    size_t before = requests.size();
    UITools::SetButtonSpriteState(tint, kIcon, 13, 1);
    EXPECT_TRUE(log.Contains("SetButtonSpriteState error: button component is null or transition error"));
    EXPECT_EQ(requests.size(), before);
}

// Graying swaps in the button's disabled sprite. Without one the call logs an error naming the
// object and changes nothing; with one the earlier sprite has to be remembered so that ungraying
// can put it back.
TEST_F(UIToolsTest, ButtonGrayWaitsForItsDisabledSprite) {
    GameObject* go = GameObject::CreateWith<engine::RectTransform>("Btn_Buy");
    auto* image = go->AddComponent<engine::Image>();
    auto* button = go->AddComponent<engine::Button>();
    image->SetSprite(SpriteNamed(1));
    UITools::SetButtonGray(go, true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Please Set Disabled Sprite for Btn_Buy"));
    EXPECT_EQ(image->sprite(), SpriteNamed(1));
    // A refused call must not leave the helper component on the object.
    EXPECT_EQ(go->GetComponent<UIButtonHelper>(), nullptr);

    // This is a copy, so the disabled sprite reaches the button only through SetSpriteState.
    engine::SpriteState state = button->spriteState();
    state.disabledSprite = SpriteNamed(2);
    button->SetSpriteState(state);
    UITools::SetButtonGray(go, true);
    EXPECT_EQ(image->sprite(), SpriteNamed(2));
    UITools::SetButtonGray(go, false);
    EXPECT_EQ(image->sprite(), SpriteNamed(1));
}

TEST_F(UIToolsTest, GrayMaterialIsAppliedAndCleared) {
    engine::Image* image = MakeImage("Gray");
    // The result tells whether the image is gray now: true after graying, false after clearing and
    // false for a null image.
    EXPECT_TRUE(UITools::SetGrayImageType(image, true));
    EXPECT_EQ(image->material()->shaderName(), "UI/DefaultGray");
    EXPECT_FALSE(UITools::SetGrayImageType(image, false));
    EXPECT_EQ(image->material(), image->defaultMaterial());
    EXPECT_FALSE(UITools::SetGrayImageType(nullptr, true));
    UITools::SetGrayImageGo(nullptr, true, "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Go为空"));
}

TEST_F(UIToolsTest, LanguageComponentsFillWhenTheyStart) {
    struct Case {
        int32_t id;
        std::string shown;
    };
    for (const Case& c : {Case{0, "zero"}, Case{7, "seven"}, Case{-1, "authored"}}) {
        GameObject* go = GameObject::CreateWith<engine::RectTransform>("Label");
        auto* text = go->AddComponent<engine::Text>();
        text->SetText("authored");
        // The id is assigned after AddComponent, so the text can only be right if the lookup waits
        // until the component starts in the next Step. Id 0 is a real entry here, while -1 keeps
        // the authored text.
        go->AddComponent<LanguageText>()->ID = c.id;
        Step();
        EXPECT_EQ(text->text(), c.shown) << c.id;
    }
    size_t before = requests.size();
    GameObject* go = GameObject::CreateWith<engine::RectTransform>("Pic");
    go->AddComponent<engine::Image>();
    go->AddComponent<LanguageImage>();  // ImageId 0: nothing
    go->AddComponent<LanguageImage>()->ImageId = 4;
    Step();
    // Of the two components only the one with ImageId 4 asks for a sprite. This is an ASSERT
    // because back() needs an element.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().type, int32_t(UIConfigTypeEnum::UIOther));
    EXPECT_EQ(requests.back().id, 4);
}

TEST_F(UIToolsTest, HideAllUISwitchesTheUICameraAndInput) {
    UITools::HideAllUI(true);
    EXPECT_FALSE(UIManager::UICamera()->enabled());
    EXPECT_FALSE(UIManager::UIEventSystem()->enabled());
    UITools::HideAllUI(false);
    EXPECT_TRUE(UIManager::UICamera()->enabled());
    EXPECT_TRUE(UIManager::UIEventSystem()->enabled());
}

TEST_F(UIToolsTest, CaptureScreenWritesThePersistentFolder) {
    Step();
    engine::Texture2D* shot = UITools::CaptureScreen(engine::Rect(0, 0, 64, 32));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 64);
    EXPECT_EQ(shot->format(), engine::TextureFormat::RGB24);
    EXPECT_EQ(UITools::ScreenShotPath(), DevicePath() + "/ScreenShot.png");
    ASSERT_TRUE(std::filesystem::exists(UITools::ScreenShotPath()));
    // Decoding the file again shows that it holds a readable image of the requested size, not
    // merely that something was written.
    engine::Texture2D back;
    auto size = std::filesystem::file_size(UITools::ScreenShotPath());
    std::vector<uint8_t> bytes(size);
    std::ifstream(UITools::ScreenShotPath(), std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    ASSERT_TRUE(back.LoadImage(bytes));
    EXPECT_EQ(back.height(), 32);

    // Through a camera: its target and the active target are none again afterwards.
    engine::Texture2D* camShot = UITools::CaptureScreen(mainCamera, engine::Rect(0, 0, 16, 8));
    ASSERT_NE(camShot, nullptr);
    EXPECT_EQ(camShot->width(), 16);
    // A target left on the camera would send later frames into the texture instead of the screen.
    EXPECT_EQ(mainCamera->targetTexture(), nullptr);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

}  // namespace

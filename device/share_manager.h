#pragma once
// Screenshot share: the manager "VoskShareManager" captures the screen into "ScreenShot.png" at
// the end of the frame and opens the share package's platform menu with a text, the picture
// and the platforms to hide. The share package is a stand-in component of the template
// "ShareManager": it records the menus asked of it and answers each by message to its object.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/host/host_bridge.h"
#include "engine/object.h"
#include "engine/task.h"

struct ShareContent {
    std::string text;
    std::string imagePath;
    int32_t contentType = 0;  // 2: an image
    std::vector<std::string> hiddenPlatforms;
};

class SharePackage : public engine::Behaviour, public engine::MessageReceiver {
public:
    // The object name the package's callbacks are sent to.
    static constexpr const char* ObjectName = "SharePackage";
    using ResultHandler = std::function<void(int32_t reqID, int32_t state, int32_t contentType, const std::string& data)>;

    struct MenuRequest {
        int32_t reqID = 0;
        ShareContent content;
        std::optional<std::vector<int32_t>> platforms;  // none: every platform the package offers
        int32_t x = 0, y = 0;
    };

    void Deserialize(const nlohmann::json& fields) override;
    // Records the menu and answers it by message with answerState.
    void ShowPlatformList(std::optional<std::vector<int32_t>> platforms, ShareContent content, int32_t x, int32_t y);
    bool ReceiveMessage(std::string_view method, const std::string& argument) override;

    ResultHandler shareHandler;
    int32_t answerState = 1;  // 1 shared, 2 failed, 3 cancelled
    std::vector<MenuRequest> requests;

private:
    int32_t m_nextRequest = 0;
};

class VoskShareManager : public Manager {
public:
    static constexpr const char* TemplateName = "ShareManager";
    static std::string ScreenShotPath();

    void Awake() override;
    void OnDestroy() override;
    // Nothing without an id array.
    void OpenSomeChange(const std::vector<int32_t>* hiddenIds, const std::string& text, std::function<void()> screenShotStart,
                        std::function<void()> screenShotEnd);
    void OnShareResultHandler(int32_t reqID, int32_t state, int32_t contentType, const std::string& data);
    void EditorImpl(engine::GameObject* object);

    SharePackage* ssdk() const { return m_ssdk.get(); }
    engine::GameObject* obj_share() const { return m_objShare.get(); }

private:
    engine::Task ScreenShot(std::function<void()> start, std::function<void()> end);

    int32_t _async_id = 0;
    uint64_t _generation = 0;  // of the resource manager when the template was asked for
    engine::Ref<engine::GameObject> m_objShare;
    engine::Ref<SharePackage> m_ssdk;
};

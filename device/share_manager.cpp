/*
 * Captures the screen, opens the share menu and logs how sharing ended. Awake loads the template
 * asynchronously, places a copy under the manager and ties the package's handler to
 * OnShareResultHandler. OpenSomeChange starts the capture and asks the package for a menu; the
 * package answers through a host message to its own object, which ReceiveMessage unpacks for the
 * handler. Until the template has arrived, OpenSomeChange still takes the picture but opens no
 * menu.
 */
#include "device/share_manager.h"

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

namespace {
const bool kShareTypes = [] {
    engine::ComponentTypes::Register<SharePackage>("SharePackage");
    engine::ComponentTypes::Register<VoskShareManager>("VoskShareManager");
    return true;
}();
}  // namespace

// ---- share package stand-in ----

void SharePackage::Deserialize(const nlohmann::json& fields) {
    // An absent or non-integer field keeps the default answer, 1.
    if (auto it = fields.find("answerState"); it != fields.end() && it->is_number_integer()) answerState = it->get<int32_t>();
}

void SharePackage::ShowPlatformList(std::optional<std::vector<int32_t>> platforms, ShareContent content, int32_t x, int32_t y) {
    // Counts up before use, so the first request is 1 and the 0 that ReceiveMessage fills in for a
    // missing id matches no recorded request.
    const int32_t reqID = ++m_nextRequest;
    requests.push_back({reqID, std::move(content), std::move(platforms), x, y});
    // The content has been moved into the record, so its type is read back from there.
    ClientFramework::Json answer = {{"reqID", reqID}, {"state", answerState}, {"type", requests.back().content.contentType}};
    engine::HostBridge::SendMessage(gameObject()->name(), "_Callback", answer.dump());
}

bool SharePackage::ReceiveMessage(std::string_view method, const std::string& argument) {
    if (method != "_Callback") return false;
    // Text that is not JSON raises here. Absent members take the defaults below; the answer built
    // in ShowPlatformList has no "data", so the handler gets an empty text for it.
    auto answer = ClientFramework::Json::parse(argument);
    if (shareHandler)
        shareHandler(answer.value("reqID", 0), answer.value("state", 0), answer.value("type", 0), answer.value("data", std::string()));
    return true;
}

// ---- manager ----

std::string VoskShareManager::ScreenShotPath() { return engine::Application::persistentDataPath() + "/ScreenShot.png"; }

void VoskShareManager::Awake() {
    _generation = ClientFramework::ResourceManager::Generation();
    // The load can finish after the manager is gone, so the callback holds a Ref and tests it
    // before touching any member.
    _async_id = ClientFramework::ResourceManager::LoadPrefabAsync(TemplateName, [self = engine::Ref<VoskShareManager>(this)](engine::Object* o) {
        auto* tmpl = dynamic_cast<engine::GameObject*>(o);
        if (!self || !tmpl) return;
        engine::GameObject* share = engine::Instantiate(tmpl, self->transform());
        if (!share) return;
        // The answer is addressed by object name, so the copy gets its fixed name before m_ssdk
        // makes it reachable for menu requests.
        share->SetName(SharePackage::ObjectName);
        share->transform()->SetLocalPosition(glm::vec3(0));
        self->m_objShare = share;
        self->m_ssdk = share->GetComponent<SharePackage>();
        if (SharePackage* package = self->m_ssdk.get())
            package->shareHandler = [self](int32_t reqID, int32_t state, int32_t type, const std::string& data) {
                if (self) self->OnShareResultHandler(reqID, state, type, data);
            };
    });
}

void VoskShareManager::OnDestroy() {
    // Zero means no load to give back; the id is cleared at the end, so a second call does
    // nothing.
    if (_async_id == 0) return;
    m_ssdk = {};
    m_objShare = {};
    // The manager outlives launch cycles; a reset since its load dropped the id and the use, and
    // the id may name a newer request by now.
    if (_generation == ClientFramework::ResourceManager::Generation()) {
        ClientFramework::ResourceManager::CloseCallBack(_async_id);
        ClientFramework::ResourceManager::ReleaseResource(TemplateName);
    }
    _async_id = 0;
}

// A null list stops everything, the capture included, while an empty list opens the menu with
// nothing hidden. The menu request carries only the picture's path; screenShotEnd is the signal
// that the file has been written.
void VoskShareManager::OpenSomeChange(const std::vector<int32_t>* hiddenIds, const std::string& text, std::function<void()> screenShotStart,
                                      std::function<void()> screenShotEnd) {
    if (!hiddenIds) return;
    StartCoroutine(ScreenShot(std::move(screenShotStart), std::move(screenShotEnd)));
    ShareContent content{text, ScreenShotPath(), 2, {}};
    for (int32_t id : *hiddenIds) {
        engine::Log::Info("隐藏的平台id为:" + std::to_string(id));
        content.hiddenPlatforms.push_back(std::to_string(id));
    }
    if (SharePackage* package = m_ssdk.get()) package->ShowPlatformList(std::nullopt, std::move(content), 100, 100);
}

// Both functions are taken by value so that they live in the coroutine's frame across the wait;
// references could dangle by then.
engine::Task VoskShareManager::ScreenShot(std::function<void()> start, std::function<void()> end) {
    if (start) start();
    const int width = engine::Screen::width(), height = engine::Screen::height();
    auto shot = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGB24, false);
    // The pixels are read only after this wait, when the frame has been drawn completely.
    co_await engine::WaitForEndOfFrame();
    shot->ReadPixels(engine::Rect(0, 0, float(width), float(height)), 0, 0);
    shot->Apply();
    const std::vector<uint8_t> png = shot->EncodeToPNG();
    std::error_code ec;
    // An error here is not looked at: if the directory is missing, the file cannot be opened and
    // the check below reports it.
    std::filesystem::create_directories(engine::Application::persistentDataPath(), ec);
    std::ofstream out(ScreenShotPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // Closing flushes the buffer and records a failure in the stream, so the test that follows
    // covers the whole write. After a failure the end function is not called.
    out.close();
    if (!out) {
        engine::Log::Error("[VoskShareManager] cannot write " + ScreenShotPath());
        co_return;
    }
    if (end) end();
}

void VoskShareManager::OnShareResultHandler(int32_t, int32_t state, int32_t, const std::string&) {
    // The texts say shared, failed and cancelled. Other states, such as the 0 filled in for an
    // absent one, log nothing.
    switch (state) {
        case 1: engine::Log::Info("分享成功"); break;
        case 2: engine::Log::Info("分享失败"); break;
        case 3: engine::Log::Info("分享操作被取消"); break;
        default: break;
    }
}

// A null object is sent as an empty name; a failed host call ends in the log.
void VoskShareManager::EditorImpl(engine::GameObject* object) {
    try {
        engine::HostBridge::CallWith("CreateShareSupport", object ? object->name() : std::string(), std::string("_Callback"));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string(e.what()) + " Exception caught.");
    }
}

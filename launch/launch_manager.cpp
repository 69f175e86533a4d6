#include "launch/launch_manager.h"

#include "core/debug_log.h"
#include "engine/application.h"
#include "engine/net_request.h"

LaunchManager& LaunchManager::Instance() {
    static LaunchManager instance;
    return instance;
}

engine::Task LaunchManager::CheckAppState(std::function<void()> finish) {
    std::string url = Client::CheckOnlineUrl();
    if (url.find("http") == std::string::npos) {
        DebugLog::LogErrorFormat("[CheckAppState Error:url is invalid ]{0}", url);
        co_return;
    }
    for (;;) {
        auto request = engine::WebRequest::Head(url);
        request->Send();
        co_await engine::WaitFor(request);
        long code = request->responseCode();
        DebugLog::LogFormat("[CheckAppState responseCode:]{0}", int64_t(code));
        if (code != 200 && code != 404 && !request->error().empty()) {
            co_await engine::WaitForSecondsRealtime(retrySeconds);
            continue;
        }
        Client::OnlineState = code == 404 ? 2 : 1;
        if (finish) finish();
        co_return;
    }
}

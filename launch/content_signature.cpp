#include "launch/content_signature.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/application.h"
#include "engine/net_request.h"
#include "engine/settings.h"
#include "engine/signature.h"
#include "launch/http_downloader.h"
#include "resources/asset_bundle_module.h"
#include "resources/download_manager.h"

namespace ContentSignature {

namespace {
// Far above the 64 bytes of a signature.
constexpr uint64_t kMaxSignatureBytes = 4096;

std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

struct PackagedKey {
    std::mutex mutex;
    std::string path, key;
    bool read = false;
};
PackagedKey& Packaged() {
    static PackagedKey packaged;
    return packaged;
}
}  // namespace

std::string PublicKey() {
    std::string key = engine::Settings::Instance().GetString(kPublicKeyKey);
    if (!key.empty()) return key;
    // The packaged file does not change while the client runs, yet every launch file asks for
    // the key: read it once (a missing file reads as no key, each time alike).
    std::string path = engine::Application::streamingAssetsPath() + "/" + AssetBundles::Utility::GetPlatformName() + "/" + kPackagedKeyFile;
    PackagedKey& packaged = Packaged();
    std::lock_guard lock(packaged.mutex);
    if (!packaged.read || packaged.path != path) {
        std::ifstream in(path);
        packaged.key = Trimmed(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        packaged.path = std::move(path);
        packaged.read = true;
    }
    return packaged.key;
}

void ForgetPackagedKey() {
    PackagedKey& packaged = Packaged();
    std::lock_guard lock(packaged.mutex);
    packaged.read = false;
}

std::string Check(std::span<const uint8_t> bytes, const std::optional<std::vector<uint8_t>>& signature) {
    std::string key = PublicKey();
    if (key.empty()) return "";
    if (!signature) return "no signature (" + std::string(kSuffix) + ") where the content is signed";
    if (!engine::signature::Verify(bytes, *signature, key)) return "the signature does not match the content's key";
    return "";
}

engine::Task Fetch(std::string fileUrl, std::optional<std::vector<uint8_t>>* out) {
    out->reset();
    std::string url = fileUrl + kSuffix;
    if (!VoskGame::Network::HttpDownloader::IsAllowedDownloadUrl(url)) co_return;
    auto request = engine::WebRequest::Get(url + "?v=" + ClientFramework::WebHttpDownloader::TimeStamp());
    request->maxBytes = kMaxSignatureBytes;
    co_await engine::WaitFor(request->Send());
    if (request->error().empty()) *out = request->data();
}

std::optional<std::string> ListVersion(std::string_view filesTxt) {
    for (size_t at = 0; at < filesTxt.size();) {
        size_t end = filesTxt.find('\n', at);
        std::string_view line = filesTxt.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.starts_with(kVersionLine)) return Trimmed(std::string(line.substr(std::string_view(kVersionLine).size())));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace ContentSignature

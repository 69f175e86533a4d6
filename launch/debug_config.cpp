#include "launch/debug_config.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/debug_log.h"
#include "core/util.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "launch/client.h"
#include "launch/launch_json.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"

namespace {

#ifdef NDEBUG
constexpr const char* kAdmitDefault = "0";
#else
constexpr const char* kAdmitDefault = "1";
#endif

std::optional<int32_t> ParseInt32(const std::string& text) {
    try {
        return ClientFramework::Util::ParseInt32(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

DebugConfig& DebugConfig::Instance() {
    static DebugConfig instance;
    return instance;
}

bool DebugConfig::DownloadedSwitchesAdmitted() {
    return engine::Settings::Instance().GetString(kAdmitKey, kAdmitDefault) == "1";
}

// ---------------- reading rules ----------------

int32_t DebugConfig::ReadInteger(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) {
        int64_t v = value.is_number_unsigned() ? int64_t(value.get<uint64_t>()) : value.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument("out of the 32-bit range: " + LaunchJson::ExcerptOf(value));
        return int32_t(v);
    }
    if (value.is_number_float()) {
        double d = std::round(value.get<double>());
        if (!(d >= INT32_MIN && d <= INT32_MAX)) throw std::invalid_argument("out of the 32-bit range: " + LaunchJson::ExcerptOf(value));
        return int32_t(d);
    }
    if (value.is_string())
        if (std::optional<int32_t> v = ParseInt32(value.get_ref<const std::string&>())) return *v;
    throw std::invalid_argument("not an integer: " + LaunchJson::ExcerptOf(value));
}

std::optional<std::string> DebugConfig::ReadText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw std::invalid_argument("not a text: " + LaunchJson::ExcerptOf(value));
    return value.get<std::string>();
}

std::string DebugConfig::TextForm(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int32_t DebugConfig::ParsedInteger(const Json& value) { return ParseInt32(TextForm(value)).value_or(0); }

const DebugConfig::Json* DebugConfig::Find(const char* key) const {
    auto it = debugDic.find(key);
    return it == debugDic.end() ? nullptr : &*it;
}

int32_t DebugConfig::IntegerOr(const char* key, int32_t fallback) const {
    const Json* v = Find(key);
    if (!v) return fallback;
    try {
        return ReadInteger(*v);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[DebugConfig]\"") + key + "\" taken as absent: " + e.what());
        return fallback;
    }
}

// ---------------- load ----------------

bool DebugConfig::Load(const std::string& path) {
    debugDic = Json::object();
    std::optional<Json> file;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the file");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        file = LaunchJson::Parse<Json>(text);
    } catch (const std::exception& e) {
        engine::Log::Warning("[DebugConfig]" + path + ": " + e.what());
    }
    return Apply(std::move(file));
}

bool DebugConfig::Apply(std::optional<Json> file) {
    debugDic = Json::object();
    if (!file || !file->is_object()) {
        DebugLog::LogErrorFormat("Debug Parse Error:base node is not dictionary");
        return true;
    }
    debugDic = std::move(*file);
    try {
        // Every switch read at load time is read (and checked) whatever is there to take it.
        int32_t sceneType = Find("login_scene_type") ? ReadInteger(*Find("login_scene_type")) : 1;
        bool pictures = Find("Res_loading_show_img_type") && ReadInteger(*Find("Res_loading_show_img_type")) == 1;
        int32_t buttonType = 0;
        std::string url1, url2;
        if (const Json* v = Find("Res_loading_show_button_type")) buttonType = ReadInteger(*v);
        if (const Json* v = Find("Res_loading_show_button_url_1")) url1 = ReadText(*v).value_or("");
        if (const Json* v = Find("Res_loading_show_button_url_2")) url2 = ReadText(*v).value_or("");
        int32_t interval = Find("Res_loading_show_next_img_time") ? ReadInteger(*Find("Res_loading_show_next_img_time")) : 4;

        if (auto& show = LaunchHooks::Get().showLoginSceneGroup) show(sceneType);
        if (pictures)
            if (ResourceUpdateModule* update = ResourceUpdateModule::GetInst()) {
                update->SetLoadingImageState(buttonType, url1, url2, interval);
                update->StartPlayLoadingImage(false);
            }
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[DebugConfig]") + e.what());
        return false;
    }
}

// ---------------- getters ----------------

int32_t DebugConfig::LoginSceneType() const { return IntegerOr("login_scene_type", 1); }
bool DebugConfig::IsResLoadingShow() const { return IntegerOr("Res_loading_show_img_type", 0) == 1; }

bool DebugConfig::GetResLoadingShowBtnState(int32_t& type, std::string& url1, std::string& url2) const {
    type = IntegerOr("Res_loading_show_button_type", 0);
    auto text = [this](const char* key) {
        const Json* v = Find(key);
        return v && v->is_string() ? v->get<std::string>() : std::string();
    };
    url1 = text("Res_loading_show_button_url_1");
    url2 = text("Res_loading_show_button_url_2");
    return Find("Res_loading_show_button_type") != nullptr;
}

int32_t DebugConfig::GetResLoadingShowNextImgTime() const { return IntegerOr("Res_loading_show_next_img_time", 4); }
int32_t DebugConfig::LogViewFlag() const { return IntegerOr("log_view_flag", 0); }
int32_t DebugConfig::GMViewFlag() const { return DownloadedSwitchesAdmitted() ? IntegerOr("gm_view_flag", 0) : 0; }
bool DebugConfig::PayDebugFlag() const { return DownloadedSwitchesAdmitted() && IntegerOr("pay_debug_flag", 0) == 1; }

std::string DebugConfig::GetPayDebugValue() const {
    const Json* v = DownloadedSwitchesAdmitted() ? Find("pay_debug_flag_value") : nullptr;
    return v ? TextForm(*v) : "1";
}

std::string DebugConfig::BattleErrorUploadIP() const {
    const Json* v = Find("battle_error_upload_ip");
    return v ? TextForm(*v) : engine::Settings::Instance().GetString(kBattleErrorUploadIPKey, kDevServerDefault);
}

std::string DebugConfig::BattleReplayIP() const {
    const Json* v = Find("battle_replay_ip");
    return v ? TextForm(*v) : engine::Settings::Instance().GetString(kBattleReplayIPKey, kDevServerDefault);
}

std::string DebugConfig::GetConfigType() const {
    const Json* v = Find("config_type");
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string DebugConfig::GetDefaultUIConfigType() const {
    const Json* v = Find("default_ui_config_type");
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool DebugConfig::HasLanguageType() const { return IntegerOr("has_language_type", 1) != 0; }

std::string DebugConfig::GetPayCallbackUrl() {
    if (!DownloadedSwitchesAdmitted()) return {};
    if (m_cachedPayUrl) return *m_cachedPayUrl;
    const Json* channels = Find("channels");
    if (!channels) return {};
    if (!channels->is_array()) {
        engine::Log::Warning("[DebugConfig]\"channels\" is not an array: no callback address");
        return {};
    }
    std::string result;
    for (const Json& entry : *channels) {
        if (!entry.is_object() || !entry.contains("sdk_id") || !entry.contains("channel_id")) continue;
        try {
            if (ReadInteger(entry["sdk_id"]) != Client::sdkid() || ReadInteger(entry["channel_id"]) != Client::Channel()) continue;
        } catch (const std::exception&) {
            continue;  // an entry that names no channel counts for none
        }
        auto url = entry.find("pay_callback_url");
        result = url == entry.end() ? std::string() : TextForm(*url);
        m_cachedPayUrl = result;  // the last counting entry decides
    }
    return result;
}

std::string DebugConfig::GetCWRequestUrl() const {
    const Json* v = Find("cw_requesturl");
    return v ? TextForm(*v) : std::string();
}

bool DebugConfig::IsThirdPayOpen() const {
    const Json* v = Find("treltechpay");
    return v && ParsedInteger(*v) == 1;
}

bool DebugConfig::IsWebActivityOpen() const {
    const Json* v = Find("trel_web_activity");
    return v && ParsedInteger(*v) == 1;
}

bool DebugConfig::IsOpenInternalPay() const {
    const Json* v = DownloadedSwitchesAdmitted() ? Find("internalpay") : nullptr;
    return v && ParsedInteger(*v) == 1;
}

#pragma once
// The downloaded switches of the group's "debug.json": the login scene variant, the update
// screen's loading pictures and link buttons, the bundles' configuration variant, payment and
// tool options. Every switch has its default while its key is absent, no file was read, or the
// file was not a JSON object.
//
// The tool and payment switches (GM view, internal pay, pay debug price, pay callback address)
// come from a download only where the local setting "DebugConfig.AdmitDownloadedSwitches" is 1
// (default 1 in debug builds, 0 in release builds); elsewhere they give their defaults.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class DebugConfig {
public:
    using Json = nlohmann::ordered_json;
    static constexpr const char* kAdmitKey = "DebugConfig.AdmitDownloadedSwitches";
    // Where the defaults of the two development-server addresses can be changed.
    static constexpr const char* kBattleErrorUploadIPKey = "DebugConfig.BattleErrorUploadIP";
    static constexpr const char* kBattleReplayIPKey = "DebugConfig.BattleReplayIP";
    static constexpr const char* kDevServerDefault = "127.0.0.1";

    static DebugConfig& Instance();
    // Whether the tool and payment switches may come from the downloaded file.
    static bool DownloadedSwitchesAdmitted();

    // False only when a switch read at load time holds a malformed value (logged).
    bool Load(const std::string& path);
    // Applies a parsed file (none: missing or malformed); as Load.
    bool Apply(std::optional<Json> file);
    void Clear() { debugDic = Json::object(); }

    int32_t LoginSceneType() const;
    bool IsResLoadingShow() const;
    // Answers whether "Res_loading_show_button_type" is present; gives the type and addresses.
    bool GetResLoadingShowBtnState(int32_t& type, std::string& url1, std::string& url2) const;
    int32_t GetResLoadingShowNextImgTime() const;
    int32_t LogViewFlag() const;
    int32_t GMViewFlag() const;
    bool PayDebugFlag() const;
    std::string GetPayDebugValue() const;
    std::string BattleErrorUploadIP() const;
    std::string BattleReplayIP() const;
    std::string GetConfigType() const;
    std::string GetDefaultUIConfigType() const;
    bool HasLanguageType() const;
    std::string GetPayCallbackUrl();
    std::string GetCWRequestUrl() const;
    bool IsThirdPayOpen() const;
    bool IsWebActivityOpen() const;
    bool IsOpenInternalPay() const;

    const Json& switches() const { return debugDic; }
    const std::optional<std::string>& cachedPayUrl() const { return m_cachedPayUrl; }
    // Forgets the cached callback address too (a new process).
    void ResetForTests() {
        debugDic = Json::object();
        m_cachedPayUrl.reset();
    }

    // The reading rules, raising std::invalid_argument on a malformed value.
    static int32_t ReadInteger(const Json& value);
    static std::optional<std::string> ReadText(const Json& value);
    static std::string TextForm(const Json& value);
    static int32_t ParsedInteger(const Json& value);

private:
    const Json* Find(const char* key) const;
    // A switch read only by its getter: a malformed value counts as absent (logged).
    int32_t IntegerOr(const char* key, int32_t fallback) const;

    Json debugDic = Json::object();
    std::optional<std::string> m_cachedPayUrl;
};

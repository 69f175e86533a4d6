/*
 * Stores JSON values, moments and dates as text under settings keys and turns that text back into
 * answers. Set dumps a value and Get parses it, normalising integers before handing it out. The
 * tick pair and the daily flag both answer "is it another day", one from an exact moment and the
 * other from a calendar date. The stored text carries no mark of its form, so a key must be read
 * by the counterpart of its writer.
 */
#include "core/player_prefs.h"

#include <limits>
#include <stdexcept>

#include "core/util.h"
#include "engine/log.h"
#include "engine/settings.h"

using engine::text::DateTime;

DateTime DailyFlag::BeginTime = *DateTime::Make(1970, 1, 1);

namespace {

// Positive integers read as signed where they fit, as the shared serializer's readers expect.
void SignIntegers(PlayerPrefsX::Json& j) {
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        // 5 becomes signed, while 9223372036854775808 is one too large and stays unsigned.
        if (u <= uint64_t(std::numeric_limits<int64_t>::max())) j = int64_t(u);
    } else if (j.is_structured()) {
        for (auto& item : j) SignIntegers(item);
    }
}

}  // namespace

bool PlayerPrefsX::HasKey(std::string_view key) { return engine::Settings::Instance().HasKey(key); }

void PlayerPrefsX::DeleteKey(std::string_view key) { engine::Settings::Instance().DeleteKey(key); }

void PlayerPrefsX::Set(std::string_view key, const Json& value) {
    // Invalid UTF-8 is written as replacement characters; the default handler would raise instead.
    engine::Settings::Instance().SetString(key, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<PlayerPrefsX::Json> PlayerPrefsX::Get(std::string_view key) {
    auto& settings = engine::Settings::Instance();
    if (!settings.HasKey(key)) return std::nullopt;
    const std::string text = settings.GetString(key);
    // Blank text is mapped to null here because parsing it would raise.
    Json value = text.find_first_not_of(" \t\r\n") == std::string::npos ? Json(nullptr) : Json::parse(text);
    if (value.is_null()) {
        engine::Log::Error("Json.Deserialize出错，得到null，请检查配置格式！！");
        return std::nullopt;
    }
    SignIntegers(value);
    return value;
}

void PlayerPrefsX::SaveNowTickByKey(std::string_view key) {
    engine::Settings::Instance().SetString(key, std::to_string(DateTime::Now().Ticks()));
}

bool PlayerPrefsX::ChecIsNewDayByKey(std::string_view key) {
    const std::string text = engine::Settings::Instance().GetString(key);  // empty when absent
    if (text.empty()) return true;
    int64_t ticks;
    try {
        ticks = ClientFramework::Util::ParseInt64(text);
    } catch (const std::exception&) {
        return false;
    }
    auto saved = DateTime::FromTicks(ticks, engine::text::DateTimeKind::Local);
    if (!saved) throw std::out_of_range("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    // Saved on the 1st at 23:50, the limit is the 2nd at 00:00. The comparison is strict, so
    // exactly midnight is not yet a new day.
    auto nextMidnight = saved->Date().Add(engine::text::TimeSpan(1, 0, 0, 0));
    if (!nextMidnight) throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
    return DateTime::Now() > *nextMidnight;
}

void DailyFlag::SetFlag(std::string_view key) {
    engine::Settings::Instance().SetString(key, DateTime::Now().ToString("yyyy-MM-dd").value_or(""));
}

bool DailyFlag::HasFlag(std::string_view key) {
    auto& settings = engine::Settings::Instance();
    if (!settings.HasKey(key)) return false;
    auto date = DateTime::Parse(settings.GetString(key));
    if (!date) return false;
    // The whole date: a flag from the same day of an earlier year is not today's.
    return date->Date() == DateTime::Now().Date();
}

int64_t DailyFlag::ZeroClickRemained() {
    DateTime now = DateTime::Now();
    auto tomorrow = now.Date().Add(engine::text::TimeSpan(1, 0, 0, 0));
    if (!tomorrow) return 0;
    // Integer division drops the fraction: 1.5 seconds left gives 1.
    return (*tomorrow - now).Ticks() / engine::text::kTicksPerSecond;
}

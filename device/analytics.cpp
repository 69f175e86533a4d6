/*
 * Turns game events into named reports with JSON values and appends them to one process-wide
 * AnalyticsPackage. SetEvent is the entry for events that arrive as an id with JSON text; it
 * routes four ids to the typed methods and passes other ids on as they are. The account is shared
 * static state: SetLevel has an effect only after SetAccount. A process reset empties both the
 * reports and the account.
 */
#include "device/analytics.h"

#include <stdexcept>

#include "device/sdk_manager.h"
#include "engine/log.h"
#include "engine/world.h"
#include "launch/client.h"

using Json = nlohmann::ordered_json;

AnalyticsMgr::Account AnalyticsMgr::s_account;
bool AnalyticsMgr::s_hasAccount = false;

namespace {
// Initialising this constant registers the reset. Reports and account are dropped together, so a
// restarted session does not see the account of the previous one.
const bool kReset = engine::World::AddProcessReset([] {
    AnalyticsPackage::Instance().reports.clear();
    AnalyticsMgr::ResetState();
});

// A member that is not a string is returned as its JSON text, so the number 42 gives "42". A
// missing member raises and SetEvent lets that through.
std::string Text(const Json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end()) throw std::invalid_argument(std::string("the event data has no \"") + key + "\"");
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// A number member, 1 when it cannot be read (logged).
template <class T>
T NumberOrOne(const Json& data, const char* key) {
    auto it = data.find(key);
    try {
        if (it != data.end()) {
            if (it->is_number()) return it->get<T>();
            // Number texts go through double, so "3.7" read as an integer gives 3. stod stops at
            // the first character that does not fit, so "12abc" gives 12; a text without a leading
            // number raises and ends in the fallback of 1.
            if (it->is_string()) return T(std::stod(it->get<std::string>()));
        }
    } catch (const std::exception&) {
    }
    engine::Log::Error(std::string("[AnalyticsMgr] \"") + key + "\" unreadable, 1 taken");
    return T(1);
}
}  // namespace

AnalyticsPackage& AnalyticsPackage::Instance() {
    // Created on first use, so it is ready whichever static initialiser or reset asks first.
    static AnalyticsPackage package;
    return package;
}

void AnalyticsMgr::ResetState() {
    s_account = {};
    s_hasAccount = false;
}

void AnalyticsMgr::Init() { AnalyticsPackage::Instance().Record("Start", {{"appId", Client::AnalyticsAppID()}, {"channel", SDKManager::ChannelName()}}); }

void AnalyticsMgr::SetAccount(const std::string& accountId, const std::string& accountName, const std::string& gameServer) {
    // The level is not an argument, so the one already held is carried over; otherwise a repeated
    // call would put it back to 0.
    s_account = {accountId, accountName, gameServer, s_account.level};
    s_hasAccount = true;
    AnalyticsPackage::Instance().Record("SetAccount", {{"id", accountId}, {"name", accountName}, {"gameServer", gameServer}});
}

void AnalyticsMgr::SetLevel(int32_t level) {
    // A level that arrives before the account is dropped, not kept for later, since the report
    // needs the account's id.
    if (!s_hasAccount) return;
    s_account.level = level;
    AnalyticsPackage::Instance().Record("SetLevel", {{"id", s_account.id}, {"level", level}});
}

void AnalyticsMgr::RequestCharge(const std::string& orderId, const std::string& purchaseId, double currencyAmount,
                                 const std::string& currencyType, double virtualCurrencyAmount, const std::string& paymentType) {
    AnalyticsPackage::Instance().Record("RequestCharge", {{"orderId", orderId},
                                                          {"purchaseId", purchaseId},
                                                          {"currencyAmount", currencyAmount},
                                                          {"currencyType", currencyType},
                                                          {"virtualCurrencyAmount", virtualCurrencyAmount},
                                                          {"paymentType", paymentType}});
}

void AnalyticsMgr::ChargeSuccess(const std::string& orderId) { AnalyticsPackage::Instance().Record("ChargeSuccess", {{"orderId", orderId}}); }

void AnalyticsMgr::OnGetReward(double currencyAmount, const std::string& reason) {
    AnalyticsPackage::Instance().Record("OnReward", {{"amount", currencyAmount}, {"reason", reason}});
}

void AnalyticsMgr::Purchase(const std::string& item, int32_t count, double price) {
    AnalyticsPackage::Instance().Record("Purchase", {{"item", item}, {"count", count}, {"price", price}});
}

void AnalyticsMgr::UseItem(const std::string& item, int32_t count) {
    AnalyticsPackage::Instance().Record("UseItem", {{"item", item}, {"count", count}});
}

// failReason matters for Failed alone. A state outside the three values records nothing.
void AnalyticsMgr::SetMission(const std::string& missionId, MissionState state, const std::string& failReason) {
    switch (state) {
        case MissionState::Begin: AnalyticsPackage::Instance().Record("MissionBegin", {{"mission", missionId}}); break;
        case MissionState::Complete: AnalyticsPackage::Instance().Record("MissionCompleted", {{"mission", missionId}}); break;
        case MissionState::Failed:
            AnalyticsPackage::Instance().Record("MissionFailed", {{"mission", missionId}, {"reason", failReason}});
            break;
    }
}

// With id "10002" and data {"item_name":"sword","item_number":"2","price":6} this records a
// Purchase of 2 swords at price 6. Data that is not a JSON object is logged and nothing is
// recorded.
void AnalyticsMgr::SetEvent(const std::string& eventId, const std::string& data) {
    Json parsed;
    try {
        parsed = Json::parse(data);
    } catch (const std::exception&) {
        // Null lets the single is_object test below cover broken JSON as well as valid JSON of
        // another kind, such as [1].
        parsed = nullptr;
    }
    if (!parsed.is_object()) {
        engine::Log::Error("自定义打点事件" + eventId + "数据源异常");
        return;
    }
    if (eventId == "10001") {
        // The text is read in a statement of its own because the order in which arguments are
        // evaluated is not fixed. A missing item thus raises before a fallback number is logged.
        std::string item = Text(parsed, "item_name");
        UseItem(item, NumberOrOne<int32_t>(parsed, "item_number"));
    } else if (eventId == "10002") {
        std::string item = Text(parsed, "item_name");
        int32_t count = NumberOrOne<int32_t>(parsed, "item_number");
        Purchase(item, count, NumberOrOne<double>(parsed, "price"));
    } else if (eventId == "10003") {
        // Here the number comes first, so an unreadable amount is logged even if the missing
        // source then raises.
        double amount = NumberOrOne<double>(parsed, "diamond_number");
        OnGetReward(amount, Text(parsed, "source"));
    } else if (eventId == "10004")
        ChargeSuccess(Text(parsed, "game_order_id"));
    else
        AnalyticsPackage::Instance().Record("Event", {{"id", eventId}, {"parameters", parsed}});
}

#pragma once
// The analytics reports (account, virtual currency, items, missions, custom events), forwarded
// to an analytics package. The package here is a stand-in that records what it is told. Nothing
// in the client calls the reports; they are the ready form of them.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class AnalyticsPackage {
public:
    struct Report {
        std::string kind;  // "Start", "SetAccount", "ChargeSuccess", "Event", ...
        nlohmann::ordered_json values;
    };
    static AnalyticsPackage& Instance();
    void Record(std::string kind, nlohmann::ordered_json values) { reports.push_back({std::move(kind), std::move(values)}); }
    std::vector<Report> reports;
};

class AnalyticsMgr {
public:
    static constexpr int32_t TYPE_USE_ITEM = 10001;
    static constexpr int32_t TYPE_PURCHASE_ITEM = 10002;
    static constexpr int32_t TYPE_PRESENT_VIRTUAL_CURRENCY = 10003;
    static constexpr int32_t TYPE_RECHARGE_SUCCESS = 10004;
    enum class MissionState : int32_t { Begin = 0, Complete = 1, Failed = 2 };

    struct Account {
        std::string id, name, gameServer;
        int32_t level = 0;
    };

    static void Init();
    static void SetAccount(const std::string& accountId, const std::string& accountName, const std::string& gameServer);
    static const Account* account() { return s_hasAccount ? &s_account : nullptr; }
    static void SetLevel(int32_t level);
    static void RequestCharge(const std::string& orderId, const std::string& purchaseId, double currencyAmount,
                              const std::string& currencyType, double virtualCurrencyAmount, const std::string& paymentType);
    static void ChargeSuccess(const std::string& orderId);
    static void OnGetReward(double currencyAmount, const std::string& reason);
    static void Purchase(const std::string& item, int32_t count, double price);
    static void UseItem(const std::string& item, int32_t count);
    static void SetMission(const std::string& missionId, MissionState state, const std::string& failReason);
    // Raises (to the caller) when a text member it reads is missing.
    static void SetEvent(const std::string& eventId, const std::string& data);
    static void ResetState();

private:
    static Account s_account;
    static bool s_hasAccount;
};

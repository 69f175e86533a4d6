#pragma once
// The outgoing side of the host SDK layer: named calls on the host activity, the flat JSON
// attribute maps they carry, and the vocabulary of the exchange (attribute names, result codes,
// callback kinds, role-data kinds, pay types). The answers come back as callbacks on
// "sdk_receiver" and are applied by SDKManager.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/host/host_bridge.h"
#include "resources/json_manager.h"

class VoskSDKMgr {
public:
    // An insertion-ordered map of attribute names to values. Every map takes the next value of
    // the process-wide counter as its first member "data_ins_key", so each text sent begins with
    // a key no other map of the run carries.
    class VoskBaseData {
    public:
        VoskBaseData();
        void SetData(std::string_view name, std::string value);
        void SetData(std::string_view name, const char* value) { SetData(name, std::string(value)); }
        void SetData(std::string_view name, bool value) { SetData(name, std::string(value ? "1" : "0")); }
        void SetData(std::string_view name, int32_t value) { SetData(name, std::to_string(value)); }
        // The value's text form (a number in decimal); empty when absent or null.
        std::string GetData(std::string_view name) const;
        // GetData read as a 32-bit integer; raises std::invalid_argument when it is none.
        int32_t GetInt(std::string_view name) const;
        bool GetBool(std::string_view name) const { return GetInt(name) == 1; }
        std::string DataToString() const;
        // Replaces the members by those of the JSON object in the text (empty text: none).
        // Raises on text that is not JSON; a JSON null or non-object leaves the map empty.
        void StringToData(std::string_view text);
        void copyData(const VoskBaseData& other) { StringToData(other.DataToString()); }
        const ClientFramework::Json& attMap() const { return m_map; }

        static int32_t ins_key_count;

    private:
        ClientFramework::Json m_map = ClientFramework::Json::object();
    };

    struct AttrName {
        static constexpr const char* APP_NAME = "app_name";
        static constexpr const char* APP_KEY = "app_key";
        static constexpr const char* APP_ID = "app_id";
        static constexpr const char* CHANNEL_ID = "channel_id";
        static constexpr const char* USER_NAME = "user_name";
        static constexpr const char* USER_ID = "user_id";
        static constexpr const char* SESSION_ID = "session_id";
        static constexpr const char* ACCOUNT_TYPE = "account_type";
        static constexpr const char* ROLE_ID = "role_id";
        static constexpr const char* ROLE_NAME = "role_name";
        static constexpr const char* ROLE_LEVEL = "role_level";
        static constexpr const char* ROLE_CREATE_TIME = "role_create_time";
        static constexpr const char* ROLE_LEVELUP_TIME = "role_levelup_time";
        static constexpr const char* ROLE_POWER = "role_power";
        static constexpr const char* ZONE_ID = "zone_id";
        static constexpr const char* ZONE_NAME = "zone_name";
        static constexpr const char* SERVER_ID = "server_id";
        static constexpr const char* SERVER_NAME = "server_name";
        static constexpr const char* SAVED_BALANCE = "saved_balance";
        static constexpr const char* VIP_LEVEL = "vip_level";
        static constexpr const char* IS_VIP = "isVip";
        static constexpr const char* LEVEL = "level";
        static constexpr const char* TYPE = "type";
        static constexpr const char* PARTY_NAME = "party_name";
        static constexpr const char* PAY_TYPE = "pay_type";
        static constexpr const char* REAL_PRICE = "real_price";
        static constexpr const char* ORGIN_PRICE = "orgin_price";
        static constexpr const char* ITEM_COUNT = "item_count";
        static constexpr const char* GOODS_NUM = "goods_num";
        static constexpr const char* ITEM_ID = "item_id";
        static constexpr const char* ITEM_LOCAL_ID = "item_local_id";
        static constexpr const char* ITEM_SERVER_ID = "item_server_id";
        static constexpr const char* ITEM_NAME = "item_name";
        static constexpr const char* ITEM_DESC = "item_desc";
        static constexpr const char* BILL_NUMBER = "bill_number";
        static constexpr const char* GIFT_ID = "gift_id";
        static constexpr const char* RATIO = "ratio";
        static constexpr const char* COIN_NUM = "coin_num";
        static constexpr const char* CP_CALLBACK_URL = "cp_callback_url";
        static constexpr const char* DATA_TYPE = "data_type";
        static constexpr const char* EXTRA_PARAMS = "extra_params";
        static constexpr const char* RESERVED_PARAM_1 = "reserved_param_1";
        static constexpr const char* RESERVED_PARAM_2 = "reserved_param_2";
        static constexpr const char* RESERVED_PARAM_3 = "reserved_param_3";
        static constexpr const char* RESULT_CODE = "result_code";
    };

    struct ErrorCode {
        static constexpr int32_t FAILURE = -100;
        static constexpr int32_t SUCCESS = 100;
        static constexpr int32_t INIT_FAILURE = 101;
        static constexpr int32_t LOGIN_CANCEL = 201;
        static constexpr int32_t LOGIN_FAILURE = 202;
        static constexpr int32_t LOGIN_OTHER = 203;
        static constexpr int32_t SWITCH_FAILURE = 301;
        static constexpr int32_t EXIT_COMFIRM = 401;
        static constexpr int32_t EXIT_CANCEL = 402;
        static constexpr int32_t PAY_FAILURE = 501;
        static constexpr int32_t PAY_CANCEL = 502;
        static constexpr int32_t PAY_PAYING = 503;
        static constexpr int32_t PAY_NOCALLBACK = 504;
        static constexpr int32_t PAY_OTHER = 505;
        static constexpr int32_t VIP_FAILURE = 601;
    };

    enum class VoskEventType : int32_t { Init = 0, Login = 1, Logout = 2, Relogin = 3, VipInfo = 4, ExitGame = 5, Pay = 6 };
    static std::string_view EventTypeName(VoskEventType type);

    static constexpr int32_t TYPE_RECHARGE_SUCCESS = 10004;
    static constexpr const char* ENTER_GAME = "1";
    static constexpr const char* CREATE_ROLE = "2";
    static constexpr const char* ROLE_LEVEL_UP = "3";
    static constexpr const char* EXIT_GAME = "4";
    static constexpr const char* GAME_PURCHASE = "5";
    static constexpr const char* COMPLETE_TUTORIAL = "6";
    static constexpr const char* IAP = "1";
    static constexpr const char* THIRDPAY = "2";
    static constexpr const char* EXTRA = "3";
    static constexpr const char* EXTRA2 = "4";
    static constexpr const char* SDK_RECEIVER = "sdk_receiver";

    static VoskSDKMgr& Inst();

    // Host calls; a call the host cannot take raises engine::HostCallError.
    void Init();
    void Login();
    void Logout();
    void SwitchAccount();
    void ShowToolBar(bool visible);
    std::string GetChannel();
    std::string GetSdkVersion();
    void UploadGameInfo(const VoskBaseData& role);
    void PayItem(const VoskBaseData& pay);
    void GetVipInfo(const std::string& userId);
    void ExitGame();
    void SetListener() {}
    int32_t channelId() const { return 0; }

    // A script's custom event: only "10004" with a "price" reaches the host, as a purchase
    // report. Raises (to the script) for content that is not JSON or lacks a member it reads.
    void LogEvents(const std::string& eventId, const std::string& content);
    // The login result the game login sends in place of a password: {"id","token","data","version"}.
    std::string ConvertToLoginData(const VoskBaseData& login);
    // Every callback of the host; applied to SDKManager's state.
    void OnVoskSDKEvent(VoskEventType type, const std::string& text);

private:
    engine::HostValue Call(std::string_view method, std::span<const engine::HostValue> args = {});
};

// The callback text for the log: a "session_id" value never appears in it.
std::string SdkTextForLog(std::string_view text);

#pragma once
// Message ids of the server protocol, shared by every sender and handler.
#include <cstdint>

namespace Packet {

enum ID : int32_t {
    SERVER_PING = 0,
    CLIENT_PING = 1,
    LOGIN_REQ = 3,
    LOGIN_REP = 4,
    TOKEN_LOGIN_REQ = 5,
    TOKEN_LOGIN_REP = 6,
    LISTROLE_REQ = 7,
    LISTROLE_REP = 8,
    CREATEROLE_REQ = 9,
    CREATEROLE_REP = 10,
    REMOVEROLE_REQ = 11,
    REMOVEROLE_REP = 12,
    ENTERROLE_REQ = 13,
    ENTERROLE_REP = 14,
    LOGOUT_REQ = 15,
    LOGOUT_NTF = 16,
    SERVERTIME_SYNC = 19,
    GAMEREADY_NTF = 20,
    QUEUEINFO_REQ = 21,
    QUEUEINFO_SYNC = 22,
    CLIENT_SCENE_BEGIN = 100,
    SCRIPTCALL_NTF = 101,
    PLAYER_BASEINFO_SYNC = 102,
    PLAYER_VALUES_SYNC = 103,
    PLAYER_VARS_SYNC = 104,
    GUILD_BASEINFO_SYNC = 105,
    GUILD_VALUES_SYNC = 106,
    GUILD_VARS_SYNC = 107,
    CLIENT_SCENE_END = 500,
};

// Channel values carried in LoginReq.sdk_id. Constants rather than a message enumeration: the
// set has no zero value, and the value sent comes from the client's configuration.
namespace SDK_TYPE {
inline constexpr int32_t QUICK_SDK_ID = 1;
inline constexpr int32_t YONGYONG_SDK_ID = 2;
inline constexpr int32_t GUOPAN_SDK_ID = 3;
inline constexpr int32_t TYPE_SDK_ID = 4;
inline constexpr int32_t TRELTECH_SDK_ID = 5;
inline constexpr int32_t TT_SDK_ID = 6;
inline constexpr int32_t CAOHUA_SDK_ID = 7;
inline constexpr int32_t A_GAME_SDK_ID = 8;
inline constexpr int32_t QINGMULIN_SDK_ID = 9;
inline constexpr int32_t CW_SDK_ID = 10;
inline constexpr int32_t QX_SDK_ID = 11;
}  // namespace SDK_TYPE

}  // namespace Packet

#pragma once
// Receivers of the decoded server messages. The login flow, the role controller, the session
// state and the server clock implement these and install themselves at start-up; until one is
// installed its messages are only logged (by type, never by content).
#include "net/messages.pb.h"

namespace VoskGame::Network {

class ILoginMessageSink {
public:
    virtual ~ILoginMessageSink() = default;
    virtual void OnLoginRep(const Packet::LoginRep& msg) = 0;
    virtual void OnTokenLoginRep(const Packet::TokenLoginRep& msg) = 0;
    virtual void OnLogoutNtf(const Packet::LogoutNtf& msg) = 0;
    virtual void OnGameReadyNtf(const Packet::GameReadyNtf& msg) = 0;
    virtual void OnQueueInfoSync(const Packet::QueueInfoSync& msg) = 0;
};

class IRoleMessageSink {
public:
    virtual ~IRoleMessageSink() = default;
    virtual void OnListRoleRep(const Packet::ListRoleRep& msg) = 0;
    virtual void OnCreateRoleRep(const Packet::CreateRoleRep& msg) = 0;
    virtual void OnRemoveRoleRep(const Packet::RemoveRoleRep& msg) = 0;
    virtual void OnEnterRoleRep(const Packet::EnterRoleRep& msg) = 0;
};

class ISessionMessageSink {
public:
    virtual ~ISessionMessageSink() = default;
    virtual void OnScriptCallNtf(const Packet::ScriptCallNtf& msg) = 0;
    virtual void OnPlayerBaseInfoSync(const Packet::PlayerBaseInfoSync& msg) = 0;
    virtual void OnPlayerValuesSync(const Packet::PlayerValuesSync& msg) = 0;
    virtual void OnPlayerVarsSync(const Packet::PlayerVarsSync& msg) = 0;
    virtual void OnGuildBaseInfoSync(const Packet::GuildBaseInfoSync& msg) = 0;
    virtual void OnGuildValuesSync(const Packet::GuildValuesSync& msg) = 0;
    virtual void OnGuildVarsSync(const Packet::GuildVarsSync& msg) = 0;
};

class IServerTimeSink {
public:
    virtual ~IServerTimeSink() = default;
    virtual void OnServerTimeSync(const Packet::ServerTimeSync& msg) = 0;
};

// Where the handlers deliver; each pointer may be null. Main thread only.
struct MessageSinks {
    static inline ILoginMessageSink* login = nullptr;
    static inline IRoleMessageSink* role = nullptr;
    static inline ISessionMessageSink* session = nullptr;
    static inline IServerTimeSink* serverTime = nullptr;
};

}  // namespace VoskGame::Network

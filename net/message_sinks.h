#pragma once
// Receivers of the decoded server messages. The login flow, the role controller, the session
// state and the server clock implement these and install themselves at start-up; until one is
// installed its messages are only logged (by type, never by content). A receiver overrides
// only the messages it handles.
#include "net/messages.pb.h"

namespace VoskGame::Network {

class ILoginMessageSink {
public:
    virtual ~ILoginMessageSink() = default;
    virtual void OnLoginRep(const Packet::LoginRep& msg) {}
    virtual void OnTokenLoginRep(const Packet::TokenLoginRep& msg) {}
    virtual void OnLogoutNtf(const Packet::LogoutNtf& msg) {}
    virtual void OnGameReadyNtf(const Packet::GameReadyNtf& msg) {}
    virtual void OnQueueInfoSync(const Packet::QueueInfoSync& msg) {}
};

class IRoleMessageSink {
public:
    virtual ~IRoleMessageSink() = default;
    virtual void OnListRoleRep(const Packet::ListRoleRep& msg) {}
    virtual void OnCreateRoleRep(const Packet::CreateRoleRep& msg) {}
    virtual void OnRemoveRoleRep(const Packet::RemoveRoleRep& msg) {}
    virtual void OnEnterRoleRep(const Packet::EnterRoleRep& msg) {}
};

class ISessionMessageSink {
public:
    virtual ~ISessionMessageSink() = default;
    virtual void OnScriptCallNtf(const Packet::ScriptCallNtf& msg) {}
    virtual void OnPlayerBaseInfoSync(const Packet::PlayerBaseInfoSync& msg) {}
    virtual void OnPlayerValuesSync(const Packet::PlayerValuesSync& msg) {}
    virtual void OnPlayerVarsSync(const Packet::PlayerVarsSync& msg) {}
    virtual void OnGuildBaseInfoSync(const Packet::GuildBaseInfoSync& msg) {}
    virtual void OnGuildValuesSync(const Packet::GuildValuesSync& msg) {}
    virtual void OnGuildVarsSync(const Packet::GuildVarsSync& msg) {}
};

class IServerTimeSink {
public:
    virtual ~IServerTimeSink() = default;
    virtual void OnServerTimeSync(const Packet::ServerTimeSync& msg) {}
};

// Where the handlers deliver; each pointer may be null. Main thread only.
struct MessageSinks {
    static inline ILoginMessageSink* login = nullptr;
    static inline IRoleMessageSink* role = nullptr;
    static inline ISessionMessageSink* session = nullptr;
    static inline IServerTimeSink* serverTime = nullptr;
};

}  // namespace VoskGame::Network

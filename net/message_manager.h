#pragma once
// The game module that creates the message handlers, and the handler classes themselves.
#include <span>
#include <string>

#include "core/game_module.h"
#include "net/message_sinks.h"
#include "net/packet.h"
#include "net/packet_id.h"
#include "engine/log.h"
#include "net/protobuf_serializer.h"

namespace VoskGame::Network {

// Decodes the body as Msg and hands it to the installed receiver; logs it while there is none.
// The message is reused from packet to packet, so its storage stays; a packet reaching the
// handler again from inside its receiver is decoded into a message of its own.
template <class Msg, class Sink, Sink* (*MessageSinksField)(), void (Sink::*Method)(const Msg&)>
class MessagePacketHandler : public PacketHandler {
public:
    explicit MessagePacketHandler(uint16_t id) : PacketHandler(id) {}
    void OnMessage(std::span<const uint8_t> content) override {
        if (m_busy) {
            Msg nested;
            Deliver(nested, content);
            return;
        }
        struct Busy {
            bool& flag;
            explicit Busy(bool& f) : flag(f) { flag = true; }
            ~Busy() { flag = false; }
        } busy(m_busy);
        Deliver(m_message, content);
    }

private:
    void Deliver(Msg& msg, std::span<const uint8_t> content) {
        if (!Util::ProtobufSerializer::DeserializeInto(msg, content)) return;
        if (Sink* sink = MessageSinksField()) {
            (sink->*Method)(msg);
        } else {
            engine::Log::Info("[MessageManager] " + msg.GetTypeName() + " (" + std::to_string(id()) +
                              ") received, no receiver installed");
        }
    }
    Msg m_message;
    bool m_busy = false;
};

namespace detail {
inline ILoginMessageSink* LoginSink() { return MessageSinks::login; }
inline IRoleMessageSink* RoleSink() { return MessageSinks::role; }
inline ISessionMessageSink* SessionSink() { return MessageSinks::session; }
inline IServerTimeSink* TimeSink() { return MessageSinks::serverTime; }
}  // namespace detail

#define VOSK_HANDLER(Name, Msg, Sink, Getter, Method) \
    using Name = MessagePacketHandler<Packet::Msg, Sink, &detail::Getter, &Sink::Method>

VOSK_HANDLER(PacketHandlerLoginRep, LoginRep, ILoginMessageSink, LoginSink, OnLoginRep);
VOSK_HANDLER(PacketHandlerTokenLoginRep, TokenLoginRep, ILoginMessageSink, LoginSink, OnTokenLoginRep);
VOSK_HANDLER(PacketHandlerLogoutNtf, LogoutNtf, ILoginMessageSink, LoginSink, OnLogoutNtf);
VOSK_HANDLER(PacketHandlerGameReadyNtf, GameReadyNtf, ILoginMessageSink, LoginSink, OnGameReadyNtf);
VOSK_HANDLER(PacketHandlerQueueInfoSync, QueueInfoSync, ILoginMessageSink, LoginSink, OnQueueInfoSync);
VOSK_HANDLER(PacketHandlerServerTimeSync, ServerTimeSync, IServerTimeSink, TimeSink, OnServerTimeSync);
VOSK_HANDLER(PacketHandlerListRoleRep, ListRoleRep, IRoleMessageSink, RoleSink, OnListRoleRep);
VOSK_HANDLER(PacketHandlerCreateRoleRep, CreateRoleRep, IRoleMessageSink, RoleSink, OnCreateRoleRep);
VOSK_HANDLER(PacketHandlerRemoveRoleRep, RemoveRoleRep, IRoleMessageSink, RoleSink, OnRemoveRoleRep);
VOSK_HANDLER(PacketHandlerEnterRoleRep, EnterRoleRep, IRoleMessageSink, RoleSink, OnEnterRoleRep);
VOSK_HANDLER(PacketHandlerScriptCallNtf, ScriptCallNtf, ISessionMessageSink, SessionSink, OnScriptCallNtf);
VOSK_HANDLER(PacketHandlerPlayerBaseInfoSync, PlayerBaseInfoSync, ISessionMessageSink, SessionSink, OnPlayerBaseInfoSync);
VOSK_HANDLER(PacketHandlerPlayerValuesSync, PlayerValuesSync, ISessionMessageSink, SessionSink, OnPlayerValuesSync);
VOSK_HANDLER(PacketHandlerPlayerVarsSync, PlayerVarsSync, ISessionMessageSink, SessionSink, OnPlayerVarsSync);
VOSK_HANDLER(PacketHandlerGuildBaseInfoSync, GuildBaseInfoSync, ISessionMessageSink, SessionSink, OnGuildBaseInfoSync);
VOSK_HANDLER(PacketHandlerGuildValuesSync, GuildValuesSync, ISessionMessageSink, SessionSink, OnGuildValuesSync);
VOSK_HANDLER(PacketHandlerGuildVarsSync, GuildVarsSync, ISessionMessageSink, SessionSink, OnGuildVarsSync);
#undef VOSK_HANDLER

// The server's echo of a ping: only counts as traffic for the heartbeat, which the hub already noted.
class PacketHandlerClientPingRep : public PacketHandler {
public:
    PacketHandlerClientPingRep() : PacketHandler(Packet::CLIENT_PING) {}
    void OnMessage(std::span<const uint8_t>) override {}
};

}  // namespace VoskGame::Network

class MessageManager : public ClientFramework::GameModule {
public:
    static MessageManager* Instance();
    void OnStart() override;

private:
    static MessageManager* _instance;
};

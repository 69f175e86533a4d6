#include "net/message_manager.h"

#include <memory>

using namespace VoskGame::Network;

MessageManager* MessageManager::_instance = nullptr;

MessageManager* MessageManager::Instance() {
    if (!_instance) _instance = new MessageManager();
    return _instance;
}

void MessageManager::OnStart() {
    PacketHandler::Create(std::make_unique<PacketHandlerLoginRep>(Packet::LOGIN_REP));
    PacketHandler::Create(std::make_unique<PacketHandlerTokenLoginRep>(Packet::TOKEN_LOGIN_REP));
    PacketHandler::Create(std::make_unique<PacketHandlerLogoutNtf>(Packet::LOGOUT_NTF));
    PacketHandler::Create(std::make_unique<PacketHandlerServerTimeSync>(Packet::SERVERTIME_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerGameReadyNtf>(Packet::GAMEREADY_NTF));
    PacketHandler::Create(std::make_unique<PacketHandlerQueueInfoSync>(Packet::QUEUEINFO_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerListRoleRep>(Packet::LISTROLE_REP));
    PacketHandler::Create(std::make_unique<PacketHandlerCreateRoleRep>(Packet::CREATEROLE_REP));
    PacketHandler::Create(std::make_unique<PacketHandlerRemoveRoleRep>(Packet::REMOVEROLE_REP));
    PacketHandler::Create(std::make_unique<PacketHandlerEnterRoleRep>(Packet::ENTERROLE_REP));
    PacketHandler::Create(std::make_unique<PacketHandlerScriptCallNtf>(Packet::SCRIPTCALL_NTF));
    PacketHandler::Create(std::make_unique<PacketHandlerClientPingRep>());
    PacketHandler::Create(std::make_unique<PacketHandlerPlayerBaseInfoSync>(Packet::PLAYER_BASEINFO_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerPlayerValuesSync>(Packet::PLAYER_VALUES_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerPlayerVarsSync>(Packet::PLAYER_VARS_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerGuildBaseInfoSync>(Packet::GUILD_BASEINFO_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerGuildValuesSync>(Packet::GUILD_VALUES_SYNC));
    PacketHandler::Create(std::make_unique<PacketHandlerGuildVarsSync>(Packet::GUILD_VARS_SYNC));
}

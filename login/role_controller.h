#pragma once
// The role road after the enter-game gate: ask for the account's role list, enter its first role
// at once, or hand an account without a role to the scripts, which create one; remove roles on
// the scripts' request. Every request stays queued for retransmission until acknowledged.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "net/message_sinks.h"
#include "net/messages.pb.h"

class RoleController : public ClientFramework::GameModule {
public:
    static std::shared_ptr<RoleController> Instance();

    void ListRole();
    void OnListRoleResponse(const std::vector<Packet::ListRoleRep::RoleInfo>& rolelist);
    void CreateRole(const std::string& nickname, int32_t role);
    void OnCreateRoleResponse(uint64_t roleid);
    void RemoveRole(uint64_t roleid);
    void OnRemoveRoleResponse(uint64_t roleid);

    // The list of the last successful list reply, in the server's order; none before the first.
    const std::optional<std::vector<Packet::ListRoleRep::RoleInfo>>& rolelist() const { return _rolelist; }
    const std::string& nickname() const { return _nickname; }

private:
    void SelectRoleToEnterGame(uint64_t roleid);
    std::string _nickname;
    std::optional<std::vector<Packet::ListRoleRep::RoleInfo>> _rolelist;
};

// The receiver of the four role replies.
class RoleReplyReceiver : public VoskGame::Network::IRoleMessageSink {
public:
    void OnListRoleRep(const Packet::ListRoleRep& msg) override;
    void OnCreateRoleRep(const Packet::CreateRoleRep& msg) override;
    void OnRemoveRoleRep(const Packet::RemoveRoleRep& msg) override;
    void OnEnterRoleRep(const Packet::EnterRoleRep& msg) override;
};

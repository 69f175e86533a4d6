#pragma once
// The launch files: "package.json" (package identifiers to a sub-channel), "group.json" (update
// groups by client version and channel) and the group's "server_list.json" (version window,
// patch address, game servers). The readers parse a whole file into plain records.
//
// A version text must be dot-separated integers as far as it is compared; a file that breaks
// that, or a group without "version" or "group", counts as unreadable.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class PackageConfig {
public:
    struct Group {
        int32_t id = 0;
        std::optional<std::string> name;
        std::set<std::string> packages;
    };
    bool Load(const std::string& path);
    // The first group, in file order, that lists the identifier; none when no group does.
    const Group* FindPackage(const std::string& identifier) const;
    const std::vector<Group>& groups() const { return _groups; }

private:
    std::vector<Group> _groups;
};

class GroupConfig {
public:
    struct Group {
        struct Channel {
            int32_t id = 0;
            std::vector<std::string> urls;
        };
        int32_t id = 0;
        std::optional<std::string> name;
        std::string version;
        std::string group;
        std::map<int32_t, Channel> channels;
    };
    bool Load(const std::string& path);
    // The first group whose "version" is not older than the client version on two parts and
    // that serves the channel; none when no group does (also for a client version that is not
    // integers).
    const Group* FindGroup(const std::string& clientVersion, int32_t channel) const;
    const std::vector<Group>& groups() const { return _groups; }

private:
    std::vector<Group> _groups;
};

class ServerListConfig {
public:
    enum class ServerState : int32_t { NEW = 1, BURST = 2, HOT = 3, MAINTAIN = 4, HIDE = 5 };
    struct ServerList {
        struct Server {
            int32_t id = 0;
            std::optional<std::string> name;
            int32_t state = 0;
            std::vector<std::string> urls_login;
            std::vector<std::string> urls_game;
        };
        int32_t id = 0;
        std::optional<std::string> name;
        std::string version_min;
        std::string version_max;
        std::optional<std::string> patch_url;
        std::vector<Server> servers;
    };

    static ServerListConfig& Instance();
    // Forgets the loaded list, then reads the file; on failure what was read stays (partial).
    bool Load(const std::string& path);
    bool Parse(std::string_view text);
    bool InVersion(const std::string& version) const;
    bool IsLatestVersion(const std::string& version) const;
    bool ClientVersionNewThenServer(const std::string& version) const;
    const std::vector<ServerList::Server>& GetServerList() const { return _serverlist.servers; }
    int32_t GetServerState(int32_t id) const;
    const std::string& GetServerMinVersoin() const { return _serverlist.version_min; }
    const std::string& GetServerMaxVersoin() const { return _serverlist.version_max; }
    std::string GetPatchServerUrl() const { return _serverlist.patch_url.value_or(""); }
    const ServerList& serverList() const { return _serverlist; }
    // Counts the loads, so a reader can keep a converted copy until the next one.
    uint64_t generation() const { return m_generation; }

private:
    ServerList _serverlist;
    uint64_t m_generation = 0;
};

// One entry of the login screen's server list.
class ServerItem {
public:
    ServerItem(int32_t id, std::string name, int32_t state) : server_id(id), server_name(std::move(name)), server_state(state) {}
    int32_t serverId() const { return server_id; }
    const std::string& serverName() const { return server_name; }
    int32_t serverState() const { return server_state; }
    int32_t server_id;
    std::string server_name;
    int32_t server_state;
    int32_t server_index = 0;
};

namespace LaunchVersions {
// Util::VersionCompare, or none when a compared part is not an integer.
std::optional<int32_t> Compare(std::string_view first, std::string_view second, int32_t count);
}

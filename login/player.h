#pragma once
// The logged-in player's and guild's state as the server keeps it: base information, a map of
// numeric values and a map of variables each, kept in step by the server's syncs; the script
// views LuaPlayer and LuaGuild; the script remote call both ways. Process-wide singletons, never
// destroyed. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/message_sinks.h"

class Player;
class Guild;
class LuaGuild;

// Numeric values by unsigned 32-bit key; a missing key reads 0.
class ValuesMap {
public:
    int64_t GetValue(uint32_t key) const;
    bool HasKey(uint32_t key) const { return m_values.count(key) > 0; }
    void Init() { m_values.clear(); }
    void OnSync(uint32_t key, int64_t value) { m_values[key] = value; }
    size_t size() const { return m_values.size(); }

protected:
    // Stores each entry in order and reports it (change = new - old, wrapping) when the source is
    // not negative and the value changed; the report sees the earlier entries already stored.
    template <class Msg, class Report>
    void ApplySync(const Msg& msg, Report&& report);

private:
    std::unordered_map<uint32_t, int64_t> m_values;
};

// Variables by key group << 32 | id; a missing key reads 0.
class VarsMap {
public:
    static uint64_t Key(uint32_t group, uint32_t id) { return uint64_t(group) << 32 | id; }
    int64_t GetVar(uint32_t group, uint32_t id) const { return GetVar(Key(group, id)); }
    int64_t GetVar(uint64_t key) const;
    void Init() { m_vars.clear(); }
    void Clear() { Init(); }
    void OnSync(uint64_t key, int64_t value) { m_vars[key] = value; }

private:
    std::unordered_map<uint64_t, int64_t> m_vars;
};

class PlayerValues : public ValuesMap {
public:
    explicit PlayerValues(Player* owner) : _player(owner) {}
    void OnValuesSync(const Packet::PlayerValuesSync& msg);

private:
    Player* _player;
};

class GuildValues : public ValuesMap {
public:
    explicit GuildValues(Guild* owner) : _guild(owner) {}
    void OnValuesSync(const Packet::GuildValuesSync& msg);

private:
    Guild* _guild;
};

class PlayerVars : public VarsMap {};
class GuildVars : public VarsMap {};

// The guild's script view.
class LuaGuild {
public:
    explicit LuaGuild(Guild* guild) : _guild(guild) {}
    uint64_t Id() const;
    const std::string& Name() const;
    const std::string& GetDeclaration() const;
    void SetName(const std::string& name);
    void SetDeclaration(const std::string& declaration);
    void SetJoinLvlLimit(int32_t level);
    int32_t GetJionLvlLimit() const;
    int64_t GetVar(uint32_t group, uint32_t id) const;
    int64_t GetValue(uint32_t key) const;
    // Re-initialises the guild's values and vars.
    void Clear();
    Guild* guild() const { return _guild; }

private:
    Guild* _guild;
};

// The player's script view.
class LuaPlayer {
public:
    explicit LuaPlayer(Player* player);
    uint64_t Id() const;
    uint32_t Role() const;
    const std::string& NickName() const;
    uint64_t GuildId() const;
    const std::string& AutoGraph() const;
    void SetRole(uint32_t role);
    void SetNickName(const std::string& name);
    void SetAutoGraph(const std::string& autograph);
    // 0 also clears the guild's values and vars.
    void SetGuildId(uint64_t guildId);
    int64_t GetVar(uint32_t group, uint32_t id) const;
    int64_t GetValue(uint32_t key) const;
    // The guild's view while the player's guild id is not 0.
    LuaGuild* GetMyGuild() const;
    // Sends the bytes unchanged as ScriptCallNtf, kept until the server acknowledges them.
    void CallServerScript(const std::string& buff);
    Player* player() const { return _player; }

private:
    Player* _player;
    LuaGuild* _lua_guild;
};

class LuaActor;

// A record with its script view; nothing in the client creates one.
class Actor {
public:
    Actor(int32_t id, std::string name);
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;
    int32_t id;
    std::string name;
    LuaActor* lua() const { return _lua_actor; }

private:
    LuaActor* _lua_actor;
};

class LuaActor {
public:
    explicit LuaActor(Actor* actor) : _actor(actor) {}
    Actor* actor() const { return _actor; }

private:
    Actor* _actor;
};

class Player {
public:
    static Player& Self();

    void Init();
    LuaPlayer& GetLua() { return _lua_player; }
    PlayerValues& GetValues() { return _player_values; }
    PlayerVars& GetVars() { return _player_vars; }
    // "OnLogin" of table "Player" with the view, then the crash reporter's user id.
    void OnLogin();
    void OnLogout();
    void Release();
    // "OnCallScript" of table "Rpc" with the bytes.
    void OnRemoteScriptCall(const std::string& buff);

    uint64_t Id = 0;
    uint32_t Role = 0;
    std::string NickName;
    std::string AutoGraph;
    uint64_t GuildId = 0;
    uint64_t Accid = 0;

private:
    Player();
    LuaPlayer _lua_player;
    Actor* _actor = nullptr;  // a slot nothing fills
    PlayerValues _player_values;
    PlayerVars _player_vars;
};

class Guild {
public:
    static Guild& Self();

    void Init();
    LuaGuild& GetLua() { return _lua_guild; }
    GuildValues& GetValues() { return _guild_values; }
    GuildVars& GetVars() { return _guild_vars; }

    uint64_t id = 0;
    std::string name;
    int32_t level = 0;
    std::string declaration;
    int32_t joinlimit = 0;
    int32_t needapprove = 0;
    int32_t flag = 0;

private:
    Guild();
    LuaGuild _lua_guild;
    GuildValues _guild_values;
    GuildVars _guild_vars;
};

// The receiver of the script calls and the player and guild syncs.
class SessionSyncReceiver : public VoskGame::Network::ISessionMessageSink {
public:
    void OnScriptCallNtf(const Packet::ScriptCallNtf& msg) override;
    void OnPlayerBaseInfoSync(const Packet::PlayerBaseInfoSync& msg) override;
    void OnPlayerValuesSync(const Packet::PlayerValuesSync& msg) override;
    void OnPlayerVarsSync(const Packet::PlayerVarsSync& msg) override;
    void OnGuildBaseInfoSync(const Packet::GuildBaseInfoSync& msg) override;
    void OnGuildValuesSync(const Packet::GuildValuesSync& msg) override;
    void OnGuildVarsSync(const Packet::GuildVarsSync& msg) override;
};

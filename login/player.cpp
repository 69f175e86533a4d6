/*
 * Keeps the local player's and guild's data in step with the server's sync messages and gives Lua
 * scripts access to it. The SessionSyncReceiver handlers write into Player::Self and Guild::Self:
 * base fields are assigned directly, values go through ValuesMap::ApplySync and vars through
 * OnSync. Changed values are reported to the script function OnValueChange of the matching table
 * by way of ScriptReports, and player values also to the SDK hook. LuaPlayer and LuaGuild read and
 * write through a pointer to their owner, so scripts see the current data.
 */
#include "login/player.h"

#include <optional>

#include <fmt/format.h>

#include "core/lua_manager.h"
#include "core/util_call.h"
#include "engine/log.h"
#include "login/login_hooks.h"
#include "net/net.h"
#include "net/packet_id.h"

namespace {

// One script function of a global table, looked up once for a run of reports about one view:
// each report is then one protected call. Nothing happens without an open Lua state or without
// the function; a failed call is logged and the next report goes on.
template <class View>
class ScriptReports {
public:
    // Leaves three slots on the Lua stack for the object's lifetime: the error handler at m_base +
    // 1, the function at + 2 and the view at + 3. Report relies on these positions.
    ScriptReports(const char* table, const char* function, View* view) {
        ClientFramework::LuaManager* manager = ClientFramework::LuaManager::Registered();
        if (!manager || !manager->IsOpen()) return;
        engine::lua::LuaState* state = manager->lua();
        m_scope.emplace(*state->token());  // a close requested by a report waits for the last one
        m_L = state->L();
        m_base = lua_gettop(m_L);
        if (!state->PushHandlerAndFunction(table, function)) {
            // A null m_L marks the object as idle: Report returns at once and the destructor
            // leaves the stack alone.
            m_L = nullptr;
            return;
        }
        engine::lua::PushAll(m_L, view);
    }
    // Gives the stack back its height from before the constructor. The body runs before the
    // members are destroyed, so m_scope still holds the state open here.
    ~ScriptReports() {
        if (m_L) lua_settop(m_L, m_base);
    }
    // A copy would cut the same stack back a second time.
    ScriptReports(const ScriptReports&) = delete;
    ScriptReports& operator=(const ScriptReports&) = delete;

    void Report(uint32_t key, int64_t change, int32_t source) {
        if (!m_L) return;
        // lua_pcall consumes the function and its arguments, so copies are pushed and the
        // originals stay for the next report.
        lua_pushvalue(m_L, m_base + 2);  // the function
        lua_pushvalue(m_L, m_base + 3);  // the view
        engine::lua::PushAll(m_L, key, change, source);
        // Four arguments: view, key, change and source. No results are kept, so a successful call
        // leaves just the three base slots.
        if (lua_pcall(m_L, 4, 0, m_base + 1) != 0) {
            size_t len = 0;
            const char* text = engine::lua::luaL_tolstring_or(m_L, -1, &len);
            engine::lua::LogLuaError(std::string_view(text, len));
            // Removes the error value and whatever the text conversion pushed; otherwise each
            // failed report would make the stack grow.
            lua_settop(m_L, m_base + 3);
        }
    }

private:
    std::optional<engine::lua::CallScope> m_scope;
    lua_State* m_L = nullptr;
    int m_base = 0;
};

}  // namespace

// ---- maps ----

int64_t ValuesMap::GetValue(uint32_t key) const {
    // Uses find, as operator[] would add an entry for each unknown key that is merely asked for.
    auto it = m_values.find(key);
    return it == m_values.end() ? 0 : it->second;
}

template <class Msg, class Report>
void ValuesMap::ApplySync(const Msg& msg, Report&& report) {
    const int32_t source = msg.source();
    for (const auto& entry : msg.values()) {
        int64_t& slot = m_values[entry.key()];  // present from now on, also when 0
        const int64_t old = slot;
        slot = entry.value();
        // Every value is stored, but reported only if it changed and the source is not negative.
        // Going from 10 to 25 with source 2 reports a change of 15; with source -1 it stores 25
        // silently. The subtraction is unsigned because a signed one could overflow at extreme
        // values, which is undefined.
        if (source >= 0 && slot != old) report(entry.key(), int64_t(uint64_t(slot) - uint64_t(old)), source);
    }
}

int64_t VarsMap::GetVar(uint64_t key) const {
    auto it = m_vars.find(key);
    return it == m_vars.end() ? 0 : it->second;
}

void PlayerValues::OnValuesSync(const Packet::PlayerValuesSync& msg) {
    // Filled at the first reported change, so a sync that changes nothing does not touch Lua, and
    // one function lookup serves the whole message.
    std::optional<ScriptReports<LuaPlayer>> scripts;
    ApplySync(msg, [&](uint32_t key, int64_t change, int32_t source) {
        if (!scripts) scripts.emplace("Player", "OnValueChange", &_player->GetLua());
        scripts->Report(key, change, source);
        // Sent after the script report, and also when there is no script function to call.
        LoginHost::SdkValueChanged(key, change, source);
    });
}

void GuildValues::OnValuesSync(const Packet::GuildValuesSync& msg) {
    std::optional<ScriptReports<LuaGuild>> scripts;
    ApplySync(msg, [&](uint32_t key, int64_t change, int32_t source) {
        if (!scripts) scripts.emplace("Guild", "OnValueChange", &_guild->GetLua());
        scripts->Report(key, change, source);
    });
}

// ---- views ----

uint64_t LuaGuild::Id() const { return _guild->id; }
const std::string& LuaGuild::Name() const { return _guild->name; }
const std::string& LuaGuild::GetDeclaration() const { return _guild->declaration; }
void LuaGuild::SetName(const std::string& name) { _guild->name = name; }
void LuaGuild::SetDeclaration(const std::string& declaration) { _guild->declaration = declaration; }
void LuaGuild::SetJoinLvlLimit(int32_t level) { _guild->joinlimit = level; }
int32_t LuaGuild::GetJionLvlLimit() const { return _guild->joinlimit; }
int64_t LuaGuild::GetVar(uint32_t group, uint32_t id) const { return _guild->GetVars().GetVar(group, id); }
int64_t LuaGuild::GetValue(uint32_t key) const { return _guild->GetValues().GetValue(key); }
// Guild::Init calls Init on the values and vars only; id, name, declaration and join limit are not
// assigned there.
void LuaGuild::Clear() { _guild->Init(); }

// Creating the player also creates the guild, because Guild::Self is called here. The guild's
// constructor must therefore never call Player::Self, which would re-enter the initialization of
// the static there.
LuaPlayer::LuaPlayer(Player* player) : _player(player), _lua_guild(&Guild::Self().GetLua()) {}
uint64_t LuaPlayer::Id() const { return _player->Id; }
uint32_t LuaPlayer::Role() const { return _player->Role; }
const std::string& LuaPlayer::NickName() const { return _player->NickName; }
uint64_t LuaPlayer::GuildId() const { return _player->GuildId; }
const std::string& LuaPlayer::AutoGraph() const { return _player->AutoGraph; }
void LuaPlayer::SetRole(uint32_t role) { _player->Role = role; }
void LuaPlayer::SetNickName(const std::string& name) { _player->NickName = name; }
void LuaPlayer::SetAutoGraph(const std::string& autograph) { _player->AutoGraph = autograph; }

void LuaPlayer::SetGuildId(uint64_t guildId) {
    _player->GuildId = guildId;
    // Leaving the guild also clears the guild's values and vars; changing to another non-zero id
    // does not.
    if (guildId == 0) _lua_guild->Clear();
}

int64_t LuaPlayer::GetVar(uint32_t group, uint32_t id) const { return _player->GetVars().GetVar(group, id); }
int64_t LuaPlayer::GetValue(uint32_t key) const { return _player->GetValues().GetValue(key); }
// Null while GuildId is 0, so callers have to check. The player's GuildId decides this, not the id
// held by the guild object.
LuaGuild* LuaPlayer::GetMyGuild() const { return _player->GuildId != 0 ? _lua_guild : nullptr; }

void LuaPlayer::CallServerScript(const std::string& buff) {
    Packet::ScriptCallNtf msg;
    msg.set_buff(buff);
    VoskGame::Network::Net::Instance()->Send(Packet::SCRIPTCALL_NTF, msg, 1);
}

// The actor owns its view, which the destructor deletes, so a pointer to the view must not be used
// after the actor is gone.
Actor::Actor(int32_t id, std::string name) : id(id), name(std::move(name)), _lua_actor(new LuaActor(this)) {}
Actor::~Actor() { delete _lua_actor; }

// ---- player and guild ----

Player& Player::Self() {
    static Player* self = new Player();  // never destroyed: script views may point at it to the end
    return *self;
}

Player::Player() : _lua_player(this), _player_values(this) { Init(); }

// Covers values and vars only; Id, Role, NickName, AutoGraph and GuildId keep their contents.
void Player::Init() {
    _player_values.Init();
    _player_vars.Init();
}

// Id and name come from the base info sync, so that has to arrive first for the crash reporter to
// get real ones. The script runs before, and a name it sets through the view is the one reported.
void Player::OnLogin() {
    ClientFramework::CallMethod("Player", "OnLogin", &_lua_player);
    LoginHost::CrashReporterUserId(fmt::format("id:{} name:{}", _lua_player.Id(), _lua_player.NickName()));
}

void Player::OnLogout() { ClientFramework::CallMethod("Player", "OnLogout", &_lua_player); }

// Only tells the script; the player object itself lives on.
void Player::Release() { ClientFramework::CallMethod("Player", "OnRelease", &_lua_player); }

void Player::OnRemoteScriptCall(const std::string& buff) { ClientFramework::CallMethod("Rpc", "OnCallScript", buff); }

Guild& Guild::Self() {
    // Like the player, never deleted: LuaPlayer keeps a pointer to this object's view.
    static Guild* self = new Guild();
    return *self;
}

Guild::Guild() : _lua_guild(this), _guild_values(this) { Init(); }

void Guild::Init() {
    _guild_values.Init();
    _guild_vars.Init();
}

// ---- sync handlers ----

void SessionSyncReceiver::OnScriptCallNtf(const Packet::ScriptCallNtf& msg) { Player::Self().OnRemoteScriptCall(msg.buff()); }

// The fields are assigned before the SDK hook is called, so the hook can already read them from
// Player::Self. GuildId is not part of this message's handling.
void SessionSyncReceiver::OnPlayerBaseInfoSync(const Packet::PlayerBaseInfoSync& msg) {
    Player& p = Player::Self();
    p.Id = msg.id();
    p.Role = msg.role();
    p.NickName = msg.nickname();
    p.AutoGraph = msg.autograph();
    engine::Log::Info(fmt::format("【玩家】基础信息同步，角色ID = {}，职业 = {}, 昵称 = {}，创建时间 = {}", msg.id(), msg.role(),
                                  msg.nickname(), msg.createtime()));
    LoginHost::SdkPlayerLogin(msg.createtime());
}

void SessionSyncReceiver::OnPlayerValuesSync(const Packet::PlayerValuesSync& msg) { Player::Self().GetValues().OnValuesSync(msg); }

void SessionSyncReceiver::OnPlayerVarsSync(const Packet::PlayerVarsSync& msg) {
    PlayerVars& vars = Player::Self().GetVars();
    // Vars are handed over one by one, with no script or SDK report made from this handler, unlike
    // values.
    for (const auto& v : msg.vars()) vars.OnSync(v.key(), v.value());
}

// Fills the guild object but leaves the player's GuildId alone, so GetMyGuild can still return
// null after this sync.
void SessionSyncReceiver::OnGuildBaseInfoSync(const Packet::GuildBaseInfoSync& msg) {
    Guild& g = Guild::Self();
    g.id = msg.id();
    g.name = msg.name();
    g.declaration = msg.declaration();
    g.joinlimit = msg.joinlimit();
    g.needapprove = msg.needapprove();
    engine::Log::Info(fmt::format("【公会】基础信息同步，公会ID = {}，等级 = {}, 昵称 = {}", g.id, g.level, g.name));
}

void SessionSyncReceiver::OnGuildValuesSync(const Packet::GuildValuesSync& msg) { Guild::Self().GetValues().OnValuesSync(msg); }

void SessionSyncReceiver::OnGuildVarsSync(const Packet::GuildVarsSync& msg) {
    GuildVars& vars = Guild::Self().GetVars();
    for (const auto& v : msg.vars()) vars.OnSync(v.key(), v.value());
}

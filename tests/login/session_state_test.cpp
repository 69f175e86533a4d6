// The session state kept in step with the server: player and guild values and variables with
// their script reports, base information, the script remote call both ways, the server clock
// and the login record.
#include <gtest/gtest.h>

#include <climits>

#include "login/server_time.h"
#include "net/packet_id.h"
#include "tests/login/login_fixture.h"

using VoskGame::Network::MessageSinks;

namespace {

constexpr const char* kSessionScripts = R"LUA(
reports = {}
Player = {}
function Player.OnValueChange(p, key, change, source)
    reports[#reports + 1] = string.format("P %d %s %d (5=%s)", key, tostring(change), source, tostring(p:GetValue(5)))
end
function Player.OnLogin(p) me = p; reports[#reports + 1] = "login " .. tostring(p.Id) .. " " .. p.NickName end
function Player.OnLogout(p) reports[#reports + 1] = "logout" end
function Player.OnRelease(p) reports[#reports + 1] = "release" end
Guild = {}
function Guild.OnValueChange(g, key, change, source)
    reports[#reports + 1] = string.format("G %s %d %s %d", g.Name, key, tostring(change), source)
end
Rpc = {}
function Rpc.OnCallScript(buf) received = buf end
function Report() return table.concat(reports, "|") end
)LUA";

class SessionStateTest : public testing_support::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        StartScripts(kSessionScripts);
        Guild& g = Guild::Self();
        g.Init();
        g.id = 0;
        g.name.clear();
    }
    std::string Reports() { return Eval("Report()"); }
    static Packet::PlayerValuesSync Values(std::initializer_list<std::pair<uint32_t, int64_t>> entries, std::optional<int32_t> source) {
        Packet::PlayerValuesSync msg;
        for (auto [k, v] : entries) {
            auto* e = msg.add_values();
            e->set_key(k);
            e->set_value(v);
        }
        if (source) msg.set_source(*source);
        return msg;
    }
};

TEST_F(SessionStateTest, ValuesSyncsReportEachChangeInOrder) {
    std::vector<std::string> sdk;
    LoginHooks::Get().sdkValueChanged = [&](uint32_t key, int64_t change, int32_t source) {
        // The scripts hear of the change first.
        sdk.push_back(std::to_string(key) + " " + std::to_string(change) + " after " + Eval("#reports"));
    };
    auto& sink = *MessageSinks::session;
    struct Case {
        Packet::PlayerValuesSync msg;
        const char* reports;
    } cases[] = {
        {Values({{1, 10}}, -1), ""},                            // a negative source is silent
        {Values({{2, 0}}, 0), ""},                              // 0 - 0: nothing to report, but the key is there
        {Values({{1, 15}}, std::nullopt), "P 1 5 0 (5=0)"},     // no source reads 0 and reports
        {Values({{5, 7}, {6, 1}, {5, 2}}, 3), "P 5 7 3 (5=7)|P 6 1 3 (5=7)|P 5 -5 3 (5=2)"},
        {Values({{9, INT64_MAX}}, -1), ""},
        {Values({{9, INT64_MIN}}, 0), "P 9 1 0 (5=2)"},         // the change wraps in 64 bits
        {Values({{10, INT64_MIN}}, 0), "P 10 -9223372036854775808LL 0 (5=2)"},
    };
    std::string expected;
    for (const Case& c : cases) {
        sink.OnPlayerValuesSync(c.msg);
        if (*c.reports) expected += (expected.empty() ? "" : "|") + std::string(c.reports);
        EXPECT_EQ(Reports(), expected);
    }
    LuaPlayer& view = Player::Self().GetLua();
    EXPECT_EQ(view.GetValue(1), 15);
    EXPECT_TRUE(Player::Self().GetValues().HasKey(2));
    EXPECT_FALSE(Player::Self().GetValues().HasKey(3));
    EXPECT_EQ(view.GetValue(3), 0);
    EXPECT_EQ(Eval("#reports"), "6");
    ASSERT_EQ(sdk.size(), 6u);
    EXPECT_EQ(sdk[0], "1 5 after 1");
    EXPECT_EQ(sdk[4], "9 1 after 5");

    Player::Self().Init();  // a new login clears the maps
    EXPECT_EQ(view.GetValue(1), 0);
}

TEST_F(SessionStateTest, VariablesBaseInformationAndTheGuild) {
    auto& sink = *MessageSinks::session;
    uint64_t createTime = 0;
    LoginHooks::Get().sdkPlayerLogin = [&](uint64_t t) { createTime = t; };
    Packet::PlayerVarsSync vars;
    auto* v = vars.add_vars();
    v->set_key((uint64_t(2) << 32) + 7);
    v->set_value(-4);
    sink.OnPlayerVarsSync(vars);

    Packet::PlayerBaseInfoSync base;
    base.set_id(9007199254740993ull);
    base.set_role(3);
    base.set_nickname("Ada");
    base.set_autograph("hi");
    base.set_createtime(1700000000123ull);
    sink.OnPlayerBaseInfoSync(base);
    EXPECT_EQ(createTime, 1700000000123ull);
    EXPECT_TRUE(log.Contains("【玩家】基础信息同步，角色ID = 9007199254740993，职业 = 3, 昵称 = Ada，创建时间 = 1700000000123"));
    Player::Self().OnLogin();
    EXPECT_EQ(Eval("me:GetVar(2, 7)"), "-4");
    EXPECT_EQ(Eval("me:GetVar(7, 2)"), "0");
    EXPECT_EQ(Eval("me.Id"), "9007199254740993ULL");
    EXPECT_EQ(Eval("me.AutoGraph .. me.Role"), "hi3");

    // The guild is reachable only while the player belongs to one.
    Packet::GuildBaseInfoSync guild;
    guild.set_id(77);
    guild.set_name("DevGuild");
    guild.set_declaration("decl");
    guild.set_joinlimit(10);
    guild.set_flag(5);
    sink.OnGuildBaseInfoSync(guild);
    EXPECT_TRUE(log.Contains("【公会】基础信息同步，公会ID = 77，等级 = 0, 昵称 = DevGuild"));
    EXPECT_EQ(Eval("me:GetMyGuild()"), "nil");
    EXPECT_EQ(Eval("(function() me:SetGuildId(77) return me:GetMyGuild().Name .. me:GetMyGuild():GetJionLvlLimit() end)()"),
              "DevGuild10");
    Packet::GuildValuesSync gv;
    auto* e = gv.add_values();
    e->set_key(1);
    e->set_value(3);
    sink.OnGuildValuesSync(gv);
    Packet::GuildVarsSync gvars;
    auto* gvar = gvars.add_vars();
    gvar->set_key(4);
    gvar->set_value(8);
    sink.OnGuildVarsSync(gvars);
    EXPECT_EQ(Eval("me:GetMyGuild():GetValue(1) + me:GetMyGuild():GetVar(0, 4)"), "11");
    EXPECT_EQ(Reports(), "login 9007199254740993ULL Ada|G DevGuild 1 3 0");

    // Leaving the guild clears its maps and keeps its id and name.
    lua->DoString("me:SetGuildId(0)");
    EXPECT_EQ(Eval("me:GetMyGuild()"), "nil");
    EXPECT_EQ(Guild::Self().GetLua().GetValue(1), 0);
    EXPECT_EQ(Guild::Self().GetLua().GetVar(0, 4), 0);
    EXPECT_EQ(Guild::Self().id, 77u);
    EXPECT_EQ(Guild::Self().name, "DevGuild");
}

TEST_F(SessionStateTest, ScriptCallsTravelUnchanged) {
    Player::Self().OnLogin();
    Packet::ScriptCallNtf in;
    in.set_buff(std::string("a\0b\xff", 4));
    MessageSinks::session->OnScriptCallNtf(in);
    EXPECT_EQ(Eval("#received .. ':' .. received:byte(2) .. ':' .. received:byte(4)"), "4:0:255");

    lua->DoString("me:CallServerScript('x\\0y')");
    ASSERT_EQ(hub->SendQueue().size(), 1u);  // kept until the server acknowledges it
    const auto& packet = hub->SendQueue().front();
    EXPECT_EQ(packet._head._id, Packet::SCRIPTCALL_NTF);
    auto out = VoskGame::Util::ProtobufSerializer::Deserialize<Packet::ScriptCallNtf>(packet._body);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->buff(), std::string("x\0y", 3));
}

TEST_F(SessionStateTest, ServerClockFollowsTheDeviceClock) {
    const int64_t utc = clock.UtcMillis();
    ServerTime::Init(double(utc), double(utc + clock.LocalOffsetMillis()));
    EXPECT_EQ(ServerTime::GetCurTime(), uint64_t(utc));  // no difference: the device's own clocks
    EXPECT_EQ(ServerTime::GetCurLocalTime(), uint64_t(utc + clock.LocalOffsetMillis()));

    // A server in a zone one hour east of the device, its UTC clock equal to the device's.
    Packet::ServerTimeSync sync;
    sync.set_time(utc);
    sync.set_local_time(utc + clock.LocalOffsetMillis() + 3600000);
    MessageSinks::serverTime->OnServerTimeSync(sync);
    EXPECT_EQ(ServerTime::DeltaUtc(), 0);
    EXPECT_EQ(ServerTime::DeltaLocal(), 3600000);
    clock.Advance(1500);
    EXPECT_EQ(ServerTime::GetCurTime(), uint64_t(utc + 1500));
    EXPECT_EQ(ServerTime::GetCurLocalTime(), uint64_t(utc + clock.LocalOffsetMillis() + 3600000 + 1500));

    // The device clock set back an hour: both results are an hour early until the next sync.
    clock.SetUtc(clock.UtcMillis() - 3600000);
    EXPECT_EQ(ServerTime::GetCurTime(), uint64_t(utc + 1500 - 3600000));
    EXPECT_EQ(ServerTime::GetCurLocalTime(), uint64_t(utc + clock.LocalOffsetMillis() + 1500));
}

TEST_F(SessionStateTest, TheLoginRecordKeepsZonesInOrderOfFirstEntry) {
    EXPECT_TRUE(LoginRecord::GetAll().empty());  // a fresh device
    for (int zone : {3, 11, 3}) LoginRecord::Add({zone, 1});
    EXPECT_EQ(engine::Settings::Instance().GetString(LoginRecord::kPrefsKey), R"([{"zone":3,"level":1},{"zone":11,"level":1}])");
    LoginRecord::Add({11, 4});
    EXPECT_EQ(LoginRecord::Get(11)->level, 4);
    EXPECT_FALSE(LoginRecord::Get(5));

    LoginRecord::Unload();
    ASSERT_EQ(LoginRecord::GetAll().size(), 2u);  // read back from the setting
    EXPECT_EQ(LoginRecord::GetAll()[1].level, 4);

    // A stored value that is not such an array: an empty list, overwritten by the next save.
    for (const char* bad : {R"({"zone":3})", R"([{"zone":3}])", "[1]", "not json"}) {
        engine::Settings::Instance().SetString(LoginRecord::kPrefsKey, bad);
        LoginRecord::Unload();
        EXPECT_TRUE(LoginRecord::GetAll().empty()) << bad;
    }
    LoginRecord::Add({8, 1});
    EXPECT_EQ(engine::Settings::Instance().GetString(LoginRecord::kPrefsKey), R"([{"zone":8,"level":1}])");
}

}  // namespace

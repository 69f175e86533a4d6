/*
 * Fixes the byte format of packets and messages and the way a received body reaches its receiver.
 * A packet is a six-byte little-endian head followed by a protobuf body; PacketHandlerFactory
 * picks the handler by message number, and the handler decodes the body and calls the installed
 * sink, or logs when there is none. The handler table and the sink pointers are static and shared
 * by the tests, so each test that uses them clears the table at both ends and sets its sinks back
 * to null. The last tests cover the log dumps and clocks, and text or codes the client does not
 * know.
 */
#include <gtest/gtest.h>

#include <utility>

#include "engine/clock.h"
#include "engine/log.h"
#include "net/message_manager.h"
#include "net/network_helper.h"
#include "net/packet.h"
#include "net/protobuf_serializer.h"

using namespace VoskGame::Network;
using VoskGame::Util::NetworkHelper;
using VoskGame::Util::ProtobufSerializer;
using Bytes = std::vector<uint8_t>;

TEST(PacketHead, BytesAndParsing) {
    // The head is id, sequence and acknowledge number, two bytes each with the low byte first: 101
    // is 65 00 and 513 (0x0201) is 01 02. Six head bytes and three of body make the length 9.
    PacketData data(PacketHead(101, 513, 2), Bytes{0xAA, 0xBB, 0xCC});
    EXPECT_EQ(data.Length(), 9u);
    EXPECT_EQ(data.ToArray(), (Bytes{0x65, 0x00, 0x01, 0x02, 0x02, 0x00, 0xAA, 0xBB, 0xCC}));

    auto back = PacketData::FromPayload(data.ToArray());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->_head._id, 101);
    EXPECT_EQ(back->_head._seq, 513);
    EXPECT_EQ(back->_head._ack, 2);
    EXPECT_EQ(back->_body, (Bytes{0xAA, 0xBB, 0xCC}));

    // Six bytes are the shortest valid packet. The values have their top bits set, so reading them
    // as signed 16-bit numbers would show.
    auto headOnly = PacketData::FromPayload(Bytes{0xFF, 0xFF, 0, 0x80, 1, 0});
    ASSERT_TRUE(headOnly);
    EXPECT_EQ(headOnly->_head._id, 0xFFFF);
    EXPECT_EQ(headOnly->_head._seq, 0x8000);
    EXPECT_TRUE(headOnly->_body.empty());
    // An empty body is a valid message with all fields at their defaults, not a decode failure.
    EXPECT_TRUE(ProtobufSerializer::Deserialize<Packet::GameReadyNtf>(headOnly->_body));

    // One byte short of a head yields no packet.
    EXPECT_FALSE(PacketData::FromPayload(Bytes{1, 0, 0, 0, 0}));
}

namespace {
Bytes Encode(const auto& msg) { return *ProtobufSerializer::Serialize(msg); }
}  // namespace

TEST(Messages, ByteExactEncodings) {
    // Fields set to their default are left out, also when set on purpose, at any depth.
    Packet::TokenLoginReq reverify;
    // The expected bytes nest: 0A 03 is field 1, the token, with three bytes, and inside it 0A 01
    // 's' is the signature. The zero id, the empty name and the false flag add nothing.
    reverify.mutable_token()->set_signature("s");
    reverify.mutable_token()->set_accid(0);
    reverify.mutable_token()->set_accname("");
    reverify.set_isfirst(false);
    EXPECT_EQ(Encode(reverify), (Bytes{0x0A, 0x03, 0x0A, 0x01, 's'}));
    reverify.set_isfirst(true);
    Bytes first = Encode(reverify);
    // Field 2 as a varint: the tag is 2 * 8 + 0 = 0x10, then the value 1.
    EXPECT_EQ(Bytes(first.end() - 2, first.end()), (Bytes{0x10, 0x01}));

    Packet::LoginRep ok;
    ok.set_errcode(Packet::LoginRep::SUCCESS);
    ok.set_username("u");
    // SUCCESS is the zero value, so it leaves no bytes and only field 3, the name, remains. The
    // reader gets SUCCESS back from the field's absence.
    EXPECT_EQ(Encode(ok), (Bytes{0x1A, 0x01, 'u'}));
    EXPECT_EQ(ProtobufSerializer::Deserialize<Packet::LoginRep>(Encode(ok))->errcode(), Packet::LoginRep::SUCCESS);

    Packet::PlayerValuesSync::Value minus;
    minus.set_value(-1);
    // A negative int32 is sign-extended to 64 bits before encoding, which takes ten varint bytes
    // after the tag.
    EXPECT_EQ(Encode(minus), (Bytes{0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    Packet::LoginReq zone;
    zone.set_zone(-1);  // int32 too: ten bytes
    EXPECT_EQ(Encode(zone).size(), 11u);

    Packet::QueueInfoSync empty;
    empty.set_waitnum(0);
    EXPECT_TRUE(Encode(empty).empty());
    EXPECT_EQ(ProtobufSerializer::Deserialize<Packet::QueueInfoSync>(Bytes{})->waitnum(), 0);
    EXPECT_TRUE(Encode(Packet::ClientPing()).empty());

    Packet::PlayerVarsSync vars;
    for (int i = 1; i <= 3; ++i) {
        auto* v = vars.add_vars();
        // The key exceeds 32 bits, so the entries need a 64-bit varint on the wire.
        v->set_key(uint64_t(i) << 32 | 7);
        v->set_value(i * 10);
    }
    Bytes wire = Encode(vars);
    int entries = 0;
    // Every entry of the repeated field has its own tag and length. The entries are shorter than
    // 128 bytes, so the length fits one byte and the next entry begins at 2 + length.
    for (size_t pos = 0; pos < wire.size(); pos += 2 + wire[pos + 1]) {
        EXPECT_EQ(wire[pos], 0x0A);
        ++entries;
    }
    EXPECT_EQ(entries, 3);
    auto decoded = ProtobufSerializer::Deserialize<Packet::PlayerVarsSync>(wire);
    ASSERT_EQ(decoded->vars_size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(decoded->vars(i).value(), (i + 1) * 10);

    Packet::GuildBaseInfoSync guild;
    guild.set_id(300);
    guild.set_name("g");
    guild.set_flag(2);
    // 300 needs two varint bytes: the low seven bits, 44, with the continuation bit give AC, and
    // the rest, 2, follows. The tag 0x30 is field 6 as a varint.
    EXPECT_EQ(Encode(guild), (Bytes{0x08, 0xAC, 0x02, 0x12, 0x01, 'g', 0x30, 0x02}));
}

TEST(Messages, DecodeFailuresAndUnknownFields) {
    engine::LogCapture log;
    // Field 3 (text) announces 5 bytes, only 2 follow.
    EXPECT_FALSE(ProtobufSerializer::Deserialize<Packet::LoginRep>(Bytes{0x1A, 0x05, 'a', 'b'}));
    EXPECT_TRUE(log.Contains("Protobuf deserialize error "));
    // Field 9 is not declared by QueueInfoSync: skipped.
    auto q = ProtobufSerializer::Deserialize<Packet::QueueInfoSync>(Bytes{0x08, 0x07, 0x48, 0x01});
    // The unknown pair 48 01 must neither fail the message nor disturb the field read before it.
    ASSERT_TRUE(q);
    EXPECT_EQ(q->waitnum(), 7);
}

namespace {
// Counts its calls through a pointer it does not own. The factory keeps the handler after
// registration, so the table has to be cleared before the counter goes out of scope.
struct RecordingHandler : PacketHandler {
    RecordingHandler(uint16_t id, int* hits) : PacketHandler(id), hits(hits) {}
    void OnMessage(std::span<const uint8_t>) override { ++*hits; }
    int* hits;
};

// One object serves both sink interfaces and writes into one list, so a test can check the order
// of deliveries across the two.
struct RecordingSinks : ILoginMessageSink, ISessionMessageSink {
    std::vector<std::string> seen;
    void OnLoginRep(const Packet::LoginRep& m) override { seen.push_back("login:" + m.username()); }
    void OnTokenLoginRep(const Packet::TokenLoginRep& m) override { seen.push_back("token:" + std::to_string(m.errcode())); }
    void OnLogoutNtf(const Packet::LogoutNtf&) override { seen.push_back("logout"); }
    void OnGameReadyNtf(const Packet::GameReadyNtf&) override { seen.push_back("ready"); }
    void OnQueueInfoSync(const Packet::QueueInfoSync& m) override { seen.push_back("queue:" + std::to_string(m.waitnum())); }
    void OnScriptCallNtf(const Packet::ScriptCallNtf& m) override { seen.push_back("rpc:" + m.buff()); }
};
}  // namespace

TEST(PacketHandlerFactory, RegisterReplaceAndUnhandled) {
    // The table is static: handlers left by another test would otherwise still answer here.
    PacketHandlerFactory::Clear();
    engine::LogCapture log;
    int first = 0, second = 0;
    PacketHandler::Create(std::make_unique<RecordingHandler>(42, &first));
    // Registering a number again replaces the earlier handler; the packet must not reach both.
    PacketHandler::Create(std::make_unique<RecordingHandler>(42, &second));
    PacketHandlerFactory::Process(42, {});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    PacketHandlerFactory::Process(Packet::SERVER_PING, {});
    EXPECT_TRUE(log.Contains("[消息处理]消息未处理，消息ID = 0"));
    PacketHandlerFactory::Clear();
}

TEST(MessageManager, HandlersDecodeAndDeliverOrLog) {
    PacketHandlerFactory::Clear();
    // OnStart registers the handlers, so it has to run after the Clear above.
    MessageManager::Instance()->OnStart();
    const int ids[] = {4, 6, 16, 19, 20, 22, 8, 10, 12, 14, 101, 1, 102, 103, 104, 105, 106, 107};
    for (int id : ids) EXPECT_TRUE(PacketHandlerFactory::Find(uint16_t(id))) << id;

    engine::LogCapture log;
    Packet::LoginRep rep;
    rep.set_username("alice");
    rep.mutable_token()->set_signature("secret-ticket");
    Bytes body = *ProtobufSerializer::Serialize(rep);
    PacketHandlerFactory::Process(Packet::LOGIN_REP, body);
    // With no sink set, the log names the message type and number only. The signature in the token
    // must not appear there.
    EXPECT_TRUE(log.Contains("Packet.LoginRep (4) received, no receiver installed"));
    EXPECT_FALSE(log.Contains("secret-ticket"));

    RecordingSinks sinks;
    // Plain pointers to a local object, which is why they go back to null before the test ends.
    MessageSinks::login = &sinks;
    MessageSinks::session = &sinks;
    PacketHandlerFactory::Process(Packet::LOGIN_REP, body);
    Packet::ScriptCallNtf call;
    call.set_buff("xyz");
    PacketHandlerFactory::Process(Packet::SCRIPTCALL_NTF, *ProtobufSerializer::Serialize(call));
    PacketHandlerFactory::Process(Packet::GAMEREADY_NTF, {});
    PacketHandlerFactory::Process(Packet::QUEUEINFO_SYNC, Bytes{0x08, 0x03});
    // 08 announces a field whose value is missing. Decoding fails, so no sink is called, and this
    // is the one error counted below.
    PacketHandlerFactory::Process(Packet::TOKEN_LOGIN_REP, Bytes{0x08});  // truncated: dropped
    // FF is an unfinished varint; decoding it would log a second error and break that count.
    PacketHandlerFactory::Process(Packet::CLIENT_PING, Bytes{0xFF});      // echo: not even decoded
    EXPECT_EQ(sinks.seen, (std::vector<std::string>{"login:alice", "rpc:xyz", "ready", "queue:3"}));
    EXPECT_EQ(log.Count("Protobuf deserialize error "), 1u);
    MessageSinks::login = nullptr;
    MessageSinks::session = nullptr;
    PacketHandlerFactory::Clear();
}

TEST(MessageManager, EachPacketReadsAsItselfAlone) {
    // Nothing of an earlier packet of the same kind shows through (a field it set, one that broke
    // off midway), and one handled from inside a receiver leaves the outer one as it was.
    PacketHandlerFactory::Clear();
    MessageManager::Instance()->OnStart();
    // On its first call with inner bytes, this receiver handles a second packet before it returns,
    // then reads its own message again.
    struct Nesting : RecordingSinks {
        Bytes inner;
        void OnLoginRep(const Packet::LoginRep& m) override {
            seen.push_back("login:" + m.username());
            if (inner.empty()) return;
            // Emptied before the nested call, so that call finds inner empty and returns;
            // otherwise it would recurse without end.
            Bytes once = std::exchange(inner, {});
            PacketHandlerFactory::Process(Packet::LOGIN_REP, once);
            seen.push_back("still:" + m.username());
        }
    } sinks;
    MessageSinks::login = &sinks;
    Packet::LoginRep named, other;
    named.set_username("alice");
    other.set_username("bob");
    PacketHandlerFactory::Process(Packet::LOGIN_REP, *ProtobufSerializer::Serialize(named));
    PacketHandlerFactory::Process(Packet::LOGIN_REP, Bytes{});
    Bytes broken = *ProtobufSerializer::Serialize(other);
    // The name still announces three bytes but only two are left, so the packet is dropped and
    // adds nothing to the list.
    broken.pop_back();
    PacketHandlerFactory::Process(Packet::LOGIN_REP, broken);
    PacketHandlerFactory::Process(Packet::LOGIN_REP, Bytes{});
    sinks.inner = *ProtobufSerializer::Serialize(other);
    PacketHandlerFactory::Process(Packet::LOGIN_REP, *ProtobufSerializer::Serialize(named));
    // Alice, then an empty packet; the broken one adds nothing, and the empty one after it shows
    // no trace of "bob". The last three entries are the nested run, where the outer message still
    // reads "alice" after the inner one was handled.
    EXPECT_EQ(sinks.seen, (std::vector<std::string>{"login:alice", "login:", "login:", "login:alice", "login:bob", "still:alice"}));
    MessageSinks::login = nullptr;
    PacketHandlerFactory::Clear();
}

TEST(NetworkHelper, DumpsAndClocks) {
    // Starts at midnight UTC with a zone offset of eight hours, so the log shows 08:00 local time.
    // The monotonic count starts from 0, apart from the date.
    engine::VirtualClock clock(1767225600000 /* 2026-01-01 00:00 UTC */, 8 * 3600 * 1000);
    engine::ScopedClock scoped(clock);
    clock.Advance(1234);
    EXPECT_EQ(NetworkHelper::GetTickCount(), 1767225601234u);
    EXPECT_EQ(NetworkHelper::GetMonotonicTickCount(), 1234u);
    clock.SetUtc(0);  // the date moves, durations do not
    EXPECT_EQ(NetworkHelper::GetMonotonicTickCount(), 1234u);
    // The date is put back because the dump below prints it.
    clock.SetUtc(1767225601234);

    engine::LogCapture log;
    NetworkHelper::PrintDataRecv(Bytes{0x01, 0x00, 0x05, 0x00, 0x03, 0x00});
    // The head is split into its three numbers. The stamp is 1 s and 234 ms, printed with four
    // digits after the point.
    EXPECT_TRUE(log.Contains("2026-01-01 08:00:01.2340：[消息接收], 消息ID:1, 消息序号:5, 确认序号:3"));
    NetworkHelper::PrintDataSend(Bytes{0x65, 0x00, 0x01, 0x00, 0x00, 0x00, 0x41});
    EXPECT_TRUE(log.Contains("[消息发送]，消息ID:101, 消息序号:1, 确认序号:0"));
#ifdef NDEBUG
    EXPECT_FALSE(log.Contains("内容"));  // release: the head only
#else
    EXPECT_TRUE(log.Contains("[接收数据], 内容:01 00 05 00 03 00 "));
    EXPECT_TRUE(log.Contains("[发送数据], 长度:7, 内容:65 00 01 00 00 00 41 "));
#endif
    // Two upper-case digits per byte, each followed by a space, also after the last.
    EXPECT_EQ(NetworkHelper::HexDump(Bytes{0x01, 0xAB}), "01 AB ");
}

TEST(Messages, TextsAreTakenAsTheirBytesAndUnlistedCodesKeepTheirNumber) {
    // "张三" in GBK, not UTF-8: the name a server in another encoding sends.
    const std::string gbk = "\xD5\xC5\xC8\xFD";
    Packet::LoginRep rep;
    rep.set_username(gbk);
    rep.mutable_token()->set_accname(gbk);
    auto back = ProtobufSerializer::Deserialize<Packet::LoginRep>(Encode(rep));
    ASSERT_TRUE(back);
    // The bytes come back unchanged, with no UTF-8 check and no conversion, also in the nested
    // token. Whoever shows the name has to know its encoding.
    EXPECT_EQ(back->username(), gbk);
    EXPECT_EQ(back->token().accname(), gbk);

    // Codes the enumerations do not list read as themselves, never as SUCCESS.
    struct Case {
        Bytes body;
        int expected;
    };
    // In all three messages the code is field 1, so the same body serves each: tag 08, then the
    // number in one varint byte.
    for (const Case& c : {Case{{0x08, 0x03}, 3}, Case{{0x08, 0x7F}, 127}}) {
        EXPECT_EQ(ProtobufSerializer::Deserialize<Packet::LoginRep>(c.body)->errcode(), c.expected);
        EXPECT_EQ(ProtobufSerializer::Deserialize<Packet::TokenLoginRep>(c.body)->errcode(), c.expected);
        EXPECT_EQ(ProtobufSerializer::Deserialize<Packet::LogoutNtf>(c.body)->reason(), c.expected);
    }
}

// Frame codec and hub dispatch costs, each timed alternately with a baseline doing the same
// library work in the same run:
// - framing + deciphering + inflating, against the same zlib and RC4 work on reused buffers
//   (zlib only where the codec compresses: above 128 bytes); the counter "wire_bytes" is the
//   enciphered frame's size;
// - the hub's per-packet work against a plain protobuf parse of the same bodies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/world.h"
#include "net/frame_codec.h"
#include "net/message_manager.h"
#include "net/net.h"
#include "net/packet_id.h"
#include "net/rc4.h"

using namespace VoskGame::Network;

namespace {
// A script call's text: records of varied numbers and names, which deflate about as much as the
// game's messages do (two to four times), not the hundredfold of a repeated phrase.
std::vector<uint8_t> GamePayload(size_t size) {
    static const char* names[] = {"hp", "mp", "atk", "def", "pos", "buff", "skill", "target", "exp", "gold"};
    std::string text;
    uint32_t r = 2463534242u;
    auto next = [&] { return r ^= r << 13, r ^= r >> 17, r ^= r << 5; };
    while (text.size() < size) {
        text += "{id=" + std::to_string(next() % 100000) + ",";
        for (int i = 0; i < 3; ++i) text += std::string(names[next() % 10]) + "=" + std::to_string(next() % 5000) + ",";
        text += "tag=\"";
        for (int i = 0; i < 4; ++i) text += char('a' + next() % 26);
        text += "\"}";
    }
    return {text.begin(), text.begin() + std::ptrdiff_t(size)};
}

// Runs a and b in alternate batches for the whole benchmark; returns their nanoseconds per call.
template <class A, class B>
std::pair<double, double> Alternately(benchmark::State& state, A&& a, B&& b, int batch = 16) {
    double aNs = 0, bNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) a();
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) b();
        auto t2 = std::chrono::steady_clock::now();
        aNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    double calls = double(state.iterations()) * batch;
    return {aNs / calls, bNs / calls};
}

void BM_FrameAndDecipher(benchmark::State& state) {
    const std::vector<uint8_t> payload = GamePayload(size_t(state.range(0)));
    const std::vector<uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8};
    Crypt sender, receiver;
    sender.SetKey(key);
    receiver.SetKey(key);
    ZlibDeflater deflater;
    ZlibInflater inflater;
    std::vector<uint8_t> frame, body;
    std::string error;
    // As the send path and the receive thread do it.
    auto codec = [&] {
        PackFrame(payload, true, deflater, &sender, frame);
        receiver.Decrpty(std::span<uint8_t>(frame.data(), Frame::PH_LEN));
        uint32_t word = ReadLE32(frame.data());
        body.assign(frame.begin() + Frame::PH_LEN, frame.end());
        receiver.Decrpty(body);
        UnpackPayload(word, body, inflater, error);
        benchmark::DoNotOptimize(body.data());
    };

    const bool zipped = payload.size() > Frame::PACKET_ZIP_MIN;
    Crypt plainSender, plainReceiver;
    plainSender.SetKey(key);
    plainReceiver.SetKey(key);
    ZlibDeflater zd;
    ZlibInflater zi;
    std::vector<uint8_t> wire, plain;
    auto baseline = [&] {
        if (zipped) zd.Compress(payload, wire);
        else wire.assign(payload.begin(), payload.end());
        plainSender.Encrypt(wire);
        plainReceiver.Decrpty(wire);
        if (zipped) zi.Uncompress(wire, plain, error);
        benchmark::DoNotOptimize(wire.data());
        benchmark::DoNotOptimize(plain.data());
    };
    codec();
    baseline();
    auto [codecNs, baselineNs] = Alternately(state, codec, baseline);
    state.counters["baseline_ns"] = baselineNs;
    state.counters["codec_ns"] = codecNs;
    state.counters["ratio"] = codecNs / baselineNs;
    state.counters["wire_bytes"] = double(frame.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * 16 * int64_t(payload.size()));
}
BENCHMARK(BM_FrameAndDecipher)->Arg(100)->Arg(1024)->Arg(8192);

// Receivers that take every message and do nothing, so the hub delivers instead of logging.
struct NullSinks : ISessionMessageSink, IServerTimeSink {};

void BM_HubPerReceivedPacket(benchmark::State& state) {
    engine::World world;
    NullSinks sinks;
    MessageSinks::session = &sinks;
    MessageSinks::serverTime = &sinks;
    PacketHandlerFactory::Clear();
    MessageManager::Instance()->OnStart();
    Net* hub = Net::Instance();

    Packet::PlayerValuesSync values;
    for (uint32_t k = 1; k <= 8; ++k) {
        auto* v = values.add_values();
        v->set_key(k);
        v->set_value(int64_t(k) * 1000 - 5);
    }
    values.set_source(3);
    Packet::ScriptCallNtf call;
    auto text = GamePayload(200);
    call.set_buff(std::string(text.begin(), text.end()));
    Packet::ServerTimeSync time;
    time.set_time(1767225600000);
    time.set_local_time(1767254400000);
    struct Item {
        uint16_t id;
        std::string body;
    };
    std::vector<Item> bodies = {{Packet::PLAYER_VALUES_SYNC, values.SerializeAsString()},
                                {Packet::SCRIPTCALL_NTF, call.SerializeAsString()},
                                {Packet::SERVERTIME_SYNC, time.SerializeAsString()}};
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t i = 0; i < bodies.size(); ++i) {
        PacketData p(PacketHead(bodies[i].id, uint16_t(i + 1), 0),
                     std::vector<uint8_t>(bodies[i].body.begin(), bodies[i].body.end()));
        payloads.push_back(p.ToArray());
    }
    size_t i = 0;
    auto dispatch = [&] {
        auto packet = PacketData::FromPayload(payloads[i++ % payloads.size()]);
        hub->HandlePacket(*packet);
    };
    // Baseline: a plain parse of the same bodies into their message classes.
    Packet::PlayerValuesSync v2;
    Packet::ScriptCallNtf c2;
    Packet::ServerTimeSync t2;
    size_t j = 0;
    auto parse = [&] {
        const Item& item = bodies[j++ % bodies.size()];
        switch (item.id) {
        case Packet::PLAYER_VALUES_SYNC: v2.ParseFromString(item.body); break;
        case Packet::SCRIPTCALL_NTF: c2.ParseFromString(item.body); break;
        default: t2.ParseFromString(item.body); break;
        }
        benchmark::DoNotOptimize(&v2);
    };
    auto [hubNs, parseNs] = Alternately(state, dispatch, parse, 48);
    state.counters["parse_ns"] = parseNs;
    state.counters["hub_ns"] = hubNs;
    state.counters["ratio"] = hubNs / parseNs;
    MessageSinks::session = nullptr;
    MessageSinks::serverTime = nullptr;
    PacketHandlerFactory::Clear();
}
BENCHMARK(BM_HubPerReceivedPacket);
}  // namespace

BENCHMARK_MAIN();

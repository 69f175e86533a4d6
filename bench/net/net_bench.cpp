// Frame codec and hub dispatch costs, each as a ratio against a baseline measured in the same run:
// framing + deciphering against zlib alone (reused streams) on the same payloads, and the hub's
// per-packet work against a plain protobuf parse of the same bodies.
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
std::vector<uint8_t> GamePayload(size_t size) {
    // Text-like bytes, as script call buffers are.
    std::vector<uint8_t> v(size);
    const char* words = "player hp 120 mp 45 skill fire arrow target 7 damage 33 buff none ";
    for (size_t i = 0; i < size; ++i) v[i] = uint8_t(words[(i * 13 + i / 7) % 66]);
    return v;
}

template <class F>
double NanosPerOp(F&& f, int64_t iterations) {
    auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < iterations; ++i) f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(iterations);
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
    auto roundTrip = [&] {
        PackFrame(payload, true, deflater, &sender, frame);
        receiver.Decrpty(std::span<uint8_t>(frame.data(), 4));
        uint32_t word = ReadLE32(frame.data());
        body.assign(frame.begin() + 4, frame.end());
        receiver.Decrpty(body);
        UnpackPayload(word, body, inflater, error);
        benchmark::DoNotOptimize(body.data());
    };
    int64_t n = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        roundTrip();
        ++n;
    }
    double framed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / double(n);

    // Baseline: the same payload through zlib alone (one zlib stream per payload, streams reused).
    ZlibDeflater zd;
    ZlibInflater zi;
    std::vector<uint8_t> zipped, plain;
    double zlibOnly = NanosPerOp(
        [&] {
            zd.Compress(payload, zipped);
            zi.Uncompress(zipped, plain, error);
            benchmark::DoNotOptimize(plain.data());
        },
        std::max<int64_t>(n, 100));
    state.counters["zlib_ns"] = zlibOnly;
    state.counters["ratio_vs_zlib"] = framed / zlibOnly;
    state.SetBytesProcessed(n * int64_t(payload.size()));
}
BENCHMARK(BM_FrameAndDecipher)->Arg(100)->Arg(1024);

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
    call.set_buff(std::string(200, 'r'));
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
    int64_t n = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto& payload = payloads[i++ % payloads.size()];
        auto packet = PacketData::FromPayload(payload);
        hub->HandlePacket(*packet);
        ++n;
    }
    double hubNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / double(n);

    // Baseline: a plain parse of the same bodies into their message classes.
    Packet::PlayerValuesSync v2;
    Packet::ScriptCallNtf c2;
    Packet::ServerTimeSync t2;
    size_t j = 0;
    double parseNs = NanosPerOp(
        [&] {
            const Item& item = bodies[j++ % bodies.size()];
            switch (item.id) {
            case Packet::PLAYER_VALUES_SYNC: v2.ParseFromString(item.body); break;
            case Packet::SCRIPTCALL_NTF: c2.ParseFromString(item.body); break;
            default: t2.ParseFromString(item.body); break;
            }
            benchmark::DoNotOptimize(&v2);
        },
        std::max<int64_t>(n, 100));
    state.counters["parse_ns"] = parseNs;
    state.counters["ratio_vs_parse"] = hubNs / parseNs;
    MessageSinks::session = nullptr;
    MessageSinks::serverTime = nullptr;
    PacketHandlerFactory::Clear();
}
BENCHMARK(BM_HubPerReceivedPacket);
}  // namespace

BENCHMARK_MAIN();

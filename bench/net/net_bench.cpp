// The frame codec and the hub's dispatch, each against what a user would otherwise write, in
// one run:
// - framing, enciphering, deciphering and inflating a payload, against OpenSSL's RC4 and zlib
//   called directly on reused buffers (deflated above 128 bytes, as the codec does); the counter
//   "wire_bytes" is the enciphered frame's size;
// - the hub's work per received packet against a plain protobuf parse of the same bodies.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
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

const std::vector<uint8_t> kKey = {1, 2, 3, 4, 5, 6, 7, 8};
const int64_t kSizes[] = {100, 1024, 8192};

// As the send path and the receive thread do it: framing, enciphering, deciphering the length
// word and then the body, inflating.
void BM_FrameCodec(benchmark::State& state) {
    const std::vector<uint8_t> payload = GamePayload(size_t(state.range(0)));
    Crypt sender, receiver;
    sender.SetKey(kKey);
    receiver.SetKey(kKey);
    ZlibDeflater deflater;
    ZlibInflater inflater;
    std::vector<uint8_t> frame, body;
    std::string error;
    for (auto _ : state) {
        PackFrame(payload, true, deflater, &sender, frame);
        receiver.Decrpty(std::span<uint8_t>(frame.data(), Frame::PH_LEN));
        uint32_t word = ReadLE32(frame.data());
        body.assign(frame.begin() + Frame::PH_LEN, frame.end());
        receiver.Decrpty(body);
        UnpackPayload(word, body, inflater, error);
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["wire_bytes"] = double(frame.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}

// What a user would write with OpenSSL's RC4 (legacy provider) and zlib itself: the same frame
// (deflated above 128 bytes) into reused buffers, one z_stream per side reset per payload.
struct RawCodec {
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    EVP_CIPHER* cipher = OSSL_PROVIDER_load(context, "legacy") ? EVP_CIPHER_fetch(context, "RC4", nullptr) : nullptr;
    EVP_CIPHER_CTX* send = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* receive = EVP_CIPHER_CTX_new();
    z_stream deflater{}, inflater{};

    RawCodec() {
        for (EVP_CIPHER_CTX* ctx : {send, receive}) {
            EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, 1, nullptr);
            EVP_CIPHER_CTX_set_key_length(ctx, int(kKey.size()));
            EVP_CipherInit_ex2(ctx, nullptr, kKey.data(), nullptr, 1, nullptr);
        }
        deflateInit(&deflater, Z_DEFAULT_COMPRESSION);
        inflateInit(&inflater);
    }
    ~RawCodec() {
        deflateEnd(&deflater);
        inflateEnd(&inflater);
        EVP_CIPHER_CTX_free(send);
        EVP_CIPHER_CTX_free(receive);
        EVP_CIPHER_free(cipher);
        OSSL_LIB_CTX_free(context);
    }
    static void Crypt(EVP_CIPHER_CTX* ctx, uint8_t* data, size_t size) {
        int written = 0;
        EVP_CipherUpdate(ctx, data, &written, data, int(size));
    }
};

void BM_RawCodec(benchmark::State& state) {
    static RawCodec raw;
    if (!raw.cipher) return state.SkipWithError("no RC4 in libcrypto's legacy provider");
    std::vector<uint8_t> payload = GamePayload(size_t(state.range(0)));
    const bool zipped = payload.size() > Frame::PACKET_ZIP_MIN;
    std::vector<uint8_t> wire(Frame::PH_LEN + deflateBound(&raw.deflater, uLong(payload.size()))), plain(payload.size());
    for (auto _ : state) {
        size_t size = payload.size();
        if (zipped) {
            deflateReset(&raw.deflater);
            raw.deflater.next_in = payload.data();
            raw.deflater.avail_in = uInt(payload.size());
            raw.deflater.next_out = wire.data() + Frame::PH_LEN;
            raw.deflater.avail_out = uInt(wire.size() - Frame::PH_LEN);
            deflate(&raw.deflater, Z_FINISH);
            size = raw.deflater.total_out;
        } else {
            std::memcpy(wire.data() + Frame::PH_LEN, payload.data(), size);
        }
        WriteLE32(wire.data(), uint32_t(size) | (zipped ? Frame::PACKET_ZIP : 0));
        RawCodec::Crypt(raw.send, wire.data(), Frame::PH_LEN + size);
        RawCodec::Crypt(raw.receive, wire.data(), Frame::PH_LEN + size);
        if (zipped) {
            inflateReset(&raw.inflater);
            raw.inflater.next_in = wire.data() + Frame::PH_LEN;
            raw.inflater.avail_in = uInt(size);
            raw.inflater.next_out = plain.data();
            raw.inflater.avail_out = uInt(plain.size());
            inflate(&raw.inflater, Z_FINISH);
        }
        benchmark::DoNotOptimize(wire.data());
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_FrameCodec)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_RawCodec)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);

// Receivers that take every message and do nothing, so the hub delivers instead of logging.
struct NullSinks : ISessionMessageSink, IServerTimeSink {};

// The three bodies, as they arrive: whole payloads for the hub, the bodies alone for the parse.
struct Hub {
    engine::World world;
    NullSinks sinks;
    struct Item {
        uint16_t id;
        std::string body;
    };
    std::vector<Item> bodies;
    std::vector<std::vector<uint8_t>> payloads;

    Hub() {
        MessageSinks::session = &sinks;
        MessageSinks::serverTime = &sinks;
        PacketHandlerFactory::Clear();
        MessageManager::Instance()->OnStart();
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
        bodies = {{Packet::PLAYER_VALUES_SYNC, values.SerializeAsString()},
                  {Packet::SCRIPTCALL_NTF, call.SerializeAsString()},
                  {Packet::SERVERTIME_SYNC, time.SerializeAsString()}};
        for (size_t i = 0; i < bodies.size(); ++i) {
            PacketData p(PacketHead(bodies[i].id, uint16_t(i + 1), 0),
                         std::vector<uint8_t>(bodies[i].body.begin(), bodies[i].body.end()));
            payloads.push_back(p.ToArray());
        }
    }
};

Hub& TheHub() {
    static Hub hub;
    return hub;
}

constexpr int kPackets = 48;  // per iteration, the three kinds in turn

void BM_HubPerReceivedPacket(benchmark::State& state) {
    Hub& h = TheHub();
    Net* hub = Net::Instance();
    for (auto _ : state)
        for (int i = 0; i < kPackets; ++i) hub->HandlePayload(h.payloads[size_t(i) % h.payloads.size()]);
}

// A plain parse of the same bodies into their message classes.
void BM_PlainParse(benchmark::State& state) {
    Hub& h = TheHub();
    Packet::PlayerValuesSync values;
    Packet::ScriptCallNtf call;
    Packet::ServerTimeSync time;
    for (auto _ : state)
        for (int i = 0; i < kPackets; ++i) {
            const Hub::Item& item = h.bodies[size_t(i) % h.bodies.size()];
            switch (item.id) {
            case Packet::PLAYER_VALUES_SYNC: values.ParseFromString(item.body); break;
            case Packet::SCRIPTCALL_NTF: call.ParseFromString(item.body); break;
            default: time.ParseFromString(item.body); break;
            }
            benchmark::ClobberMemory();
        }
}
BENCHMARK(BM_HubPerReceivedPacket);
BENCHMARK(BM_PlainParse);

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::RatioReporter::Comparison> comparisons;
    for (int64_t size : kSizes) {
        std::string arg = "/" + std::to_string(size);
        comparisons.push_back({"BM_RawCodec" + arg, "BM_FrameCodec" + arg, [size](double ratio) {
                                   char line[160];
                                   std::snprintf(line, sizeof line,
                                                 "frame codec, %5lld B: %.2f x OpenSSL's RC4 and zlib itself (goal <= 1.3)\n",
                                                 static_cast<long long>(size), ratio);
                                   return std::string(line);
                               }});
    }
    comparisons.push_back({"BM_PlainParse", "BM_HubPerReceivedPacket", [](double ratio) {
                               char line[160];
                               std::snprintf(line, sizeof line, "hub: a received packet takes %.2f x a plain parse of its body (goal <= 2)\n", ratio);
                               return std::string(line);
                           }});
    return bench::RunWithRatios(argc, argv, std::move(comparisons));
}

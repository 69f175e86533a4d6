/*
 * Checks the RC4 stream, the two-way Crypt built on it and the frames that travel through it. A
 * frame is a 4-byte little-endian word, holding the payload length and flag bits, followed by the
 * payload, and the cipher runs over both. The streams carry over from one frame to the next, so
 * sender and receiver must consume exactly the same bytes in the same order. Several tests
 * therefore refuse or drop a frame and then send a good one, which decodes only if both ends kept
 * step.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "net/frame_codec.h"
#include "net/rc4.h"
#include "net/tcp_client.h"

using namespace VoskGame::Network;

namespace {
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string Hex(std::span<const uint8_t> b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (uint8_t c : b) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}
// RC4 XORs its stream into the buffer, so enciphering zeros yields the bare keystream. The first
// call runs over a throwaway buffer to move the stream on by skip bytes; the second returns the n
// bytes after it.
std::vector<uint8_t> Keystream(RC4::Backend backend, std::vector<uint8_t> key, size_t skip, size_t n) {
    RC4 rc4(backend);
    rc4.SetKey(key);
    std::vector<uint8_t> drop(skip);
    rc4.Crypt(drop);
    std::vector<uint8_t> out(n);
    rc4.Crypt(out);
    return out;
}
}  // namespace

// libcrypto's cipher and the loop it falls back to give the same streams.
class RC4Backends : public testing::TestWithParam<RC4::Backend> {};
INSTANTIATE_TEST_SUITE_P(RC4, RC4Backends, testing::Values(RC4::Backend::Library, RC4::Backend::Portable),
                         [](const auto& info) { return info.param == RC4::Backend::Library ? "Library" : "Portable"; });

TEST_P(RC4Backends, PublishedVectors) {
    struct Case {
        std::vector<uint8_t> key;
        size_t offset;
        const char* hex;
    };
    // RFC 6229 (40-bit and 64-bit keys) at several stream offsets.
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {{1, 2, 3, 4, 5}, 16, "6982944f18fc82d589c403a47a0d0919"},
        {{1, 2, 3, 4, 5}, 1520, "3294f744d8f9790507e70f62e5bbceea"},
        {{1, 2, 3, 4, 5}, 4096, "ff25b58995996707e51fbdf08b34d875"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0, "97ab8a1bf0afb96132f2f67258da15a8"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 16, "8263efdb45c4a18684ef87e6b19e5b09"},
    };
    // With offset 1520, for example, bytes 0 to 1519 are discarded and bytes 1520 to 1535 are
    // compared.
    for (const Case& c : cases) EXPECT_EQ(Hex(Keystream(GetParam(), c.key, c.offset, 16)), c.hex) << "offset " << c.offset;

    std::vector<uint8_t> text = Bytes("Plaintext");
    RC4 rc4(GetParam());
    rc4.SetKey(Bytes("Key"));
    rc4.Crypt(text.data(), 0, text.size());
    EXPECT_EQ(Hex(text), "bbf316e8d940af0ad3");
    // Without this check, a Library run that had quietly fallen back to the portable loop would
    // still match every vector.
    EXPECT_EQ(rc4.OnLibrary() ? RC4::Backend::Library : RC4::Backend::Portable, GetParam());

    // No key: the identity permutation's stream, on either backend.
    RC4 unkeyed(GetParam());
    // Traced by hand from S[i] = i: step 1 has j = 1 and outputs S[2] = 2; step 2 has j = 3, swaps
    // 2 and 3 and outputs S[5] = 5; step 3 has j = 5 and outputs S[7] = 7; step 4 has j = 9 and
    // outputs S[13] = 0x0d.
    std::vector<uint8_t> zeros(4, 0);
    unkeyed.Crypt(zeros);
    EXPECT_EQ(Hex(zeros), "0205070d");
    EXPECT_FALSE(unkeyed.OnLibrary());
}

TEST_P(RC4Backends, SplitCallsContinueOneStreamAndRoundTrip) {
    std::vector<uint8_t> key = {9, 8, 7, 6, 5, 4, 3, 2};
    std::vector<uint8_t> whole(1000);
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = uint8_t(i * 7);
    const std::vector<uint8_t> plain = whole;
    std::vector<uint8_t> split = whole;
    // The second object is always the portable one, so the Library run also compares the two
    // backends with each other.
    RC4 a(GetParam()), b(RC4::Backend::Portable);
    a.SetKey(key);
    b.SetKey(key);
    a.Crypt(whole.data(), 0, whole.size());
    // Pieces shorter and longer than a word, at odd offsets.
    size_t at = 0;
    // The pieces add up to 1000, the whole buffer, and start at offsets 0, 4, 5, 14, 30, 33 and
    // 533.
    for (size_t piece : {4, 1, 9, 16, 3, 500, 467}) {
        b.Crypt(split.data(), at, piece);
        at += piece;
    }
    EXPECT_EQ(whole, split);

    // Deciphering is the same XOR, but it needs a freshly keyed object because the first one
    // already stands at byte 1000.
    RC4 dec(GetParam());
    dec.SetKey(key);
    dec.Crypt(whole);
    EXPECT_EQ(whole, plain);

    // A moved stream carries on where it was.
    RC4 moved = std::move(dec);
    // The moved object has used 1000 bytes, so the expected values are keystream bytes 1000 to
    // 1007.
    std::vector<uint8_t> next(8, 0), expected = Keystream(RC4::Backend::Portable, key, whole.size(), 8);
    moved.Crypt(next);
    EXPECT_EQ(next, expected);
}

TEST(Crypt, SetKeyRestartsBothStreams) {
    std::vector<uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8};
    Crypt crypt;
    crypt.SetKey(key);
    std::vector<uint8_t> junk(37);
    crypt.Encrypt(junk);
    crypt.Decrpty(junk);
    crypt.SetKey(key);
    // This key's stream starts 97 ab, as in the vectors above. Both directions must give 0x97; if
    // they shared one stream, the second would give 0xab.
    std::vector<uint8_t> sent(1, 0), received(1, 0);
    crypt.Encrypt(sent);
    crypt.Decrpty(received);
    EXPECT_EQ(sent[0], 0x97);
    EXPECT_EQ(received[0], 0x97);
}

namespace {
struct Framed {
    uint32_t word;
    std::vector<uint8_t> payload;
};
// Deciphers a frame built by PackFrame with a peer stream keyed like the sender's.
Framed Decode(std::vector<uint8_t> frame, Crypt* peer) {
    if (peer) peer->Decrpty(frame);
    Framed f{ReadLE32(frame.data()), {frame.begin() + 4, frame.end()}};
    return f;
}
}  // namespace

TEST(FrameCodec, CompressesAbove128BytesEvenWhenLonger) {
    std::vector<uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8};
    TcpClient client("127.0.0.1", 1, true);
    client.SetKey(key);
    Crypt peer;
    peer.SetKey(key);
    ZlibInflater inflater;

    // Random-looking bytes: deflate makes them longer, the mark still goes on.
    for (size_t size : {size_t(0), size_t(6), size_t(128), size_t(129), size_t(1024)}) {
        std::vector<uint8_t> payload(size);
        uint32_t r = 12345;
        // A fixed seed makes the payload the same on every run; bits 16 to 23 of each step become
        // one byte.
        for (auto& b : payload) b = uint8_t((r = r * 1103515245 + 12345) >> 16);
        std::vector<uint8_t> frame;
        ASSERT_TRUE(client.PackPacket(payload, frame));
        // One peer serves all five sizes, so a miscounted byte in one frame would garble the next
        // header.
        Framed f = Decode(frame, &peer);
        // The length in the word is that of the payload as sent, after compression.
        EXPECT_EQ(f.word & Frame::PACKET_MASK, f.payload.size());
        EXPECT_EQ(f.word & ~(Frame::PACKET_MASK | Frame::PACKET_ZIP), 0u);
        bool zipped = (f.word & Frame::PACKET_ZIP) != 0;
        EXPECT_EQ(zipped, size > 128) << size;
        if (size == 129) {
            EXPECT_GT(f.payload.size(), 129u);
        }
        std::string error;
        // Inflates in place: a marked payload is replaced by its original bytes, an unmarked one
        // stays as it is.
        ASSERT_TRUE(UnpackPayload(f.word, f.payload, inflater, error)) << error;
        EXPECT_EQ(f.payload, payload);
    }
}

TEST(FrameCodec, OversizedPayloadRefusedAndCipherStaysInStep) {
    std::vector<uint8_t> key = {1, 2, 3, 4, 5, 6, 7, 8};
    Crypt sender, peer;
    sender.SetKey(key);
    peer.SetKey(key);
    ZlibDeflater deflater;
    std::vector<uint8_t> big(70000);
    uint32_t r = 7;
    for (auto& b : big) b = uint8_t((r = r * 1103515245 + 12345) >> 16);
    engine::LogCapture log;
    std::vector<uint8_t> frame;
    // 70000 bytes do not fit the 16-bit length (at most 65535), and noise does not shrink, so both
    // attempts fail. Neither may advance the sender's stream, because the peer never sees these
    // frames.
    EXPECT_FALSE(PackFrame(big, true, deflater, &sender, frame));
    EXPECT_FALSE(PackFrame(big, false, deflater, &sender, frame));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "exceeds the frame limit"));

    // A compressible payload of the same size fits once deflated.
    std::vector<uint8_t> zeros(70000, 0);
    ASSERT_TRUE(PackFrame(zeros, true, deflater, &sender, frame));
    Framed f = Decode(frame, &peer);
    EXPECT_TRUE(f.word & Frame::PACKET_ZIP);
    ZlibInflater inflater;
    std::string error;
    // The 16-bit limit binds the length on the wire only; the inflated payload is again 70000
    // bytes.
    ASSERT_TRUE(UnpackPayload(f.word, f.payload, inflater, error));
    EXPECT_EQ(f.payload, zeros);
}

TEST(FrameCodec, BlockingReaderHandlesMaskBitsEmptyAndBrokenZip) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::vector<uint8_t> key = {4, 4, 4, 4};
    Crypt sender, receiver;
    sender.SetKey(key);
    receiver.SetKey(key);
    // Builds the frame by hand, so a test can send words that do not match their payload, while
    // still enciphering it in stream order.
    auto raw = [&](uint32_t word, std::vector<uint8_t> payload) {
        std::vector<uint8_t> frame(4 + payload.size());
        WriteLE32(frame.data(), word);
        std::copy(payload.begin(), payload.end(), frame.begin() + 4);
        sender.Encrypt(frame);
        ASSERT_TRUE(WriteFully(sv[0], frame.data(), frame.size()));
    };
    raw(0x80FF0003u, {1, 2, 3});                  // bits 16..23 and 31 set: low 16 bits rule
    raw(0, {});                                    // empty payload
    raw(Frame::PACKET_ZIP | 0, {});                // zip mark on nothing: dropped
    raw(Frame::PACKET_ZIP | 3, {9, 9, 9});         // not a zlib stream: dropped
    raw(2, {7, 8});                                // the stream is still in step
    ZlibInflater inflater;
    std::vector<uint8_t> payload;
    std::string error;
    // The results seen here are 1 for a delivered frame, -2 for one that was read but dropped, and
    // 0 once the other end has closed.
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), 1);
    EXPECT_EQ(payload, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), 1);
    EXPECT_TRUE(payload.empty());
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), -2);
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), -2);
    // Succeeds only if both dropped frames were read and deciphered to their last byte.
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), 1);
    EXPECT_EQ(payload, (std::vector<uint8_t>{7, 8}));
    close(sv[0]);
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), 0);
    close(sv[1]);
}

TEST(FrameCodec, InflatedSizeIsCappedAndALargerFrameIsDropped) {
    constexpr size_t kLimit = 10000;
    ZlibDeflater deflater;
    auto zipped = [&](size_t size) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(deflater.Compress(std::vector<uint8_t>(size, 'z'), out));
        return out;
    };
    struct Case {
        size_t size;
        bool ok;
    };
    const Case cases[] = {{kLimit - 1, true}, {kLimit, true}, {kLimit + 1, false}, {size_t(64) << 20, false}};
    // The same inflater serves every case and the socket part below, so a refused stream must not
    // spoil the next one.
    ZlibInflater inflater(kLimit);
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_EQ(inflater.Uncompress(zipped(c.size), out, error), c.ok) << c.size;
        // Capacity is checked rather than size, since it also shows memory reserved and then given
        // up. Even the 64 MiB case may hold at most 10001 bytes.
        EXPECT_LE(out.capacity(), kLimit + 1) << c.size;  // never holds the whole bomb
        if (c.ok) EXPECT_EQ(out.size(), c.size);
        else EXPECT_EQ(error, "inflated size exceeds the limit of 10000 bytes");
    }

    // On the wire: the oversized frame goes the way of one that does not inflate.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::vector<uint8_t> key = {4, 4, 4, 4};
    Crypt sender, receiver;
    sender.SetKey(key);
    receiver.SetKey(key);
    std::vector<uint8_t> frame;
    // Both sizes are above 128 and so go out compressed; 10001 is one byte over the cap, and the
    // 200 after it shows that reading goes on.
    for (size_t size : {kLimit + 1, size_t(200)}) {
        ASSERT_TRUE(PackFrame(std::vector<uint8_t>(size, 'q'), true, deflater, &sender, frame));
        ASSERT_TRUE(WriteFully(sv[0], frame.data(), frame.size()));
    }
    std::vector<uint8_t> payload;
    std::string error;
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), -2);
    EXPECT_EQ(ReadFrameBlocking(sv[1], &receiver, inflater, payload, error), 1);
    EXPECT_EQ(payload, std::vector<uint8_t>(200, 'q'));
    close(sv[0]);
    close(sv[1]);
}

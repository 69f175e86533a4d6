#pragma once
// The frame of the server protocol: a 32-bit little-endian length word (payload length in bits
// 0..15, bit 30 = payload is a zlib stream) followed by the payload, the whole frame enciphered
// with the sender's RC4 stream. Shared by the client transport and the dev server.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

namespace VoskGame::Network {

class Crypt;

namespace Frame {
inline constexpr size_t PH_LEN = 4;
inline constexpr size_t PACKET_ZIP_MIN = 128;
inline constexpr uint32_t PACKET_ZIP = 0x40000000u;
inline constexpr size_t TRUNK_SIZE = 65536;
inline constexpr uint32_t PACKET_MASK = 0xFFFFu;
// Largest payload a zlib stream may inflate to. A full frame of deflate data can expand about a
// thousandfold; real messages stay far below this, and a receiver never holds more per frame.
inline constexpr size_t MAX_INFLATED_DEFAULT = size_t(4) << 20;
}  // namespace Frame

// A deflate stream kept across payloads (deflateReset): each payload still becomes one complete
// zlib stream, without the set-up cost of a fresh stream per payload.
class ZlibDeflater {
public:
    ZlibDeflater();
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;
    bool Compress(std::span<const uint8_t> in, std::vector<uint8_t>& out);

private:
    z_stream m_z{};
    bool m_ok = false;
};

class ZlibInflater {
public:
    explicit ZlibInflater(size_t limit = Frame::MAX_INFLATED_DEFAULT);
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;
    // On failure returns false and puts zlib's reason into error. A stream that inflates to more
    // than the limit fails too, having held at most limit + 1 bytes.
    bool Uncompress(std::span<const uint8_t> in, std::vector<uint8_t>& out, std::string& error);
    void SetLimit(size_t limit) { m_limit = limit; }
    size_t Limit() const { return m_limit; }

private:
    z_stream m_z{};
    bool m_ok = false;
    size_t m_limit;
};

// Builds the enciphered frame of one payload into out. A payload still longer than 65535 bytes
// after compression cannot be carried by the length word: it is refused (error logged, false
// returned) before the cipher is touched, so the send stream stays in step with the peer.
bool PackFrame(std::span<const uint8_t> payload, bool compress, ZlibDeflater& deflater, Crypt* crypt,
               std::vector<uint8_t>& out);

inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Turns a deciphered payload into the packet bytes: inflates it when the deciphered length word
// has bit 30 set. False (with the reason) when the zlib stream is broken or inflates past the
// inflater's limit.
bool UnpackPayload(uint32_t lengthWord, std::vector<uint8_t>& payload, ZlibInflater& inflater, std::string& error);

// Reads one whole frame from a blocking socket, deciphering with crypt's receive stream when given.
// Returns 1 with a payload, 0 when the peer closed, -1 on a socket error (error set), -2 when the
// payload did not inflate (the stream stays in step; error set). With frameTimeoutMs >= 0, a frame
// whose first byte has arrived must be complete within that time, else -1 (errno ETIMEDOUT);
// waiting for a frame to begin is never limited.
int ReadFrameBlocking(int fd, Crypt* crypt, ZlibInflater& inflater, std::vector<uint8_t>& payload,
                      std::string& error, int frameTimeoutMs = -1);

// Reads exactly size bytes from a blocking socket, continuing over partial reads and EINTR.
// 1: done, 0: peer closed before the end, -1: error (errno kept).
int ReadFully(int fd, uint8_t* data, size_t size);
// Writes all bytes (MSG_NOSIGNAL). False on error.
bool WriteFully(int fd, const uint8_t* data, size_t size);

}  // namespace VoskGame::Network

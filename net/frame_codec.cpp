#include "net/frame_codec.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "engine/log.h"
#include "net/rc4.h"

namespace VoskGame::Network {

ZlibDeflater::ZlibDeflater() { m_ok = deflateInit(&m_z, Z_DEFAULT_COMPRESSION) == Z_OK; }
ZlibDeflater::~ZlibDeflater() {
    if (m_ok) deflateEnd(&m_z);
}

bool ZlibDeflater::Compress(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
    if (!m_ok || deflateReset(&m_z) != Z_OK) return false;
    out.resize(deflateBound(&m_z, uLong(in.size())));
    m_z.next_in = const_cast<Bytef*>(in.data());
    m_z.avail_in = uInt(in.size());
    m_z.next_out = out.data();
    m_z.avail_out = uInt(out.size());
    int rc = deflate(&m_z, Z_FINISH);
    if (rc != Z_STREAM_END) return false;
    out.resize(m_z.total_out);
    return true;
}

ZlibInflater::ZlibInflater(size_t limit) : m_limit(limit) { m_ok = inflateInit(&m_z) == Z_OK; }
ZlibInflater::~ZlibInflater() {
    if (m_ok) inflateEnd(&m_z);
}

bool ZlibInflater::Uncompress(std::span<const uint8_t> in, std::vector<uint8_t>& out, std::string& error) {
    if (!m_ok || inflateReset(&m_z) != Z_OK) {
        error = "inflate stream unavailable";
        return false;
    }
    // One byte of room past the limit tells a stream that ends exactly there from a longer one.
    const size_t room = m_limit + 1;
    out.resize(std::min(std::max<size_t>(in.size() * 4, 1024), room));
    m_z.next_in = const_cast<Bytef*>(in.data());
    m_z.avail_in = uInt(in.size());
    size_t produced = 0;
    for (;;) {
        m_z.next_out = out.data() + produced;
        m_z.avail_out = uInt(out.size() - produced);
        int rc = inflate(&m_z, Z_NO_FLUSH);
        produced = out.size() - m_z.avail_out;
        if (produced > m_limit) {
            error = "inflated size exceeds the limit of " + std::to_string(m_limit) + " bytes";
            out.clear();
            return false;
        }
        if (rc == Z_STREAM_END) break;
        if ((rc == Z_OK || rc == Z_BUF_ERROR) && m_z.avail_out == 0) {
            size_t next = std::min(out.size() * 2, room);
            out.reserve(next);  // exactly: resize alone may double past the room
            out.resize(next);
            continue;
        }
        // Z_BUF_ERROR with output room left means the input ended inside the stream.
        error = m_z.msg ? m_z.msg : (rc == Z_BUF_ERROR ? "truncated zlib stream" : "zlib error " + std::to_string(rc));
        return false;
    }
    out.resize(produced);
    return true;
}

bool PackFrame(std::span<const uint8_t> payload, bool compress, ZlibDeflater& deflater, Crypt* crypt,
               std::vector<uint8_t>& out) {
    uint32_t mark = 0;
    std::span<const uint8_t> body = payload;
    std::vector<uint8_t> zipped;
    if (compress && payload.size() > Frame::PACKET_ZIP_MIN) {
        if (!deflater.Compress(payload, zipped)) {
            engine::Log::Error("[TcpClient] compress failed, payload not sent");
            return false;
        }
        body = zipped;
        mark = Frame::PACKET_ZIP;
    }
    if (body.size() > Frame::PACKET_MASK) {
        engine::Log::Error("[TcpClient] payload of " + std::to_string(body.size()) +
                           " bytes exceeds the frame limit of 65535, not sent");
        return false;
    }
    out.resize(Frame::PH_LEN + body.size());
    WriteLE32(out.data(), uint32_t(body.size()) | mark);
    if (!body.empty()) std::memcpy(out.data() + Frame::PH_LEN, body.data(), body.size());
    if (crypt) crypt->Encrypt(out);
    return true;
}

bool UnpackPayload(uint32_t lengthWord, std::vector<uint8_t>& payload, ZlibInflater& inflater, std::string& error) {
    if ((lengthWord & Frame::PACKET_ZIP) == 0) return true;
    std::vector<uint8_t> plain;
    if (!inflater.Uncompress(payload, plain, error)) return false;
    payload.swap(plain);
    return true;
}

namespace {
using SteadyClock = std::chrono::steady_clock;

// How long a read may wait: timeoutMs < 0 for ever; otherwise until the deadline, which a frame
// read sets when its first byte arrives.
struct ReadLimit {
    int timeoutMs = -1;
    std::optional<SteadyClock::time_point> deadline;
};

int ReadBytes(int fd, uint8_t* data, size_t size, ReadLimit& limit) {
    size_t got = 0;
    while (got < size) {
        if (limit.deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*limit.deadline - SteadyClock::now());
            pollfd p{fd, POLLIN, 0};
            int n = ::poll(&p, 1, int(std::max<int64_t>(left.count(), 0)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) {
                errno = ETIMEDOUT;
                return -1;
            }
        }
        ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n > 0) {
            got += size_t(n);
            if (!limit.deadline && limit.timeoutMs >= 0)
                limit.deadline = SteadyClock::now() + std::chrono::milliseconds(limit.timeoutMs);
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return 1;
}
}  // namespace

int ReadFully(int fd, uint8_t* data, size_t size) {
    ReadLimit forever;
    return ReadBytes(fd, data, size, forever);
}

bool WriteFully(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

int ReadFrameBlocking(int fd, Crypt* crypt, ZlibInflater& inflater, std::vector<uint8_t>& payload,
                      std::string& error, int frameTimeoutMs) {
    ReadLimit limit{frameTimeoutMs, {}};
    auto failed = [&](int rc) {
        if (rc < 0) {
            error = errno == ETIMEDOUT && frameTimeoutMs >= 0
                        ? "frame incomplete after " + std::to_string(frameTimeoutMs) + " ms"
                        : std::strerror(errno);
        }
        return rc;
    };
    uint8_t word[Frame::PH_LEN];
    int rc = ReadBytes(fd, word, sizeof word, limit);
    if (rc <= 0) return failed(rc);
    if (crypt) crypt->Decrpty(word);
    uint32_t lengthWord = ReadLE32(word);
    payload.resize(lengthWord & Frame::PACKET_MASK);
    if (!payload.empty()) {
        rc = ReadBytes(fd, payload.data(), payload.size(), limit);
        if (rc <= 0) return failed(rc);
        if (crypt) crypt->Decrpty(payload);
    }
    if (!UnpackPayload(lengthWord, payload, inflater, error)) return -2;
    return 1;
}

}  // namespace VoskGame::Network

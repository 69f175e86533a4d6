/*
 * Keeps each secret as its own encrypted file, named after the entry, in one private folder.
 * Storing checks the name, prepares the folder, gets or makes the device key, seals the text and
 * swaps the finished file into place; reading takes the same layout apart and gives nothing when a
 * step fails. Two things outlast a call: the key file, which every sealed entry depends on, and a
 * set of paths found missing, which storing and deleting clear so that a later read looks at the
 * disk again.
 */
#include "engine/credential_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include <sodium.h>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/path.h"

namespace engine {

namespace {

// A sealed file holds these 4 bytes, the nonce, then the ciphertext with its tag. A 10-byte secret
// takes 4 + 24 + 10 + 16 = 54 bytes.
constexpr char kMagic[4] = {'C', 'S', '1', '\n'};
// The leading dot keeps the key out of reach of entry names, since ValidEntry refuses one there.
constexpr const char* kKeyFile = ".key";
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;

// Entry names are fixed by the client; anything else is refused so a name never becomes a path.
bool ValidEntry(std::string_view entry) {
    if (entry.empty() || entry.size() > 128 || entry.front() == '.') return false;
    for (char c : entry)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

bool Ready() {
    // sodium_init returns 1 when the library was already started, so only a negative result is a
    // failure. The static keeps the first answer: a failed start is not tried again.
    static const bool ok = sodium_init() >= 0;
    if (!ok) Log::Error("[CredentialStore] the cipher library failed to start");
    return ok;
}

bool EnsureFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log::Error("[CredentialStore] cannot create " + folder + ": " + std::strerror(errno));
        return false;
    }
    // mkdir reports EEXIST for a plain file or a link too, so the type is checked here. lstat does
    // not follow links, so a link to a folder is refused.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Log::Error("[CredentialStore] " + folder + " is not a folder");
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        Log::Error("[CredentialStore] cannot restrict " + folder + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    out.clear();
    unsigned char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file, so an empty file gives true with no bytes. After a read
        // error, out keeps what had already arrived.
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.insert(out.end(), buf, buf + n);
    }
}

// Writes through a private temporary file renamed over the target, so a reader sees the old
// bytes or the new ones and the file never exists with wider permissions.
bool WritePrivate(const std::string& path, const unsigned char* data, size_t size) {
    std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Log::Error("[CredentialStore] cannot write " + temp + ": " + std::strerror(errno));
        return false;
    }
    // The umask may have taken bits away from the mode given to open; this sets exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    int err = errno;
    // close stands left of && so that the descriptor is released even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    Log::Error("[CredentialStore] cannot write " + path + ": " + std::strerror(err ? err : errno));
    ::unlink(temp.c_str());
    return false;
}

// The device key, made on first use. A key file of the wrong size is replaced: what it sealed
// can no longer be opened and reads as absent.
bool DeviceKey(const std::string& folder, unsigned char key[kKeyBytes], bool create) {
    std::string path = folder + "/" + kKeyFile;
    std::vector<unsigned char> bytes;
    if (ReadWhole(path, bytes) && bytes.size() == kKeyBytes) {
        std::memcpy(key, bytes.data(), kKeyBytes);
        sodium_memzero(bytes.data(), bytes.size());
        return true;
    }
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    // Read passes false here: a new key could not open anything already sealed.
    if (!create) return false;
    crypto_aead_xchacha20poly1305_ietf_keygen(key);
    if (WritePrivate(path, key, kKeyBytes)) return true;
    sodium_memzero(key, kKeyBytes);
    return false;
}

// Entries (by path) found absent. The folder is written only through this class, so an entry
// stays absent until it is stored: the login screen's look-up at each opening opens no file.
// Only names are kept, never a secret.
std::set<std::string, std::less<>>& KnownAbsent() {
    static std::set<std::string, std::less<>> absent;
    return absent;
}

// Wipes the key on every way out of the scope, early returns included.
struct KeyGuard {
    unsigned char key[kKeyBytes];
    ~KeyGuard() { sodium_memzero(key, sizeof key); }
};

}  // namespace

std::string CredentialStore::Folder() { return JoinPath(Application::persistentDataPath(), "credentials"); }

bool CredentialStore::Store(std::string_view entry, std::string_view secret) {
    if (!ValidEntry(entry)) {
        Log::Error("[CredentialStore] refused entry name '" + std::string(entry) + "'");
        return false;
    }
    if (!Ready()) return false;
    std::string folder = Folder();
    if (!EnsureFolder(folder)) return false;
    KeyGuard k;
    if (!DeviceKey(folder, k.key, true)) return false;

    std::vector<unsigned char> file(sizeof kMagic + kNonceBytes + secret.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    std::memcpy(file.data(), kMagic, sizeof kMagic);
    unsigned char* nonce = file.data() + sizeof kMagic;
    // Each store needs a new nonce, because reusing one with the same key breaks the cipher. It is
    // not secret and travels in the file.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealed = 0;
    // The entry name goes in as associated data: it must match on opening, so a file copied to
    // another entry's name does not open.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &sealed,
                                               reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                                               reinterpret_cast<const unsigned char*>(entry.data()), entry.size(),
                                               nullptr, nonce, k.key);
    file.resize(sizeof kMagic + kNonceBytes + size_t(sealed));
    const std::string path = folder + "/" + std::string(entry);
    KnownAbsent().erase(path);
    return WritePrivate(path, file.data(), file.size());
}

std::optional<std::string> CredentialStore::Read(std::string_view entry) {
    if (!ValidEntry(entry) || !Ready()) return std::nullopt;
    std::string folder = Folder();
    const std::string path = folder + "/" + std::string(entry);
    if (KnownAbsent().contains(path)) return std::nullopt;
    std::vector<unsigned char> file;
    if (!ReadWhole(path, file)) {
        // Only a missing file is remembered. Other failures, such as lack of permission, may pass,
        // so the next Read tries again.
        if (errno == ENOENT) KnownAbsent().insert(path);
        return std::nullopt;
    }
    const size_t head = sizeof kMagic + kNonceBytes;
    // The size test also protects the subtraction below: under 4 + 24 + 16 = 44 bytes the unsigned
    // length would wrap to a huge number. Exactly 44 is the size of an empty secret.
    if (file.size() < head + crypto_aead_xchacha20poly1305_ietf_ABYTES || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        Log::Warning("[CredentialStore] entry '" + std::string(entry) + "' is not a sealed entry; ignored");
        return std::nullopt;
    }
    KeyGuard k;
    if (!DeviceKey(folder, k.key, false)) return std::nullopt;
    std::string secret(file.size() - head - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long opened = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(secret.data()), &opened, nullptr,
                                                   file.data() + head, file.size() - head,
                                                   reinterpret_cast<const unsigned char*>(entry.data()), entry.size(),
                                                   file.data() + sizeof kMagic, k.key) != 0) {
        Log::Warning("[CredentialStore] entry '" + std::string(entry) + "' does not open with this device's key; ignored");
        return std::nullopt;
    }
    secret.resize(size_t(opened));
    return secret;
}

bool CredentialStore::Delete(std::string_view entry) {
    if (!ValidEntry(entry)) return false;
    std::string path = Folder() + "/" + std::string(entry);
    KnownAbsent().erase(path);
    // A file already gone counts as deleted, so a second Delete also returns true.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    Log::Error("[CredentialStore] cannot delete " + path + ": " + std::strerror(errno));
    return false;
}

}  // namespace engine

#pragma once
// The platform's protected credential storage: secret texts under fixed entry names, each
// sealed (XChaCha20-Poly1305, the entry name bound in) with a device key. The key and the sealed
// entries live in a folder of the persistent data that only the user can open (0700), every file
// readable and writable by the user alone (0600). Main thread; nothing here is ever logged.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class CredentialStore {
public:
    // Replaces the entry's secret; false (with a reason logged, never the secret) when it could
    // not be written.
    static bool Store(std::string_view entry, std::string_view secret);
    // The entry's secret; nothing when absent, or when its file was altered or sealed with
    // another key (then it is treated as absent).
    static std::optional<std::string> Read(std::string_view entry);
    // Removes the entry; true when nothing of it is left.
    static bool Delete(std::string_view entry);

    // "<persistent data>/credentials".
    static std::string Folder();
};

}  // namespace engine

#pragma once
// Packing a content folder into bundles, their manifest and the file lists.
#include <string>
#include <vector>

namespace bundlepack {

struct Options {
    std::string contentDir;
    std::string outDir;
    std::string platform = "Android";
    bool zip = false;  // streaming-assets form: bundles zipped, described by "zipinfo.txt"
    bool mini = false;        // a mini client: "zipinfo.txt" counts 1 (the client fetches the rest)
    std::string overlayDir;   // laid over the content folder before packing
    std::string signKeyFile;  // secret key (hex) signing "files.txt" into "files.txt.sig"
};

struct Result {
    bool ok = false;
    std::string error;
    std::vector<std::string> bundles;  // every bundle written, manifest order
};

// The layout description printed by --help.
const char* LayoutHelp();
Result Pack(const Options& options);
// Makes a signing key pair: the secret key (hex) into the file, readable by the user alone;
// the public key (hex) is returned, empty with `error` set on failure.
std::string GenerateKey(const std::string& secretKeyFile, std::string& error);
std::string Md5Hex(const std::vector<unsigned char>& bytes);
// Writes the file's Ed25519 signature into the file + ".sig" (the launch files are signed so).
bool SignFile(const std::string& file, const std::string& secretKeyFile, std::string& error);

}  // namespace bundlepack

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
};

struct Result {
    bool ok = false;
    std::string error;
    std::vector<std::string> bundles;  // every bundle written, manifest order
};

// The layout description printed by --help.
const char* LayoutHelp();
Result Pack(const Options& options);
std::string Md5Hex(const std::vector<unsigned char>& bytes);

}  // namespace bundlepack

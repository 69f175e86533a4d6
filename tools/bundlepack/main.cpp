// bundlepack: content folder to bundles, manifest and file lists (see --help).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/bundlepack/pack.h"

// Exit codes: 0 on success and for --help, 1 when making a key, signing or packing fails, 2 for a
// wrong command line. Options are only collected in the loop and the work follows it, except for
// --help and --gen-key, which finish inside it.
int main(int argc, char** argv) {
    bundlepack::Options options;
    std::vector<std::string> positional, toSign;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(bundlepack::LayoutHelp(), stdout);
            return 0;
        } else if (a == "--zip") {
            options.zip = true;
        } else if (a == "--mini") {
            options.mini = true;
        } else if (a == "--overlay" && i + 1 < argc) {
            options.overlayDir = argv[++i];
        } else if (a == "--sign-key" && i + 1 < argc) {
            options.signKeyFile = argv[++i];
        } else if (a == "--gen-key" && i + 1 < argc) {
            // GenerateKey signals failure by an empty result. Arguments after the key file are not
            // looked at.
            std::string error, publicKey = bundlepack::GenerateKey(argv[++i], error);
            if (publicKey.empty()) {
                std::fprintf(stderr, "bundlepack: %s\n", error.c_str());
                return 1;
            }
            std::printf("%s\n", publicKey.c_str());
            return 0;
        } else if (a == "--sign") {
            while (i + 1 < argc && argv[i + 1][0] != '-') toSign.push_back(argv[++i]);
        } else if (a == "--platform" && i + 1 < argc) {
            options.platform = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            // An option that needs a value but stands last, such as a final --platform, fails its
            // i + 1 < argc test and is reported here as unknown.
            std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), bundlepack::LayoutHelp());
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (!toSign.empty()) {
        // Signing is a mode of its own: it needs a key file and takes no folders, so it cannot be
        // combined with packing in one run.
        if (options.signKeyFile.empty() || !positional.empty()) {
            std::fputs(bundlepack::LayoutHelp(), stderr);
            return 2;
        }
        for (const std::string& file : toSign) {
            // The first file that fails ends the run; signatures written before it stay on disk.
            std::string error;
            if (!bundlepack::SignFile(file, options.signKeyFile, error)) {
                std::fprintf(stderr, "bundlepack: %s\n", error.c_str());
                return 1;
            }
        }
        return 0;
    }
    if (positional.size() != 2) {
        std::fputs(bundlepack::LayoutHelp(), stderr);
        return 2;
    }
    options.contentDir = positional[0];
    options.outDir = positional[1];
    bundlepack::Result r = bundlepack::Pack(options);
    if (!r.ok) {
        std::fprintf(stderr, "bundlepack: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("bundlepack: %zu bundles and the manifest \"%s\" in %s/%s\n", r.bundles.size(), options.platform.c_str(),
                options.outDir.c_str(), options.platform.c_str());
    return 0;
}

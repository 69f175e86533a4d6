/*
 * Parses the command line, runs the client and turns its summary into console lines and an exit
 * code. Help goes to stdout with code 0, a refused command line to stderr with kExitUsage.
 */
#include <cstdio>

#include "app/client_app.h"
#include "app/options.h"
#include "core/facade.h"

int main(int argc, char** argv) {
    auto parsed = ParseClientOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(ClientUsage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "client: %s\n", parsed.error.c_str());
        return kExitUsage;
    }
    ClientRunSummary summary;
    int code = RunClient(*parsed.options, &summary);
    // A failed start adds its reason on stderr; the totals below are printed either way, with the
    // summary's defaults where the run never filled them.
    if (!summary.failure.empty()) std::fprintf(stderr, "client: %s\n", summary.failure.c_str());
    std::printf("client: %d frames, %.3f s of frame time\n", summary.frames, summary.seconds);
    std::printf("client: managers: %s\n", summary.managers.c_str());
    std::printf("client: %llu unscaled and %llu scaled steps\n", summary.unscaledSteps, summary.scaledSteps);
    if (!parsed.options->capture.empty())
        std::printf("client: %d screen captures in %s\n", summary.captures, parsed.options->capture.c_str());
    return code;
}

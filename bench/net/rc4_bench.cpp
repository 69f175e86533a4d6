// The link cipher against OpenSSL's RC4 through EVP (the legacy provider, in a library context of
// its own), each enciphering one buffer in place over and over, from a frame header's worth to a
// megabyte.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "net/rc4.h"

using VoskGame::Network::RC4;

namespace {
const std::vector<uint8_t> kKey = {1, 2, 3, 4, 5, 6, 7, 8};
// Both the registrations and main read this list, so each size that is run also gets its own
// comparison line.
const int64_t kSizes[] = {64, 1024, 16384, 1 << 20};

void BM_OpenSslRc4(benchmark::State& state) {
    // Google Benchmark calls this function several times, so the context and cipher are made on
    // the first call and kept for the process. The cipher's initializer uses the context, which
    // must therefore come first.
    static OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    static EVP_CIPHER* cipher = OSSL_PROVIDER_load(context, "legacy") ? EVP_CIPHER_fetch(context, "RC4", nullptr) : nullptr;
    if (!cipher) return state.SkipWithError("no RC4 in libcrypto's legacy provider");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, 1, nullptr);
    // The length must be set between the two init calls. EVP's RC4 expects 16 key bytes by
    // default, and giving the key at once would read past the 8 in kKey.
    EVP_CIPHER_CTX_set_key_length(ctx, int(kKey.size()));
    EVP_CipherInit_ex2(ctx, nullptr, kKey.data(), nullptr, 1, nullptr);
    std::vector<uint8_t> data(size_t(state.range(0)), 0x5a);
    for (auto _ : state) {
        int written = 0;
        // Input and output are the same buffer. The keystream runs on from one iteration to the
        // next, so key setup stays outside the timing.
        EVP_CipherUpdate(ctx, data.data(), &written, data.data(), int(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ProjectRc4(benchmark::State& state) {
    RC4 rc4;
    rc4.SetKey(kKey);
    std::vector<uint8_t> data(size_t(state.range(0)), 0x5a);
    for (auto _ : state) {
        rc4.Crypt(data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : kSizes) b->Arg(size);
}
BENCHMARK(BM_OpenSslRc4)->Apply(Sizes);
BENCHMARK(BM_ProjectRc4)->Apply(Sizes);
}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::RatioReporter::Comparison> comparisons;
    for (int64_t size : kSizes) {
        // Google Benchmark appends the argument to the name, so 64 gives "BM_OpenSslRc4/64". A
        // name that matches no run yields time 0, and its line is not printed.
        std::string arg = "/" + std::to_string(size);
        comparisons.push_back({"BM_OpenSslRc4" + arg, "BM_ProjectRc4" + arg, [size](double ratio) {
                                   char line[128];
                                   std::snprintf(line, sizeof line, "%7lld B: project RC4 / OpenSSL RC4 = %.2f (goal: at most 1.2)\n",
                                                 static_cast<long long>(size), ratio);
                                   return std::string(line);
                               }});
    }
    return bench::RunWithRatios(argc, argv, std::move(comparisons));
}

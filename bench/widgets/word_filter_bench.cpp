// Masking a 10 KB chat text against a list of 10,000 words, against the same text and a list
// of 10 words: the matcher reads each byte once whatever the list's size.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/text/bad_words.h"

namespace {

std::string RandomWord(std::mt19937& rng) {
    static const char* kCjk[] = {"坏", "蛋", "你", "好", "天", "下", "人", "大"};
    std::uniform_int_distribution<int> len(3, 8), letter(0, 25), kind(0, 9), cjk(0, 7);
    std::string w;
    if (kind(rng) == 0) {
        for (int i = len(rng) / 2; i > 0; --i) w += kCjk[cjk(rng)];
        return w;
    }
    for (int i = len(rng); i > 0; --i) w += char('a' + letter(rng));
    return w;
}

std::vector<std::string> Words(size_t n) {
    std::mt19937 rng(7);
    std::vector<std::string> words;
    for (size_t i = 0; i < n; ++i) words.push_back(RandomWord(rng));
    return words;
}

// 10 KB of chat: ordinary words and spaces with a listed word now and then.
std::string ChatText(const std::vector<std::string>& listed) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(0, 19);
    std::string text;
    while (text.size() < 10 * 1024) {
        text += pick(rng) == 0 ? listed[size_t(pick(rng)) % listed.size()] : RandomWord(rng);
        text += ' ';
    }
    return text;
}

void Filter(benchmark::State& state, size_t wordCount) {
    engine::text::BadWordMatcher matcher;
    auto words = Words(wordCount);
    for (const auto& w : words) matcher.AddWord(w);
    std::string text = ChatText(Words(10));
    matcher.HasBadWord("");  // compiled before the timing
    for (auto _ : state) benchmark::DoNotOptimize(matcher.Replace(text, U'*'));
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

void BM_Filter10KBAgainst10Words(benchmark::State& state) { Filter(state, 10); }
void BM_Filter10KBAgainst10000Words(benchmark::State& state) { Filter(state, 10000); }

BENCHMARK(BM_Filter10KBAgainst10Words);
BENCHMARK(BM_Filter10KBAgainst10000Words);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_Filter10KBAgainst10Words", "BM_Filter10KBAgainst10000Words", [](double r) {
        return "word filter: 10 KB against 10,000 words takes " + std::to_string(r) + " x the time against 10 words (goal <= 3)\n";
    });
}

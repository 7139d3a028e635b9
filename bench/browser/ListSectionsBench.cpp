// Building the sections of a list screen over a large library: the keys' heads (punctuation and symbols removed,
// width and kana transforms) and the sort inside each section. Goal: 10,000 songs in well under 100 ms.
#include "app/browser/VRLListSections.h"

#include "platform/text/StringCompare.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> makeTitles(size_t count)
{
    static const char* words[] = {"The ",  "Blue ",  "(Live) ", "Night ", "さくら ",   "カエル ", "1984 ",   "Ｓｕｎ ",
                                  "Moon ", "Zebra ", "Élan ",   "rain ",  "“Quoted” ", "Train ",  "わたし ", "Dance "};
    std::mt19937 random(7);
    std::vector<std::string> titles;
    titles.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string title;
        for (int w = 0; w < 3; ++w)
            title += words[random() % std::size(words)];
        titles.push_back(title + std::to_string(i));
    }
    return titles;
}

void BM_SectionsOfSongs(benchmark::State& state)
{
    const size_t count = std::getenv("VIRELO_BENCH_SMOKE") != nullptr ? 200 : static_cast<size_t>(state.range(0));
    const std::vector<std::string> titles = makeTitles(count);
    const VRLListSections sections(state.range(1) != 0);
    for (auto _ : state) {
        auto built = sections.build(
            titles, [](const std::string& t) { return t; },
            [](const std::string& a, const std::string& b) {
                return platformtext::localizedStandardCompare(a, b) < 0;
            });
        benchmark::DoNotOptimize(built);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

} // namespace

BENCHMARK(BM_SectionsOfSongs)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

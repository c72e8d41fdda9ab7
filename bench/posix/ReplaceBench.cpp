// Measures the text replacement of the replace operation beside the plain std::u16string_view::find
// loop (quadratic in the worst case): a 100,000-unit entry against a long find text that almost
// matches everywhere, short finds in plain file names, and lists of 1,000 to 32,767 entries.
// Pure computation: no window, no file system.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "operations/Replace.h"

namespace tarvane {
namespace {

// The straightforward loop: std::u16string_view::find from the end of the last match. Every
// failed position may compare up to the whole find text, so a long find text that nearly matches
// everywhere costs length(text) * length(find).
Text findLoopReplaceAll(TextView text, TextView find, TextView replacement) {
    if (find.empty()) {
        return Text(text);
    }
    Text result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != TextView::npos; at = text.find(find, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + find.size();
    }
    result.append(text.substr(from));
    return result;
}

Text findLoopReplaceInFileName(TextView entry, TextView find, TextView replacement) {
    const std::size_t last = entry.rfind(u'/');
    const std::size_t nameStart = last == TextView::npos ? 0 : last + 1;
    Text result(entry.substr(0, nameStart));
    result.append(findLoopReplaceAll(entry.substr(nameStart), find, replacement));
    return result;
}

enum Impl { kLinear = 0, kFindLoop = 1 };

void label(benchmark::State& state, const char* what) {
    state.SetLabel(std::string(what) + (state.range(0) == kLinear ? " replaceAll" : " find loop"));
}

// "aaa...a" (100,000 units) against "aaa...ab" (length units): the find text matches up to its
// last unit at every position.
void BM_NearMatchEverywhere(benchmark::State& state) {
    const Text text(100'000, u'a');
    Text find(static_cast<std::size_t>(state.range(1)) - 1, u'a');
    find.push_back(u'b');
    for (auto _ : state) {
        Text result = state.range(0) == kLinear ? replaceAll(text, find, u"x")
                                                : findLoopReplaceAll(text, find, u"x");
        benchmark::DoNotOptimize(result);
    }
    label(state, "100,000 units");
}
BENCHMARK(BM_NearMatchEverywhere)
    ->ArgsProduct({{kLinear, kFindLoop}, {10, 1'000, 50'001}})
    ->Unit(benchmark::kMillisecond);

// One entry as the search lists it, with find texts of 1 to 10 units.
void BM_PlainFileName(benchmark::State& state) {
    static const Text entry = u"/home/u/photos/IMG_20240101_123456.jpg";
    static const Text finds[] = {u"j", u"IMG_", u"0101_1", u"2024010112", u"xyz"};
    const Text& find = finds[state.range(1)];
    for (auto _ : state) {
        Text result = state.range(0) == kLinear ? replaceInFileName(entry, find, u"-", u'/')
                                                : findLoopReplaceInFileName(entry, find, u"-");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel((state.range(0) == kLinear ? "replaceInFileName find \"" : "find loop find \"") +
                   std::string(find.begin(), find.end()) + "\"");
}
BENCHMARK(BM_PlainFileName)->ArgsProduct({{kLinear, kFindLoop}, {0, 1, 2, 3, 4}});

// The replace run's text work over a whole list: "jpg" to "png" in every entry.
void BM_WholeList(benchmark::State& state) {
    std::vector<Text> entries;
    for (int i = 0; i < state.range(1); ++i) {
        entries.push_back(u"/home/u/photos/IMG_" +
                          Text(std::u16string(u"0000000") + std::u16string(1, u'0' + i % 10)) +
                          u".jpg");
    }
    for (auto _ : state) {
        for (const Text& entry : entries) {
            Text result = state.range(0) == kLinear
                              ? replaceInFileName(entry, u"jpg", u"png", u'/')
                              : findLoopReplaceInFileName(entry, u"jpg", u"png");
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.SetLabel(state.range(0) == kLinear ? "entries replaceInFileName" : "entries find loop");
}
BENCHMARK(BM_WholeList)
    ->ArgsProduct({{kLinear, kFindLoop}, {1'000, 10'000, 32'767}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvane

BENCHMARK_MAIN();

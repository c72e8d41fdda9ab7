// The file search (real window on the in-memory toolkit, real files) beside its floor, the bare
// readdir loop making the same path texts, at 1,000, 10,000 and 32,767 files; prints the ratio.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ModelProgram.h"
#include "bench/BenchFolder.h"
#include "operations/Search.h"
#include "platform/posix/Files.h"

namespace tarvane {
namespace {

constexpr int kSizes[] = {1000, 10000, 32767};

using bench::BenchFolder;

// Stands for the one check per entry that the search pays to let events run.
std::atomic<bool> g_eventsPending{false};

// (a) The floor: readdir and the path texts, nothing of the program's own.
std::size_t listFloor(const BenchFolder& folder, std::vector<Text>& entries) {
    entries.clear();
    DIR* stream = ::opendir(folder.path().c_str());
    if (stream == nullptr) {
        return 0;
    }
    std::size_t pendingSeen = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        entries.push_back(folder.text() + textFromUtf8(name));
        pendingSeen += g_eventsPending.load(std::memory_order_relaxed) ? 1 : 0;
    }
    ::closedir(stream);
    benchmark::DoNotOptimize(pendingSeen);
    return entries.size();
}

// Between the two: the file layer's cursor alone, making the same path texts.
std::size_t listFileLayer(const BenchFolder& folder, posix::Files& files,
                          std::vector<Text>& entries) {
    entries.clear();
    for (Text name = files.startListing(folder.text(), kSearchSelection); !name.empty();
         name = files.nextName()) {
        entries.push_back(folder.text() + name);
    }
    return entries.size();
}

// (b) The real search: the window on the model toolkit, the listing over the real folder.
class SearchWindow {
  public:
    explicit SearchWindow(const BenchFolder& folder) {
        m_main.start();
        m_main.setText(TextBox::Path, folder.text());
    }
    std::size_t search() {
        runSearch(m_main, m_listing);
        return static_cast<std::size_t>(m_main.entryCount());
    }

  private:
    // The model program over the real file layer.
    posix::Files m_files;
    ModelProgram m_program{{.files = &m_files}};
    Frm_Main& m_main = m_program.window;
    FolderListing m_listing{m_files};
};

void expectAll(benchmark::State& state, const BenchFolder& folder, std::size_t listed) {
    if (listed != static_cast<std::size_t>(folder.count())) {
        state.SkipWithError("not every file was listed");
    }
}

void floorListing(benchmark::State& state, const BenchFolder& folder) {
    std::vector<Text> entries;
    for (auto _ : state) {
        expectAll(state, folder, listFloor(folder, entries));
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * folder.count());
}

void fileLayer(benchmark::State& state, const BenchFolder& folder) {
    posix::Files files;
    std::vector<Text> entries;
    for (auto _ : state) {
        expectAll(state, folder, listFileLayer(folder, files, entries));
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * folder.count());
}

void search(benchmark::State& state, const BenchFolder& folder) {
    SearchWindow window(folder);
    for (auto _ : state) {
        expectAll(state, folder, window.search());
    }
    state.SetItemsProcessed(state.iterations() * folder.count());
}

// The three in turn within each iteration, so that a machine that speeds up or slows down
// between benchmarks (shared, noisy) moves all three alike and the ratios stay true.
void paired(benchmark::State& state, const BenchFolder& folder) {
    using Clock = std::chrono::steady_clock;
    SearchWindow window(folder);
    posix::Files files;
    std::vector<Text> entries;
    std::chrono::duration<double, std::micro> floorTime{0}, layerTime{0}, searchTime{0};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        expectAll(state, folder, listFloor(folder, entries));
        const auto t1 = Clock::now();
        expectAll(state, folder, listFileLayer(folder, files, entries));
        const auto t2 = Clock::now();
        expectAll(state, folder, window.search());
        const auto t3 = Clock::now();
        floorTime += t1 - t0, layerTime += t2 - t1, searchTime += t3 - t2;
    }
    using benchmark::Counter;
    state.counters["floor_us"] = Counter(floorTime.count(), Counter::kAvgIterations);
    state.counters["layer_us"] = Counter(layerTime.count(), Counter::kAvgIterations);
    state.counters["search_us"] = Counter(searchTime.count(), Counter::kAvgIterations);
    state.counters["layer/floor"] = layerTime / floorTime;
    state.counters["search/floor"] = searchTime / floorTime;
}

// The console table, then one line per size with the ratios of the paired runs (their median
// over repetitions when there are repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.counters.count("search/floor") == 0) {
                continue;
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_paired[run.run_name.str()] = run.counters;
            } else if (run.run_type == Run::RT_Iteration) {
                m_paired.try_emplace(run.run_name.str(), run.counters);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %12s %12s %12s %12s %13s\n", "files", "floor us", "layer us",
                    "search us", "layer/floor", "search/floor");
        for (int size : kSizes) {
            const auto found = m_paired.find("paired/" + std::to_string(size));
            if (found == m_paired.end()) {
                continue;
            }
            const auto& c = found->second;
            const double ratio = c.at("search/floor");
            std::printf("%-8d %12.0f %12.0f %12.0f %11.2fx %12.2fx %s\n", size,
                        c.at("floor_us").value, c.at("layer_us").value, c.at("search_us").value,
                        c.at("layer/floor").value, ratio, ratio <= 1.5 ? "" : "(over 1.5x)");
        }
    }

  private:
    std::map<std::string, benchmark::UserCounters> m_paired;
};

}  // namespace
}  // namespace tarvane

int main(int argc, char** argv) {
    using namespace tarvane;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::vector<std::unique_ptr<BenchFolder>> folders;
    for (int size : kSizes) {
        folders.push_back(std::make_unique<BenchFolder>(size));
        const BenchFolder& folder = *folders.back();
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("floor/" + n).c_str(), floorListing, std::cref(folder))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("file_layer/" + n).c_str(), fileLayer, std::cref(folder))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("search/" + n).c_str(), search, std::cref(folder))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("paired/" + n).c_str(), paired, std::cref(folder))
            ->Unit(benchmark::kMicrosecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Runs every fuzz target of this build, compiled without libFuzzer, on each file of its corpus
// (the seeds) and of its regressions folder (inputs that once found a fault), so that the normal
// test suite keeps every one of them. A target reports a fault by ending the process; the input
// that did it is named first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

struct FuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
    const char* corpus;
    const char* regressions;
};

#include "FuzzTargets.inc"

void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

// The input under way, for the report of a process that dies on it.
std::string g_input;

void nameTheInput() {
    if (!g_input.empty()) {
        const std::string line = "\nfuzz regression input that failed: " + g_input + "\n";
        [[maybe_unused]] const auto written = ::write(2, line.data(), line.size());
    }
}

void onAbort(int signal) {
    nameTheInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::vector<std::filesystem::path> filesIn(const char* folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

class FuzzRegression : public ::testing::TestWithParam<FuzzTarget> {
  protected:
    static void SetUpTestSuite() {
        std::signal(SIGABRT, onAbort);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(nameTheInput);
#endif
    }
};

TEST_P(FuzzRegression, EveryCorpusAndRegressionInputRunsClean) {
    const FuzzTarget& target = GetParam();
    const auto seeds = filesIn(target.corpus);
    // A target without seeds would pass here having run nothing.
    ASSERT_FALSE(seeds.empty()) << "no corpus in " << target.corpus;
    auto inputs = seeds;
    const auto regressions = filesIn(target.regressions);
    inputs.insert(inputs.end(), regressions.begin(), regressions.end());
    for (const auto& file : inputs) {
        const std::vector<std::uint8_t> bytes = bytesOf(file);
        g_input = file.string();
        // A copy of its own, so that a read past the input's end is seen by the sanitizer.
        std::vector<std::uint8_t> copy(bytes);
        EXPECT_EQ(target.run(copy.data(), copy.size()), 0) << file;
    }
    g_input.clear();
    RecordProperty("inputs", static_cast<int>(inputs.size()));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

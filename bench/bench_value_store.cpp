// One write and one read of a 3-byte value (flash power) through the unit's value store,
// against a mutex-guarded copy of the same bytes. Prints the ratio of the two at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/model/DataAccessorBuffer.h"

namespace {

constexpr uint64_t kFlashPower = 3;

void storeAndRead(benchmark::State& state) {
    iotSdk::DataAccessorBuffer store;
    uint8_t value[3] = {0x10, 0x20, 0x30};
    uint8_t copy[3] = {};
    for (auto _ : state) {
        ++value[0];
        store.setRequest(kFlashPower, sizeof(value), value);
        size_t size = 0;
        const uint8_t* data = nullptr;
        store.getRequest(kFlashPower, &size, &data);
        std::memcpy(copy, data, sizeof(copy));
        store.releaseRequest(kFlashPower);
        benchmark::DoNotOptimize(copy);
    }
}

void mutexCopy(benchmark::State& state) {
    std::mutex guard;
    uint8_t shared[3] = {};
    uint8_t value[3] = {0x10, 0x20, 0x30};
    uint8_t copy[3] = {};
    for (auto _ : state) {
        ++value[0];
        {
            std::lock_guard<std::mutex> lock(guard);
            std::memcpy(shared, value, sizeof(shared));
        }
        {
            std::lock_guard<std::mutex> lock(guard);
            std::memcpy(copy, shared, sizeof(copy));
        }
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(storeAndRead);
BENCHMARK(mutexCopy);

// Console output as usual, plus the time per iteration of each run, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto store = reporter.perIteration.find("storeAndRead");
    const auto baseline = reporter.perIteration.find("mutexCopy");
    if (store != reporter.perIteration.end() && baseline != reporter.perIteration.end() &&
        baseline->second > 0) {
        std::printf("value store / mutex copy: %.2f\n", store->second / baseline->second);
    }
    return 0;
}

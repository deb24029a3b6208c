// How long a host's synchronous call waits for the worker: the distribution of the time a
// kvIotSdk_executeRxTxTask takes while the worker sweeps the units back to back.
//
// Run (about 10 s per case once the units are found):
//   build/bench/bench_host_wait
//
// The host call is a bridge-status task (8, 2), which the worker's visitor only deletes: its
// time is the wait for the worker's turn lock plus a few microseconds. The sweep runs
// continuously (option 45 = 1), so the worker has a task ready whenever the line is free. A
// host thread makes one call, sleeps 0-20 ms (fixed pseudo-random sequence), and so on for 10 s.
// Case silent = 0: the studio's units answer; silent = 1: none answers, so every query holds
// the line (and the worker's turn) until its receive hold ends.
//
// Counters: probes; p50_ms, p90_ms, p99_ms, max_ms of the call's duration; over_100ms, the
// share of calls that took longer than 100 ms. The reported time is the mean call.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "bench/BenchHostMain.h"
#include "sdk/base/ModuleOption.h"

namespace {

using benchHost::Clock;
using benchHost::millisBetween;

constexpr auto kProbeWindow = std::chrono::seconds(10);
constexpr int kMaxPauseMs = 20;
constexpr uint32_t kUnitAddresses[] = {0x102031, 0x102032, 0x4A5B6C};

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void HostCallWait(benchmark::State& state) {
    benchHost::Host& host = *benchHost::current;
    iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
    const bool silent = state.range(0) != 0;
    const auto status = static_cast<int32_t>(iotSdk::code(iotSdk::TaskType::Status));
    const auto bridgeStatus = static_cast<int32_t>(iotSdk::code(iotSdk::StatusKind::BridgeStatus));
    for (auto _ : state) {
        for (uint32_t address : kUnitAddresses) {
            studio.setUnitSilent(address, silent);
        }
        kvIotSdk_set(host.sdk, iotSdk::ModuleOption::SdkContinuousSweep, 1);
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the sweep is under way

        std::mt19937 pauses(12345);
        std::uniform_int_distribution<int> pauseMs(0, kMaxPauseMs);
        std::vector<double> waits;
        const Clock::time_point end = Clock::now() + kProbeWindow;
        while (Clock::now() < end) {
            const Clock::time_point before = Clock::now();
            kvIotSdk_executeRxTxTask(host.sdk, status, bridgeStatus, 0, 0, 0, 0);
            waits.push_back(millisBetween(before, Clock::now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(pauses)));
        }
        kvIotSdk_set(host.sdk, iotSdk::ModuleOption::SdkContinuousSweep, 0);
        for (uint32_t address : kUnitAddresses) {
            studio.setUnitSilent(address, false);
        }

        std::sort(waits.begin(), waits.end());
        double total = 0;
        double over = 0;
        for (double w : waits) {
            total += w;
            over += w > 100.0 ? 1 : 0;
        }
        const auto count = static_cast<double>(waits.size());
        state.SetIterationTime(total / count / 1000.0);
        state.counters["probes"] = count;
        state.counters["p50_ms"] = percentile(waits, 0.50);
        state.counters["p90_ms"] = percentile(waits, 0.90);
        state.counters["p99_ms"] = percentile(waits, 0.99);
        state.counters["max_ms"] = waits.back();
        state.counters["over_100ms"] = over / count;
    }
}
BENCHMARK(HostCallWait)
    ->ArgName("silent")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchHost::runOnHost(argc, argv); }

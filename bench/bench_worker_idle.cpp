// CPU time the worker thread takes while the SDK waits: started with no bridge (only idle
// turns, one every 20 ms), and in the steady state with the default studio's four units found
// and the periodic sweep running (the units found when the window opens are printed).
//
// Run (5 runs of 20 s in each state, about four minutes):
//   build/bench/bench_worker_idle [--runs N] [--seconds S] [--state idle|units|both]
//
// Each run starts a fresh SDK on the simulated studio, lets it settle, then reads over the
// window the worker's CPU time (its per-thread CPU clock, user and kernel) and its voluntary
// context switches (/proc/self/task/<tid>/status: one per sleep). Beside it a reference thread
// does nothing but sleep 20 ms at a time; its CPU time per wake-up is what the operating system
// charges for the sleep alone on this machine, at this moment.
//
// Reported, each with min/median/max over the runs:
// - core_pct: the worker's CPU time as a share of one core;
// - us_per_wake: the worker's CPU time per voluntary switch (idle: per idle turn);
// - sleep_floor_us: the reference thread's CPU time per wake-up;
// - pass_us = us_per_wake - sleep_floor_us: the SDK's own part of one idle turn.
// Instruction counts of one idle turn, steadier than any of these, come from callgrind:
//   valgrind --tool=callgrind --toggle-collect='iotSdk::SdkRxTxThread::runTurn()'
//       build/bench/bench_worker_idle --runs 1 --seconds 2 --state idle
// (one line), then callgrind_annotate --inclusive=yes: the instructions of runTurn over its
// calls.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHost.h"

namespace {

using benchHost::Clock;
using benchHost::cpuMicros;

struct Window {
    double corePct = 0;
    double usPerWake = 0;
    double floorUsPerWake = 0;
};

// Measures the worker of a started host over the window, beside the reference sleeper.
Window measure(benchHost::Host& host, double seconds) {
    std::atomic<bool> running{true};
    double floorCpu = 0;
    long long floorWakes = 0;
    std::thread reference([&] {
        // Warm up once, then count.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double start = cpuMicros(CLOCK_THREAD_CPUTIME_ID);
        long long wakes = 0;
        while (running.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++wakes;
        }
        floorCpu = cpuMicros(CLOCK_THREAD_CPUTIME_ID) - start;
        floorWakes = wakes;
    });
    const long long switchesBefore = benchHost::voluntarySwitches(host.workerTid);
    const double cpuBefore = host.workerCpuUs();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = host.workerCpuUs() - cpuBefore;
    const double wall = benchHost::micros(Clock::now() - start);
    const long long switches = benchHost::voluntarySwitches(host.workerTid) - switchesBefore;
    running.store(false);
    reference.join();
    Window w;
    w.corePct = 100.0 * cpu / wall;
    w.usPerWake = switches > 0 ? cpu / static_cast<double>(switches) : 0;
    w.floorUsPerWake = floorWakes > 0 ? floorCpu / static_cast<double>(floorWakes) : 0;
    return w;
}

bool runState(bool withUnits, int runs, double seconds) {
    std::vector<double> corePct, perWake, floor, pass;
    size_t units = 0;
    for (int run = 0; run < runs; ++run) {
        benchHost::Host host;
        std::string error;
        if (!host.start(withUnits, &error)) {
            std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
            host.stop();
            return false;
        }
        // Past the start-up work (and, with units, their first reads).
        std::this_thread::sleep_for(std::chrono::seconds(withUnits ? 3 : 1));
        units = withUnits ? host.units().size() : 0;
        const Window w = measure(host, seconds);
        host.stop();
        corePct.push_back(w.corePct);
        perWake.push_back(w.usPerWake);
        floor.push_back(w.floorUsPerWake);
        pass.push_back(w.usPerWake - w.floorUsPerWake);
        std::printf("  run %d: core %.3f %%, %.1f us per wake-up, sleep floor %.1f us\n", run + 1,
                    w.corePct, w.usPerWake, w.floorUsPerWake);
        std::fflush(stdout);
    }
    if (withUnits) {
        std::printf("steady state, %zu units, sweep running (%.0f s per run):\n", units, seconds);
    } else {
        std::printf("idle, no bridge (%.0f s per run):\n", seconds);
    }
    benchHost::printSpread("core_pct", "%", corePct);
    benchHost::printSpread("us_per_wake", "us", perWake);
    benchHost::printSpread("sleep_floor_us", "us", floor);
    if (!withUnits) {
        benchHost::printSpread("pass_us", "us", pass);
    }
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    double seconds = 20;
    std::string state = "both";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--state") == 0) {
            state = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    bool ok = true;
    if (state == "idle" || state == "both") {
        ok = runState(false, runs, seconds) && ok;
    }
    if (state == "units" || state == "both") {
        ok = runState(true, runs, seconds) && ok;
    }
    return ok ? 0 : 1;
}

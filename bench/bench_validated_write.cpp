// A validated write over the simulated USB bridge as a host sees it: from kvIotSdk_send of a
// flash power to the WriteConfirmed message, and the CPU time the SDK spends on it.
//
// Run (about a minute):
//   build/bench/bench_validated_write [--writes N] [--only paused|running|zero]
// Instructions of the SDK's own work per write, steadier than its CPU time: run the zero
// setting under callgrind with two write counts, e.g. (one line each)
//   valgrind --tool=callgrind build/bench/bench_validated_write --writes 10 --only zero
//   valgrind --tool=callgrind build/bench/bench_validated_write --writes 30 --only zero
// and divide the difference of (SdkRxTxThread::runTurn minus the hid_* calls inside it, which
// are the simulated bridge's), inclusive, by 20.
//
// The SDK is set up as a host does it (bench/BenchHost.h): options and products from the
// studio's code table, start, USB connect, bridge selection, and the wait until the default
// studio's four units are found and have reported their flash power. Then N writes (default
// 20) of a new flash power to the "Key light" in each of three settings:
// - default timing, sweep paused (option 47 = 1): the write is the only work on the line;
// - default timing, sweep running: the write waits for whatever the periodic sweep holds the
//   line for when it is sent (scan waits of up to 1.5 s, the other units' reads);
// - zero scales, sweep paused: the receive hold, send hold and pacing scales at 0, so only the
//   fixed sleeps of the transport remain (5 ms channel settle, 5 ms before each listen, 2 ms
//   before each read, 8 ms after an empty one).
// Each write is sent at a random moment: the host waits 100-600 ms (uniformly drawn) after the
// previous outcome, so the send falls anywhere in the worker's 20 ms idle cycle and in the
// sweep. Nothing in the benchmark holds the worker or waits out of sight.
//
// With the default timing most of a write's time is the line's prescribed holds: the
// validation read awaits no particular answer, so the receive hold (200 ms) runs out in full
// after the unit has answered, besides the unit's pacing gaps and the write's own send hold.
//
// Reported per setting, each with min/median/max over the writes:
// - host_ms: wall time from kvIotSdk_send to the outcome message;
// - worker_cpu_us: CPU time (user and kernel) of the worker thread from the send until it
//   posted the outcome, plus the duration of the kvIotSdk_send call on the host thread: the
//   SDK's own work for the write, with the kernel's charge for the worker's sleeps on the way
//   (the simulated bridge runs in-process, inside the worker's hidapi calls);
// - worker_sleeps: the worker's voluntary context switches over the same span (read when the
//   host has the outcome, so it may count one idle sleep after it): every prescribed sleep of
//   the transport and every idle turn. On a shared virtual machine the kernel charges each
//   wake-up 10-30 us of the worker's CPU time (bench_worker_idle measures it), so with the
//   zero scales most of worker_cpu_us is that charge rather than the SDK's own work.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHost.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/TimingTable.h"
#include "sdk/transport/SdkWorkerLine.h"

namespace {

using benchHost::Clock;
using iotSdk::ItemChange;

// Only a bound for a write that never settles, not a measure.
constexpr auto kOutcomeBound = std::chrono::seconds(10);
constexpr uint64_t kFlashPower = benchHost::Host::kFlashPower;
// The studio's "Key light", a second-generation unit, by its address bytes 0x10 0x20 0x31. Not
// the lowest address: the first-generation unit (0x0C 0x00 0x05) comes first, and its paced
// exchanges are several times longer.
constexpr uint32_t kTargetUnit = iotSdk::SdkWorkerLine::addressKey(0x10, 0x20, 0x31);

struct Setting {
    const char* key;
    const char* name;
    bool sweepPaused;
    bool zeroScales;
};

struct Sample {
    double hostMs = 0;
    double workerCpuUs = 0;
    double workerSleeps = 0;
};

class Writer {
public:
    Writer(benchHost::Host& host, int64_t unit) : host(host), unit(unit) {}

    // One validated write of a new flash power; the outcome's subtype, or -1.
    int32_t write(Sample* sample) {
        nextPower = nextPower == 50 ? 60 : 50;
        const uint8_t value[3] = {nextPower, 0, 0};
        host.channel->watch(unit, kFlashPower);
        const long long switchesBefore = benchHost::voluntarySwitches(host.workerTid);
        const double cpuBefore = host.workerCpuUs();
        const Clock::time_point sent = Clock::now();
        const int32_t status =
            kvIotSdk_send(static_cast<uint64_t>(unit), kFlashPower, sizeof(value), value);
        const Clock::time_point sendReturned = Clock::now();
        if (status != 0) {
            return -1;
        }
        Clock::time_point settled;
        double cpuAfter = 0;
        const int32_t outcome = host.channel->awaitOutcome(kOutcomeBound, &settled, &cpuAfter);
        if (sample != nullptr) {
            sample->hostMs = benchHost::micros(settled - sent) / 1000.0;
            sample->workerCpuUs = cpuAfter - cpuBefore + benchHost::micros(sendReturned - sent);
            sample->workerSleeps =
                static_cast<double>(benchHost::voluntarySwitches(host.workerTid) - switchesBefore);
        }
        return outcome;
    }

private:
    benchHost::Host& host;
    int64_t unit;
    uint8_t nextPower = 50;
};

void applySetting(benchHost::Host& host, const Setting& setting) {
    kvIotSdk_set(host.sdk, iotSdk::ModuleOption::SdkSweepPaused, setting.sweepPaused ? 1 : 0);
    std::lock_guard<iotSdk::TurnLock> turn(host.context->rxTxThread->turnLock());
    iotSdk::TimingTable& timing = host.context->timing;
    timing.setDefaults();
    if (setting.zeroScales) {
        timing.receiveHoldScale = 0;
        timing.sendHoldScale = 0;
        timing.pacingScale = 0;
    }
}

bool runSetting(benchHost::Host& host, Writer& writer, const Setting& setting, int writes,
                std::mt19937& random) {
    applySetting(host, setting);
    // One write untimed: it waits for what was on the line and draws the unit's pacing gaps
    // at the new scale.
    if (writer.write(nullptr) != static_cast<int32_t>(ItemChange::WriteConfirmed)) {
        std::fprintf(stderr, "%s: the warm-up write was not confirmed\n", setting.name);
        return false;
    }
    std::uniform_int_distribution<int> pauseMs(100, 599);
    std::vector<double> hostMs, cpuUs, sleeps;
    for (int i = 0; i < writes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
        Sample sample;
        const int32_t outcome = writer.write(&sample);
        if (outcome != static_cast<int32_t>(ItemChange::WriteConfirmed)) {
            std::fprintf(stderr, "%s: write %d %s\n", setting.name, i + 1,
                         outcome < 0 ? "did not settle" : "was abandoned");
            return false;
        }
        hostMs.push_back(sample.hostMs);
        cpuUs.push_back(sample.workerCpuUs);
        sleeps.push_back(sample.workerSleeps);
    }
    std::printf("%s:\n", setting.name);
    benchHost::printSpread("host_ms", "ms", hostMs);
    benchHost::printSpread("worker_cpu_us", "us", cpuUs);
    benchHost::printSpread("worker_sleeps", "", sleeps);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int writes = 20;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--writes") == 0) {
            writes = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    return benchHost::withStartedHost([&](benchHost::Host& host) {
        int64_t target = 0;
        {
            std::lock_guard<iotSdk::TurnLock> turn(host.context->rxTxThread->turnLock());
            target = static_cast<int64_t>(
                host.context->rxTxThread->unitsByAddress.at(kTargetUnit)->handle);
        }
        Writer writer(host, target);
        std::mt19937 random(20261230);
        const Setting settings[] = {
            {"paused", "default timing, sweep paused", true, false},
            {"running", "default timing, sweep running", false, false},
            {"zero", "zero scales, sweep paused", true, true},
        };
        bool ok = true;
        for (const Setting& setting : settings) {
            if (only.empty() || only == setting.key) {
                ok = runSetting(host, writer, setting, writes, random) && ok;
            }
        }
        return ok ? 0 : 1;
    });
}

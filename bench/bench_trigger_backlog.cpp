// How long triggers keep firing after a host stops calling trigger, and how long a write
// requested meanwhile waits for the line, over the simulated USB bridge.
//
// Run (about 15 s per case once the units are found):
//   build/bench/bench_trigger_backlog
//
// Each case is one scenario, not a repeated measure: the host calls kvIotSdk_trigger 50 times a
// second for 10 s, cycling over `targets` groups (1, 2, 4, 8), and halfway through requests a
// new flash power for one unit. The sweep is paused so the write is the only radio frame the
// host asks for. Every trigger holds the line for about 156 ms (the bridge's trigger sequence),
// so the line clears about 6 triggers a second. Times come from the studio's wire record.
//
// Counters
// - calls: the host's trigger calls; on_wire: trigger frames that reached the bridge.
// - backlog_max: the most triggers waiting in the worker's queue at one time.
// - last_trigger_after_ms: from the host's last trigger call to the last trigger frame.
// - write_wait_ms: from the kvIotSdk_send of the write to its radio frame on the wire.
//   Triggers are served before writes, so a write waits at least until the burst ends.
// - write_after_last_call_ms: from the host's last trigger call to the write's radio frame.
// The reported time is the whole scenario, from the first call until the line is quiet.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "bench/BenchHostMain.h"
#include "sdk/base/ModuleOption.h"
#include "wire/BridgeCommand.h"

namespace {

using benchHost::Clock;
using benchHost::millisBetween;
using iotSdk::BridgeCommand;

constexpr int kCallsPerSecond = 50;
constexpr int kBurstSeconds = 10;
constexpr int kCalls = kCallsPerSecond * kBurstSeconds;
constexpr auto kCallGap = std::chrono::milliseconds(1000 / kCallsPerSecond);
// Only a bound for a line that never drains, not a measure.
constexpr auto kDrainBound = std::chrono::seconds(300);
constexpr int64_t kGroups[4] = {1, 2, 4, 8};
constexpr size_t kTargetUnit = 0; // the lowest address: the studio's "Key light"

const uint8_t kUsbTrigger = iotSdk::bridgeCommandCode(0, BridgeCommand::Trigger);
const uint8_t kUsbRadioTransmit = iotSdk::bridgeCommandCode(0, BridgeCommand::RadioTransmit);

// Waits (bounded) until the worker has nothing queued.
bool awaitQuietQueues(iotSdk::SdkRxTxThread* worker, std::chrono::seconds bound) {
    const Clock::time_point end = Clock::now() + bound;
    while (worker->triggerQueue.size() + worker->commandQueue.size() +
               worker->backgroundQueue.size() + worker->receiveQueue.size() !=
           0) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TriggerBurst(benchmark::State& state) {
    benchHost::Host& host = *benchHost::current;
    const auto unit = static_cast<uint64_t>(host.units().at(kTargetUnit));
    iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
    iotSdk::SdkRxTxThread* worker = host.context->rxTxThread;
    const auto targets = static_cast<size_t>(state.range(0));
    uint8_t power = 50;
    for (auto _ : state) {
        if (!awaitQuietQueues(worker, std::chrono::seconds(30))) {
            state.SkipWithError("the worker did not become idle before the burst");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the line clears
        studio.clearRecords();
        power = power == 50 ? 60 : 50;
        const uint8_t value[3] = {power, 0, 0};

        size_t backlogMax = 0;
        Clock::time_point sentAt;
        const Clock::time_point start = Clock::now();
        Clock::time_point lastCall = start;
        for (int i = 0; i < kCalls; ++i) {
            std::this_thread::sleep_until(start + i * kCallGap);
            kvIotSdk_trigger(host.sdk, static_cast<int32_t>(kGroups[i % targets]), 0);
            lastCall = Clock::now();
            if (i == kCalls / 2) {
                sentAt = Clock::now();
                kvIotSdk_send(unit, benchHost::Host::kFlashPower, sizeof(value), value);
            }
            backlogMax = std::max(backlogMax, worker->triggerQueue.size());
        }
        const bool drained =
            awaitQuietQueues(worker, std::chrono::duration_cast<std::chrono::seconds>(kDrainBound));
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the last sequence ends
        const Clock::time_point quiet = Clock::now();
        if (!drained) {
            state.SkipWithError("the trigger queue did not drain");
            break;
        }

        double onWire = 0;
        Clock::time_point lastTrigger = start;
        Clock::time_point writeOnWire{};
        for (const iotSdk::sim::SimWireRecord& record : studio.outputReports()) {
            const uint8_t command = record.bytes.size() > 1 ? record.bytes[1] : 0;
            if (command == kUsbTrigger) {
                onWire += 1;
                lastTrigger = std::max(lastTrigger, record.at);
            } else if (command == kUsbRadioTransmit && record.at >= sentAt &&
                       writeOnWire == Clock::time_point{}) {
                writeOnWire = record.at;
            }
        }
        if (writeOnWire == Clock::time_point{}) {
            state.SkipWithError("the write never reached the wire");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(quiet - start).count());
        state.counters["calls"] = kCalls;
        state.counters["on_wire"] = onWire;
        state.counters["backlog_max"] = static_cast<double>(backlogMax);
        state.counters["last_trigger_after_ms"] = millisBetween(lastCall, lastTrigger);
        state.counters["write_wait_ms"] = millisBetween(sentAt, writeOnWire);
        state.counters["write_after_last_call_ms"] = millisBetween(lastCall, writeOnWire);
    }
}
BENCHMARK(TriggerBurst)
    ->ArgName("targets")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return benchHost::runOnHost(argc, argv, [](benchHost::Host& host) {
        kvIotSdk_set(host.sdk, iotSdk::ModuleOption::SdkSweepPaused, 1);
    });
}

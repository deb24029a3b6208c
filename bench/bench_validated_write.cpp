// The SDK's own cost of one validated write over the simulated USB bridge: from kvIotSdk_send
// of a flash power to the WriteConfirmed message, with the waits the system itself prescribes
// for that exchange taken out.
//
// Run (about 10 s, most of it finding the units of the default studio):
//   build/bench/bench_validated_write --benchmark_min_time=2
// --benchmark_min_time is in seconds of measured time; each write takes about 60 ms of wall
// time, 25 ms of it untimed (see below).
//
// How a write is measured
// - The SDK is set up as a host does it: options and products from the studio's code table,
//   start (4,6), USB connect (4,7), bridge selection (7,0,c=bridge), then the units are found and
//   read by the sweep. A recording UI channel stands in for the host's message sink; it takes
//   the time of the WriteConfirmed message the moment the worker posts it.
// - Before measuring, the line and pacing waits are set as low as the timing table allows
//   (receive hold, send hold and pacing scales 0) and the periodic sweep is paused, so that the
//   write is the only exchange on the line (the sweep's scan waits would otherwise hold the
//   line for up to 1.5 s).
// - The worker sleeps 20 ms whenever a turn finds nothing to do. So that none of that idle
//   sleep falls inside the measured time, each write is sent while the benchmark holds the
//   worker's turn lock, at least 25 ms after taking it: by then the worker has woken up and
//   waits for the lock, and it runs the write in its very next turn. Those 25 ms are not timed;
//   the benchmark spends them in sleeps of the lengths the write path uses, timing each (see
//   sleep_late_us). From there the exchange runs turn after turn without idling: write, query,
//   answer, compare.
//
// What is reported per write (all *_us counters are averages per write)
// - Time: wall time from kvIotSdk_send to the WriteConfirmed message ("raw"). The CPU column
//   is the benchmark thread's (it only waits and times sleeps), not the SDK's.
// - waits_us: the sleeps the transport and the module prescribe on that path, counted from the
//   simulated studio's record of the reports that went over the USB line during the write and
//   multiplied by their fixed lengths: 5 ms after every channel command, 5 ms before the poll
//   of every listen, 2 ms between every poll and its read, 8 ms after every read that brought
//   nothing. Holds and pacing gaps are zero at the scales used, and there is no idle sleep in
//   the measured path (see above), so they add nothing. A write over USB makes two channel
//   commands (before the write frame and before the query) and two listens: one behind the
//   query, and one more after its answer, because the validation read awaits no command and
//   so its answer does not close the exchange; that second listen finds nothing. That is
//   10 + 10 + 4 + 8 = 32 ms per write.
// - overhead_us = raw - waits_us: the SDK's own time, plus the simulated bridge's (it runs
//   in-process behind hidapi) and whatever the operating system adds to every sleep.
// - sleep_late_us: that last part, estimated: how late std::this_thread::sleep_for of each of
//   those lengths woke up on the benchmark thread just before the write, times the number of
//   sleeps of that length in the write.
// - own_us = overhead_us - sleep_late_us: the estimate of the SDK's own wall time per write. It
//   is the difference of two larger numbers and so moves with the machine's load.
// - worker_cpu_us: CPU time (user and kernel) the worker thread used from the send until it
//   posted the outcome, plus the duration of the kvIotSdk_send call on the host thread.
// - sleep_cpu_us: the CPU time the sleeps themselves cost (entering and leaving them), timed
//   with the same sleeps as sleep_late_us.
// - own_cpu_us = worker_cpu_us - sleep_cpu_us: the SDK's own work seen from the CPU side; the
//   steadier of the two estimates. It leaves out the wake-ups and lock hand-overs between the
//   worker and the host thread, which own_us includes.
// - channels, listens, polls, empty_reads: what went over the line per write.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/BridgeCommand.h"
#include "sdk/transport/LinkPauses.h"
#include "sim/studio/SimStudio.h"

namespace {

using iotSdk::BridgeCommand;
using iotSdk::ItemChange;
using iotSdk::SdkContext;
using iotSdk::Task;
using iotSdk::sim::SimStudio;
using Clock = std::chrono::steady_clock;
namespace HostEvent = iotSdk::HostEvent;

// The fixed sleeps on the path of a write and its query, from the links' pause table.
using iotSdk::LinkPauses;
constexpr int kChannelSettleMs = static_cast<int>(LinkPauses::channelSettle.count());
constexpr int kListenLeadMs = static_cast<int>(LinkPauses::listenLead.count());
constexpr int kPollReadMs = static_cast<int>(LinkPauses::usbBeforeRead.count());
constexpr int kEmptyReadMs = static_cast<int>(LinkPauses::usbAfterEmptyRead.count());
// Longer than the worker's idle sleep (20 ms).
constexpr auto kWorkerSettle = std::chrono::milliseconds(25);
// Only a bound for a write that never settles, not a measure.
constexpr auto kOutcomeBound = std::chrono::seconds(10);

constexpr uint64_t kFlashPower = 3;        // the item written
constexpr const char* kTargetKey = "102031"; // the studio's "Key light"
constexpr size_t kStudioUnits = 3;

const uint8_t kUsbPoll = iotSdk::bridgeCommandCode(0, BridgeCommand::Poll);
const uint8_t kUsbSetRfChannel = iotSdk::bridgeCommandCode(0, BridgeCommand::SetRfChannel);

double cpuMicros(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct HostMessage {
    int32_t type, subtype;
    int64_t a, b, c, d;
};

// The host's message sink: keeps every message, and the time of the outcome of the write
// being watched, taken on the posting (worker) thread.
class RecordingChannel final : public iotSdk::SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;

    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c,
              int64_t d) override {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({type, subtype, a, b, c, d});
        if (type == HostEvent::ItemChangedType && a == static_cast<int64_t>(watchedItem) &&
            d == watchedUnit && outcome < 0 &&
            (subtype == static_cast<int32_t>(ItemChange::WriteConfirmed) ||
             subtype == static_cast<int32_t>(ItemChange::WriteAbandoned))) {
            outcome = subtype;
            outcomeAt = now;
            outcomeCpuUs = cpuMicros(CLOCK_THREAD_CPUTIME_ID); // the posting thread's
        }
        changed.notify_all();
    }

    void watch(int64_t unit, uint64_t item) {
        std::lock_guard<std::mutex> lock(mutex);
        watchedUnit = unit;
        watchedItem = item;
        outcome = -1;
    }

    // The outcome's subtype, its time and the poster's CPU time then; -1 when none came within
    // the bound.
    int32_t awaitOutcome(Clock::time_point* at, double* cpuUs) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kOutcomeBound, [this] { return outcome >= 0; });
        *at = outcomeAt;
        *cpuUs = outcomeCpuUs;
        return outcome;
    }

    template <typename Done>
    bool awaitMessages(Done done, std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, bound, [&] { return done(messages); });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HostMessage> messages;
    int64_t watchedUnit = 0;
    uint64_t watchedItem = 0;
    int32_t outcome = -1;
    Clock::time_point outcomeAt;
    double outcomeCpuUs = 0;
};

iotSdk::SdkUIThread* makeRecordingChannel(SdkContext* context) {
    return new RecordingChannel(context);
}

// What one sleep_for of a given length cost beyond its length: how late it woke up, and the
// CPU time of entering and leaving it.
struct SleepCost {
    double lateUs = 0;
    double cpuUs = 0;
};

SleepCost timedSleep(int ms) {
    const double cpuStart = cpuMicros(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return {micros(Clock::now() - start) - ms * 1000.0,
            cpuMicros(CLOCK_THREAD_CPUTIME_ID) - cpuStart};
}

// What went over the USB line, from the studio's record.
struct LineCounts {
    double channels = 0, listens = 0, polls = 0, emptyReads = 0;
};

LineCounts countLine() {
    SimStudio& studio = SimStudio::instance();
    LineCounts counts;
    for (const iotSdk::sim::SimWireRecord& record : studio.outputReports()) {
        const uint8_t command = record.bytes.size() > 1 ? record.bytes[1] : 0;
        if (command == kUsbSetRfChannel) {
            counts.channels += 1;
        } else if (command == kUsbPoll) {
            counts.polls += 1;
        }
    }
    // A listen polls again only while the line's hold runs; with the hold at 0 every listen
    // makes exactly one poll.
    counts.listens = counts.polls;
    // Every read in this path follows a poll; the studio records only reads that brought
    // something.
    const double answered = static_cast<double>(studio.inputReports().size());
    counts.emptyReads = counts.polls > answered ? counts.polls - answered : 0;
    return counts;
}

// One SDK instance on the default studio, set up as a host does it.
struct Studio {
    struct Sample {
        double rawUs = 0;
        double cpuUs = 0;
        // The cost of one sleep of each length of the path, timed just before the write.
        SleepCost channelSleep, listenSleep, pollSleep, emptySleep;
    };

    SdkContext* context = nullptr;
    uint64_t sdk = 0;
    RecordingChannel* channel = nullptr;
    int64_t unit = 0;
    clockid_t workerClock{};
    uint8_t nextPower = 50;

    bool setUp(std::string* error) {
        SimStudio& studio = SimStudio::instance();
        studio.reset();
        context = iotSdk::SdkFactory::begin();
        iotSdk::SdkTarvexModule* module =
            iotSdk::SdkFactory::finish(context, &makeRecordingChannel);
        sdk = static_cast<uint64_t>(Task::fromPointer(module));
        channel = static_cast<RecordingChannel*>(context->uiThread);
        loadCodeTable(studio.codes());

        using iotSdk::code;
        const auto init = static_cast<int32_t>(code(iotSdk::TaskType::Init));
        kvIotSdk_executeCoreTask(sdk, init, static_cast<int32_t>(code(iotSdk::InitStep::Start)),
                                 0, 0, 0, 0);
        if (pthread_getcpuclockid(context->rxTxThread->thread->native_handle(), &workerClock) !=
            0) {
            *error = "no CPU clock for the worker thread";
            return false;
        }
        kvIotSdk_enqueueRxTxTask(sdk, init,
                                 static_cast<int32_t>(code(iotSdk::InitStep::ConnectUsbBridge)),
                                 0, 0, 0, 0);
        int64_t bridge = 0;
        channel->awaitMessages(
            [&](const std::vector<HostMessage>& messages) {
                for (const HostMessage& m : messages) {
                    if (m.type == HostEvent::BridgeAvailableType &&
                        m.subtype == HostEvent::BridgeAvailableSubtype &&
                        m.b == iotSdk::kLinkTypeUsb) {
                        bridge = m.a;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(10));
        if (bridge == 0) {
            *error = "the USB bridge was not reported";
            return false;
        }
        kvIotSdk_enqueueRxTxTask(sdk, static_cast<int32_t>(code(iotSdk::TaskType::Scan)),
                                 static_cast<int32_t>(code(iotSdk::ScanStep::SelectBridge)), 0, 0,
                                 bridge, 0);
        const bool allFound = channel->awaitMessages(
            [](const std::vector<HostMessage>& messages) {
                size_t found = 0;
                for (const HostMessage& m : messages) {
                    found += m.type == HostEvent::UnitFoundType &&
                                     m.subtype == HostEvent::UnitFoundSubtype
                                 ? 1
                                 : 0;
                }
                return found >= kStudioUnits;
            },
            std::chrono::seconds(30));
        if (!allFound) {
            *error = "the studio's units were not all found";
            return false;
        }
        {
            std::lock_guard<iotSdk::TurnLock> turn(context->rxTxThread->turnLock());
            const auto& units = context->rxTxThread->unitsByAddress;
            auto found = units.find(kTargetKey);
            if (found == units.end()) {
                *error = "the target unit was not found";
                return false;
            }
            unit = Task::fromPointer(found->second);
        }
        // Its first reads bring the flash power in.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        uint8_t power[3] = {};
        while (kvIotSdk_read(static_cast<uint64_t>(unit), kFlashPower, sizeof(power), power) != 0) {
            if (Clock::now() > end) {
                *error = "the target unit never reported its flash power";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }

        // Only the write on the line, with the shortest waits the timing table allows.
        kvIotSdk_set(sdk, iotSdk::ModuleOption::SdkSweepPaused, 1);
        {
            std::lock_guard<iotSdk::TurnLock> turn(context->rxTxThread->turnLock());
            iotSdk::TimingTable& timing = context->timing;
            timing.receiveHoldScale = 0;
            timing.sendHoldScale = 0;
            timing.pacingScale = 0;
        }
        // Two writes untimed: the first waits for what the sweep left on the line and draws
        // the unit's pacing gaps at the new scale.
        for (int i = 0; i < 2; ++i) {
            if (write(nullptr) != static_cast<int32_t>(ItemChange::WriteConfirmed)) {
                *error = "a warm-up write was not confirmed";
                return false;
            }
        }
        return true;
    }

    // Options 0-30 and the products, as a host loads them from the code table.
    void loadCodeTable(const iotSdk::sim::SimCodeTable& codes) {
        for (int32_t i = 0; i < iotSdk::sim::SimCodeTable::kOptionCount; ++i) {
            kvIotSdk_set(sdk, static_cast<uint64_t>(i), codes.option(i));
        }
        for (const auto& [id, product] : codes.products) {
            const auto descriptor = product.descriptor();
            kvIotSdk_addProduct(sdk, id, iotSdk::ProductKind::Descriptor,
                                static_cast<uint32_t>(descriptor.size()), descriptor.data(), 0);
            kvIotSdk_addProduct(sdk, id, iotSdk::ProductKind::DefaultName,
                                static_cast<uint32_t>(product.name.size()), product.name.data(),
                                0);
            for (const auto& [version, items] : product.itemsByVersion) {
                std::vector<uint8_t> list;
                for (uint8_t item : items) {
                    list.push_back(codes.option(item));
                }
                kvIotSdk_addProduct(sdk, id, iotSdk::ProductKind::Commands,
                                    static_cast<uint32_t>(list.size()), list.data(),
                                    static_cast<uint32_t>(version));
            }
        }
    }

    void tearDown() {
        if (context != nullptr) {
            iotSdk::SdkFactory::release(context);
            context = nullptr;
        }
        SimStudio::instance().reset();
    }

    // One validated write of a new flash power; the outcome's subtype, or -1.
    int32_t write(Sample* sample) {
        nextPower = nextPower == 50 ? 60 : 50;
        const uint8_t value[3] = {nextPower, 0, 0};
        channel->watch(unit, kFlashPower);
        Clock::time_point sent;
        Clock::time_point sendReturned;
        double cpuBefore = 0;
        int32_t status = 0;
        {
            std::lock_guard<iotSdk::TurnLock> turn(context->rxTxThread->turnLock());
            const Clock::time_point locked = Clock::now();
            Sample costs;
            costs.channelSleep = timedSleep(kChannelSettleMs);
            costs.listenSleep = timedSleep(kListenLeadMs);
            costs.pollSleep = timedSleep(kPollReadMs);
            costs.emptySleep = timedSleep(kEmptyReadMs);
            std::this_thread::sleep_until(locked + kWorkerSettle);
            if (sample != nullptr) {
                *sample = costs;
            }
            cpuBefore = cpuMicros(workerClock);
            sent = Clock::now();
            status = kvIotSdk_send(static_cast<uint64_t>(unit), kFlashPower, sizeof(value), value);
            sendReturned = Clock::now();
        } // the worker's next turn takes the write
        if (status != 0) {
            return -1;
        }
        Clock::time_point settled;
        double cpuAfter = 0;
        const int32_t outcome = channel->awaitOutcome(&settled, &cpuAfter);
        if (sample != nullptr) {
            sample->rawUs = micros(settled - sent);
            sample->cpuUs = cpuAfter - cpuBefore + micros(sendReturned - sent);
        }
        return outcome;
    }
};

Studio* theStudio = nullptr;

void ValidatedFlashPowerWrite(benchmark::State& state) {
    Studio& s = *theStudio;
    SimStudio& studio = SimStudio::instance();
    double rawUs = 0, waitsUs = 0, lateUs = 0, cpuUs = 0, sleepCpuUs = 0;
    LineCounts total;
    for (auto _ : state) {
        studio.clearRecords();
        Studio::Sample sample;
        const int32_t outcome = s.write(&sample);
        if (outcome != static_cast<int32_t>(ItemChange::WriteConfirmed)) {
            state.SkipWithError(outcome < 0 ? "the write did not settle"
                                            : "the write was abandoned");
            break;
        }
        state.SetIterationTime(sample.rawUs / 1e6);
        const LineCounts line = countLine();
        rawUs += sample.rawUs;
        cpuUs += sample.cpuUs;
        waitsUs += 1000.0 * (line.channels * kChannelSettleMs + line.listens * kListenLeadMs +
                             line.polls * kPollReadMs + line.emptyReads * kEmptyReadMs);
        lateUs += line.channels * sample.channelSleep.lateUs +
                  line.listens * sample.listenSleep.lateUs + line.polls * sample.pollSleep.lateUs +
                  line.emptyReads * sample.emptySleep.lateUs;
        sleepCpuUs += line.channels * sample.channelSleep.cpuUs +
                      line.listens * sample.listenSleep.cpuUs +
                      line.polls * sample.pollSleep.cpuUs +
                      line.emptyReads * sample.emptySleep.cpuUs;
        total.channels += line.channels;
        total.listens += line.listens;
        total.polls += line.polls;
        total.emptyReads += line.emptyReads;
    }
    using benchmark::Counter;
    const auto perWrite = Counter::kAvgIterations;
    state.counters["waits_us"] = Counter(waitsUs, perWrite);
    state.counters["overhead_us"] = Counter(rawUs - waitsUs, perWrite);
    state.counters["sleep_late_us"] = Counter(lateUs, perWrite);
    state.counters["own_us"] = Counter(rawUs - waitsUs - lateUs, perWrite);
    state.counters["worker_cpu_us"] = Counter(cpuUs, perWrite);
    state.counters["sleep_cpu_us"] = Counter(sleepCpuUs, perWrite);
    state.counters["own_cpu_us"] = Counter(cpuUs - sleepCpuUs, perWrite);
    state.counters["channels"] = Counter(total.channels, perWrite);
    state.counters["listens"] = Counter(total.listens, perWrite);
    state.counters["polls"] = Counter(total.polls, perWrite);
    state.counters["empty_reads"] = Counter(total.emptyReads, perWrite);
}
BENCHMARK(ValidatedFlashPowerWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Studio studio;
    std::string error;
    if (!studio.setUp(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        studio.tearDown();
        return 1;
    }
    theStudio = &studio;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theStudio = nullptr;
    studio.tearDown();
    return 0;
}

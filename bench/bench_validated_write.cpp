// The SDK's own cost of one validated write over the simulated USB bridge: from kvIotSdk_send
// of a flash power to the WriteConfirmed message, with the waits the system itself prescribes
// for that exchange taken out.
//
// Run (about 10 s, most of it finding the units of the default studio):
//   build/bench/bench_validated_write --benchmark_min_time=2
// --benchmark_min_time is in seconds; each write takes about 50 ms of wall time (25 ms of it
// untimed, see below), so 2 s gives some 40 writes.
//
// How a write is measured
// - The SDK is set up as a host does it: options and products from the studio's code table,
//   start (4,6), USB connect (4,7), bridge selection (7,0,c=bridge), then the units are found and
//   read by the sweep. A recording UI channel stands in for the host's message sink and takes
//   the time of the WriteConfirmed message the moment the worker posts it.
// - Before measuring, the line and pacing waits are set as low as the timing table allows
//   (receive hold, send hold and pacing scales 0) and the periodic sweep is paused, so that the
//   write is the only exchange on the line (the sweep's scan waits would otherwise hold the
//   line for up to 1.5 s).
// - The worker sleeps 20 ms whenever a turn finds nothing to do. So that none of that idle
//   sleep falls inside the measured time, each write is sent while the benchmark holds the
//   worker's turn lock, 25 ms after taking it: by then the worker has woken up and waits for
//   the lock, and it runs the write in its very next turn. The 25 ms are not timed.
//   From there the exchange runs turn after turn without idling: write, query, answer,
//   compare.
//
// What is reported per write
// - Time: wall time from kvIotSdk_send to the WriteConfirmed message ("raw").
// - waits_us: the sleeps the transport and the module prescribe on that path, counted from the
//   simulated studio's record of the reports that went over the USB line during the write and
//   multiplied by their fixed lengths: 5 ms after every channel command, 5 ms before the first
//   poll of every listen, 2 ms between every poll and its read, 8 ms after every read that
//   brought nothing. Holds and pacing gaps are zero at the scales used, and there is no idle
//   sleep in the measured path (see above), so they add nothing.
// - overhead_us = raw - waits_us: the SDK's own time, plus the simulated bridge's (it runs
//   in-process behind hidapi) and whatever the operating system adds to every sleep.
// - sleep_late_us: that last part, estimated: how late std::this_thread::sleep_for of each of
//   those lengths wakes up on this machine (measured once before the run), times the number of
//   sleeps of that length in the write. overhead_us - sleep_late_us is the best estimate of the
//   SDK's own time.
// - worker_cpu_us: CPU time the worker thread used during the write, plus the duration of the
//   kvIotSdk_send call on the host thread: a cross-check that counts no sleep at all.
// - reports, polls, channels, listens, empty_reads: what went over the line per write.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/HostEvent.h"
#include "sdk/api/SdkContext.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkUIThread.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/ModuleOption.h"
#include "sdk/protocol/ProductRecord.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/runtime/Task.h"
#include "sdk/runtime/TaskCodes.h"
#include "sdk/transport/BridgeCommand.h"
#include "sim/hidapi/SimStudio.h"

namespace {

using iotSdk::BridgeCommand;
using iotSdk::ItemChange;
using iotSdk::SdkContext;
using iotSdk::Task;
using iotSdk::sim::SimStudio;
using Clock = std::chrono::steady_clock;
namespace HostEvent = iotSdk::HostEvent;

// The fixed sleeps on the path of a write and its query (SdkTarvexModuleBridge.cpp and
// SdkTarvexInterfaceUsb.cpp).
constexpr int kChannelSettleMs = 5; // after every channel command
constexpr int kListenLeadMs = 5;    // before the first poll of a listen
constexpr int kPollReadMs = 2;      // between a poll and its read
constexpr int kEmptyReadMs = 8;     // after a read that brought nothing
// Longer than the worker's idle sleep (20 ms).
constexpr auto kWorkerSettle = std::chrono::milliseconds(25);
// Only a bound for a write that never settles, not a measure.
constexpr auto kOutcomeBound = std::chrono::seconds(10);

constexpr uint64_t kFlashPower = 3;          // the item written
constexpr uint32_t kTargetAddress = 0x102031; // the studio's "Key light"
constexpr const char* kTargetKey = "102031";

const uint8_t kUsbRadioTransmit = iotSdk::bridgeCommandCode(0, BridgeCommand::RadioTransmit);
const uint8_t kUsbPoll = iotSdk::bridgeCommandCode(0, BridgeCommand::Poll);
const uint8_t kUsbSetRfChannel = iotSdk::bridgeCommandCode(0, BridgeCommand::SetRfChannel);

struct HostMessage {
    int32_t type, subtype;
    int64_t a, b, c, d;
};

// The host's message sink: keeps every message and the time of the outcome of the write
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
        }
        changed.notify_all();
    }

    void watch(int64_t unit, uint64_t item) {
        std::lock_guard<std::mutex> lock(mutex);
        watchedUnit = unit;
        watchedItem = item;
        outcome = -1;
    }

    // The outcome's subtype and time, or -1 when none came within the bound.
    int32_t awaitOutcome(Clock::time_point* at) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kOutcomeBound, [this] { return outcome >= 0; });
        *at = outcomeAt;
        return outcome;
    }

    template <typename Pred>
    bool awaitMessages(Pred done, std::chrono::seconds bound) {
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
};

iotSdk::SdkUIThread* makeRecordingChannel(SdkContext* context) {
    return new RecordingChannel(context);
}

size_t countOf(const std::vector<HostMessage>& messages, int32_t type, int32_t subtype) {
    size_t n = 0;
    for (const HostMessage& m : messages) {
        n += (m.type == type && m.subtype == subtype) ? 1 : 0;
    }
    return n;
}

// How late sleep_for(ms) wakes up on this machine, in microseconds.
double sleepLateness(int ms) {
    constexpr int kSamples = 15;
    double late = 0;
    for (int i = 0; i < kSamples; ++i) {
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        late += std::chrono::duration<double, std::micro>(Clock::now() - start).count() -
                ms * 1000.0;
    }
    return late / kSamples;
}

double threadCpuMicros(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// One SDK instance on the default studio, set up as a host does it.
struct Studio {
    SdkContext* context = nullptr;
    uint64_t sdk = 0;
    RecordingChannel* channel = nullptr;
    int64_t unit = 0;
    clockid_t workerClock{};
    double lateChannelUs = 0, lateListenUs = 0, latePollUs = 0, lateEmptyUs = 0;
    uint8_t nextPower = 50;

    bool setUp(std::string* error) {
        SimStudio& studio = SimStudio::instance();
        studio.reset();
        context = iotSdk::SdkFactory::begin();
        iotSdk::SdkTarvexModule* module =
            iotSdk::SdkFactory::finish(context, &makeRecordingChannel);
        sdk = static_cast<uint64_t>(Task::fromPointer(module));
        channel = static_cast<RecordingChannel*>(context->uiThread);

        // The code table and the products, as the host loads them.
        const iotSdk::sim::SimCodeTable codes = studio.codes();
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

        using iotSdk::code;
        kvIotSdk_executeCoreTask(sdk, static_cast<int32_t>(code(iotSdk::TaskType::Init)),
                                 static_cast<int32_t>(code(iotSdk::InitStep::Start)), 0, 0, 0, 0);
        workerClock = clockid_t{};
        if (pthread_getcpuclockid(context->rxTxThread->thread->native_handle(), &workerClock) !=
            0) {
            *error = "no CPU clock for the worker thread";
            return false;
        }
        kvIotSdk_enqueueRxTxTask(sdk, static_cast<int32_t>(code(iotSdk::TaskType::Init)),
                                 static_cast<int32_t>(code(iotSdk::InitStep::ConnectUsbBridge)),
                                 0, 0, 0, 0);
        int64_t bridge = 0;
        channel->awaitMessages(
            [&](const std::vector<HostMessage>& messages) {
                for (const HostMessage& m : messages) {
                    if (m.type == HostEvent::BridgeAvailableType &&
                        m.subtype == HostEvent::BridgeAvailableSubtype && m.b == iotSdk::kLinkTypeUsb) {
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
        const size_t unitCount = 3; // the default studio's units
        if (!channel->awaitMessages(
                [&](const std::vector<HostMessage>& messages) {
                    return countOf(messages, HostEvent::UnitFoundType,
                                   HostEvent::UnitFoundSubtype) >= unitCount;
                },
                std::chrono::seconds(30))) {
            *error = "the studio's units were not all found";
            return false;
        }
        {
            std::lock_guard<std::recursive_mutex> turn(context->rxTxThread->turnLock());
            auto found = context->rxTxThread->unitsByAddress.find(kTargetKey);
            if (found == context->rxTxThread->unitsByAddress.end()) {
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
            std::lock_guard<std::recursive_mutex> turn(context->rxTxThread->turnLock());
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

        lateChannelUs = sleepLateness(kChannelSettleMs);
        lateListenUs = sleepLateness(kListenLeadMs);
        latePollUs = sleepLateness(kPollReadMs);
        lateEmptyUs = sleepLateness(kEmptyReadMs);
        return true;
    }

    void tearDown() {
        if (context != nullptr) {
            iotSdk::SdkFactory::release(context);
            context = nullptr;
        }
        SimStudio::instance().reset();
    }

    struct Sample {
        double rawUs = 0;
        double sendUs = 0;
        double workerCpuUs = 0;
    };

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
            std::lock_guard<std::recursive_mutex> turn(context->rxTxThread->turnLock());
            std::this_thread::sleep_for(kWorkerSettle);
            cpuBefore = threadCpuMicros(workerClock);
            sent = Clock::now();
            status = kvIotSdk_send(static_cast<uint64_t>(unit), kFlashPower, sizeof(value), value);
            sendReturned = Clock::now();
        }
        if (status != 0) {
            return -1;
        }
        Clock::time_point settled;
        const int32_t outcome = channel->awaitOutcome(&settled);
        if (sample != nullptr) {
            const double cpuAfter = threadCpuMicros(workerClock);
            sample->rawUs = std::chrono::duration<double, std::micro>(settled - sent).count();
            sample->sendUs =
                std::chrono::duration<double, std::micro>(sendReturned - sent).count();
            sample->workerCpuUs = cpuAfter - cpuBefore + sample->sendUs;
        }
        return outcome;
    }
};

Studio* theStudio = nullptr;

// What went over the USB line, from the studio's record.
struct LineCounts {
    double reports = 0, polls = 0, channels = 0, listens = 0, emptyReads = 0;
};

LineCounts countLine() {
    SimStudio& studio = SimStudio::instance();
    LineCounts counts;
    uint8_t previous = 0;
    for (const iotSdk::sim::SimWireRecord& record : studio.outputReports()) {
        const uint8_t command = record.bytes.size() > 1 ? record.bytes[1] : 0;
        counts.reports += 1;
        if (command == kUsbSetRfChannel) {
            counts.channels += 1;
        } else if (command == kUsbPoll) {
            counts.polls += 1;
            // A listen starts with a poll right behind the radio frame it listens for.
            if (previous == kUsbRadioTransmit) {
                counts.listens += 1;
            }
        }
        previous = command;
    }
    // Every read in this path follows a poll; the studio records only reads that brought
    // something.
    const double answered = static_cast<double>(studio.inputReports().size());
    counts.emptyReads = counts.polls > answered ? counts.polls - answered : 0;
    return counts;
}

void ValidatedFlashPowerWrite(benchmark::State& state) {
    Studio& s = *theStudio;
    SimStudio& studio = SimStudio::instance();
    double waitsUs = 0, lateUs = 0, rawUs = 0, cpuUs = 0, sendUs = 0;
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
        if (std::getenv("DUMP")) {
            std::fprintf(stderr, "raw %.0f\n", sample.rawUs);
            for (const auto& r : studio.outputReports()) {
                std::fprintf(stderr, "out:");
                for (size_t i = 0; i < 12 && i < r.bytes.size(); ++i) std::fprintf(stderr, " %02x", r.bytes[i]);
                std::fprintf(stderr, "\n");
            }
            for (const auto& r : studio.inputReports()) {
                std::fprintf(stderr, "in:");
                for (size_t i = 0; i < 12 && i < r.bytes.size(); ++i) std::fprintf(stderr, " %02x", r.bytes[i]);
                std::fprintf(stderr, "\n");
            }
        }
        waitsUs += 1000.0 * (line.channels * kChannelSettleMs + line.listens * kListenLeadMs +
                             line.polls * kPollReadMs + line.emptyReads * kEmptyReadMs);
        lateUs += line.channels * s.lateChannelUs + line.listens * s.lateListenUs +
                  line.polls * s.latePollUs + line.emptyReads * s.lateEmptyUs;
        rawUs += sample.rawUs;
        cpuUs += sample.workerCpuUs;
        sendUs += sample.sendUs;
        total.reports += line.reports;
        total.polls += line.polls;
        total.channels += line.channels;
        total.listens += line.listens;
        total.emptyReads += line.emptyReads;
    }
    using benchmark::Counter;
    const auto avg = Counter::kAvgIterations;
    state.counters["waits_us"] = Counter(waitsUs, avg);
    state.counters["overhead_us"] = Counter(rawUs - waitsUs, avg);
    state.counters["sleep_late_us"] = Counter(lateUs, avg);
    state.counters["worker_cpu_us"] = Counter(cpuUs, avg);
    state.counters["send_call_us"] = Counter(sendUs, avg);
    state.counters["reports"] = Counter(total.reports, avg);
    state.counters["polls"] = Counter(total.polls, avg);
    state.counters["channels"] = Counter(total.channels, avg);
    state.counters["listens"] = Counter(total.listens, avg);
    state.counters["empty_reads"] = Counter(total.emptyReads, avg);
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

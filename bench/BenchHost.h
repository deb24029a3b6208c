#pragma once

// One SDK instance on the simulated studio, set up as a host does it, for the benchmarks that
// run the worker thread: options and products from the studio's code table, start (4,6), and
// when asked the USB connect (4,7), the bridge selection (7,0,c=bridge) and the wait until the
// studio's units are found and have reported their flash power. A recording UI channel stands
// in for the host's message sink; it takes the time of a watched write's outcome the moment the
// worker posts it.

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/LinkType.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sim/studio/SimStudio.h"

namespace benchHost {

using Clock = std::chrono::steady_clock;
namespace HostEvent = iotSdk::HostEvent;

inline double cpuMicros(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

inline double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

inline double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The kernel's count of the times a thread gave up the CPU of its own accord (every sleep and
// every blocking wait), from /proc/self/task/<tid>/status; -1 when it cannot be read.
inline long long voluntarySwitches(long long tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stoll(line.substr(key.size()));
        }
    }
    return -1;
}

// Minimum, median and maximum of a set of samples.
struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> samples) {
    Spread s;
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    s.min = samples.front();
    s.max = samples.back();
    const size_t n = samples.size();
    s.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return s;
}

inline void printSpread(const char* name, const char* unit, const std::vector<double>& samples) {
    const Spread s = spread(samples);
    std::printf("  %-16s min %10.3f  median %10.3f  max %10.3f %s  (%zu samples)\n", name, s.min,
                s.median, s.max, unit, samples.size());
}

struct HostMessage {
    int32_t type, subtype;
    int64_t a, b, c, d;
    Clock::time_point at; // when the channel was given it
};

// The host's message sink: keeps every message, and the time of the outcome of the write being
// watched, taken on the posting (worker) thread.
class RecordingChannel final : public iotSdk::SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;

    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) override {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({type, subtype, a, b, c, d, now});
        if (type == HostEvent::ItemChangedType && a == static_cast<int64_t>(watchedItem) &&
            d == watchedUnit && outcome < 0 &&
            (subtype == static_cast<int32_t>(iotSdk::ItemChange::WriteConfirmed) ||
             subtype == static_cast<int32_t>(iotSdk::ItemChange::WriteAbandoned))) {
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
    int32_t awaitOutcome(std::chrono::seconds bound, Clock::time_point* at, double* cpuUs) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, bound, [this] { return outcome >= 0; });
        *at = outcomeAt;
        *cpuUs = outcomeCpuUs;
        return outcome;
    }

    std::vector<HostMessage> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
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

inline iotSdk::SdkUIThread* makeRecordingChannel(iotSdk::SdkContext* context) {
    return new RecordingChannel(context);
}

struct Host {
    static constexpr uint64_t kFlashPower = 3;
    static constexpr size_t kStudioUnits = 4;

    iotSdk::SdkContext* context = nullptr;
    uint64_t sdk = 0;
    RecordingChannel* channel = nullptr;
    clockid_t workerClock{};
    long long workerTid = 0;

    // Starts the SDK; with withBridge, connects and selects the studio's USB bridge and waits
    // until its units are found and have reported their flash power. Without it the studio has
    // no bridge that hidapi can open.
    bool start(bool withBridge, std::string* error) {
        using iotSdk::code;
        iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
        studio.reset();
        if (!withBridge) {
            studio.setFailure(iotSdk::sim::SimFailure::OpenFails, -1);
        }
        context = iotSdk::SdkFactory::begin();
        iotSdk::SdkFactory::finish(context, &makeRecordingChannel);
        sdk = context->sdkHandle;
        channel = static_cast<RecordingChannel*>(context->uiThread);
        loadCodeTable(studio.codes());

        const auto init = static_cast<int32_t>(code(iotSdk::TaskType::Init));
        kvIotSdk_executeCoreTask(sdk, init, static_cast<int32_t>(code(iotSdk::InitStep::Start)), 0,
                                 0, 0, 0);
        if (pthread_getcpuclockid(context->rxTxThread->thread->native_handle(), &workerClock) !=
            0) {
            *error = "no CPU clock for the worker thread";
            return false;
        }
        // glibc's per-thread CPU clock id carries the thread's kernel id (inverted, shifted by
        // three bits).
        workerTid = ~(static_cast<long long>(workerClock) >> 3);
        if (!withBridge) {
            return true;
        }
        kvIotSdk_enqueueRxTxTask(
            sdk, init, static_cast<int32_t>(code(iotSdk::InitStep::ConnectUsbBridge)), 0, 0, 0, 0);
        const int64_t bridge = awaitBridge(iotSdk::kLinkTypeUsb, std::chrono::seconds(10));
        if (bridge == 0) {
            *error = "the USB bridge was not reported";
            return false;
        }
        kvIotSdk_enqueueRxTxTask(sdk, static_cast<int32_t>(code(iotSdk::TaskType::Scan)),
                                 static_cast<int32_t>(code(iotSdk::ScanStep::SelectBridge)), 0, 0,
                                 bridge, 0);
        if (!awaitUnitsFound(std::chrono::seconds(30))) {
            *error = "the studio's units were not all found";
            return false;
        }
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        for (int64_t unit : units()) {
            uint8_t power[3] = {};
            while (kvIotSdk_read(static_cast<uint64_t>(unit), kFlashPower, sizeof(power), power) !=
                   0) {
                if (Clock::now() > end) {
                    *error = "a unit never reported its flash power";
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return true;
    }

    // The handle of the first bridge of the link type reported; 0 when none came in time.
    int64_t awaitBridge(int64_t linkType, std::chrono::seconds bound) {
        int64_t bridge = 0;
        channel->awaitMessages(
            [&](const std::vector<HostMessage>& messages) {
                for (const HostMessage& m : messages) {
                    if (m.type == HostEvent::BridgeAvailableType &&
                        m.subtype == HostEvent::BridgeAvailableSubtype && m.b == linkType) {
                        bridge = m.a;
                        return true;
                    }
                }
                return false;
            },
            bound);
        return bridge;
    }

    // Whether the studio's units were all reported found in time.
    bool awaitUnitsFound(std::chrono::seconds bound) {
        return channel->awaitMessages(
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
            bound);
    }

    // The handles of the units found, in address order.
    std::vector<int64_t> units() {
        std::vector<int64_t> out;
        std::lock_guard<iotSdk::TurnLock> turn(context->rxTxThread->turnLock());
        for (const auto& [address, unit] : context->rxTxThread->unitsByAddress) {
            out.push_back(static_cast<int64_t>(unit->handle));
        }
        return out;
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
                                static_cast<uint32_t>(product.name.size()), product.name.data(), 0);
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

    double workerCpuUs() const { return cpuMicros(workerClock); }

    void stop() {
        if (context != nullptr) {
            iotSdk::SdkFactory::release(context);
            context = nullptr;
        }
        iotSdk::sim::SimStudio::instance().reset();
    }
};

// Starts a host with the studio's bridge (units found and read), gives it to body and stops it
// after; body's result, or 1 when the set-up fails.
template <typename Body>
int withStartedHost(Body body) {
    Host host;
    std::string error;
    if (!host.start(true, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        host.stop();
        return 1;
    }
    const int result = body(host);
    host.stop();
    return result;
}

} // namespace benchHost

/*
 * Brings a complete SDK instance up against the simulated studio and hands a benchmark one unit
 * that is ready to use. Host::setUp drives the SDK through its exports step by step, and each step
 * that completes asynchronously is awaited through the messages Channel has collected. Channel is
 * filled by whichever thread posts and read by the benchmark's thread, with one mutex guarding the
 * list. The studio is a process-wide singleton, so both setUp and tearDown reset it, and a
 * scenario runs between the two.
 */
#pragma once

// A host on the default simulated studio, for the benchmarks that run whole scenarios: it sets
// the SDK up as a host does (options and products from the studio's code table, start, USB
// connect, bridge selection), waits until the studio's units are found and the target unit has
// reported its flash power, and keeps every message with the time it was posted.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/LinkType.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sim/studio/SimStudio.h"

namespace benchHost {

using Clock = std::chrono::steady_clock;

struct Message {
    int32_t type, subtype;
    int64_t a, b, c, d;
    Clock::time_point at;
};

// The host's message sink: every message with the time it reached the host.
class Channel final : public iotSdk::SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;

    // The time is taken before the lock, so waiting for a reader to let go of the mutex does not
    // count as message latency. List order is the order in which the lock was won.
    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) override {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({type, subtype, a, b, c, d, now});
        changed.notify_all();
    }

    // Waits until done(messages) holds or the bound passes; false then.
    template <typename Done>
    bool await(Done done, std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate sees the whole history, so a message posted before the wait began still
        // satisfies it. It runs with the mutex held and must not call copy() or post().
        return changed.wait_for(lock, bound, [&] { return done(messages); });
    }

    // Returns a snapshot, which the caller can walk at leisure while further messages arrive.
    std::vector<Message> copy() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
};

// setUp casts the context's uiThread back to Channel, which holds only because this factory
// creates that type.
inline iotSdk::SdkUIThread* makeChannel(iotSdk::SdkContext* context) {
    return new Channel(context);
}

constexpr uint64_t kFlashPower = 3;
// Compared as text with the keys of unitsByAddress, so the spelling must match exactly.
constexpr const char* kTargetKey = "102031"; // the studio's "Key light"
constexpr size_t kStudioUnits = 3;

// A false return from setUp leaves context set, so tearDown is needed after a failure too.
// BenchHost.h defines a Host in the same namespace, so a source file can include only one of the
// two headers.
struct Host {
    iotSdk::SdkContext* context = nullptr;
    uint64_t sdk = 0;
    Channel* channel = nullptr;
    int64_t unit = 0;

    bool setUp(std::string* error) {
        using iotSdk::code;
        iotSdk::sim::SimStudio& studio = iotSdk::sim::SimStudio::instance();
        studio.reset();
        context = iotSdk::SdkFactory::begin();
        iotSdk::SdkTarvexModule* module = iotSdk::SdkFactory::finish(context, &makeChannel);
        sdk = static_cast<uint64_t>(iotSdk::Task::fromPointer(module));
        channel = static_cast<Channel*>(context->uiThread);
        loadCodeTable(studio.codes());

        const auto init = static_cast<int32_t>(code(iotSdk::TaskType::Init));
        kvIotSdk_executeCoreTask(sdk, init, static_cast<int32_t>(code(iotSdk::InitStep::Start)), 0,
                                 0, 0, 0);
        kvIotSdk_enqueueRxTxTask(
            sdk, init, static_cast<int32_t>(code(iotSdk::InitStep::ConnectUsbBridge)), 0, 0, 0, 0);
        // Zero stands for no bridge. The predicate stores the handle of the first USB bridge
        // reported, and a wait that times out leaves the zero for the check below.
        int64_t bridge = 0;
        channel->await(
            [&](const std::vector<Message>& messages) {
                for (const Message& m : messages) {
                    if (m.type == iotSdk::HostEvent::BridgeAvailableType &&
                        m.subtype == iotSdk::HostEvent::BridgeAvailableSubtype &&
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
        const bool allFound = channel->await(
            [](const std::vector<Message>& messages) {
                size_t found = 0;
                for (const Message& m : messages) {
                    // Counted afresh over the full list on every wake: with two matching messages
                    // the wait goes on, with the third it ends.
                    found += m.type == iotSdk::HostEvent::UnitFoundType &&
                                     m.subtype == iotSdk::HostEvent::UnitFoundSubtype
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
            auto& turnLock = context->rxTxThread->turnLock();
            // Holds the worker's turn while its unit map is searched. The block ends before the
            // polling below, which would otherwise sleep with the lock held.
            std::lock_guard turn(turnLock);
            const auto& units = context->rxTxThread->unitsByAddress;
            auto found = units.find(kTargetKey);
            if (found == units.end()) {
                *error = "the target unit was not found";
                return false;
            }
            unit = iotSdk::Task::fromPointer(found->second);
        }
        // A fresh 30 seconds, not what the earlier waits left over. The first read comes before
        // any deadline check, and at 20 ms a pause there are at most about 1500 tries.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        uint8_t power[3] = {};
        // Only the zero return matters here; the bytes read are dropped.
        while (kvIotSdk_read(static_cast<uint64_t>(unit), kFlashPower, sizeof(power), power) != 0) {
            if (Clock::now() > end) {
                *error = "the target unit never reported its flash power";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
                                static_cast<uint32_t>(product.name.size()), product.name.data(), 0);
            for (const auto& [version, items] : product.itemsByVersion) {
                std::vector<uint8_t> list;
                for (uint8_t item : items) {
                    // A product's items are indexes into the code table, and the list carries the
                    // codes found there: items 3 and 5 become option(3) and option(5). Each
                    // version gets a Commands call of its own, with the version as last argument.
                    list.push_back(codes.option(item));
                }
                kvIotSdk_addProduct(sdk, id, iotSdk::ProductKind::Commands,
                                    static_cast<uint32_t>(list.size()), list.data(),
                                    static_cast<uint32_t>(version));
            }
        }
    }

    // Clearing context makes a second call skip the release. The other members keep their old
    // values and mean nothing until the next setUp.
    void tearDown() {
        if (context != nullptr) {
            iotSdk::SdkFactory::release(context);
            context = nullptr;
        }
        iotSdk::sim::SimStudio::instance().reset();
    }
};

// Fractions are kept, so 1500 microseconds give 1.5; the result is negative when to lies before
// from.
inline double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace benchHost

#include <gtest/gtest.h>

#include "support/EveryItemUnit.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/Task.h"
#include "sdk/base/UnitItem.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {
namespace {

constexpr uint64_t kLinkQuality = 40;

// A C instance with its worker running and one unit that supports every item.
struct RunningInstance {
    uint64_t sdk = kvIotSdk_factoryApi(0, 0);
    uint64_t unit = 0;

    RunningInstance() {
        unit = testSupport::addUnitOfEveryItem(sdk);
        SdkHostCalls::contextOfModule(sdk)->rxTxThread->start();
    }
};

// What every hot export gives for a handle it does not know (3, 0 or nothing).
void expectUnknown(uint64_t sdk, uint64_t unit) {
    const uint8_t value[3] = {1, 2, 3};
    uint8_t out[3] = {};
    EXPECT_EQ(kvIotSdk_send(unit, UnitItem::FlashPower, 3, value), StatusNullHandle);
    EXPECT_EQ(kvIotSdk_read(unit, UnitItem::FlashPower, 3, out), StatusNullHandle);
    EXPECT_EQ(kvIotSdk_get(unit, kLinkQuality), 0);
    EXPECT_EQ(kvIotSdk_get(sdk, 38), 0);
    EXPECT_EQ(kvIotSdk_executeRxTxTask(sdk, 8, 2, 0, 0, 0, 0), StatusNullHandle);
    kvIotSdk_set(unit, kLinkQuality, 7);
    kvIotSdk_trigger(unit, 0, 0);
    kvIotSdk_trigger(sdk, 1, 0);
    EXPECT_EQ(kvIotSdk_decode(sdk, 3, value), 0);
    EXPECT_EQ(kvIotSdk_enqueueRxTxTask(sdk, 6, 0, 0, 0, 0, 0), 0);
}

// Host threads keep calling the hot exports on the instance's handles while another thread
// frees it. Under AddressSanitizer a call that still used the freed objects shows up; under
// ThreadSanitizer a release that did not wait for the calls does. After the free every call
// sees an unknown handle.
TEST(ExportsReleaseConcurrencyUnderSanitizer, FreeWhileHostThreadsUseTheHandles) {
    for (int round = 0; round < 4; ++round) {
        RunningInstance instance;
        const uint64_t sdk = instance.sdk;
        const uint64_t unit = instance.unit;
        std::atomic<bool> freed{false};
        std::atomic<int> calling{0};
        std::vector<std::thread> hosts;
        for (int t = 0; t < 4; ++t) {
            hosts.emplace_back([&, t] {
                uint8_t value[3] = {static_cast<uint8_t>(t), 2, 3};
                uint8_t out[3] = {};
                bool counted = false;
                while (!freed.load()) {
                    ++value[0];
                    kvIotSdk_send(unit, UnitItem::FlashPower, 3, value);
                    kvIotSdk_read(unit, UnitItem::FlashPower, 3, out);
                    kvIotSdk_set(unit, kLinkQuality, value[0]);
                    (void)kvIotSdk_get(unit, kLinkQuality);
                    kvIotSdk_set(sdk, 43, 1);
                    (void)kvIotSdk_get(sdk, 38);
                    kvIotSdk_trigger(t % 2 == 0 ? unit : sdk, t % 2 == 0 ? 0 : 1, 0);
                    kvIotSdk_decode(sdk, 3, value);
                    kvIotSdk_enqueueRxTxTask(sdk, 6, 0, 0, 0, 0, 0);
                    if (!counted) {
                        counted = true;
                        calling.fetch_add(1);
                    }
                }
            });
        }
        while (calling.load() < 4) { // every host thread is inside the loop
            std::this_thread::yield();
        }
        kvIotSdk_freeApi(sdk);
        freed.store(true);
        for (std::thread& host : hosts) {
            host.join();
        }
        expectUnknown(sdk, unit);
    }
}

// Two threads free one instance at the same moment: one of them frees it, the other does
// nothing; a later free of the same handle does nothing either.
TEST(ExportsReleaseConcurrencyUnderSanitizer, DoubleFreeFromTwoThreads) {
    for (int round = 0; round < 20; ++round) {
        RunningInstance instance;
        std::atomic<bool> go{false};
        std::vector<std::thread> hosts;
        for (int t = 0; t < 2; ++t) {
            hosts.emplace_back([&] {
                while (!go.load()) {
                    std::this_thread::yield();
                }
                kvIotSdk_freeApi(instance.sdk);
            });
        }
        go.store(true);
        for (std::thread& host : hosts) {
            host.join();
        }
        kvIotSdk_freeApi(instance.sdk);
        expectUnknown(instance.sdk, instance.unit);
    }
}

// An export call already inside the instance (a synchronous task waiting for the worker's turn
// lock, held here) keeps the free waiting: meanwhile no new call gets in, and the free ends once
// the call has left. Without the wait the call would go on in a freed instance.
TEST(ExportsReleaseConcurrencyUnderSanitizer, FreeWaitsForTheCallsInside) {
    RunningInstance instance;
    SdkContext* context = SdkHostCalls::contextOfModule(instance.sdk);
    context->rxTxThread->waitFinished(); // only the call below runs a turn
    std::atomic<bool> released{false};
    std::thread caller;
    std::thread freeing;
    {
        std::lock_guard turn(context->rxTxThread->turnLock());
        caller = std::thread([&] { kvIotSdk_executeRxTxTask(instance.sdk, 8, 2, 0, 0, 0, 0); });
        for (int i = 0; i < 5000 && context->callsInside.load() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(context->callsInside.load(), 1u);
        freeing = std::thread([&] {
            kvIotSdk_freeApi(instance.sdk);
            released.store(true);
        });
        // Bounded wait for the free to begin: from then on the handles no longer enter.
        for (int i = 0; i < 5000 && SdkHandleRegistry::instance().enter(instance.sdk); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        expectUnknown(instance.sdk, instance.unit);
        EXPECT_FALSE(released.load()) << "the free went on while a call was inside";
    }
    caller.join();
    freeing.join();
    EXPECT_TRUE(released.load());
}

} // namespace
} // namespace iotSdk

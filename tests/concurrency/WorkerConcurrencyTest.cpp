#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkContext.h"
#include "sdk/runtime/AppThread.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {
namespace {

// Host threads feed the queues and run bridge restarts synchronously while the worker loop
// drains them. Under ThreadSanitizer any unguarded shared state shows up as a race; without it,
// the instance must come out of the turmoil whole, with the host's option in place.
TEST(WorkerConcurrencyUnderSanitizer, ProducersAndSynchronousHandlersBesideTheLoop) {
    const uint64_t sdk = kvIotSdk_factoryApi(0, 0);
    SdkContext* context = SdkHostCalls::contextOfModule(sdk);
    context->rxTxThread->reset();
    context->rxTxThread->start();

    std::atomic<bool> go{true};
    std::vector<std::thread> hosts;
    hosts.emplace_back([&] {
        const uint8_t frame[4] = {0x01, 0x02, 0x03, 0x04};
        while (go) {
            kvIotSdk_decode(sdk, sizeof frame, frame);
            kvIotSdk_enqueueRxTxTask(sdk, 6, 0, 0, 0, 0, 0);
            std::this_thread::yield();
        }
    });
    hosts.emplace_back([&] {
        while (go) {
            kvIotSdk_trigger(sdk, 0, 0);
            kvIotSdk_set(sdk, 43, 1);
            (void)kvIotSdk_get(sdk, 44);
            std::this_thread::yield();
        }
    });
    hosts.emplace_back([&] {
        for (int i = 0; i < 20 && go; ++i) {
            // A bridge selection without a bridge: resets the worker from this thread.
            kvIotSdk_executeRxTxTask(sdk, 7, 0, 0, 0, 0, 0);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    go = false;
    for (std::thread& t : hosts) {
        t.join();
    }
    EXPECT_EQ(SdkHostCalls::contextOfModule(sdk), context);
    EXPECT_EQ(kvIotSdk_get(sdk, 43), 1);
    kvIotSdk_freeApi(sdk);
    EXPECT_EQ(SdkHostCalls::contextOfModule(sdk), nullptr);
}

// A loop that counts how often it ran and ends at once.
class CountingThread : public AppThread {
public:
    explicit CountingThread(std::atomic<int>* runs) : runs(runs) {}
    ~CountingThread() override { waitFinished(); }
    void run() override { runs->fetch_add(1); }

private:
    std::atomic<int>* runs;
};

// Hosts that start at the same moment make one thread between them, never two loops.
TEST(WorkerConcurrency, SimultaneousStartsMakeOneThread) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> runs{0};
        {
            CountingThread worker(&runs);
            std::atomic<bool> go{false};
            std::vector<std::thread> hosts;
            for (int i = 0; i < 4; ++i) {
                hosts.emplace_back([&] {
                    while (!go) {
                        std::this_thread::yield();
                    }
                    worker.start();
                });
            }
            go = true;
            for (std::thread& t : hosts) {
                t.join();
            }
        }
        ASSERT_EQ(runs.load(), 1) << "round " << round;
    }
}

} // namespace
} // namespace iotSdk

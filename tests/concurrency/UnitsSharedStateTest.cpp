// Values that host threads and the worker touch at once: option bytes, unit attributes, the
// product map during unit creation, and the unit's change counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"

namespace iotSdk {
namespace {

class CounterChannel : public SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;
    void post(int32_t, int32_t, int64_t, int64_t b, int64_t, int64_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        counters.push_back(b);
    }
    std::mutex mutex;
    std::vector<int64_t> counters;
};

class UnitsSharedStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = SdkFactory::begin();
        module = SdkFactory::finish(
            context, +[](SdkContext* c) -> SdkUIThread* { return new CounterChannel(c); });
        for (uint64_t item = 0; item < UnitItem::Count; ++item) {
            module->setFlag(item, static_cast<uint8_t>(0x40 + item));
        }
        module->init();
    }
    void TearDown() override { SdkFactory::release(context); }

    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
};

// Under ThreadSanitizer this shows the option bytes are shared safely; without it, that a write
// to one option never disturbs its neighbour written by the other thread.
using UnitsSharedStateUnderSanitizer = UnitsSharedStateTest;

TEST_F(UnitsSharedStateUnderSanitizer, OptionBytesFromHostAndWorker) {
    std::atomic<bool> stop{false};
    std::atomic<int> workerMismatches{0};
    std::atomic<int> workerLast{-1};
    std::thread worker([&] {
        uint8_t n = 0;
        do {
            module->setFlag(ModuleOption::SdkSweepProgress, n);
            (void)module->getFlag(ModuleOption::SdkSweepRequest);
            if (module->getFlag(ModuleOption::SdkSweepProgress) != n) {
                workerMismatches.fetch_add(1);
            }
            workerLast.store(n++);
        } while (!stop.load());
    });
    while (workerLast.load() < 0) {
        std::this_thread::yield(); // both threads run from here on
    }
    int hostMismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        module->setFlag(ModuleOption::SdkSweepRequest, static_cast<uint8_t>(i));
        (void)module->getFlag(ModuleOption::SdkSweepProgress);
        if (module->getFlag(ModuleOption::SdkSweepRequest) != static_cast<uint8_t>(i)) {
            ++hostMismatches;
        }
    }
    stop = true;
    worker.join();
    EXPECT_EQ(hostMismatches, 0);
    EXPECT_EQ(workerMismatches.load(), 0);
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepRequest), static_cast<uint8_t>(19999));
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepProgress), workerLast.load());
}

TEST_F(UnitsSharedStateTest, ProductsAddedWhileUnitsAreCreated) {
    const uint8_t codes[] = {0x43, 0x45, 0x52};
    std::thread host([&] {
        for (uint32_t id = 0; id < 200; ++id) {
            module->addProduct(id % 50, ProductKind::Commands, 3, codes, id);
            module->addProduct(id % 50, ProductKind::DefaultName, 3, codes, 0);
        }
    });
    std::vector<SdkFlashUnit*> units;
    for (uint8_t id = 0; id < 50; ++id) {
        SdkFlashUnit* unit = context->tools->createFlashUnit(1, 2, id, id, 1, 0, 0);
        unit->buildConfigUpdateSequence();
        units.push_back(unit);
    }
    host.join();
    for (SdkFlashUnit* unit : units) {
        // Either the product's list had arrived or not: never a partial mark.
        const bool any = unit->isSupported(3);
        EXPECT_EQ(unit->isSupported(5), any);
        EXPECT_EQ(unit->isSupported(18), any);
    }
}

TEST_F(UnitsSharedStateTest, AttributesAndChangeCounterFromTwoThreads) {
    SdkFlashUnit* unit = context->tools->createFlashUnit(1, 2, 3, 1, 1, 0, 0);
    constexpr int kEach = 5000;
    auto notify = [&](uint32_t kind) {
        for (int i = 0; i < kEach; ++i) {
            unit->onBufferChanged(3, kind);
            unit->setFlag(30, static_cast<uint8_t>(i));
            (void)unit->getFlag(40);
        }
    };
    std::thread host(notify, 1);
    notify(0);
    host.join();

    auto* channel = static_cast<CounterChannel*>(context->uiThread);
    std::set<int64_t> distinct(channel->counters.begin(), channel->counters.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(2 * kEach)) << "no counter may repeat";
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), 2 * kEach);
    EXPECT_EQ(unit->changeCounter.load(), 2 * kEach);
}

} // namespace
} // namespace iotSdk

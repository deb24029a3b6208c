#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/TaskConfig.h"
#include "sdk/base/UnitAttribute.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "support/EveryItemUnit.h"

namespace iotSdk {
namespace {

struct ExportsFixture : ::testing::Test {
    uint64_t sdk = 0;
    SdkContext* context = nullptr;

    void SetUp() override {
        sdk = kvIotSdk_factoryApi(1, 2);
        ASSERT_NE(sdk, 0u);
        context = SdkHostCalls::contextOfModule(sdk);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { kvIotSdk_freeApi(sdk); }
};

TEST_F(ExportsFixture, NullAndUnknownHandles) {
    const uint64_t handles[] = {0, 0xDEADBEEF}; // never made by this SDK
    for (uint64_t h : handles) {
        uint8_t out[3] = {1, 2, 3};
        const uint8_t in[3] = {1, 2, 3};
        EXPECT_EQ(kvIotSdk_send(h, 3, 3, in), 3);
        EXPECT_EQ(kvIotSdk_read(h, 3, 3, out), 3);
        EXPECT_EQ(kvIotSdk_executeCoreTask(h, 4, 6, 0, 0, 0, 0), 3);
        EXPECT_EQ(kvIotSdk_executeRxTxTask(h, 4, 7, 0, 0, 0, 0), 3);
        EXPECT_EQ(kvIotSdk_get(h, 38), 0);
        EXPECT_EQ(kvIotSdk_decode(h, 3, in), 0);
        EXPECT_EQ(kvIotSdk_enqueueRxTxTask(h, 7, 0, 0, 0, 0, 0), 0);
        kvIotSdk_set(h, 38, 5);
        kvIotSdk_trigger(h, 1, 0);
        kvIotSdk_addProduct(h, 1, 0, 3, in, 0);
        kvIotSdk_freeApi(h);
    }
    EXPECT_EQ(kvIotSdk_get(sdk, 38), 12); // the real instance is untouched
}

TEST_F(ExportsFixture, InertExportsReturnZeroForAnyInput) {
    for (uint64_t h : {uint64_t{0}, sdk}) {
        EXPECT_EQ(kvIotSdk_enqueueCoreTask(h, 4, 6, 1, 2, 3, 4), 0);
        EXPECT_EQ(kvIotSdk_enqueueUiTask(h, 4, 6, 1, 2, 3, 4), 0);
        EXPECT_EQ(kvIotSdk_executeUiTask(h, 4, 6, 1, 2, 3, 4), 0);
    }
}

TEST_F(ExportsFixture, TaskExportsByType) {
    struct Case {
        int32_t type;
        int32_t subtype;
        int32_t core;
        int32_t rxTx;
    };
    // Subtypes chosen so that the visitors drop the task without radio work.
    const Case cases[] = {
        {4, 14, 0, 0}, {6, 0, 0, 0},  {7, 1, 0, 0},  {8, 2, 0, 0}, {9, 0, 0, 4},
        {0, 0, 4, 4},  {1, 0, 4, 4},  {2, 0, 4, 4},  {3, 0, 4, 4}, {5, 0, 4, 4},
        {10, 0, 4, 4}, {12, 0, 4, 4}, {-1, 0, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kvIotSdk_executeCoreTask(sdk, c.type, c.subtype, 0, 0, 0, 0), c.core) << c.type;
        EXPECT_EQ(kvIotSdk_executeRxTxTask(sdk, c.type, c.subtype, 0, 0, 0, 0), c.rxTx) << c.type;
    }
}

TEST_F(ExportsFixture, EnqueueTakesTaskTypesOnTheCommandQueue) {
    SdkRxTxThread* worker = context->rxTxThread;
    for (int32_t type : {0, 1, 2, 3, 5, 12}) {
        EXPECT_EQ(kvIotSdk_enqueueRxTxTask(sdk, type, 0, 0, 0, 0, 0), 0);
    }
    EXPECT_EQ(worker->commandQueue.size(), 0u);
    EXPECT_EQ(kvIotSdk_enqueueRxTxTask(sdk, 9, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(worker->commandQueue.size(), 1u); // a trigger, yet on the command queue
    EXPECT_EQ(worker->triggerQueue.size(), 0u);
    worker->reset();
}

TEST_F(ExportsFixture, TriggerQueuesGroupTriggersAndNeedsAUnitForZero) {
    SdkRxTxThread* worker = context->rxTxThread;
    kvIotSdk_trigger(sdk, 2, 0);
    kvIotSdk_trigger(sdk, 5, 0);
    EXPECT_EQ(worker->triggerQueue.size(), 2u);
    kvIotSdk_trigger(sdk, 0, 0); // the SDK handle is no unit: nothing to trigger
    EXPECT_EQ(worker->triggerQueue.size(), 2u);
    Task* first = worker->triggerQueue.front();
    EXPECT_EQ(first->type, 9u);
    EXPECT_EQ(first->a, 2);
    worker->reset();
}

TEST_F(ExportsFixture, DecodeQueuesACopyOfTheBytes) {
    SdkRxTxThread* worker = context->rxTxThread;
    uint8_t bytes[3] = {0xF9, 1, 2};
    EXPECT_EQ(kvIotSdk_decode(sdk, 3, bytes), 0);
    bytes[0] = 0;
    ASSERT_EQ(worker->receiveQueue.size(), 1u);
    auto* task = static_cast<TaskConfig*>(worker->receiveQueue.front());
    ASSERT_EQ(task->receivedLength, 3u);
    EXPECT_EQ(task->receivedBytes[0], 0xF9);
    EXPECT_EQ(kvIotSdk_decode(sdk, 5, nullptr), 0); // no bytes behind a length: ignored
    EXPECT_EQ(worker->receiveQueue.size(), 1u);
    worker->reset(); // frees the unrun task and its bytes
}

TEST_F(ExportsFixture, OptionsThroughGetAndSet) {
    EXPECT_EQ(kvIotSdk_get(sdk, 45), 1);
    kvIotSdk_set(sdk, 52, 9);
    EXPECT_EQ(kvIotSdk_get(sdk, 52), 9);
    kvIotSdk_set(sdk, 53, 9);
    EXPECT_EQ(kvIotSdk_get(sdk, 53), 0);
    EXPECT_EQ(kvIotSdk_get(sdk, ~uint64_t{0}), 0);
}

TEST(ExportsReleaseUnderSanitizer, FreeWhileTheWorkerRuns) {
    // Under AddressSanitizer this shows the worker is stopped before anything it uses is freed;
    // without it, that the handle is gone.
    for (int round = 0; round < 3; ++round) {
        const uint64_t sdk = kvIotSdk_factoryApi(0, 0);
        SdkContext* context = SdkHostCalls::contextOfModule(sdk);
        context->rxTxThread->start();
        for (int i = 0; i < 20; ++i) {
            kvIotSdk_enqueueRxTxTask(sdk, 6, 0, 0, 0, 0, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        kvIotSdk_freeApi(sdk);
        EXPECT_EQ(SdkHostCalls::contextOfModule(sdk), nullptr);
    }
}

TEST(ExportsRelease, HandlesKeptAfterTheFreeNameNothingInTheNextInstance) {
    // The next instance is made the same way right after the free, so the allocator is free to
    // hand it the objects' old addresses; its handles must still differ from the old ones.
    struct Instance {
        uint64_t sdk = 0;
        uint64_t unit = 0;
        int64_t bridge = 0;
    };
    auto make = [] {
        Instance made;
        made.sdk = kvIotSdk_factoryApi(0, 0);
        made.unit = testSupport::addUnitOfEveryItem(made.sdk);
        SdkContext* context = SdkHostCalls::contextOfModule(made.sdk);
        auto* bridge = new SdkBridgeDeviceUsb(context);
        SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
        made.bridge = handleOf(bridge);
        return made;
    };
    for (int round = 0; round < 4; ++round) {
        const Instance old = make();
        kvIotSdk_freeApi(old.sdk);
        const Instance next = make();
        SdkContext* context = SdkHostCalls::contextOfModule(next.sdk);
        ASSERT_NE(context, nullptr);
        EXPECT_NE(next.sdk, old.sdk);
        EXPECT_NE(next.unit, old.unit);
        EXPECT_NE(next.bridge, old.bridge);
        // Calls through the kept handles see unknown handles.
        kvIotSdk_set(old.sdk, ModuleOption::SdkBridgeStatus, 9);
        EXPECT_EQ(kvIotSdk_get(next.sdk, ModuleOption::SdkBridgeStatus), 0);
        EXPECT_EQ(kvIotSdk_get(old.sdk, ModuleOption::SdkContinuousSweep), 0);
        EXPECT_EQ(kvIotSdk_get(old.unit, UnitAttribute::ProductId), 0);
        EXPECT_EQ(kvIotSdk_get(next.unit, UnitAttribute::ProductId), 1);
        const uint8_t power[3] = {1, 2, 3};
        EXPECT_EQ(kvIotSdk_send(old.unit, UnitItem::FlashPower, 3, power), 3);
        EXPECT_EQ(SdkHandleRegistry::instance().bridge(old.bridge, context), nullptr);
        EXPECT_NE(SdkHandleRegistry::instance().bridge(next.bridge, context), nullptr);
        // A second free of the kept handle does nothing: the next instance lives on.
        kvIotSdk_freeApi(old.sdk);
        EXPECT_EQ(SdkHostCalls::contextOfModule(next.sdk), context);
        EXPECT_EQ(kvIotSdk_get(next.sdk, ModuleOption::SdkContinuousSweep), 1);
        kvIotSdk_freeApi(next.sdk);
    }
}

} // namespace
} // namespace iotSdk

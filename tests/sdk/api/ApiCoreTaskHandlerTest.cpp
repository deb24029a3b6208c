#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "support/RecordingChannel.h"

namespace iotSdk {
namespace {

using testSupport::HostMessage;
using testSupport::RecordingChannel;

// An instance with a recording host channel, driven through the C task exports.
struct CoreHandlerFixture : ::testing::Test {
    SdkContext* context = nullptr;
    uint64_t sdk = 0;
    RecordingChannel* channel = nullptr;

    void SetUp() override {
        context = SdkFactory::begin();
        SdkFactory::finish(context, &testSupport::makeRecordingChannel);
        sdk = context->sdkHandle;
        channel = static_cast<RecordingChannel*>(context->uiThread);
    }
    void TearDown() override { SdkFactory::release(context); }

    // Waits (bounded) until the channel has recorded `count` messages; returns them.
    std::vector<HostMessage> waitForMessages(size_t count) {
        std::vector<HostMessage> seen;
        for (int i = 0; i < 500 && seen.size() < count; ++i) {
            for (const HostMessage& m : channel->taken()) {
                seen.push_back(m);
            }
            if (seen.size() < count) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return seen;
    }
};

TEST_F(CoreHandlerFixture, RepeatedStartInitialisesAgainOnTheSameWorkerAndTransports) {
    ASSERT_EQ(kvIotSdk_executeCoreTask(sdk, 4, 6, 0, 0, 0, 0), 0);
    const auto transports = context->module->interfaces;
    std::thread* worker = context->rxTxThread->thread;
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(waitForMessages(1), (std::vector<HostMessage>{{4, 9, 0, 0, 0, 0}}));

    ASSERT_EQ(kvIotSdk_executeCoreTask(sdk, 4, 6, 0, 0, 0, 0), 0);
    EXPECT_EQ(waitForMessages(1), (std::vector<HostMessage>{{4, 9, 0, 0, 0, 0}}));
    EXPECT_EQ(context->rxTxThread->thread, worker);     // started once
    EXPECT_EQ(context->module->interfaces, transports); // built once
}

TEST_F(CoreHandlerFixture, OnlyStartAndPollStatusDoAnything) {
    SdkRxTxThread* worker = context->rxTxThread;
    const int32_t dropped[][2] = {{4, 7}, {4, 11}, {7, 0}, {9, 0}, {8, 2}, {6, 2}};
    for (const auto& [type, subtype] : dropped) {
        EXPECT_EQ(kvIotSdk_executeCoreTask(sdk, type, subtype, 1, 0, 0, 0), 0);
    }
    EXPECT_EQ(worker->commandQueue.size() + worker->backgroundQueue.size() +
                  worker->triggerQueue.size(),
              0u);
    EXPECT_EQ(worker->thread, nullptr); // nothing started the SDK
    EXPECT_EQ(kvIotSdk_executeCoreTask(sdk, 8, 1, 0, 0, 0, 0), 0);
    ASSERT_EQ(worker->backgroundQueue.size(), 1u); // the poll goes to the worker
    EXPECT_EQ(worker->backgroundQueue.front()->type, 8u);
    EXPECT_TRUE(channel->taken().empty());
    worker->reset();
}

} // namespace
} // namespace iotSdk

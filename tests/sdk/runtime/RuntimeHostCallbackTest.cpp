// Host callbacks run outside the SDK's locks: a message posted while a thread holds the
// worker's turn or a value store's writer lock reaches the host once the thread lets go, in
// order and on that thread, so a callback may call into the SDK, or wait for another thread
// that does, without deadlocking.
#include <gtest/gtest.h>

#include "support/RecordingChannel.h"
#include "support/TestCodes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/UnitItem.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {
namespace {

using testSupport::HostMessage;

// Only bounds for a wait that never ends, not measures; a call outlasts a callback's wait.
constexpr auto kBound = std::chrono::seconds(5);
constexpr auto kCallBound = 3 * kBound;

// A UI channel that keeps every message with the thread it came on, then runs the host's
// callback for it on that thread.
class CallbackChannel : public SdkUIThread {
public:
    using SdkUIThread::SdkUIThread;

    void post(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) override {
        const HostMessage message{type, subtype, a, b, c, d};
        {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back(message);
            threads.push_back(std::this_thread::get_id());
        }
        if (onMessage) {
            onMessage(message);
        }
    }

    std::vector<HostMessage> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    std::function<void(const HostMessage&)> onMessage;
    std::mutex mutex;
    std::vector<HostMessage> messages;
    std::vector<std::thread::id> threads;
};

SdkUIThread* makeCallbackChannel(SdkContext* context) { return new CallbackChannel(context); }

const HostMessage kInitialised{
    HostEvent::InitialisedType, HostEvent::InitialisedSubtype, 0, 0, 0, 0};
const auto kInit = static_cast<int32_t>(code(TaskType::Init));
const auto kStart = static_cast<int32_t>(code(InitStep::Start));
const auto kStatus = static_cast<int32_t>(code(TaskType::Status));
const auto kBridgeStatus = static_cast<int32_t>(code(StatusKind::BridgeStatus));

struct HostCallbackFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;
    SdkRxTxThread* worker = nullptr;
    CallbackChannel* channel = nullptr;
    SdkFlashUnit* unit = nullptr;
    uint64_t sdk = 0;
    bool leak = false; // a thread is stuck inside the SDK: the instance must stay
    uint8_t nextPower = 60;

    void SetUp() override {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, &makeCallbackChannel);
        channel = static_cast<CallbackChannel*>(context->uiThread);
        worker = context->rxTxThread;
        worker->reset();
        worker->periodicQueue.clear();
        testSupport::loadTestCodes(module);
        sdk = context->sdkHandle;
        unit = context->tools->createFlashUnit(0xA1, 0xA2, 0xA3, 50, 1, 0,
                                               RadioKind::SecondGeneration);
        unit->setFlag(UnitItem::FlashPower, 1);
    }

    void TearDown() override {
        if (leak) {
            return;
        }
        channel->onMessage = nullptr;
        worker->reset();
        SdkFactory::release(context);
    }

    // Requests a flash power the unit was not asked for before.
    int32_t sendPower() {
        const uint8_t value[3] = {nextPower++, 0, 0};
        return kvIotSdk_send(unit->handle, UnitItem::FlashPower, sizeof(value), value);
    }

    HostMessage requested() const {
        return {HostEvent::ItemChangedType,
                static_cast<int32_t>(ItemChange::Requested),
                static_cast<int64_t>(UnitItem::FlashPower),
                0,
                0,
                handleOf(unit)};
    }

    // Runs the action on a thread of its own; false when it did not return within the bound
    // (the thread is then left stuck and the instance kept).
    bool returnsInTime(const std::function<void()>& action) {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread runner([&] {
            action();
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            done.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, kCallBound, [&] { return finished; })) {
            lock.unlock();
            runner.detach();
            leak = true;
            return false;
        }
        lock.unlock();
        runner.join();
        return true;
    }
};

// The three ways a message arises under one of the SDK's locks, each on the acting thread.
struct Occasion {
    const char* name;
    std::function<void(HostCallbackFixture&)> act;
};

const Occasion kOccasions[] = {
    {"a worker turn",
     [](HostCallbackFixture& f) {
         kvIotSdk_enqueueRxTxTask(f.sdk, kInit, kStart, 0, 0, 0, 0);
         f.worker->runTurn();
     }},
    {"a synchronous execute",
     [](HostCallbackFixture& f) { kvIotSdk_executeRxTxTask(f.sdk, kInit, kStart, 0, 0, 0, 0); }},
    {"a send", [](HostCallbackFixture& f) { f.sendPower(); }},
};

TEST_F(HostCallbackFixture, CallbackThatWaitsForAnotherThreadCallingTheSdkCompletes) {
    for (const Occasion& occasion : kOccasions) {
        SCOPED_TRACE(occasion.name);
        // The callback hands work to another thread and waits for it, as a host does with its
        // UI thread; that thread takes the worker's turn and the flash power's writer lock.
        struct Handover {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
        };
        auto handover = std::make_shared<Handover>();
        std::atomic<bool> first{true};
        bool otherFinished = false;
        std::thread::id callbackThread;
        channel->onMessage = [&](const HostMessage&) {
            if (!first.exchange(false)) {
                return;
            }
            callbackThread = std::this_thread::get_id();
            std::thread([this, handover] {
                kvIotSdk_executeRxTxTask(sdk, kStatus, kBridgeStatus, 0, 0, 0, 0);
                sendPower();
                std::lock_guard<std::mutex> lock(handover->mutex);
                handover->finished = true;
                handover->done.notify_all();
            }).detach();
            std::unique_lock<std::mutex> lock(handover->mutex);
            otherFinished =
                handover->done.wait_for(lock, kBound, [&] { return handover->finished; });
        };
        std::thread::id actingThread;
        ASSERT_TRUE(returnsInTime([&] {
            actingThread = std::this_thread::get_id();
            occasion.act(*this);
        }));
        EXPECT_TRUE(otherFinished);
        EXPECT_EQ(callbackThread, actingThread); // the message kept its thread
        {
            // The other thread is done with the instance before the next case.
            std::unique_lock<std::mutex> lock(handover->mutex);
            if (!handover->done.wait_for(lock, kCallBound, [&] { return handover->finished; })) {
                leak = true;
                FAIL() << "the other thread never got into the SDK";
            }
        }
        channel->onMessage = nullptr;
        worker->reset();
    }
}

TEST_F(HostCallbackFixture, CallbackThatCallsTheSdkDoesNotDeadlockAndItsMessagesFollow) {
    for (const Occasion& occasion : kOccasions) {
        SCOPED_TRACE(occasion.name);
        channel->messages.clear();
        std::atomic<bool> first{true};
        channel->onMessage = [&](const HostMessage&) {
            if (!first.exchange(false)) {
                return;
            }
            kvIotSdk_executeRxTxTask(sdk, kInit, kStart, 0, 0, 0, 0);
            sendPower();
        };
        ASSERT_TRUE(returnsInTime([&] { occasion.act(*this); }));
        // The callback's own messages come after the one it was called for.
        const std::vector<HostMessage> messages = channel->taken();
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[1], kInitialised);
        HostMessage nested = requested();
        nested.b = messages[2].b; // the unit's change counter
        EXPECT_EQ(messages[2], nested);
        channel->onMessage = nullptr;
        worker->reset();
    }
}

TEST_F(HostCallbackFixture, MessagesUnderTheTurnWaitForItsEndAndKeepTheirOrder) {
    std::vector<HostMessage> seenInCallback;
    channel->onMessage = [&](const HostMessage& m) {
        seenInCallback.push_back(m);
        if (m.type == 1) {
            postToHost(context, 9, 0, 0, 0, 0, 0); // the host calls the SDK, which posts
        }
    };
    postToHost(context, 0, 0, 0, 0, 0, 0); // outside any lock: at once
    EXPECT_EQ(channel->taken().size(), 1u);
    {
        std::lock_guard<TurnLock> turn(worker->turnLock());
        postToHost(context, 1, 0, 0, 0, 0, 0);
        {
            std::lock_guard<TurnLock> nested(worker->turnLock()); // a nested callback
            postToHost(context, 2, 0, 0, 0, 0, 0);
        }
        postToHost(context, 3, 0, 0, 0, 0, 0);
        EXPECT_EQ(channel->taken().size(), 1u); // nothing reaches the host under the turn
    }
    std::vector<int32_t> order;
    for (const HostMessage& m : channel->taken()) {
        order.push_back(m.type);
    }
    // The message the callback caused follows those the turn posted before it.
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 9}));
    EXPECT_EQ(seenInCallback.size(), 5u);
}

} // namespace
} // namespace iotSdk

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/api/SdkFactory.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/TaskTrigger.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {
namespace {

// A task that records when it runs; its readiness is set by the test.
class ProbeTask : public Task {
public:
    ProbeTask(std::vector<std::string>* log, std::string name, bool ready = true)
        : log(log), name(std::move(name)), ready(ready) {
        persistent = true; // owned by the test
    }
    void accept(HandlableTask*) override { log->push_back(name); }
    bool isReadyAt(TimePoint, TimePoint, Duration) const override { return ready; }

    std::vector<std::string>* log;
    std::string name;
    bool ready;
};

struct WorkerFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkRxTxThread* worker = nullptr;
    SdkTarvexModule* module = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, nullptr);
        worker = context->rxTxThread;
        worker->reset();
        // Only the queues under test have work: take the scan lists out of the way.
        worker->periodicQueue.clear();
    }
    void TearDown() override {
        worker->reset();
        SdkFactory::release(context);
    }
};

TEST_F(WorkerFixture, QueuesAreServedInFixedOrderOneTaskPerTurn) {
    ProbeTask background(&log, "background"), validation(&log, "validation"),
        command(&log, "command"), receive(&log, "receive"), trigger(&log, "trigger");
    validation.pending.push_back(nullptr);
    worker->pushBackground(&background);
    worker->pushValidation(&validation);
    worker->pushCommand(&command);
    worker->pushReceive(&receive);
    worker->pushTrigger(&trigger);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(worker->runTurn());
    }
    // The validation task stays in the rotation while it has pending work.
    EXPECT_EQ(log, (std::vector<std::string>{"trigger", "receive", "command", "validation",
                                             "validation"}));
    validation.pending.clear(); // the rotation drops it now
    EXPECT_TRUE(worker->runTurn());
    EXPECT_EQ(log.back(), "background");
    EXPECT_FALSE(worker->runTurn());
}

TEST_F(WorkerFixture, HeadNotReadyHoldsBackLaterQueues) {
    ProbeTask trigger(&log, "trigger", false), receive(&log, "receive");
    worker->pushTrigger(&trigger);
    worker->pushReceive(&receive);
    EXPECT_FALSE(worker->runTurn());
    EXPECT_FALSE(worker->runTurn());
    EXPECT_TRUE(log.empty());
    trigger.ready = true;
    EXPECT_TRUE(worker->runTurn());
    EXPECT_TRUE(worker->runTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"trigger", "receive"}));
}

TEST_F(WorkerFixture, ValidationRotationServesUnitsInTurnAndDropsFinishedOnes) {
    ProbeTask first(&log, "first"), second(&log, "second");
    first.pending.push_back(nullptr);
    second.pending.push_back(nullptr);
    worker->pushValidation(&first);
    worker->pushValidation(&first); // queued once
    worker->pushValidation(&second);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(worker->runTurn());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first", "second"}));
    first.pending.clear();
    log.clear();
    EXPECT_TRUE(worker->runTurn());
    EXPECT_TRUE(worker->runTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"second", "second"}));
    EXPECT_FALSE(worker->validationQueue.contains(&first));
    worker->pushValidation(&first); // a new registration brings it back
    EXPECT_TRUE(worker->validationQueue.contains(&first));
    second.pending.clear();
    first.pending.clear();
}

TEST_F(WorkerFixture, TriggerForATargetWithOneWaitingIsMergedIntoIt) {
    // A target is a group value, or with group value 0 one unit (d).
    struct Trigger {
        int64_t a, d;
        bool operator==(const Trigger&) const = default;
    };
    struct Case {
        const char* name;
        std::vector<Trigger> pushed;
        std::vector<Trigger> waiting;
    };
    const int64_t unitA = 0x1000, unitB = 0x2000;
    const Case cases[] = {
        {"same group", {{1, 0}, {1, 0}, {1, 0}}, {{1, 0}}},
        {"other groups kept in order",
         {{2, 0}, {1, 0}, {8, 0}, {3, 0}},
         {{2, 0}, {1, 0}, {8, 0}, {3, 0}}},
        {"merged one keeps its place",
         {{1, 0}, {2, 0}, {1, 0}, {4, 0}, {2, 0}},
         {{1, 0}, {2, 0}, {4, 0}}},
        {"same unit", {{0, unitA}, {0, unitA}}, {{0, unitA}}},
        {"other units", {{0, unitA}, {0, unitB}, {0, unitA}}, {{0, unitA}, {0, unitB}}},
        {"a unit is not a group",
         {{0, unitA}, {1, 0}, {0, unitA}, {1, unitA}},
         {{0, unitA}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Trigger& t : c.pushed) {
            worker->pushTrigger(new TaskTrigger(0, t.a, 0, t.d));
        }
        std::vector<Trigger> waiting;
        while (Task* task = worker->triggerQueue.pop()) {
            EXPECT_EQ(task->type, code(TaskType::Trigger));
            waiting.push_back({task->a, task->d});
            delete task;
        }
        EXPECT_EQ(waiting, c.waiting);
    }
}

TEST_F(WorkerFixture, TriggerAfterTheWaitingOneWasTakenIsQueuedAgain) {
    worker->pushTrigger(new TaskTrigger(0, 1, 0));
    Task* served = worker->triggerQueue.pop(); // the worker takes it to the line
    worker->pushTrigger(new TaskTrigger(0, 1, 0));
    worker->pushTrigger(new TaskTrigger(0, 1, 0));
    EXPECT_EQ(worker->triggerQueue.size(), 1u);
    delete served;
    // Other tasks on the trigger queue are never merged.
    ProbeTask probe(&log, "probe");
    worker->pushTrigger(&probe);
    worker->pushTrigger(&probe);
    EXPECT_EQ(worker->triggerQueue.size(), 3u);
    delete worker->triggerQueue.pop(); // the merged trigger; the probes belong to the test
    worker->triggerQueue.pop();
    worker->triggerQueue.pop();
}

struct SweepFixture : WorkerFixture {
    ProbeTask a{&log, "a"}, b{&log, "b"};
    std::vector<Task*> list{&a, &b};

    void SetUp() override {
        WorkerFixture::SetUp();
        worker->addPeriodicList(&list);
        module->setFlag(ModuleOption::SdkSweepProgress, 7);
    }
};

TEST_F(SweepFixture, PausedSweepRunsNothingAndLeavesProgress) {
    module->setFlag(ModuleOption::SdkSweepPaused, 1);
    EXPECT_FALSE(worker->runTurn());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepProgress), 7);
}

TEST_F(SweepFixture, ContinuousSweepRunsAndPublishesProgress) {
    ASSERT_EQ(module->getFlag(ModuleOption::SdkContinuousSweep), 1); // the factory's default
    EXPECT_TRUE(worker->runTurn());
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepProgress), 0);
    EXPECT_TRUE(worker->runTurn());
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepProgress), 100);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SweepFixture, RequestedSweepRunsOneCycleThenStops) {
    module->setFlag(ModuleOption::SdkContinuousSweep, 0);
    // Request equal to the cached value: every idle turn restarts and reports 100.
    EXPECT_FALSE(worker->runTurn());
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepProgress), 100);
    EXPECT_TRUE(log.empty());

    module->setFlag(ModuleOption::SdkSweepRequest, 1);
    int ran = 0;
    for (int i = 0; i < 10 && worker->runTurn(); ++i) {
        ++ran;
    }
    EXPECT_EQ(ran, 2); // one pass over the list, then the cycle is complete
    EXPECT_EQ(module->getFlag(ModuleOption::SdkSweepProgress), 100);
    EXPECT_EQ(worker->cachedSweepRequest, 1);
    EXPECT_FALSE(worker->runTurn());
    EXPECT_EQ(log.size(), 2u);

    // Changing the request back before the cycle ends stops the sweep at once.
    module->setFlag(ModuleOption::SdkSweepRequest, 2);
    EXPECT_TRUE(worker->runTurn());
    module->setFlag(ModuleOption::SdkSweepRequest, 1);
    EXPECT_FALSE(worker->runTurn());
}

TEST_F(WorkerFixture, ResetDeletesOwnedTasksOnlyAndRestoresTimings) {
    ProbeTask kept(&log, "kept");
    worker->pushCommand(&kept);
    worker->pushCommand(new TaskScan(0, 0, 0)); // owned by the queue: deleted (ASan checks)
    worker->pushBackground(new TaskScan(5, 0, 0));
    ProbeTask rotating(&log, "rotating");
    rotating.pending.push_back(nullptr);
    worker->pushValidation(&rotating);
    context->timing = TimingTable{};
    worker->reset();
    EXPECT_EQ(worker->commandQueue.size(), 0u);
    EXPECT_EQ(worker->backgroundQueue.size(), 0u);
    EXPECT_TRUE(worker->validationQueue.contains(&rotating)); // the rotation is the units'
    EXPECT_EQ(worker->validationQueue.front(), &rotating);    // and is still served
    EXPECT_EQ(kept.name, "kept");
    EXPECT_EQ(context->timing.receiveHoldMs, 200u);
    EXPECT_EQ(context->timing.scanWaitMs[1], 1500u);
    EXPECT_EQ(context->timing.scanFollowMs[0], 250u);
    EXPECT_EQ(context->timing.sendHoldMs, 20u);
    EXPECT_EQ(context->timing.pacingScale, 1u);
    rotating.pending.clear();
    worker->validationQueue.front();
}

TEST_F(WorkerFixture, StartScanRegistersSecondListThenFirstAndRewindsScanTasks) {
    worker->scanTasks[1]->subtype = 8;
    worker->scanTasks[4]->subtype = 8;
    worker->startScan();
    EXPECT_EQ(
        worker->periodicQueue.registeredLists(),
        (std::vector<QueuePeriodic::TaskList*>{&worker->scanLists[1], &worker->scanLists[0]}));
    EXPECT_EQ(worker->scanTasks[1]->subtype, 7u);
    EXPECT_EQ(worker->scanTasks[4]->subtype, 7u);
    const uint32_t subtypes[] = {6, 7, 5, 6, 7, 5};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(worker->scanTasks[i]->subtype, subtypes[i]);
        EXPECT_EQ(worker->scanTasks[i]->a, i < 3 ? 0 : 1);
        EXPECT_TRUE(worker->scanTasks[i]->persistent);
    }
}

TEST_F(WorkerFixture, ExchangeCompletionRules) {
    ProbeTask probe(&log, "probe");
    const TimePoint t0 = clockNow();

    // 1. No answer awaited: a report near or after the end of the hold restarts a 20 ms hold.
    worker->exchange.holdFrom(t0, millis(100));
    EXPECT_FALSE(worker->completeExchange(nullptr, 0x11, 1, t0 + millis(50)));
    EXPECT_EQ(worker->exchange.lastExchange(), t0); // ends well before the hold: untouched
    EXPECT_FALSE(worker->completeExchange(nullptr, 0x11, 1, t0 + millis(90)));
    EXPECT_EQ(worker->exchange.lastExchange(), t0 + millis(90));
    EXPECT_EQ(worker->exchange.hold(), millis(20));

    // 3. Awaited, but not this report: the hold end moves to at least 20 ms after it.
    auto* unit = reinterpret_cast<SdkFlashUnit*>(&probe); // compared by address only
    module->setFlag(3, 0x33);
    worker->exchange.awaitAnswer(t0, millis(200), unit, 3);
    EXPECT_FALSE(worker->completeExchange(nullptr, 0x33, 1, t0 + millis(10)));
    EXPECT_EQ(worker->exchange.lastExchange(), t0);
    EXPECT_FALSE(worker->completeExchange(unit, 0x44, 1, t0 + millis(190)));
    EXPECT_EQ(worker->exchange.lastExchange(), t0 + millis(190));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 0u);

    // 2. The awaited unit reports the awaited item: the line is freed 20 ms after it.
    EXPECT_TRUE(worker->completeExchange(unit, 0x33, 1, t0 + millis(195)));
    EXPECT_EQ(worker->exchange.lastExchange(), t0 + millis(195));
    EXPECT_EQ(worker->exchange.hold(), millis(20));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);

    // A validation query (command index -1) is never closed early.
    worker->exchange.awaitAnswer(t0 + millis(195), millis(20), unit, -1);
    EXPECT_FALSE(worker->completeExchange(unit, 0x33, 5, t0 + millis(196)));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 0u);
    worker->exchange.awaitAnswer(t0 + millis(195), millis(20), nullptr, -1);
}

TEST_F(WorkerFixture, StartTwiceMakesOneThreadAndStopEndsIt) {
    worker->start();
    std::thread* first = worker->thread;
    worker->start();
    EXPECT_EQ(worker->thread, first);
    worker->waitFinished();
    EXPECT_EQ(worker->finished.load(), 1);
    EXPECT_EQ(worker->thread, nullptr);
}

TEST(WorkerLifecycle, DestroyingAWorkerThatNeverRanDoesNotWait) {
    SdkContext* context = SdkFactory::begin();
    SdkFactory::finish(context, nullptr);
    EXPECT_EQ(context->rxTxThread->started.load(), 0);
    SdkFactory::release(context); // returns at once: nothing to wait for
}

} // namespace
} // namespace iotSdk

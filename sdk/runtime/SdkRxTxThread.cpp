#include "sdk/runtime/SdkRxTxThread.h"

#include <algorithm>
#include <thread>

#include "korvane/kvIotSdk.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkPlatform.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/base/TaskScan.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxConfigHandlerWrite.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk {

namespace {
constexpr auto kIdleSleep = std::chrono::milliseconds(20);
} // namespace

SdkRxTxThread::SdkRxTxThread(SdkContext* context) : context(context), exchange(clockNow()) {
    static constexpr ScanStep kSteps[3] = {ScanStep::BroadcastStatusAndRewrite,
                                           ScanStep::FirstScanBroadcast, ScanStep::BroadcastStatus};
    for (size_t i = 0; i < scanTasks.size(); ++i) {
        const int64_t list = i < 3 ? 0 : 1;
        scanTasks[i] = new TaskScan(code(kSteps[i % 3]), list, 0);
        scanTasks[i]->persistent = true;
        scanLists[static_cast<size_t>(list)].push_back(scanTasks[i]);
    }
}

SdkRxTxThread::~SdkRxTxThread() {
    waitFinished();
    // The queues may still name tasks; those the queues own go with them, the rest stay with
    // their owners.
    triggerQueue.clear();
    commandQueue.clear();
    receiveQueue.clear();
    backgroundQueue.clear();
    for (TaskScan* task : scanTasks) {
        delete task;
    }
}

void SdkRxTxThread::run() {
    context->platform->attachThread(this);
    while (keepRunning.load() != 0) {
        if (!runTurn()) {
            std::this_thread::sleep_for(kIdleSleep);
        }
    }
}

bool SdkRxTxThread::runTurn() {
    std::lock_guard<TurnLock> turn(turns);
    struct InTurn {
        std::atomic<std::thread::id>& thread;
        explicit InTurn(std::atomic<std::thread::id>& t) : thread(t) {
            thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
        ~InTurn() { thread.store(std::thread::id(), std::memory_order_relaxed); }
    } inTurn(turnThread);
    ConcurrentQueue<Task*>* const ordered[] = {&triggerQueue, &receiveQueue, &commandQueue,
                                               &validationQueue, &backgroundQueue};
    for (ConcurrentQueue<Task*>* queue : ordered) {
        Task* task = queue->front();
        if (task == nullptr) {
            continue;
        }
        // The first non-empty queue decides the turn, whether its head is ready or not.
        if (!task->isReady(exchange.lastExchange(), exchange.hold())) {
            return false;
        }
        queue->pop();
        runTask(task);
        return true;
    }
    return servePeriodic();
}

bool SdkRxTxThread::servePeriodic() {
    SdkTarvexModule* module = context->module;
    if (module == nullptr) {
        return false;
    }
    if (module->getFlag(ModuleOption::SdkSweepPaused) != 0) {
        return false;
    }
    const bool continuous = module->getFlag(ModuleOption::SdkContinuousSweep) == 1;
    const uint8_t request = module->getFlag(ModuleOption::SdkSweepRequest);
    if (!continuous && (cachedSweepRequest == request || periodicQueue.isCycleComplete())) {
        cachedSweepRequest = request;
        periodicQueue.restart();
        module->setFlag(ModuleOption::SdkSweepProgress, 100);
        return false;
    }
    Task* task = periodicQueue.current();
    if (task == nullptr || !task->isReady(exchange.lastExchange(), exchange.hold())) {
        return false;
    }
    periodicQueue.next();
    module->setFlag(ModuleOption::SdkSweepProgress, periodicQueue.progress());
    runTask(task);
    return true;
}

void SdkRxTxThread::runTask(Task* task) { task->accept(context->rxTxTaskHandler); }

void SdkRxTxThread::addPeriodicList(std::vector<Task*>* list) { periodicQueue.addQueue(list); }

void SdkRxTxThread::insertPeriodicList(std::vector<Task*>* list, SdkFlashUnit* unit) {
    const bool channelB =
        unit != nullptr && unit->getFlag(UnitAttribute::RadioKind) == RadioKind::ChannelB;
    periodicQueue.insertQueueAfter(list, channelB ? &scanLists[1] : &scanLists[0]);
}

void SdkRxTxThread::startScan() {
    scanTasks[1]->subtype = code(ScanStep::FirstScanBroadcast);
    scanTasks[4]->subtype = code(ScanStep::FirstScanBroadcast);
    addPeriodicList(&scanLists[1]);
    addPeriodicList(&scanLists[0]);
}

void SdkRxTxThread::reset() {
    std::lock_guard<TurnLock> turn(turns);
    triggerQueue.clear();
    for (Task* task : commandQueue.takeAll()) {
        abandonQueuedWrite(task);
        disposeTask(task);
    }
    receiveQueue.clear();
    validationQueue.clear();
    backgroundQueue.clear();
    periodicQueue.clear();
    unitsByAddress.clear();
    context->unitsById.clear();
    bridgeUp = nullptr;
    context->timing.setDefaults();
}

void SdkRxTxThread::abandonQueuedWrite(Task* task) {
    if (task == nullptr || task->type != code(TaskType::ConfigWrite) ||
        context->configWrite == nullptr) {
        return;
    }
    // A host write that no task will send now: settled as abandoned, so that it does not stay
    // outstanding and host reads show the reported value again. A write already registered
    // stays with its validation round.
    auto* write = static_cast<TaskConfigWrite*>(task);
    SdkFlashUnit* unit = write->unit();
    Slot* slot = write->slot;
    if (write->validate == 0 || unit == nullptr || slot == nullptr) {
        return;
    }
    const uint32_t written = slot->writeCount.load();
    if (written != slot->requestedCount && written != slot->confirmedCount.load()) {
        context->configWrite->abandonUnsent(unit, slot, written);
    }
}

void SdkRxTxThread::beginReceive(SdkFlashUnit* unit, Task* task) {
    const TimePoint now = clockNow();
    const TimingTable& timing = context->timing;
    exchange.awaitAnswer(
        now, millis(static_cast<long long>(timing.receiveHoldMs) * timing.receiveHoldScale), unit,
        task->commandIndex);
    if (unit == nullptr) {
        return;
    }
    unit->startReadPacing(now);
    if (task->commandIndex == static_cast<int64_t>(UnitItem::Summary)) {
        if (unit->summaryPending != 0) {
            unit->recordMissedAnswer();
            if (context->module != nullptr) {
                if (SdkTarvexInterface* link = context->module->activeInterface()) {
                    link->onAnswerMissed(context->module);
                }
            }
        }
        unit->summaryPending = 1;
    }
}

void SdkRxTxThread::beginExchange(Task* task, TimePoint now) {
    const TimingTable& timing = context->timing;
    exchange.beginUnanswered(
        now, millis(static_cast<long long>(timing.sendHoldMs) * timing.sendHoldScale),
        task->commandIndex);
}

void SdkRxTxThread::beginSend(SdkFlashUnit* unit, Task* task) {
    const TimePoint now = clockNow();
    beginExchange(task, now);
    if (unit != nullptr) {
        unit->startWritePacing(now);
    }
}

void SdkRxTxThread::beginStandbySend(SdkFlashUnit* unit, Task* task) {
    const TimePoint now = clockNow();
    beginExchange(task, now);
    if (unit != nullptr) {
        unit->startStandbyPacing(now);
    }
}

void SdkRxTxThread::beginScanWait(Task* task, uint32_t ms) {
    exchange.beginUnanswered(clockNow(), millis(ms), task->commandIndex);
}

void SdkRxTxThread::holdLine(Duration duration) { exchange.holdFrom(clockNow(), duration); }

bool SdkRxTxThread::completeExchange(SdkFlashUnit* unit, uint8_t commandCode, uint32_t itemCount,
                                     TimePoint now) {
    const TimingTable& timing = context->timing;
    const Duration newHold =
        millis(static_cast<long long>(timing.sendHoldMs) * timing.sendHoldScale);
    if (exchange.exchangeClosed() == 1) {
        if (now + millis(20) > exchange.deadline()) {
            exchange.holdFrom(now, newHold);
        }
        return false;
    }
    const int64_t awaitedCommand = exchange.awaitedCommand();
    bool answers = false;
    if (unit != nullptr && unit == exchange.awaitedUnit() && awaitedCommand >= 0) {
        SdkTarvexModule* module = context->module;
        if (module != nullptr &&
            commandCode == module->getFlag(static_cast<uint64_t>(awaitedCommand))) {
            answers = true;
        } else if (awaitedCommand == static_cast<int64_t>(UnitItem::Summary)) {
            answers = module != nullptr ? module->answersSummary(unit, itemCount, commandCode)
                                        : itemCount > 1;
        }
    }
    if (answers) {
        exchange.holdFrom(now, newHold);
        return true;
    }
    exchange.extendTo(now, newHold);
    return false;
}

void SdkRxTxThread::pauseTurn() {
    // Only this thread stores its own id there: a relaxed load sees whether it is in a turn.
    if (turnThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        turns.stepOut();
    }
}

void SdkRxTxThread::executeSync(Task* task) {
    kvIotSdk_executeRxTxTask(context->sdkHandle, static_cast<int32_t>(task->type),
                             static_cast<int32_t>(task->subtype), task->a, task->b, task->c,
                             task->d);
}

} // namespace iotSdk

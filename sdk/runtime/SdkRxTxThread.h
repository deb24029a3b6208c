#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sdk/base/SdkClock.h"
#include "sdk/runtime/AppThread.h"
#include "sdk/runtime/ConcurrentQueue.h"
#include "sdk/runtime/ConcurrentQueueTrigger.h"
#include "sdk/runtime/ConcurrentQueueValidation.h"
#include "sdk/runtime/QueuePeriodic.h"
#include "sdk/runtime/TurnLock.h"
#include "sdk/transport/SdkWorkerLine.h"

namespace iotSdk {

struct SdkContext;
class SdkFlashUnit;
class SdkBridgeDevice;
class TaskScan;

// The worker thread: runs every radio exchange, one task per turn, from six queues served in
// a fixed order (trigger, receive, command, validation, background, then the periodic lists).
// The module and the links reach it as their SdkWorkerLine.
class SdkRxTxThread final : public AppThread, public SdkWorkerLine {
public:
    explicit SdkRxTxThread(SdkContext* context);
    ~SdkRxTxThread() override;

    void run() override;

    // A trigger for a target that has one waiting is merged into that one.
    void pushTrigger(Task* task) { triggerQueue.push(task); }
    void pushCommand(Task* task) override { commandQueue.push(task); }
    void pushReceive(Task* task) override { receiveQueue.push(task); }
    void pushBackground(Task* task) override { backgroundQueue.push(task); }
    void pushValidation(Task* task) { validationQueue.push(task); }

    void addPeriodicList(std::vector<Task*>* list);
    void insertPeriodicList(std::vector<Task*>* list, SdkFlashUnit* unit) override;
    void startScan();
    // Empties the queues (a host write dropped unsent is settled as abandoned), the periodic
    // lists and the unit maps, and sets the timing defaults.
    void reset();

    // Opening an exchange on the radio line.
    void beginReceive(SdkFlashUnit* unit, Task* task);
    void beginExchange(Task* task, TimePoint now) override;
    void beginSend(SdkFlashUnit* unit, Task* task);
    void beginStandbySend(SdkFlashUnit* unit, Task* task);
    void beginScanWait(Task* task, uint32_t ms);
    // Holds the line for the given time from now with no answer awaited (triggers, bridge
    // setup and status).
    void holdLine(Duration duration) override;
    // Completion of an exchange by a unit report received at now; true when the report answers
    // the awaited exchange.
    bool completeExchange(SdkFlashUnit* unit, uint8_t commandCode, uint32_t itemCount,
                          TimePoint now) override;

    // Runs the task at once through the worker's visitor on the calling thread.
    void executeSync(Task* task) override;

    void pauseTurn() override;

    // Serialises the worker's turns with handlers run synchronously on other threads, in the
    // order they ask; messages posted under it reach the host when it is let go.
    TurnLock& turnLock() { return turns; }

    // One turn of the loop; true when a task ran. Exposed for tests that drive the worker.
    bool runTurn();

    bool lineFreeAt(TimePoint now) const { return exchange.isFreeAt(now); }

    ExchangeState& line() override { return exchange; }
    UnitsByAddress& units() override { return unitsByAddress; }

    SdkContext* context;
    ConcurrentQueueTrigger triggerQueue;
    ConcurrentQueue<Task*> commandQueue;
    ConcurrentQueue<Task*> receiveQueue;
    ConcurrentQueueValidation validationQueue;
    ConcurrentQueue<Task*> backgroundQueue;
    QueuePeriodic periodicQueue;
    std::array<TaskScan*, 6> scanTasks{};
    std::array<std::vector<Task*>, 2> scanLists;
    UnitsByAddress unitsByAddress;

    // The radio line. Touched only inside a turn (under the turn lock).
    ExchangeState exchange;

    uint8_t cachedSweepRequest = 0;

    // The bridge that ScanStep::BridgeConnected last brought up; null after a reset and while
    // the BLE library reopens it. A further BridgeConnected for it changes nothing.
    SdkBridgeDevice* bridgeUp = nullptr;

private:
    bool servePeriodic();
    // Settles a host write that a reset drops before it was sent.
    void abandonQueuedWrite(Task* task);
    void runTask(Task* task);

    TurnLock turns;
    // The thread in a turn of runTurn's, none outside one.
    std::atomic<std::thread::id> turnThread{};
};

} // namespace iotSdk

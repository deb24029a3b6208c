#include "sdk/api/SdkCoreTaskHandler.h"

#include <mutex>

#include "sdk/base/SdkContext.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {

void SdkCoreTaskHandler::handleInsert(Task* task) { disposeTask(task); }

void SdkCoreTaskHandler::handleInit(Task* task) {
    if (task == nullptr) {
        return;
    }
    if (task->subtype != code(InitStep::Start)) {
        disposeTask(task);
        return;
    }
    SdkRxTxThread* worker = context->rxTxThread;
    {
        // A repeated start runs while the worker may be in a turn: keep them apart.
        std::lock_guard<TurnLock> turn(worker->turnLock());
        context->module->init();
    }
    worker->pushCommand(task);
    worker->start();
}

void SdkCoreTaskHandler::handleTrigger(Task* task) { disposeTask(task); }

void SdkCoreTaskHandler::handleStatus(Task* task) {
    if (task == nullptr) {
        return;
    }
    if (task->subtype == code(StatusKind::PollStatus)) {
        context->rxTxThread->pushBackground(task);
        return;
    }
    disposeTask(task);
}

void SdkCoreTaskHandler::handleScan(Task* task) { disposeTask(task); }
void SdkCoreTaskHandler::handleConfigWrite(Task* task) { disposeTask(task); }
void SdkCoreTaskHandler::handleConfigValidate(Task* task) { disposeTask(task); }
void SdkCoreTaskHandler::handleConfigUpdate(Task* task) { disposeTask(task); }
void SdkCoreTaskHandler::handleConfigReceive(Task* task) { disposeTask(task); }

} // namespace iotSdk

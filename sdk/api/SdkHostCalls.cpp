#include "sdk/api/SdkHostCalls.h"

#include <algorithm>
#include <cstring>

#include "sdk/base/ItemSize.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskInsert.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/TaskStatus.h"
#include "sdk/base/TaskTrigger.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk::SdkHostCalls {

SdkHandleLease enter(uint64_t handle) { return SdkHandleRegistry::instance().enter(handle); }

SdkContext* moduleContext(const SdkHandleLease& lease) {
    return lease.module() != nullptr ? lease.context() : nullptr;
}

DataAccessor* accessorOf(const SdkHandleLease& lease) {
    if (SdkTarvexModule* module = lease.module()) {
        return module;
    }
    return lease.unit();
}

SdkContext* contextOfModule(uint64_t handle) {
    SdkTarvexModule* module = SdkHandleRegistry::instance().module(handle);
    return module != nullptr ? module->context : nullptr;
}

Task* buildTask(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d) {
    const auto sub = static_cast<uint32_t>(subtype);
    switch (type) {
    case static_cast<int32_t>(TaskType::Init):
        return new TaskInit(sub, a, b, c, d);
    case static_cast<int32_t>(TaskType::Insert):
        return new TaskInsert(sub, a, b, c, d);
    case static_cast<int32_t>(TaskType::Scan):
        return new TaskScan(sub, a, b, c, d);
    case static_cast<int32_t>(TaskType::Status):
        return new TaskStatus(sub, a, b, c, d);
    case static_cast<int32_t>(TaskType::Trigger):
        return new TaskTrigger(sub, a, b, c, d);
    default:
        return nullptr;
    }
}

void dispatch(HandlableTask* visitor, Task* task) {
    switch (static_cast<TaskType>(task->type)) {
    case TaskType::Init:
        visitor->handleInit(task);
        break;
    case TaskType::Insert:
        visitor->handleInsert(task);
        break;
    case TaskType::Scan:
        visitor->handleScan(task);
        break;
    case TaskType::Status:
        visitor->handleStatus(task);
        break;
    case TaskType::Trigger:
        visitor->handleTrigger(task);
        break;
    default:
        disposeTask(task);
        break;
    }
}

bool isBufferedItem(uint64_t item) { return item < kBufferedItemCount; }

int32_t checkWritable(SdkFlashUnit* unit, uint64_t item) {
    if (!isBufferedItem(item)) {
        return StatusUnsupported;
    }
    Slot* slot = unit->slots[item];
    if (slot == nullptr || slot->lock == nullptr) {
        return StatusUnsupported; // read-only items (the flash count) take no writes
    }
    return unit->acceptsWrite(item) ? StatusOk : StatusItemNotSupported;
}

void countAndQueueWrite(SdkFlashUnit* unit, uint64_t item) {
    Slot* slot = unit->slots[item];
    if (slot->sendable != 0) {
        slot->writeCount.fetch_add(1);
        slot->lock->writeCount.fetch_add(1);
    }
    unit->context->rxTxThread->pushCommand(
        new TaskConfigWrite(unit, slot->lock, slot, slot->sendable));
}

int32_t readItem(SdkFlashUnit* unit, uint64_t item, uint64_t length, uint8_t* out) {
    if (!isBufferedItem(item)) {
        return StatusUnsupported;
    }
    Slot* slot = unit->slots[item];
    DataAccessor* store = unit->accessor;
    size_t size = 0;
    const uint8_t* data = nullptr;
    int32_t status = StatusOk;
    const bool outstanding =
        slot != nullptr && slot->writeCount.load() != slot->confirmedCount.load();
    if (!outstanding) {
        status = store->getValue(item, &size, &data);
        if (store->isValueUnset(item)) {
            status = StatusNoValueReported;
        }
    } else {
        status = store->getRequest(item, &size, &data);
    }
    if (status == StatusOk && size != length) {
        status = StatusSizeDiffers;
    }
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, size));
    if (out != nullptr && data != nullptr && count > 0) {
        std::memcpy(out, data, count);
    }
    if (outstanding) {
        store->releaseRequest(item);
    } else {
        store->releaseValue(item);
    }
    return status;
}

void queueTrigger(const SdkHandleLease& lease, int32_t a, int32_t b) {
    SdkContext* context = lease.context();
    if (context == nullptr || context->rxTxThread == nullptr) {
        return;
    }
    if (a != 0) {
        context->rxTxThread->pushTrigger(new TaskTrigger(0, a, b));
        return;
    }
    // A trigger of one unit needs a unit handle; any other handle triggers nothing.
    if (SdkFlashUnit* unit = lease.unit()) {
        context->rxTxThread->pushTrigger(new TaskTrigger(0, 0, b, handleOf(unit)));
    }
}

} // namespace iotSdk::SdkHostCalls

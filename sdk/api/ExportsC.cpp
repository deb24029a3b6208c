// The C-callable interface of the core library.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkCoreTaskHandler.h"
#include "sdk/api/SdkExportGuard.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/model/DataAccessor.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/runtime/SdkRxTxThread.h"

using namespace iotSdk;
namespace host = iotSdk::SdkHostCalls;

namespace {
// C product kinds: 0-3 as the Java binding's, then the four host bytes (no name kinds).
int32_t productKindOfC(uint32_t kind) {
    if (kind <= static_cast<uint32_t>(ProductKind::DefaultName)) {
        return static_cast<int32_t>(kind);
    }
    return kind == static_cast<uint32_t>(ProductKind::HostBytesBOfC) ? ProductKind::HostBytesB : -1;
}
} // namespace

extern "C" {

uint64_t kvIotSdk_factoryApi(uint64_t hostValue1, uint64_t hostValue2) {
    (void)hostValue1;
    (void)hostValue2;
    return guardedExport<uint64_t>(0, [] {
        SdkContext* context = SdkFactory::begin();
        SdkTarvexModule* module = SdkFactory::finish(context, nullptr);
        return module->context->sdkHandle;
    });
}

void kvIotSdk_freeApi(uint64_t handle) {
    guardedExport([handle] {
        // Takes the instance's handles out, waits for the calls inside it, then frees it.
        SdkFactory::releaseHandle(handle);
    });
}

void kvIotSdk_addProduct(uint64_t handle, uint32_t productId, uint32_t kind, uint32_t length,
                         const void* data, uint32_t key) {
    guardedExport([&] {
        const SdkHandleLease lease = host::enter(handle);
        SdkContext* context = host::moduleContext(lease);
        const int32_t field = productKindOfC(kind);
        if (context == nullptr || field < 0 || (data == nullptr && length > 0)) {
            return;
        }
        context->module->addProduct(productId, field, length, static_cast<const uint8_t*>(data),
                                    key);
    });
}

void kvIotSdk_set(uint64_t handle, uint64_t index, uint8_t value) {
    guardedExport([&] {
        const SdkHandleLease lease = host::enter(handle);
        if (DataAccessor* store = host::accessorOf(lease)) {
            store->setFlag(index, value);
        }
    });
}

uint8_t kvIotSdk_get(uint64_t handle, uint64_t index) {
    return guardedExport<uint8_t>(0, [&]() -> uint8_t {
        const SdkHandleLease lease = host::enter(handle);
        DataAccessor* store = host::accessorOf(lease);
        return store != nullptr ? store->getFlag(index) : 0;
    });
}

int32_t kvIotSdk_send(uint64_t unitHandle, uint64_t item, uint64_t length, const uint8_t* data) {
    return guardedExport<int32_t>(StatusUnsupported, [&]() -> int32_t {
        const SdkHandleLease lease = host::enter(unitHandle);
        SdkFlashUnit* unit = lease.unit();
        if (unit == nullptr) {
            return StatusNullHandle;
        }
        if (data == nullptr && length > 0) {
            return StatusSizeDiffers;
        }
        const int32_t writable = host::checkWritable(unit, item);
        if (writable != StatusOk) {
            return writable;
        }
        // Only the item's size is kept, so no more than that is read from the host's bytes,
        // whatever length it gives; the length still decides the status (2 when it differs).
        const uint64_t size = itemSizeOf(item);
        const auto count = static_cast<size_t>(std::min(length, size));
        std::array<uint8_t, kMaxItemSize> copy{};
        if (count > 0) {
            std::memcpy(copy.data(), data, count);
        }
        // The requested value is stored before the write is counted, so the worker never
        // registers the new count with the old value.
        const int32_t status = unit->setRequest(item, static_cast<size_t>(length), copy.data());
        host::countAndQueueWrite(unit, item);
        return status;
    });
}

int32_t kvIotSdk_read(uint64_t unitHandle, uint64_t item, uint64_t length, uint8_t* out) {
    return guardedExport<int32_t>(StatusUnsupported, [&]() -> int32_t {
        const SdkHandleLease lease = host::enter(unitHandle);
        SdkFlashUnit* unit = lease.unit();
        if (unit == nullptr) {
            return StatusNullHandle;
        }
        if (out == nullptr && length > 0) {
            return StatusSizeDiffers;
        }
        return host::readItem(unit, item, length, out);
    });
}

void kvIotSdk_trigger(uint64_t handle, int32_t a, int32_t b) {
    guardedExport([&] { host::queueTrigger(host::enter(handle), a, b); });
}

int32_t kvIotSdk_decode(uint64_t handle, size_t length, const uint8_t* bytes) {
    return guardedExport<int32_t>(0, [&]() -> int32_t {
        const SdkHandleLease lease = host::enter(handle);
        SdkContext* context = host::moduleContext(lease);
        if (context == nullptr || (bytes == nullptr && length > 0)) {
            return 0;
        }
        context->rxTxThread->pushReceive(new TaskConfigReceive(length, bytes));
        return 0;
    });
}

int32_t kvIotSdk_enqueueCoreTask(uint64_t, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t) {
    return 0;
}

int32_t kvIotSdk_enqueueRxTxTask(uint64_t handle, int32_t type, int32_t subtype, int64_t a,
                                 int64_t b, int64_t c, int64_t d) {
    return guardedExport<int32_t>(0, [&]() -> int32_t {
        const SdkHandleLease lease = host::enter(handle);
        SdkContext* context = host::moduleContext(lease);
        if (context == nullptr) {
            return 0;
        }
        if (Task* task = host::buildTask(type, subtype, a, b, c, d)) {
            context->rxTxThread->pushCommand(task);
        }
        return 0;
    });
}

int32_t kvIotSdk_enqueueUiTask(uint64_t, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t) {
    return 0;
}

int32_t kvIotSdk_executeCoreTask(uint64_t handle, int32_t type, int32_t subtype, int64_t a,
                                 int64_t b, int64_t c, int64_t d) {
    return guardedExport<int32_t>(StatusUnsupported, [&]() -> int32_t {
        const SdkHandleLease lease = host::enter(handle);
        SdkContext* context = host::moduleContext(lease);
        if (context == nullptr) {
            return StatusNullHandle;
        }
        Task* task = host::buildTask(type, subtype, a, b, c, d);
        if (task == nullptr) {
            return StatusUnsupported;
        }
        host::dispatch(context->coreTaskHandler, task);
        return StatusOk;
    });
}

int32_t kvIotSdk_executeRxTxTask(uint64_t handle, int32_t type, int32_t subtype, int64_t a,
                                 int64_t b, int64_t c, int64_t d) {
    return guardedExport<int32_t>(StatusUnsupported, [&]() -> int32_t {
        const SdkHandleLease lease = host::enter(handle);
        SdkContext* context = host::moduleContext(lease);
        if (context == nullptr) {
            return StatusNullHandle;
        }
        if (type == static_cast<int32_t>(TaskType::Trigger)) {
            return StatusUnsupported;
        }
        Task* task = host::buildTask(type, subtype, a, b, c, d);
        if (task == nullptr) {
            return StatusUnsupported;
        }
        // Runs beside the worker loop: hold its turn lock so the two never interleave.
        std::lock_guard<TurnLock> turn(context->rxTxThread->turnLock());
        host::dispatch(context->rxTxTaskHandler, task);
        return StatusOk;
    });
}

int32_t kvIotSdk_executeUiTask(uint64_t, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t) {
    return 0;
}

} // extern "C"

#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/base/SdkHandleLease.h"

namespace iotSdk {

struct SdkContext;
class DataAccessor;
class SdkFlashUnit;
class Slot;
class Task;
class HandlableTask;

// What the C and Java exports share: handle lookup, task building and item access.
namespace SdkHostCalls {

// Every export holds the lease of its handle for the whole call (an empty lease for an unknown
// handle, or one of an instance that is being released).
SdkHandleLease enter(uint64_t handle);
// The instance of an SDK handle's lease; null for any other lease.
SdkContext* moduleContext(const SdkHandleLease& lease);
// The value store behind an SDK or unit handle (options or unit attributes); null otherwise.
DataAccessor* accessorOf(const SdkHandleLease& lease);

// The instance of a live SDK handle, without a lease: for callers that own the instance.
SdkContext* contextOfModule(uint64_t handle);

// A task of type 4, 6, 7, 8 or 9 built from a task message; null for any other type.
Task* buildTask(int32_t type, int32_t subtype, int64_t a, int64_t b, int64_t c, int64_t d);
// Calls the visitor operation of the task's class (not through accept).
void dispatch(HandlableTask* visitor, Task* task);

bool isBufferedItem(uint64_t item);
// Whether a host write of the item may go to the unit: a buffered item with a lock slot that
// the unit supports (friendly name also through the EEPROM write, standby also through the
// older command).
int32_t checkWritable(SdkFlashUnit* unit, uint64_t item);
// Counts a host write on the item's slot and its lock slot, then queues the write task.
void countAndQueueWrite(SdkFlashUnit* unit, uint64_t item);
// The host read of an item: the requested value while a write is outstanding, else the
// reported one (8 when never reported); 2 when the length differs.
int32_t readItem(SdkFlashUnit* unit, uint64_t item, uint64_t length, uint8_t* out);
void queueTrigger(const SdkHandleLease& lease, int32_t a, int32_t b);

} // namespace SdkHostCalls

} // namespace iotSdk

/*
 * A pure interface that lets the running task reach a slot as its concrete class without a cast:
 * the slot picks the operation and passes itself, already typed. Task and slot classes are only
 * forward-declared, which is enough for pointers; code that uses their members needs their own
 * headers.
 */
#pragma once

namespace iotSdk {

class Task;
class Slot;
class SlotUnitStandby;
class SlotSummary;
class SlotStats;
class SlotPhotocellMode;
class SlotLock;
class SlotModLampPowerPercentage;
class SlotModLampPowerFStop;
class SlotModLampStatus;
class SlotAddress;
class SlotAutoOff;
class SlotHeadStatus;
class SlotRestart;
class SlotGroup;
class SlotFriendlyName;
class SlotFlashPowerFStop;
class SlotTarvexStatus;
class SlotFlashMode;
class SlotChargeMode;
class SlotAudio;

// Item visitor: one operation per kind of slot, called by Slot::accept with the running task.
class HandlableConfig {
public:
    // Pure like the rest, so a class that leaves out one operation stays abstract and can't be
    // instantiated; a new operation here must be added to each implementer.
    virtual void handleUnitStandby(Task* task, SlotUnitStandby* slot) = 0;
    // Takes the base Slot, as handleReservedB does, so the implementer learns no concrete slot
    // class here.
    virtual void handleReservedA(Task* task, Slot* slot) = 0;
    virtual void handleSummary(Task* task, SlotSummary* slot) = 0;
    virtual void handleStats(Task* task, SlotStats* slot) = 0;
    virtual void handlePhotocellMode(Task* task, SlotPhotocellMode* slot) = 0;
    virtual void handleLock(Task* task, SlotLock* slot) = 0;
    virtual void handleModLampPowerPercentage(Task* task, SlotModLampPowerPercentage* slot) = 0;
    virtual void handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) = 0;
    virtual void handleModLampStatus(Task* task, SlotModLampStatus* slot) = 0;
    virtual void handleAddress(Task* task, SlotAddress* slot) = 0;
    virtual void handleAutoOff(Task* task, SlotAutoOff* slot) = 0;
    virtual void handleHeadStatus(Task* task, SlotHeadStatus* slot) = 0;
    virtual void handleReservedB(Task* task, Slot* slot) = 0;
    virtual void handleRestart(Task* task, SlotRestart* slot) = 0;
    virtual void handleGroup(Task* task, SlotGroup* slot) = 0;
    virtual void handleFriendlyName(Task* task, SlotFriendlyName* slot) = 0;
    virtual void handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) = 0;
    virtual void handleTarvexStatus(Task* task, SlotTarvexStatus* slot) = 0;
    virtual void handleFlashMode(Task* task, SlotFlashMode* slot) = 0;
    virtual void handleChargeMode(Task* task, SlotChargeMode* slot) = 0;
    virtual void handleAudio(Task* task, SlotAudio* slot) = 0;

protected:
    // Protected and non-virtual: outside code can't delete an implementer through a
    // HandlableConfig pointer, so its owner must hold it by another type.
    ~HandlableConfig() = default;
};

} // namespace iotSdk

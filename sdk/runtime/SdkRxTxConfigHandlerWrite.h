#pragma once

#include <cstdint>

#include "sdk/model/HandlableConfig.h"

namespace iotSdk {

struct SdkContext;
class SdkFlashUnit;

// Entry of an item write on the worker thread: tests that the unit takes the item, registers a
// validated write with the unit's validation round and hands the task to the send visitor.
class SdkRxTxConfigHandlerWrite final : public HandlableConfig {
public:
    explicit SdkRxTxConfigHandlerWrite(SdkContext* context) : context(context) {}

    void handleUnitStandby(Task* task, SlotUnitStandby* slot) override;
    void handleReservedA(Task* task, Slot* slot) override;
    void handleSummary(Task* task, SlotSummary* slot) override;
    void handleStats(Task* task, SlotStats* slot) override;
    void handlePhotocellMode(Task* task, SlotPhotocellMode* slot) override;
    void handleLock(Task* task, SlotLock* slot) override;
    void handleModLampPowerPercentage(Task* task, SlotModLampPowerPercentage* slot) override;
    void handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) override;
    void handleModLampStatus(Task* task, SlotModLampStatus* slot) override;
    void handleAddress(Task* task, SlotAddress* slot) override;
    void handleAutoOff(Task* task, SlotAutoOff* slot) override;
    void handleHeadStatus(Task* task, SlotHeadStatus* slot) override;
    void handleReservedB(Task* task, Slot* slot) override;
    void handleRestart(Task* task, SlotRestart* slot) override;
    void handleGroup(Task* task, SlotGroup* slot) override;
    void handleFriendlyName(Task* task, SlotFriendlyName* slot) override;
    void handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) override;
    void handleTarvexStatus(Task* task, SlotTarvexStatus* slot) override;
    void handleFlashMode(Task* task, SlotFlashMode* slot) override;
    void handleChargeMode(Task* task, SlotChargeMode* slot) override;
    void handleAudio(Task* task, SlotAudio* slot) override;

    // True when the task has a unit and that unit supports the slot's item.
    bool isItemSupported(Task* task, Slot* slot);
    // Validation bookkeeping of a write task, then the send. When not allowed nothing is sent,
    // and a validated write still outstanding is settled as abandoned.
    void registerWrite(Task* task, Slot* slot, bool allowed);
    // Settles the write count written of the slot as abandoned, without a send.
    void abandonUnsent(SdkFlashUnit* unit, Slot* slot, uint32_t written);

    SdkContext* context;
};

} // namespace iotSdk

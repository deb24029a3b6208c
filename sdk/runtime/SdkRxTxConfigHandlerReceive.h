#pragma once

#include <cstdint>

#include "sdk/model/HandlableConfig.h"

namespace iotSdk {

struct SdkContext;

// Opens a receive exchange with the task's unit and asks the unit for the slot's item.
class SdkRxTxConfigHandlerReceive final : public HandlableConfig {
public:
    explicit SdkRxTxConfigHandlerReceive(SdkContext* context) : context(context) {}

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

    SdkContext* context;

private:
    // Opens the exchange for the task and queries item of the task's unit.
    void query(Task* task, uint64_t item);
};

} // namespace iotSdk

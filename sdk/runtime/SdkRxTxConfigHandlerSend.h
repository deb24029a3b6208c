#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/model/HandlableConfig.h"

namespace iotSdk {

struct SdkContext;
class SdkFlashUnit;

// Opens a send exchange and sends the item's requested value to the task's unit.
class SdkRxTxConfigHandlerSend final : public HandlableConfig {
public:
    explicit SdkRxTxConfigHandlerSend(SdkContext* context) : context(context) {}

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
    using Encoder = void (*)(SdkFlashUnit* unit, size_t length, const uint8_t* bytes);
    // The send steps: opens the exchange, reads the requested value, encodes and sends it.
    void sendRequested(Task* task, Slot* slot, Encoder encode, bool standby = false);
};

} // namespace iotSdk

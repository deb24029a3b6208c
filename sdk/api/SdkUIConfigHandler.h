#pragma once

#include "sdk/model/HandlableConfig.h"

namespace iotSdk {

struct SdkContext;

// The UI side's item visitor: every operation does nothing.
class SdkUIConfigHandler final : public HandlableConfig {
public:
    explicit SdkUIConfigHandler(SdkContext* context) : context(context) {}

    void handleUnitStandby(Task*, SlotUnitStandby*) override {}
    void handleReservedA(Task*, Slot*) override {}
    void handleSummary(Task*, SlotSummary*) override {}
    void handleStats(Task*, SlotStats*) override {}
    void handlePhotocellMode(Task*, SlotPhotocellMode*) override {}
    void handleLock(Task*, SlotLock*) override {}
    void handleModLampPowerPercentage(Task*, SlotModLampPowerPercentage*) override {}
    void handleModLampPowerFStop(Task*, SlotModLampPowerFStop*) override {}
    void handleModLampStatus(Task*, SlotModLampStatus*) override {}
    void handleAddress(Task*, SlotAddress*) override {}
    void handleAutoOff(Task*, SlotAutoOff*) override {}
    void handleHeadStatus(Task*, SlotHeadStatus*) override {}
    void handleReservedB(Task*, Slot*) override {}
    void handleRestart(Task*, SlotRestart*) override {}
    void handleGroup(Task*, SlotGroup*) override {}
    void handleFriendlyName(Task*, SlotFriendlyName*) override {}
    void handleFlashPowerFStop(Task*, SlotFlashPowerFStop*) override {}
    void handleTarvexStatus(Task*, SlotTarvexStatus*) override {}
    void handleFlashMode(Task*, SlotFlashMode*) override {}
    void handleChargeMode(Task*, SlotChargeMode*) override {}
    void handleAudio(Task*, SlotAudio*) override {}

    SdkContext* context;
};

} // namespace iotSdk

#include "sdk/runtime/SdkRxTxConfigHandlerRead.h"

#include "sdk/base/SdkContext.h"
#include "sdk/model/Slot.h"
#include "sdk/model/SlotAddress.h"
#include "sdk/model/SlotAudio.h"
#include "sdk/model/SlotAutoOff.h"
#include "sdk/model/SlotChargeMode.h"
#include "sdk/model/SlotFlashMode.h"
#include "sdk/model/SlotFlashPowerFStop.h"
#include "sdk/model/SlotFriendlyName.h"
#include "sdk/model/SlotGroup.h"
#include "sdk/model/SlotHeadStatus.h"
#include "sdk/model/SlotLock.h"
#include "sdk/model/SlotModLampPowerFStop.h"
#include "sdk/model/SlotModLampPowerPercentage.h"
#include "sdk/model/SlotModLampStatus.h"
#include "sdk/model/SlotPhotocellMode.h"
#include "sdk/model/SlotRestart.h"
#include "sdk/model/SlotStats.h"
#include "sdk/model/SlotSummary.h"
#include "sdk/model/SlotTarvexStatus.h"
#include "sdk/model/SlotUnitStandby.h"
#include "sdk/runtime/SdkRxTxConfigHandlerReceive.h"

namespace iotSdk {

void SdkRxTxConfigHandlerRead::receive(Task* task, Slot* slot) {
    if (slot != nullptr && context->configReceive != nullptr) {
        slot->accept(context->configReceive, task);
    }
}

void SdkRxTxConfigHandlerRead::handleUnitStandby(Task* task, SlotUnitStandby* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleReservedA(Task*, Slot*) {}
void SdkRxTxConfigHandlerRead::handleSummary(Task* task, SlotSummary* slot) { receive(task, slot); }
void SdkRxTxConfigHandlerRead::handleStats(Task* task, SlotStats* slot) { receive(task, slot); }
void SdkRxTxConfigHandlerRead::handlePhotocellMode(Task* task, SlotPhotocellMode* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleLock(Task*, SlotLock*) {}
void SdkRxTxConfigHandlerRead::handleModLampPowerPercentage(Task* task,
                                                            SlotModLampPowerPercentage* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleModLampStatus(Task* task, SlotModLampStatus* slot) {
    receive(task, slot);
}
// Address and restart are commands: there is nothing to read back.
void SdkRxTxConfigHandlerRead::handleAddress(Task*, SlotAddress*) {}
void SdkRxTxConfigHandlerRead::handleAutoOff(Task* task, SlotAutoOff* slot) { receive(task, slot); }
void SdkRxTxConfigHandlerRead::handleHeadStatus(Task* task, SlotHeadStatus* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleReservedB(Task*, Slot*) {}
void SdkRxTxConfigHandlerRead::handleRestart(Task*, SlotRestart*) {}
void SdkRxTxConfigHandlerRead::handleGroup(Task* task, SlotGroup* slot) { receive(task, slot); }
void SdkRxTxConfigHandlerRead::handleFriendlyName(Task* task, SlotFriendlyName* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleTarvexStatus(Task* task, SlotTarvexStatus* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleFlashMode(Task* task, SlotFlashMode* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleChargeMode(Task* task, SlotChargeMode* slot) {
    receive(task, slot);
}
void SdkRxTxConfigHandlerRead::handleAudio(Task* task, SlotAudio* slot) { receive(task, slot); }

} // namespace iotSdk

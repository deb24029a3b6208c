#include "sdk/runtime/SdkRxTxConfigHandlerReceive.h"

#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskConfig.h"
#include "sdk/model/SdkFlashUnit.h"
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
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {

namespace {

uint64_t itemOf(const Slot* slot) { return static_cast<uint64_t>(slot->itemId); }

} // namespace

void SdkRxTxConfigHandlerReceive::query(Task* task, uint64_t item) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    context->rxTxThread->beginReceive(unit, task);
    unit->queryItem(item);
}

void SdkRxTxConfigHandlerReceive::handleUnitStandby(Task* task, SlotUnitStandby*) {
    // Units without the standby item may still take the older standby command.
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    if (unit->isSupported(UnitItem::Standby)) {
        query(task, UnitItem::Standby);
    } else if (unit->isSupported(UnitItem::OldStandby)) {
        query(task, UnitItem::OldStandby);
    }
}
void SdkRxTxConfigHandlerReceive::handleReservedA(Task*, Slot*) {}
void SdkRxTxConfigHandlerReceive::handleSummary(Task* task, SlotSummary* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleStats(Task* task, SlotStats* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handlePhotocellMode(Task* task, SlotPhotocellMode* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleLock(Task*, SlotLock*) {}
void SdkRxTxConfigHandlerReceive::handleModLampPowerPercentage(Task* task,
                                                               SlotModLampPowerPercentage* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleModLampStatus(Task* task, SlotModLampStatus* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleAddress(Task*, SlotAddress*) {}
void SdkRxTxConfigHandlerReceive::handleAutoOff(Task* task, SlotAutoOff* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleHeadStatus(Task* task, SlotHeadStatus* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleReservedB(Task*, Slot*) {}
void SdkRxTxConfigHandlerReceive::handleRestart(Task*, SlotRestart*) {}
void SdkRxTxConfigHandlerReceive::handleGroup(Task* task, SlotGroup* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleFriendlyName(Task* task, SlotFriendlyName* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleTarvexStatus(Task* task, SlotTarvexStatus* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleFlashMode(Task* task, SlotFlashMode* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleChargeMode(Task* task, SlotChargeMode* slot) {
    query(task, itemOf(slot));
}
void SdkRxTxConfigHandlerReceive::handleAudio(Task* task, SlotAudio* slot) {
    query(task, itemOf(slot));
}

} // namespace iotSdk

#include "sdk/runtime/SdkRxTxConfigHandlerWrite.h"

#include <cstdint>
#include <list>

#include "sdk/base/HostEvent.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskConfigWrite.h"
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
#include "sdk/runtime/SdkRxTxConfigHandlerSend.h"
#include "sdk/runtime/SdkRxTxThread.h"

namespace iotSdk {

namespace {

// Moves value to the back of list, adding it when absent.
void moveToBack(std::list<Slot*>& list, Slot* value) {
    list.remove(value);
    list.push_back(value);
}

} // namespace

bool SdkRxTxConfigHandlerWrite::isItemSupported(Task* task, Slot* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr || slot == nullptr || slot->itemId < 0) {
        return false;
    }
    return unit->isSupported(static_cast<uint64_t>(slot->itemId));
}

void SdkRxTxConfigHandlerWrite::registerWrite(Task* task, Slot* slot, bool allowed) {
    if (slot == nullptr) {
        return;
    }
    // Host threads keep counting writes: take both counts once and work with those.
    const uint32_t written = slot->writeCount.load();
    const uint32_t lockWritten = slot->lock != nullptr ? slot->lock->writeCount.load() : 0;

    auto* write = dynamic_cast<TaskConfigWrite*>(task);
    SdkFlashUnit* unit = write != nullptr ? write->unit() : nullptr;
    if (unit == nullptr) {
        return;
    }
    if (!allowed) {
        // The unit no longer takes the item (the host withdrew its support after the write was
        // counted): nothing is sent, and the write is settled as abandoned so that it does not
        // stay outstanding and host reads show the reported value again.
        if (write->validate != 0 && written != slot->confirmedCount.load()) {
            abandonUnsent(unit, slot, written);
        }
        return;
    }
    if (write->validate != 0) {
        if (written == slot->confirmedCount.load()) {
            return; // nothing outstanding: the newest value has been settled already
        }
        if (slot->lock != nullptr) {
            slot->lock->requestedCount = lockWritten;
        }
        slot->requestedCount = written;
        Slot* group = slot->group != nullptr ? slot->group : slot;
        slot->writeRound = group->round;
        slot->retries = 0;
        TaskConfigValidate* validation = unit->validateTask;
        if (validation != nullptr) {
            moveToBack(validation->pending, group);
            moveToBack(group->children, slot);
            context->rxTxThread->pushValidation(validation);
        }
    }
    slot->accept(context->configSend, task);
}

void SdkRxTxConfigHandlerWrite::handleUnitStandby(Task* task, SlotUnitStandby* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    const bool allowed = unit != nullptr && unit->acceptsWrite(UnitItem::Standby);
    registerWrite(task, slot, allowed);
}
void SdkRxTxConfigHandlerWrite::handleReservedA(Task*, Slot*) {}
// Summary and statistics are read only.
void SdkRxTxConfigHandlerWrite::handleSummary(Task*, SlotSummary*) {}
void SdkRxTxConfigHandlerWrite::handleStats(Task*, SlotStats*) {}
void SdkRxTxConfigHandlerWrite::handlePhotocellMode(Task* task, SlotPhotocellMode* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleLock(Task*, SlotLock*) {}
void SdkRxTxConfigHandlerWrite::handleModLampPowerPercentage(Task* task,
                                                             SlotModLampPowerPercentage* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleModLampStatus(Task* task, SlotModLampStatus* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
// Address and restart are the system's own commands; every unit takes them.
void SdkRxTxConfigHandlerWrite::handleAddress(Task* task, SlotAddress* slot) {
    registerWrite(task, slot, true);
}
void SdkRxTxConfigHandlerWrite::handleAutoOff(Task* task, SlotAutoOff* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleHeadStatus(Task* task, SlotHeadStatus* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleReservedB(Task*, Slot*) {}
void SdkRxTxConfigHandlerWrite::handleRestart(Task* task, SlotRestart* slot) {
    registerWrite(task, slot, true);
}
void SdkRxTxConfigHandlerWrite::handleGroup(Task* task, SlotGroup* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleFriendlyName(Task* task, SlotFriendlyName* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    const bool allowed = unit != nullptr && unit->acceptsWrite(UnitItem::FriendlyName);
    registerWrite(task, slot, allowed);
}
void SdkRxTxConfigHandlerWrite::abandonUnsent(SdkFlashUnit* unit, Slot* slot, uint32_t written) {
    // An earlier registration of the item leaves validation too: it is settled with this one.
    Slot* group = slot->group != nullptr ? slot->group : slot;
    group->children.remove(slot);
    if (group->children.empty() && unit->validateTask != nullptr) {
        unit->validateTask->pending.remove(group);
        group->validationState = 0;
    }
    slot->requestedCount = written;
    slot->retries = 0;
    slot->confirmedCount.store(written);
    unit->onBufferChanged(static_cast<uint32_t>(slot->itemId),
                          static_cast<uint32_t>(ItemChange::WriteAbandoned));
}

void SdkRxTxConfigHandlerWrite::handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleTarvexStatus(Task* task, SlotTarvexStatus* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleFlashMode(Task* task, SlotFlashMode* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleChargeMode(Task* task, SlotChargeMode* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}
void SdkRxTxConfigHandlerWrite::handleAudio(Task* task, SlotAudio* slot) {
    registerWrite(task, slot, isItemSupported(task, slot));
}

} // namespace iotSdk

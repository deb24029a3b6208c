#include "sdk/runtime/SdkRxTxConfigHandlerValidate.h"

#include "sdk/base/ItemSize.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/TaskConfig.h"
#include "sdk/model/DataAccessor.h"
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

namespace iotSdk {

namespace {

uint64_t itemOf(const Slot* slot) { return static_cast<uint64_t>(slot->itemId); }

// A modelling lamp status byte as the units without family 4 compare it: an "off" byte (lowest
// bit clear) counts as 0 whatever its other bits.
uint8_t lampStatusForCompare(uint8_t b) { return (b & 1) != 0 ? b : 0; }

constexpr uint8_t kFamilyLampByte = 4;
constexpr uint8_t kFamilyTwoOutlets = 5;
constexpr uint8_t kFamilyLampWhole = 3;
constexpr uint8_t kHeadStatusBothOutlets = 3;
// Two-outlet power: the total (byte 0) is the unit's own sum and is not compared.
constexpr uint8_t kOutletPowerMask[3] = {0x00, 0xFF, 0xFF};

} // namespace

SdkRxTxConfigHandlerValidate::SdkRxTxConfigHandlerValidate(SdkContext* context) : context(context) {
    // Every mode compares the mode byte and the second setting, then its own parameters.
    flashModeMasks[0] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    flashModeMasks[1] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    flashModeMasks[2] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0};
    flashModeMasks[3] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
}

// ---- shared comparisons ----

void SdkRxTxConfigHandlerValidate::compareByte(Task* task, Slot* slot, uint8_t requested,
                                               uint8_t reported) {
    settle(task, slot, requested == reported);
}

void SdkRxTxConfigHandlerValidate::compareBytes(Task* task, Slot* slot, size_t requestedLength,
                                                const uint8_t* requested, size_t reportedLength,
                                                const uint8_t* reported) {
    // An empty value on either side proves nothing.
    if (requested == nullptr || reported == nullptr || requestedLength == 0 ||
        reportedLength == 0) {
        return;
    }
    const size_t shorter = requestedLength < reportedLength ? requestedLength : reportedLength;
    bool match = true;
    for (size_t i = 0; i < shorter; ++i) {
        if (requested[i] != reported[i]) {
            match = false;
            break;
        }
    }
    settle(task, slot, match);
}

void SdkRxTxConfigHandlerValidate::compareMasked(Task* task, Slot* slot, size_t requestedLength,
                                                 const uint8_t* requested, size_t reportedLength,
                                                 const uint8_t* reported, size_t maskLength,
                                                 const uint8_t* mask) {
    if (requested == nullptr || reported == nullptr || mask == nullptr || requestedLength == 0 ||
        requestedLength != reportedLength || requestedLength != maskLength) {
        return;
    }
    bool match = true;
    for (size_t i = 0; i < maskLength; ++i) {
        if ((requested[i] & mask[i]) != (reported[i] & mask[i])) {
            match = false;
            break;
        }
    }
    settle(task, slot, match);
}

void SdkRxTxConfigHandlerValidate::settle(Task*, Slot* slot, bool match) {
    if (match && slot != nullptr) {
        slot->confirmedCount.store(slot->requestedCount);
    }
}

bool SdkRxTxConfigHandlerValidate::hasReport(SdkFlashUnit* unit, uint64_t item) {
    DataAccessor* store = unit->accessor;
    if (store == nullptr || store->isValueUnset(item)) {
        return false;
    }
    size_t size = 0;
    const uint8_t* data = nullptr;
    store->getValue(item, &size, &data);
    store->releaseValue(item);
    return size > 0 && data != nullptr;
}

void SdkRxTxConfigHandlerValidate::compareValueByte(Task* task, Slot* slot, size_t index) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr || slot == nullptr || !hasReport(unit, itemOf(slot))) {
        return;
    }
    const uint64_t item = itemOf(slot);
    compareByte(task, slot, unit->requestedByte(item, index), unit->reportedByte(item, index));
}

template <typename Compare>
void SdkRxTxConfigHandlerValidate::withValues(Task* task, Slot* slot, Compare compare) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr || slot == nullptr || unit->accessor == nullptr ||
        !hasReport(unit, itemOf(slot))) {
        return;
    }
    const uint64_t item = itemOf(slot);
    DataAccessor* store = unit->accessor;
    size_t requestedLength = 0;
    size_t reportedLength = 0;
    const uint8_t* requested = nullptr;
    const uint8_t* reported = nullptr;
    store->getRequest(item, &requestedLength, &requested);
    store->getValue(item, &reportedLength, &reported);
    compare(requestedLength, requested, reportedLength, reported);
    store->releaseValue(item);
    store->releaseRequest(item);
}

void SdkRxTxConfigHandlerValidate::compareWhole(Task* task, Slot* slot) {
    withValues(task, slot,
               [&](size_t requestedLength, const uint8_t* requested, size_t reportedLength,
                   const uint8_t* reported) {
                   compareBytes(task, slot, requestedLength, requested, reportedLength, reported);
               });
}

void SdkRxTxConfigHandlerValidate::compareUnderMask(Task* task, Slot* slot, size_t maskLength,
                                                    const uint8_t* mask) {
    withValues(task, slot,
               [&](size_t requestedLength, const uint8_t* requested, size_t reportedLength,
                   const uint8_t* reported) {
                   compareMasked(task, slot, requestedLength, requested, reportedLength, reported,
                                 maskLength, mask);
               });
}

// ---- per kind ----

void SdkRxTxConfigHandlerValidate::handleUnitStandby(Task* task, SlotUnitStandby* slot) {
    compareValueByte(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleReservedA(Task*, Slot*) {}
// Read-only items and commands have no comparison: their writes are never confirmed.
void SdkRxTxConfigHandlerValidate::handleSummary(Task*, SlotSummary*) {}
void SdkRxTxConfigHandlerValidate::handleStats(Task*, SlotStats*) {}
void SdkRxTxConfigHandlerValidate::handlePhotocellMode(Task* task, SlotPhotocellMode* slot) {
    compareWhole(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleLock(Task*, SlotLock*) {}
void SdkRxTxConfigHandlerValidate::handleModLampPowerPercentage(Task* task,
                                                                SlotModLampPowerPercentage* slot) {
    compareValueByte(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleModLampPowerFStop(Task* task,
                                                           SlotModLampPowerFStop* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    const uint8_t family = unit->getFlag(UnitAttribute::Family);
    if (family == kFamilyLampWhole || family == kFamilyTwoOutlets) {
        compareWhole(task, slot);
    } else {
        compareValueByte(task, slot);
    }
}
void SdkRxTxConfigHandlerValidate::handleModLampStatus(Task* task, SlotModLampStatus* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    if (unit->getFlag(UnitAttribute::Family) == kFamilyLampByte) {
        compareValueByte(task, slot);
        return;
    }
    const uint64_t item = itemOf(slot);
    if (!hasReport(unit, item)) {
        return;
    }
    compareByte(task, slot, lampStatusForCompare(unit->requestedByte(item, 0)),
                lampStatusForCompare(unit->reportedByte(item, 0)));
}
void SdkRxTxConfigHandlerValidate::handleAddress(Task*, SlotAddress*) {}
void SdkRxTxConfigHandlerValidate::handleAutoOff(Task* task, SlotAutoOff* slot) {
    compareValueByte(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleHeadStatus(Task* task, SlotHeadStatus* slot) {
    compareValueByte(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleReservedB(Task*, Slot*) {}
void SdkRxTxConfigHandlerValidate::handleRestart(Task*, SlotRestart*) {}
void SdkRxTxConfigHandlerValidate::handleGroup(Task* task, SlotGroup* slot) {
    compareValueByte(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleFriendlyName(Task* task, SlotFriendlyName* slot) {
    compareWhole(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr) {
        return;
    }
    if (unit->getFlag(UnitAttribute::Family) == kFamilyTwoOutlets &&
        unit->reportedByte(UnitItem::HeadStatus, 0) == kHeadStatusBothOutlets) {
        compareUnderMask(task, slot, sizeof(kOutletPowerMask), kOutletPowerMask);
    } else {
        compareValueByte(task, slot);
    }
}
void SdkRxTxConfigHandlerValidate::handleTarvexStatus(Task* task, SlotTarvexStatus* slot) {
    // Bytes 0 and 1 of the radio status are always 0: the flag byte is the one compared.
    compareValueByte(task, slot, kRadioStatusFlagByte);
}
void SdkRxTxConfigHandlerValidate::handleFlashMode(Task* task, SlotFlashMode* slot) {
    SdkFlashUnit* unit = TaskConfig::unitOf(task);
    if (unit == nullptr || slot == nullptr) {
        return;
    }
    // Modes above 3 have no mask: such a write is never confirmed.
    const uint8_t mode = unit->requestedByte(itemOf(slot), 0);
    if (mode < kFlashModeCount) {
        compareUnderMask(task, slot, kFlashModeLength, flashModeMasks[mode].data());
    }
}
void SdkRxTxConfigHandlerValidate::handleChargeMode(Task* task, SlotChargeMode* slot) {
    compareValueByte(task, slot);
}
void SdkRxTxConfigHandlerValidate::handleAudio(Task* task, SlotAudio* slot) {
    compareValueByte(task, slot);
}

} // namespace iotSdk

#include "sdk/model/SdkFlashUnitFirstGeneration.h"

#include <array>

#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/model/SdkUnitRadio.h"
#include "sdk/model/Slot.h"
#include "sdk/model/SlotLock.h"

namespace iotSdk {

namespace {

constexpr uint8_t kFirstProductWithoutLampStatus = 16;
constexpr uint8_t kLastProductWithoutLampStatus = 19;
// The lock slot of the address and restart commands.
constexpr size_t kCommandLockSlot = 10;
// The items whose reported values arrive in the summary's letter report.
constexpr uint64_t kSummaryItems[] = {
    UnitItem::Audio,        UnitItem::ChargeMode,    UnitItem::FlashPower, UnitItem::HeadStatus,
    UnitItem::ModLampPower, UnitItem::ModLampStatus, UnitItem::Photocell,  UnitItem::Standby,
    UnitItem::FlashCount,   UnitItem::AutoOff};

// Byte 0 of a request, and whether there is one; nothing past its length is read.
bool hasRequest(size_t len, const uint8_t* data) { return len > 0 && data != nullptr; }
uint8_t firstByte(size_t len, const uint8_t* data) { return hasRequest(len, data) ? data[0] : 0; }

uint8_t withBits(uint8_t byte, uint8_t mask, uint8_t bits) {
    return static_cast<uint8_t>((byte & static_cast<uint8_t>(~mask)) | (bits & mask));
}

} // namespace

SdkFlashUnitFirstGeneration::SdkFlashUnitFirstGeneration(SdkContext* context, uint8_t address0,
                                                         uint8_t address1, uint8_t address2,
                                                         uint8_t productId, uint8_t firmwareMajor,
                                                         uint8_t firmwareMinor, uint8_t radioKind)
    : SdkFlashUnit(context, address0, address1, address2, productId, firmwareMajor, firmwareMinor,
                   radioKind) {
    pacingBaseMs = kPacingBaseFirstGeneration;
    lastRetryTime = clockNow();
    retryInterval = millis(kRetryIntervalMs);
    if (isProductWithoutModLampStatus() && slots[UnitItem::ModLampStatus] != nullptr) {
        slots[UnitItem::ModLampStatus]->sendable = 0;
    }
}

SdkFlashUnitFirstGeneration::~SdkFlashUnitFirstGeneration() = default;

bool SdkFlashUnitFirstGeneration::isProductWithoutModLampStatus() {
    const uint8_t product = getFlag(UnitAttribute::ProductId);
    return product >= kFirstProductWithoutLampStatus && product <= kLastProductWithoutLampStatus;
}

// ---- Update sequence and slot groups ----

std::vector<Task*>* SdkFlashUnitFirstGeneration::buildConfigUpdateSequence() {
    updateSequence.clear();
    if (isSupported(UnitItem::Summary)) {
        updateSequence.push_back(updateTasks[UnitItem::Summary]);
    }
    if (isSupported(UnitItem::Group)) {
        updateSequence.push_back(updateTasks[UnitItem::Group]);
    }
    return &updateSequence;
}

void SdkFlashUnitFirstGeneration::groupSlots() {
    Slot* summary = slots[UnitItem::Summary];
    for (uint64_t item : kSummaryItems) {
        if (slots[item] != nullptr) {
            slots[item]->setGroup(summary);
        }
    }
}

// ---- Queries and the address and restart retries ----

void SdkFlashUnitFirstGeneration::retry(uint32_t* sent, uint32_t wanted, uint8_t failedState,
                                        uint64_t item) {
    if (*sent == wanted) {
        return; // the last retry has not gone out yet
    }
    SdkUnitRadio* radio = context->unitRadio;
    const uint32_t limit = radio != nullptr ? radio->option(ModuleOption::SdkMaxRetries) : 0;
    if (*sent >= limit) {
        setFlag(UnitAttribute::LinkState, failedState);
        return;
    }
    *sent = wanted;
    if (radio != nullptr && slots[item] != nullptr) {
        radio->queueCommand(new TaskConfigWrite(this, lockSlots[kCommandLockSlot], slots[item], 0));
    }
}

void SdkFlashUnitFirstGeneration::queryItem(uint64_t item) {
    const TimePoint now = clockNow();
    // The interval follows the pacing scale like the unit's other waits.
    const Duration interval = retryInterval * context->timing.pacingScale;
    const bool due = lastRetryTime + interval < now;
    const uint8_t state = getFlag(UnitAttribute::LinkState);
    if (due && state == LinkState::AddressPending) {
        retry(&addressSent, addressWanted, LinkState::AddressFailed, UnitItem::Address);
        lastRetryTime = now;
    } else if (due && state == LinkState::RestartPending) {
        retry(&restartSent, restartWanted, LinkState::RestartFailed, UnitItem::Restart);
        lastRetryTime = now;
    }

    if (item == UnitItem::Summary) {
        if (context->unitRadio != nullptr) {
            context->unitRadio->sendFirstGenCommand(this, item, kSummaryArgument);
        }
        return;
    }
    if (item == UnitItem::FriendlyName || item == UnitItem::EepromWrite) {
        return; // the unit cannot be asked for its name
    }
    SdkFlashUnit::queryItem(item);
}

// ---- Status bytes ----

bool SdkFlashUnitFirstGeneration::hasXStatus() {
    return !isValueUnset(UnitItem::Photocell) && !isValueUnset(UnitItem::Audio) &&
           !isValueUnset(UnitItem::ModLampStatus) && !isValueUnset(UnitItem::ChargeMode);
}

bool SdkFlashUnitFirstGeneration::hasYStatus() {
    return !isValueUnset(UnitItem::Standby) && !isValueUnset(UnitItem::AutoOff);
}

uint8_t SdkFlashUnitFirstGeneration::packCellAudioChargeByte() {
    const uint8_t lamp = currentByte(UnitItem::ModLampStatus, 0);
    uint8_t x = kStatusAlways;
    if (isPhotocellOn(currentByte(UnitItem::Photocell, 0))) {
        x |= kXPhotocell;
    }
    if (isAudioOn(currentByte(UnitItem::Audio, 0))) {
        x |= kXAudio;
    }
    if (isModLampActive(lamp)) {
        x |= kXModLamp;
    }
    if (isModLampOnValueOne(lamp)) {
        x |= kXModLampMode;
    }
    if (isChargeModeOn(currentByte(UnitItem::ChargeMode, 0))) {
        x |= kXCharge;
    }
    return x;
}

uint8_t SdkFlashUnitFirstGeneration::packFirstGenStandbyByte() {
    uint8_t y = kStatusAlways;
    if (isStandbyOn(currentByte(UnitItem::Standby, 0))) {
        y |= kYStandby;
    }
    if (isAutoOffOn(currentByte(UnitItem::AutoOff, 0))) {
        y |= kYAutoOff;
    }
    return y;
}

// ---- Letter commands ----

int32_t SdkFlashUnitFirstGeneration::sendLetter(uint8_t letter, uint8_t argument) {
    if (context->unitRadio == nullptr) {
        return StatusTransportNotOpen;
    }
    const std::array<uint8_t, 2> payload = {letter, argument};
    return context->unitRadio->sendToFirstGenUnit(this, 0, payload.size(), payload.data());
}

int32_t SdkFlashUnitFirstGeneration::sendXStatus(uint8_t mask, uint8_t bits) {
    return sendLetter(kLetterX, withBits(packCellAudioChargeByte(), mask, bits));
}

int32_t SdkFlashUnitFirstGeneration::sendAudio(size_t len, const uint8_t* data) {
    if (!hasXStatus()) {
        return StatusSizeDiffersProperty;
    }
    return sendXStatus(kXAudio, isAudioOn(firstByte(len, data)) ? kXAudio : 0);
}

int32_t SdkFlashUnitFirstGeneration::sendChargeMode(size_t len, const uint8_t* data) {
    if (!hasXStatus()) {
        return StatusSizeDiffersProperty;
    }
    return sendXStatus(kXCharge, isChargeModeOn(firstByte(len, data)) ? kXCharge : 0);
}

int32_t SdkFlashUnitFirstGeneration::sendPhotocellMode(size_t len, const uint8_t* data) {
    if (!hasXStatus()) {
        return StatusSizeDiffersProperty;
    }
    return sendXStatus(kXPhotocell, isPhotocellOn(firstByte(len, data)) ? kXPhotocell : 0);
}

int32_t SdkFlashUnitFirstGeneration::sendModLampStatus(size_t len, const uint8_t* data) {
    if (!hasXStatus()) {
        return StatusSizeDiffersProperty;
    }
    const uint8_t r0 = firstByte(len, data);
    const uint8_t lampBits = kXModLamp | kXModLampMode;
    if (isProductWithoutModLampStatus()) {
        // These units know only one lamp-on state; switching off is not theirs to take.
        if (!isModLampOnValueOne(r0) && !isModLampActive(r0)) {
            return StatusOk;
        }
        return sendXStatus(lampBits, kXModLampMode);
    }
    uint8_t bits = 0;
    if (isModLampActive(r0)) {
        bits |= kXModLamp;
    }
    if (isModLampOnValueOne(r0)) {
        bits |= kXModLampMode;
    }
    return sendXStatus(lampBits, bits);
}

int32_t SdkFlashUnitFirstGeneration::sendUnitStandby(size_t len, const uint8_t* data) {
    if (!hasYStatus()) {
        return StatusSizeDiffersProperty;
    }
    const uint8_t bits = isStandbyOn(firstByte(len, data)) ? kYStandby : 0;
    return sendLetter(kLetterY, withBits(packFirstGenStandbyByte(), kYStandby, bits));
}

int32_t SdkFlashUnitFirstGeneration::sendFlashPowerFStop(size_t len, const uint8_t* data) {
    return sendLetter(kLetterP, hasRequest(len, data) ? data[0] : 1);
}

int32_t SdkFlashUnitFirstGeneration::sendModLampPowerFStop(size_t len, const uint8_t* data) {
    return sendLetter(kLetterM, hasRequest(len, data) ? data[0] : 1);
}

int32_t SdkFlashUnitFirstGeneration::sendHeadStatus(size_t len, const uint8_t* data) {
    const uint8_t argument =
        hasRequest(len, data) ? static_cast<uint8_t>(1 | static_cast<uint8_t>(data[0] << 1)) : 1;
    return sendLetter(kLetterH, argument);
}

int32_t SdkFlashUnitFirstGeneration::sendFriendlyName(size_t, const uint8_t*) {
    return StatusItemNotSupported; // the unit keeps no name that could be written
}

} // namespace iotSdk

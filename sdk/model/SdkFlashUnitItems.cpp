// The unit's item operations: byte readers, the encoders that turn a requested value into a
// radio payload, the queries, the packed status bytes and the power arithmetic of units with
// two flash outlets.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "sdk/base/ItemSize.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkFStop.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/SdkUnitRadio.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

namespace {

// Byte i of a value of length bytes; 0 past its end, so an encoder never reads past the buffer
// it was given.
uint8_t byteAt(size_t length, const uint8_t* data, size_t i) {
    return data != nullptr && i < length ? data[i] : 0;
}

// 8-bit sums and differences that stop at the ends of the byte instead of wrapping: an outlet
// power below 0 is 0, not 250-odd tenths of a stop.
uint8_t addClamped(uint8_t value, uint8_t amount) {
    return static_cast<uint8_t>(std::min<int>(value + amount, 0xFF));
}
uint8_t subtractClamped(uint8_t value, uint8_t amount) {
    return static_cast<uint8_t>(std::max<int>(value - amount, 0));
}

// Nearest whole tenth of a stop of a power in energy units, held to one byte; an energy with no
// finite power (zero or negative) gives 0.
uint8_t roundedFStop(double energy) {
    const double tenths = fStopFromValue(energy);
    if (!std::isfinite(tenths)) {
        return 0;
    }
    const double rounded = std::round(tenths);
    if (rounded <= 0.0) {
        return 0;
    }
    if (rounded >= 255.0) {
        return 0xFF;
    }
    return static_cast<uint8_t>(rounded);
}

constexpr uint8_t kProductHeadStatusFirstA = 60;
constexpr uint8_t kProductHeadStatusFirstB = 70;

} // namespace

// ---- byte readers ----

uint8_t SdkFlashUnit::reportedByte(uint64_t item, size_t i) {
    if (accessor == nullptr) {
        return 0;
    }
    size_t size = 0;
    const uint8_t* data = nullptr;
    accessor->getValue(item, &size, &data);
    const uint8_t b = byteAt(size, data, i);
    accessor->releaseValue(item);
    return b;
}

uint8_t SdkFlashUnit::requestedByte(uint64_t item, size_t i) {
    if (accessor == nullptr) {
        return 0;
    }
    size_t size = 0;
    const uint8_t* data = nullptr;
    accessor->getRequest(item, &size, &data);
    const uint8_t b = byteAt(size, data, i);
    accessor->releaseRequest(item);
    return b;
}

uint8_t SdkFlashUnit::currentByte(uint64_t item, size_t i) {
    const Slot* slot = item < slots.size() ? slots[item] : nullptr;
    const bool outstanding =
        slot != nullptr && slot->writeCount.load() != slot->confirmedCount.load();
    return outstanding ? requestedByte(item, i) : reportedByte(item, i);
}

// ---- bit tests ----

bool SdkFlashUnit::isAudioOn(uint8_t b) { return (b & 1) != 0; }
bool SdkFlashUnit::isAutoOffOn(uint8_t b) { return (b & 1) != 0; }
bool SdkFlashUnit::isStandbyOn(uint8_t b) { return (b & 1) != 0; }
bool SdkFlashUnit::isChargeModeOn(uint8_t b) { return (b & 3) != 0; }
bool SdkFlashUnit::isPhotocellOn(uint8_t b) { return b != 0; }
bool SdkFlashUnit::isModLampActive(uint8_t b) { return (b & 1) != 0 && (b & 0x0F) != 1; }
bool SdkFlashUnit::isModLampOnValueOne(uint8_t b) { return (b & 0x0F) == 1; }

bool SdkFlashUnit::readsHeadStatusFirstByte() {
    const uint8_t product = getFlag(UnitAttribute::ProductId);
    return product == kProductHeadStatusFirstA || product == kProductHeadStatusFirstB;
}

// ---- queries ----

void SdkFlashUnit::queryItem(uint64_t item) {
    SdkUnitRadio* radio = context->unitRadio;
    if (radio == nullptr) {
        return;
    }
    if (item == UnitItem::FriendlyName && !isSupported(UnitItem::FriendlyName)) {
        // Units without the name command keep their name in EEPROM.
        if (getFlag(UnitAttribute::RadioKind) != RadioKind::FirstGeneration &&
            isSupported(UnitItem::EepromWrite)) {
            radio->queryFriendlyName(this, item);
        }
        return;
    }
    radio->queryItem(this, item);
}

// ---- encoders ----

namespace {

uint8_t parameterBit(SdkContext* context) {
    return context->unitRadio != nullptr ? context->unitRadio->option(ModuleOption::KvtxCmdPadding)
                                         : 0;
}

int32_t sendItemOf(SdkContext* context, SdkFlashUnit* unit, uint64_t item, size_t length,
                   const uint8_t* data) {
    if (context->unitRadio == nullptr) {
        return StatusTransportNotOpen;
    }
    return context->unitRadio->sendItem(unit, item, length, data);
}

// One payload byte: value byte 0 with the parameter bit.
int32_t sendSimple(SdkContext* context, SdkFlashUnit* unit, uint64_t item, size_t len,
                   const uint8_t* data) {
    const uint8_t payload = static_cast<uint8_t>(byteAt(len, data, 0) | parameterBit(context));
    return sendItemOf(context, unit, item, 1, &payload);
}

} // namespace

int32_t SdkFlashUnit::sendAudio(size_t len, const uint8_t* data) {
    return sendSimple(context, this, UnitItem::Audio, len, data);
}

int32_t SdkFlashUnit::sendChargeMode(size_t len, const uint8_t* data) {
    return sendSimple(context, this, UnitItem::ChargeMode, len, data);
}

int32_t SdkFlashUnit::sendHeadStatus(size_t len, const uint8_t* data) {
    return sendSimple(context, this, UnitItem::HeadStatus, len, data);
}

int32_t SdkFlashUnit::sendModLampPowerPercentage(size_t len, const uint8_t* data) {
    return sendSimple(context, this, UnitItem::ModLampPercentage, len, data);
}

int32_t SdkFlashUnit::sendAutoOff(size_t len, const uint8_t* data) {
    return sendSimple(context, this, UnitItem::AutoOff, len, data);
}

int32_t SdkFlashUnit::sendGroup(size_t len, const uint8_t* data) {
    // The group goes as it is stored, without the parameter bit.
    return sendItemOf(context, this, UnitItem::Group, len, data);
}

int32_t SdkFlashUnit::sendTrigger() {
    const uint8_t payload = 0;
    return sendItemOf(context, this, UnitItem::Trigger, 1, &payload);
}

int32_t SdkFlashUnit::sendFlashMode(size_t len, const uint8_t* data) {
    // Eleven value bytes in ten: the mode and the second 3-bit setting share the first byte.
    const uint8_t p = parameterBit(context);
    auto r = [len, data](size_t i) { return byteAt(len, data, i); };
    const std::array<uint8_t, 10> payload = {
        static_cast<uint8_t>(r(0) | static_cast<uint8_t>(r(1) << 3) | p),
        static_cast<uint8_t>(r(2) | p),
        static_cast<uint8_t>(r(3) | p),
        static_cast<uint8_t>(r(4) | p),
        r(5),
        static_cast<uint8_t>(r(6) | p),
        r(7),
        static_cast<uint8_t>(r(8) | p),
        static_cast<uint8_t>(r(9) | p),
        r(10),
    };
    return sendItemOf(context, this, UnitItem::FlashMode, payload.size(), payload.data());
}

int32_t SdkFlashUnit::sendFlashPowerFStop(size_t len, const uint8_t* data) {
    const uint8_t p = parameterBit(context);
    const uint8_t headStatus = currentByte(UnitItem::HeadStatus, 0);
    const uint8_t distribution = currentByte(UnitItem::FlashMode, 1);
    const uint8_t family = getFlag(UnitAttribute::Family);
    const uint8_t r0 = byteAt(len, data, 0);
    if (family == 5 && headStatus == 3) {
        // Both outlets on: the unit takes the two outlet powers.
        const std::array<uint8_t, 3> payload = {0, static_cast<uint8_t>(byteAt(len, data, 1) | p),
                                                static_cast<uint8_t>(byteAt(len, data, 2) | p)};
        return sendItemOf(context, this, UnitItem::FlashPower, payload.size(), payload.data());
    }
    uint8_t power = r0;
    if (family == 3 && headStatus == 2) {
        // Outlet B alone: the unit expects the power raised by the distribution's offset.
        power = addClamped(r0, distribution == 1 ? 10 : 16);
    }
    const uint8_t payload = static_cast<uint8_t>(power | p);
    return sendItemOf(context, this, UnitItem::FlashPower, 1, &payload);
}

int32_t SdkFlashUnit::sendModLampPowerFStop(size_t len, const uint8_t* data) {
    // A lamp power of 0 goes without the parameter bit.
    const uint8_t p = parameterBit(context);
    auto mark = [p](uint8_t b) { return b != 0 ? static_cast<uint8_t>(b | p) : uint8_t{0}; };
    const std::array<uint8_t, 2> payload = {mark(byteAt(len, data, 0)), mark(byteAt(len, data, 1))};
    return sendItemOf(context, this, UnitItem::ModLampPower, payload.size(), payload.data());
}

int32_t SdkFlashUnit::sendModLampStatus(size_t len, const uint8_t* data) {
    // The unit takes both status bytes; a missing second byte is taken from its last report.
    const uint8_t p = parameterBit(context);
    const uint8_t r1 = byteAt(len, data, 1);
    uint8_t second = 0;
    if (len > 1 && r1 != 0) {
        second = static_cast<uint8_t>(r1 | p);
    } else if (accessor != nullptr && !accessor->isValueUnset(UnitItem::ModLampStatus)) {
        second = static_cast<uint8_t>(reportedByte(UnitItem::ModLampStatus, 1) | p);
    } else {
        return StatusSizeDiffersProperty;
    }
    const std::array<uint8_t, 2> payload = {static_cast<uint8_t>(byteAt(len, data, 0) | p), second};
    return sendItemOf(context, this, UnitItem::ModLampStatus, payload.size(), payload.data());
}

int32_t SdkFlashUnit::sendPhotocellMode(size_t len, const uint8_t* data) {
    const uint8_t r0 = byteAt(len, data, 0);
    const uint8_t r1 = byteAt(len, data, 1);
    uint8_t payload = parameterBit(context);
    if (r0 != 0 && r1 != 0) {
        payload |= 2;
    } else if (r0 != 0) {
        payload |= 1;
    }
    return sendItemOf(context, this, UnitItem::Photocell, 1, &payload);
}

int32_t SdkFlashUnit::sendTarvexStatus(size_t len, const uint8_t* data) {
    // The flag byte of the value: 0 clears the flag (0x40), 1 sets it (0x80).
    uint8_t payload = 0;
    if (len > kRadioStatusFlagByte && data != nullptr) {
        const uint8_t flag = data[kRadioStatusFlagByte];
        if (flag == 0) {
            payload = 0x40;
        }
        if (flag == 1) {
            payload |= 0x80;
        }
    }
    return sendItemOf(context, this, UnitItem::RadioStatus, 1, &payload);
}

int32_t SdkFlashUnit::sendUnitStandby(size_t len, const uint8_t* data) {
    const uint8_t r0 = byteAt(len, data, 0);
    if (isSupported(UnitItem::Standby)) {
        const uint8_t payload = static_cast<uint8_t>(r0 | parameterBit(context));
        return sendItemOf(context, this, UnitItem::Standby, 1, &payload);
    }
    // The older command carries the whole status in four packed bytes; its standby bit is
    // the newly requested one.
    const uint8_t standbyAutoOff =
        static_cast<uint8_t>((packStandbyAutoOffByte() & ~0x02) | ((r0 & 1) << 1));
    const std::array<uint8_t, 4> payload = {packCellAudioChargeByte(), packModLampStatusByte(),
                                            packGroupByte(), standbyAutoOff};
    return sendItemOf(context, this, UnitItem::OldStandby, payload.size(), payload.data());
}

int32_t SdkFlashUnit::sendFriendlyName(size_t len, const uint8_t* data) {
    SdkUnitRadio* radio = context->unitRadio;
    if (radio == nullptr) {
        return StatusTransportNotOpen;
    }
    if (data == nullptr) {
        len = 0;
    }
    if (isSupported(UnitItem::FriendlyName)) {
        return radio->writeItem(this, UnitItem::FriendlyName, len, data);
    }
    if (getFlag(UnitAttribute::RadioKind) != RadioKind::FirstGeneration &&
        isSupported(UnitItem::EepromWrite)) {
        return radio->writeFriendlyName(this, UnitItem::EepromWrite, len, data);
    }
    return StatusItemNotSupported;
}

void SdkFlashUnit::sendAddress() {
    const std::array<uint8_t, 3> payload = {
        0x61, static_cast<uint8_t>(getFlag(UnitAttribute::RadioId) * 2 + 1), 0x00};
    if (context->unitRadio != nullptr) {
        context->unitRadio->sendToUnit(this, UnitItem::Address, payload.size(), payload.data());
    }
    addressWanted += 1;
}

void SdkFlashUnit::sendRestart() {
    const std::array<uint8_t, 3> payload = {0x47, 0x40, 0x00};
    if (context->unitRadio != nullptr) {
        context->unitRadio->sendToUnit(this, UnitItem::Restart, payload.size(), payload.data());
    }
    restartWanted += 1;
}

// ---- packed status bytes (from current values; bit 7 always set) ----

uint8_t SdkFlashUnit::packCellAudioChargeByte() {
    return static_cast<uint8_t>(0x80 | (currentByte(UnitItem::Photocell, 0) & 3) |
                                ((currentByte(UnitItem::Audio, 0) & 1) << 3) |
                                ((currentByte(UnitItem::ChargeMode, 0) & 3) << 4));
}

uint8_t SdkFlashUnit::packModLampStatusByte() {
    return static_cast<uint8_t>(0x80 | currentByte(UnitItem::ModLampStatus, 0));
}

uint8_t SdkFlashUnit::packGroupByte() {
    return static_cast<uint8_t>(0x80 | ((currentByte(UnitItem::Group, 0) - 1) & 7));
}

uint8_t SdkFlashUnit::packStandbyAutoOffByte() {
    return static_cast<uint8_t>(0x80 | ((currentByte(UnitItem::Standby, 0) & 1) << 1) |
                                ((currentByte(UnitItem::AutoOff, 0) & 1) << 2));
}

uint8_t SdkFlashUnit::packFirstGenStandbyByte() { return 0; }

// ---- power arithmetic ----

void SdkFlashUnit::splitPowerToOutlets(uint8_t* value, uint8_t power) {
    if (value == nullptr) {
        return;
    }
    uint8_t distribution = reportedByte(UnitItem::FlashMode, 1);
    if (distribution == 0) {
        distribution = 2;
    }
    const uint8_t headStatus =
        reportedByte(UnitItem::HeadStatus, readsHeadStatusFirstByte() ? 0 : 1);
    const bool outletA = headStatus == 1 || headStatus == 3;
    const bool outletB = headStatus == 2 || headStatus == 3;
    if (distribution != 1 && distribution != 2) {
        return;
    }
    if (outletA && outletB) {
        if (distribution == 1) {
            value[1] = subtractClamped(power, 10);
            value[2] = subtractClamped(power, 10);
        } else {
            value[1] = subtractClamped(power, 6);
            value[2] = subtractClamped(power, 16);
        }
    } else if (outletA) {
        value[1] = power;
        value[2] = 0;
    } else if (outletB) {
        value[1] = 0;
        value[2] = power;
    } else {
        value[1] = 0;
        value[2] = 0;
    }
}

double SdkFlashUnit::clampOutletEnergy(double energy) {
    const double low = getFlag(UnitAttribute::MinFlashPower);
    const double high = getFlag(UnitAttribute::MaxFlashPower);
    const double lowest = valueFromFStop(low);
    const double highest = valueFromFStop(high - low);
    if (lowest > energy) {
        return lowest;
    }
    if (energy > highest) {
        return highest;
    }
    return energy;
}

double SdkFlashUnit::clampTotalEnergy(double energy) {
    const double lowest = 2.0 * valueFromFStop(getFlag(UnitAttribute::MinFlashPower));
    const double highest = valueFromFStop(getFlag(UnitAttribute::MaxFlashPower));
    if (lowest > energy) {
        return lowest;
    }
    if (energy > highest) {
        return highest;
    }
    return energy;
}

void SdkFlashUnit::combineOutletPowers(uint8_t* out, uint8_t powerA, uint8_t powerB) {
    // out: outlet A, outlet B, total (the caller orders them into a flash power value).
    if (out == nullptr) {
        return;
    }
    const double energyA = clampOutletEnergy(valueFromFStop(powerA));
    const double energyB = clampOutletEnergy(valueFromFStop(powerB));
    const double total = clampTotalEnergy(energyA + energyB);
    out[1] = roundedFStop(energyB);
    out[2] = roundedFStop(total);
    out[0] = roundedFStop(total - valueFromFStop(out[1]));
}

void SdkFlashUnit::clampModLampPowers(uint8_t* first, uint8_t* second) {
    const uint8_t low = getFlag(UnitAttribute::MinModLampPower);
    const uint8_t high = getFlag(UnitAttribute::MaxModLampPower);
    auto clamp = [low, high](uint8_t b) { return std::max(low, std::min(high, b)); };
    if (first != nullptr) {
        *first = clamp(*first);
    }
    if (second != nullptr) {
        *second = clamp(*second);
    }
}

} // namespace iotSdk

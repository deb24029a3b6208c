#include "sdk/protocol/FirstGenReport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sdk/base/SdkContext.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/SdkFlashUnitFirstGeneration.h"
#include "sdk/protocol/AnswerParse.h"
#include "sdk/protocol/SdkTarvexModule.h"

namespace iotSdk {

namespace {

constexpr uint8_t kLastCode = 0x47;
constexpr size_t kLettersPosition = 3;
constexpr size_t kMaxNamePairs = 12;
constexpr size_t kNotALetter = SIZE_MAX;
// The status bytes' bit tests are the first-generation unit's.
using StatusBits = SdkFlashUnitFirstGeneration;

uint8_t oneIf(bool set) { return static_cast<uint8_t>(set ? 1 : 0); }

size_t letterArguments(uint8_t letter) {
    switch (letter) {
    case 'F':
    case 'H':
    case 'I':
    case 'M':
    case 'P':
    case 'X':
    case 'Y':
    case 'h':
    case 't':
        return 1;
    case 'f':
    case 'p':
        return 3;
    case 'S':
        return 0; // pairs to the end, handled apart
    default:
        return kNotALetter;
    }
}

// The name of an "S" block: one byte from each pair of nibbles that follows the letter at i.
void storeName(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t name[kMaxNamePairs] = {};
    size_t pairs = 0;
    size_t k = i + 1;
    while (pairs < kMaxNamePairs && k + 1 < p.length) {
        name[pairs++] = static_cast<uint8_t>(((p.bytes[k] & 0x0F) << 4) | (p.bytes[k + 1] & 0x0F));
        k += 2;
    }
    if (pairs > 0) {
        unit->setValue(UnitItem::FriendlyName, pairs, name);
    }
}

// The values of a letter whose argument bytes all lie inside the frame.
void storeLetter(const AnswerParse& p, SdkFlashUnit* unit, uint8_t letter, size_t i) {
    const uint8_t a = p.at(i + 1);
    switch (letter) {
    case 'H':
        AnswerParse::store(unit, UnitItem::HeadStatus, {static_cast<uint8_t>(a >> 1), 3});
        break;
    case 'M':
        AnswerParse::store(unit, UnitItem::ModLampPower, {a});
        break;
    case 'P':
        AnswerParse::store(unit, UnitItem::FlashPower, {a});
        break;
    case 'X': {
        if (unit->currentByte(UnitItem::Standby, 0) == 0 &&
            unit->reportedByte(UnitItem::Standby, 0) == 0) {
            AnswerParse::store(unit, UnitItem::Photocell,
                               {oneIf(StatusBits::firstGenPhotocellBit(a))});
            AnswerParse::store(unit, UnitItem::Audio, {oneIf(StatusBits::firstGenAudioBit(a))});
            uint8_t lamp =
                static_cast<uint8_t>(unit->reportedByte(UnitItem::ModLampStatus, 0) & 0x7E);
            if (StatusBits::firstGenModLampBit(a)) {
                lamp = 3;
            } else if (StatusBits::firstGenModLampModeBit(a)) {
                lamp = 1;
            }
            AnswerParse::store(unit, UnitItem::ModLampStatus, {lamp});
        }
        AnswerParse::store(unit, UnitItem::ChargeMode, {oneIf(StatusBits::firstGenChargeBit(a))});
        break;
    }
    case 'Y':
        AnswerParse::store(unit, UnitItem::Standby, {oneIf(StatusBits::firstGenStandbyBit(a))});
        AnswerParse::store(unit, UnitItem::AutoOff, {oneIf(StatusBits::firstGenAutoOffBit(a))});
        break;
    case 'f': {
        const int b3 = static_cast<int>(p.bytes[i + 3]) - 1;
        AnswerParse::store(unit, UnitItem::FlashCount,
                           {static_cast<uint8_t>(p.bytes[i + 1] - 1),
                            static_cast<uint8_t>(p.bytes[i + 2] - 1),
                            static_cast<uint8_t>(b3 % 100),
                            static_cast<uint8_t>(static_cast<int>(std::floor(b3 / 100.0)))});
        break;
    }
    case 'h':
        AnswerParse::store(
            unit, UnitItem::HeadStatus,
            {unit->reportedByte(UnitItem::HeadStatus, 0), static_cast<uint8_t>(a >> 1)});
        break;
    default:
        break; // F, I, p, t carry nothing the SDK keeps
    }
}

} // namespace

void FirstGenReport::decode(const AnswerParse& p) {
    const uint8_t id = p.module->protocol0.idFromAddress(p.bytes[2]);
    auto& units = p.module->context->unitsById;
    auto found = units.find(id);
    if (found == units.end() || found->second == nullptr) {
        p.listenWhileDeadlineRuns();
        return;
    }
    SdkFlashUnit* unit = found->second;
    uint32_t count = 0;
    uint8_t lastCode = 0;
    size_t i = kLettersPosition;
    while (i < p.length) {
        lastCode = 0;
        const uint8_t letter = p.bytes[i];
        const size_t arguments = letterArguments(letter);
        if (arguments == kNotALetter) {
            ++i;
            continue;
        }
        lastCode = kLastCode;
        ++count;
        if (letter == 'S') {
            storeName(p, unit, i);
            break; // the rest of the frame is not parsed
        }
        if (letter == 'P') {
            const uint8_t state = unit->getFlag(UnitAttribute::LinkState);
            if (state == LinkState::AddressPending || state == LinkState::AddressFailed) {
                unit->setFlag(UnitAttribute::LinkState, LinkState::RestartPending);
            }
        }
        if (i + arguments < p.length) {
            storeLetter(p, unit, letter, i);
        }
        i += 1 + arguments;
    }
    p.finishReport(unit, count, lastCode);
}

} // namespace iotSdk

/*
 * Gives a unit a second way to be addressed, by a one-byte radio id followed by a letter and an
 * argument. hear() sorts payloads by their first byte: scans to everyone, frames to the three-byte
 * address, which go to takeAddressFrame(), and letter frames, which end in takeLetter() or
 * letterReport(). The letters pack and unpack the value array inherited from SimFlashUnit, so both
 * classes see the same settings. Two ids are kept, letterId for letter frames and the inherited
 * radioId for scan answers, and a restart brings them together.
 */
#include "sim/studio/SimFlashUnitFirstGeneration.h"

#include <algorithm>
#include <array>

#include "sim/studio/SimUnitCodes.h"

namespace iotSdk::sim {

namespace {

// The items whose values the letter frames carry.
constexpr int32_t kItemAudio = 0;
constexpr int32_t kItemCharge = 1;
constexpr int32_t kItemPower = 3;
constexpr int32_t kItemHead = 6;
constexpr int32_t kItemLampPower = 7;
constexpr int32_t kItemLampStatus = 9;
constexpr int32_t kItemPhotocell = 10;
constexpr int32_t kItemAutoOff = 14;

constexpr uint8_t kRestartArgument = 0x40;
constexpr uint8_t kSummaryArgument = 0x01;
// Bits of the X and Y status bytes; bit 0 is always set.
constexpr uint8_t kXPhotocell = 0x02;
constexpr uint8_t kXAudio = 0x04;
constexpr uint8_t kXLampActive = 0x08;
constexpr uint8_t kXLampOne = 0x10;
constexpr uint8_t kXCharge = 0x20;
constexpr uint8_t kYStandby = 0x02;
constexpr uint8_t kYAutoOff = 0x04;

} // namespace

// Both ids start out equal, taken from the scenario entry.
SimFlashUnitFirstGeneration::SimFlashUnitFirstGeneration(const SimScenarioUnit& entry,
                                                         const SimProduct& product,
                                                         int32_t studioChannel)
    : SimFlashUnit(entry, product, studioChannel),
      letterId(entry.radioId),
      takesAddress(entry.takesAddress),
      returnsAfterRestart(entry.returnsAfterRestart) {}

// One letter can set several items with a single byte, so one refused item is enough to turn the
// whole letter down.
bool SimFlashUnitFirstGeneration::refusesAny(const std::vector<int32_t>& items) const {
    return std::any_of(items.begin(), items.end(),
                       [this](int32_t item) { return refused.count(item) != 0; });
}

uint8_t SimFlashUnitFirstGeneration::xStatus() const {
    const uint8_t lamp = values[kItemLampStatus][0];
    uint8_t x = 0x01;
    x |= values[kItemPhotocell][0] != 0 ? kXPhotocell : 0;
    x |= (values[kItemAudio][0] & 1) != 0 ? kXAudio : 0;
    // The lamp bits are exclusive: a low nibble of 1 sets kXLampOne, any other odd value such as 3
    // sets kXLampActive, and even values set neither. With photocell and audio on, lamp status 3
    // and charge mode 0, the byte is 0x0F.
    if ((lamp & 1) != 0) {
        x |= (lamp & 0x0F) == 1 ? kXLampOne : kXLampActive;
    }
    x |= (values[kItemCharge][0] & 3) != 0 ? kXCharge : 0;
    return x;
}

uint8_t SimFlashUnitFirstGeneration::yStatus() const {
    uint8_t y = 0x01;
    y |= (values[kItemStandby][0] & 1) != 0 ? kYStandby : 0;
    y |= (values[kItemAutoOff][0] & 1) != 0 ? kYAutoOff : 0;
    return y;
}

// Builds letter and value pairs behind the id byte. An unsupported letter is left out, while X and
// Y appear as soon as one of their items is supported.
std::vector<uint8_t> SimFlashUnitFirstGeneration::letterReport(uint8_t idByte) const {
    std::vector<uint8_t> report = {idByte};
    if (supports(kItemPower)) {
        report.insert(report.end(), {'P', values[kItemPower][0]});
    }
    if (supports(kItemLampPower)) {
        report.insert(report.end(), {'M', values[kItemLampPower][0]});
    }
    if (supports(kItemHead)) {
        // The head status travels one bit up, so 1 goes out as 2; takeLetter() shifts it back
        // down.
        report.insert(report.end(), {'H', static_cast<uint8_t>(values[kItemHead][0] << 1)});
    }
    if (supports(kItemAudio) || supports(kItemCharge) || supports(kItemLampStatus) ||
        supports(kItemPhotocell)) {
        report.insert(report.end(), {'X', xStatus()});
    }
    if (supports(kItemStandby) || supports(kItemAutoOff)) {
        report.insert(report.end(), {'Y', yStatus()});
    }
    if (supports(kItemFlashCount)) {
        // Each base-100 digit plus one; the upper two share the last byte, as far as it holds.
        const std::vector<uint8_t> digits = value(kItemFlashCount);
        // A count of 1234567 has the digits 67, 45, 23, 1 and goes out as 68, 46, 124. From
        // 2540000 flashes on, the last byte stays at 0xFF.
        const int upper = std::min(digits[2] + 100 * digits[3] + 1, 0xFF);
        report.insert(report.end(),
                      {'f', static_cast<uint8_t>(digits[0] + 1),
                       static_cast<uint8_t>(digits[1] + 1), static_cast<uint8_t>(upper)});
    }
    return report;
}

namespace {

// The items a letter command sets.
std::vector<int32_t> itemsOfLetter(uint8_t letter) {
    switch (letter) {
    case 'X':
        return {kItemAudio, kItemCharge, kItemLampStatus, kItemPhotocell};
    case 'Y':
        return {kItemStandby, kItemAutoOff};
    case 'P':
        return {kItemPower};
    case 'M':
        return {kItemLampPower};
    case 'H':
        return {kItemHead};
    default:
        return {};
    }
}

} // namespace

// A letter counts as one write, taken or refused, however many items it sets. An unknown letter
// changes neither counter.
void SimFlashUnitFirstGeneration::takeLetter(uint8_t letter, uint8_t argument) {
    const std::vector<int32_t> items = itemsOfLetter(letter);
    if (items.empty()) {
        return;
    }
    if (refusesAny(items)) {
        ++writesRefused;
        return;
    }
    switch (letter) {
    case 'X':
        // X replaces all four items at once, so a clear bit switches its item off. The byte has no
        // bit for the second photocell mode, which is why that flag is cleared.
        values[kItemPhotocell][0] = (argument & kXPhotocell) != 0 ? 1 : 0;
        values[kItemPhotocell][1] = 0;
        values[kItemAudio][0] = (argument & kXAudio) != 0 ? 1 : 0;
        // The active bit wins when both lamp bits are set. The stored 3 and 1 are the values
        // xStatus() turns back into the same bits.
        values[kItemLampStatus][0] = (argument & kXLampActive) != 0 ? 3
                                     : (argument & kXLampOne) != 0  ? 1
                                                                    : 0;
        values[kItemCharge][0] = (argument & kXCharge) != 0 ? 1 : 0;
        break;
    case 'Y':
        values[kItemStandby][0] = (argument & kYStandby) != 0 ? 1 : 0;
        values[kItemAutoOff][0] = (argument & kYAutoOff) != 0 ? 1 : 0;
        break;
    case 'P':
        values[kItemPower][0] = argument;
        break;
    case 'M':
        values[kItemLampPower][0] = argument;
        break;
    case 'H':
        values[kItemHead][0] = static_cast<uint8_t>(argument >> 1);
        break;
    default:
        break;
    }
    ++writesTaken;
}

void SimFlashUnitFirstGeneration::takeAddressFrame(uint8_t command, const uint8_t* args,
                                                   const SimCodeTable& codes) {
    if (command == codes.option(kItemAddress)) {
        // "a", then the new id twice plus one.
        if (takesAddress) {
            // The low bit falls away, so an argument of 11 gives id 5. The inherited radioId is
            // left alone until the restart.
            letterId = static_cast<uint8_t>(args[0] >> 1);
            ++writesTaken;
        }
    } else if (command == codes.option(kItemRestart) && args[0] == kRestartArgument) {
        // After the restart the unit announces the id it was given.
        if (returnsAfterRestart) {
            radioId = letterId;
        } else {
            // Nothing in this class clears the flag again, so the unit stays deaf, to scans as
            // well.
            gone = true;
        }
    } else if (command == codes.option(kItemTrigger) && supports(kItemTrigger) && args[0] == 0) {
        fire();
    }
}

std::vector<uint8_t> SimFlashUnitFirstGeneration::hear(const uint8_t* payload, size_t length,
                                                       const SimCodeTable& codes) {
    if (gone || length < 2) {
        return {};
    }
    std::array<uint8_t, 64> frame{};
    // The copy stops at 64 bytes and the rest stays zero, so a short address frame can be read up
    // to its arguments.
    std::copy(payload, payload + std::min(length, frame.size()), frame.begin());
    if (frame[0] == codes.option(kToAll)) {
        if (frame[1] == codes.option(kItemScan)) {
            return answer(scanAnswer(codes));
        }
        return {};
    }
    // Tested before the letter id, so an id byte equal to this code would be read as an address
    // frame.
    if (frame[0] == codes.option(kToOne)) {
        if (frame[1] == addressBytes[0] && frame[2] == addressBytes[1] &&
            frame[3] == addressBytes[2]) {
            takeAddressFrame(frame[4], frame.data() + 5, codes);
        }
        return {};
    }
    // Letter frames carry the id with the padding bit set, and the letter report opens with the
    // same byte.
    const auto idByte = static_cast<uint8_t>(letterId | codes.option(kPadding));
    if (frame[0] != idByte) {
        return {};
    }
    // G with another argument falls through to takeLetter(), which has no items for it and ignores
    // it.
    if (frame[1] == 'G' && frame[2] == kSummaryArgument) {
        return answer(letterReport(idByte));
    }
    takeLetter(frame[1], frame[2]);
    return {};
}

} // namespace iotSdk::sim

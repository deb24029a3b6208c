/*
 * Turns the radio payloads a simulated unit hears into stored values and report bytes. hear() is
 * the entry: it looks at the lead byte and the address, maps the command to an item through the
 * code table, and then encodes values with appendBlock() or decodes arguments with write(). Both
 * work on one host layout, the values array, where the constructor, setValue() and write() keep
 * each vector at its fixed size so that bytes can be indexed without checks. The flash count is
 * the exception: it lives as a number and becomes digits in value(). Reports leave through
 * answer(), which applies silence and counts them.
 */
#include "sim/studio/SimFlashUnit.h"

#include <algorithm>

#include "sim/studio/SimUnitCodes.h"
#include "wire/BridgeCommand.h"

namespace iotSdk::sim {

namespace {

// Upper channel byte by channel index. No entry minus 8 equals another entry, so channelIndexOf()
// can accept both forms of a channel without confusing two of them; a new entry has to keep that
// true.
constexpr std::array<uint8_t, 20> kChannelTable = {56, 58, 60, 62, 69, 71, 73, 75, 78, 49,
                                                   44, 39, 34, 29, 24, 19, 14, 10, 7,  4};
// Bytes per item in the host layout. write() and appendBlock() index up to these sizes unchecked,
// for example byte 10 of item 2, so shrinking an entry means changing their cases too.
constexpr size_t kItemSizes[SimFlashUnit::kValueItems] = {1, 1, 11, 3, 16, 1, 6, 2,
                                                          1, 2, 2,  2, 3,  4, 3};
constexpr uint8_t kReportMarker = 0xF9;
constexpr size_t kNameLength = 16;

// Start value of an item the scenario leaves out. The item must be 0-14, since it indexes the size
// table directly; items without a case stay all zero.
std::vector<uint8_t> defaultValue(int32_t item, const SimProduct& product) {
    std::vector<uint8_t> value(kItemSizes[item], 0);
    switch (item) {
    case 0: // audio on
        value[0] = 1;
        break;
    case 3: // flash power in the middle of the product's range
        // The cast drops a half: a range of 1 to 8 gives 4.
        value[0] = static_cast<uint8_t>((product.flashPowerMin + product.flashPowerMax) / 2);
        break;
    case kItemName: {
        // Bytes after a short name stay 0xFF, as in names the scenario gives: a 5-byte name is
        // followed by eleven of them. Longer names are cut at 16 bytes.
        std::fill(value.begin(), value.end(), 0xFF);
        std::copy(product.name.begin(),
                  product.name.begin() +
                      static_cast<std::ptrdiff_t>(std::min(product.name.size(), kNameLength)),
                  value.begin());
        break;
    }
    case kItemGroup:
        value[0] = 1;
        break;
    case 6: // head fitted, outlet A on
        value[0] = 1;
        value[1] = 1;
        break;
    case 7:
        value[0] = value[1] =
            static_cast<uint8_t>((product.lampPowerMin + product.lampPowerMax) / 2);
        break;
    case 8:
        value[0] = 50;
        break;
    default:
        break;
    }
    return value;
}

} // namespace

// A negative channel in the entry means the studio's channel. The combined firmware version is
// worked out once here, and supports() later uses it to pick the product's item list.
SimFlashUnit::SimFlashUnit(const SimScenarioUnit& entry, const SimProduct& product,
                           int32_t studioChannel)
    : silent(entry.silent),
      refused(entry.refused),
      addressBytes(entry.address),
      product(product),
      firmwareVersion(SimCodeTable::firmwareVersion(entry.firmwareMajor, entry.firmwareMinor)),
      firmwareMajor(entry.firmwareMajor),
      firmwareMinor(entry.firmwareMinor),
      radioId(entry.radioId),
      channel(entry.channel >= 0 ? entry.channel : studioChannel),
      flashCount(entry.hasFlashCount ? entry.flashCount : 0) {
    // A value from the scenario wins over the default, and the resize holds either one to the
    // item's size. Item 13 gets a vector too, but value() answers for it from flashCount.
    for (int32_t item = 0; item < kValueItems; ++item) {
        const auto given = entry.values.find(item);
        values[static_cast<size_t>(item)] =
            given != entry.values.end() ? given->second : defaultValue(item, product);
        values[static_cast<size_t>(item)].resize(kItemSizes[item], 0);
    }
}

uint32_t SimFlashUnit::address() const {
    return (static_cast<uint32_t>(addressBytes[0]) << 16) |
           (static_cast<uint32_t>(addressBytes[1]) << 8) | addressBytes[2];
}

uint8_t SimFlashUnit::channelByte() const {
    // The clamp keeps the index inside the table: 25 reads the last entry, -2 the first. Index 4
    // gives 69 for radio kind 1 and 61 for the others.
    const uint8_t upper = kChannelTable[static_cast<size_t>(std::clamp(channel, 0, 19))];
    return product.radioKind == 1 ? upper : static_cast<uint8_t>(upper - 8);
}

int32_t SimFlashUnit::channelIndexOf(uint8_t channelByte) {
    for (size_t index = 0; index < kChannelTable.size(); ++index) {
        // The cast brings the difference back to a byte. For the entry 7 it is 255, where the
        // plain int -1 would match no channel byte.
        if (channelByte == kChannelTable[index] ||
            channelByte == static_cast<uint8_t>(kChannelTable[index] - 8)) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

// The item is narrowed to a byte for the search, so a number outside 0-255 would be mistaken for
// another item. hear() drops negative numbers before it asks.
bool SimFlashUnit::supports(int32_t item) const {
    const std::vector<uint8_t>& items = product.itemsFor(firmwareVersion);
    return std::find(items.begin(), items.end(), static_cast<uint8_t>(item)) != items.end();
}

bool SimFlashUnit::inGroupOf(uint8_t groupCode) const {
    // The code of a mask of several groups (or none) fires every unit; a group's own code its
    // units (group g is bit g - 1 of the mask).
    if (groupCode == triggerGroupCode(0)) {
        return true;
    }
    const uint8_t group = values[kItemGroup][0];
    // The range check has to come before the shift, because group 0 would shift by -1. Group 3
    // asks for the code of mask 4. A unit with a group outside 1-4 fires only on the code for
    // several groups.
    return group >= 1 && group <= 4 && groupCode == triggerGroupCode(1u << (group - 1));
}

// The two counters differ: flashes keeps counting, while flashCount stops at 99999999, the largest
// number four base-100 digits can show.
void SimFlashUnit::fire() {
    ++flashes;
    if (flashCount < 99999999) {
        ++flashCount;
    }
}

std::vector<uint8_t> SimFlashUnit::value(int32_t item) const {
    if (item < 0 || item >= kValueItems) {
        return {};
    }
    if (item == kItemFlashCount) {
        // Four base-100 digits, least significant first.
        std::vector<uint8_t> digits(4);
        // A count of 1234567 gives the digits 67, 45, 23, 1.
        uint32_t rest = flashCount;
        for (uint8_t& digit : digits) {
            digit = static_cast<uint8_t>(rest % 100);
            rest /= 100;
        }
        return digits;
    }
    return values[static_cast<size_t>(item)];
}

// Stores a value directly, past the refused items and the write counters that write() observes.
bool SimFlashUnit::setValue(int32_t item, const std::vector<uint8_t>& bytes) {
    if (item < 0 || item >= kValueItems) {
        return false;
    }
    std::vector<uint8_t> value = bytes;
    // The resize also guarantees the four digits that the flash count loop reads.
    value.resize(kItemSizes[item], 0);
    if (item == kItemFlashCount) {
        flashCount = 0;
        // Runs from digit 3 down to 0; the test happens before the decrement, so the unsigned
        // index never wraps inside the body. The digits 67, 45, 23, 1 build up as 1, 123, 12345,
        // 1234567. Capping each digit at 99 keeps the result within 99999999.
        for (size_t i = 4; i-- > 0;) {
            flashCount = flashCount * 100 + std::min<uint32_t>(value[i], 99);
        }
        return true;
    }
    values[static_cast<size_t>(item)] = value;
    return true;
}

// Last step of a reply. A silent unit returns nothing and does not count the report, but it still
// takes writes and triggers, since those do not pass through here.
std::vector<uint8_t> SimFlashUnit::answer(std::vector<uint8_t> report) {
    if (silent) {
        return {};
    }
    ++answersSent;
    return report;
}

// The radio id travels shifted up by one bit, so id 5 goes out as 10. It has to fit in seven bits,
// or the cast would lose its top bit.
std::vector<uint8_t> SimFlashUnit::scanAnswer(const SimCodeTable& codes) const {
    // Product id, firmware major and minor as 16-bit little-endian fields.
    return {kReportMarker,
            addressBytes[0],
            addressBytes[1],
            addressBytes[2],
            codes.option(kItemScan),
            static_cast<uint8_t>(radioId << 1),
            static_cast<uint8_t>(product.id),
            0x00,
            firmwareMajor,
            0x00,
            firmwareMinor,
            0x00};
}

// Appends the item's code and then its bytes in radio order, the counterpart of write(). Several
// blocks can follow one another in a report, as the summary does.
void SimFlashUnit::appendBlock(std::vector<uint8_t>* report, int32_t item,
                               const SimCodeTable& codes) const {
    const uint8_t bit = codes.option(kPadding);
    // Sets the parameter bit whatever the byte held; plain() in write() clears it again. Bytes
    // pushed without param() go out raw and have to be read back raw.
    const auto param = [bit](uint8_t byte) {
        return static_cast<uint8_t>((byte & static_cast<uint8_t>(~bit)) | bit);
    };
    // The old standby block has no value of its own. It is put together from several items, so v
    // stays empty and its case must not index it.
    const std::vector<uint8_t> v = item == kItemOldStandby ? std::vector<uint8_t>() : value(item);
    report->push_back(codes.option(item));
    switch (item) {
    case 2: // flash mode: ten bytes, the first carrying two settings
        // Two 3-bit settings share this byte: 2 and 3 give 2 + 3 * 8 = 26 before the parameter
        // bit.
        report->push_back(param(static_cast<uint8_t>((v[0] & 7) | ((v[1] & 7) << 3))));
        report->push_back(param(v[2]));
        report->push_back(param(v[3]));
        report->push_back(param(v[4]));
        report->push_back(v[5]);
        report->push_back(param(v[6]));
        report->push_back(v[7]);
        report->push_back(param(v[8]));
        report->push_back(param(v[9]));
        report->push_back(v[10]);
        break;
    case kItemName:
        report->insert(report->end(), v.begin(), v.end());
        break;
    case 10: { // photocell: 0 off, 1 on, 2 the second mode
        const uint8_t mode = v[0] == 0 ? 0 : (v[1] != 0 ? 2 : 1);
        report->push_back(param(mode));
        break;
    }
    case kItemRadioStatus:
        report->push_back(v[2] != 0 ? 0x80 : 0x00);
        break;
    case kItemOldStandby: {
        const auto& c = values;
        // Photocell in bits 0-1, audio in bit 3, charge mode in bits 4-5. Photocell 1, audio 1 and
        // charge mode 2 give 0xA9.
        report->push_back(static_cast<uint8_t>(0x80 | (c[10][0] & 3) | ((c[0][0] & 1) << 3) |
                                               ((c[1][0] & 3) << 4)));
        report->push_back(static_cast<uint8_t>(0x80 | c[9][0]));
        // The group goes out counted from 0, so group 1 is 0x80 and group 4 is 0x83; write() adds
        // the one back.
        report->push_back(static_cast<uint8_t>(0x80 | ((c[kItemGroup][0] - 1) & 7)));
        report->push_back(
            static_cast<uint8_t>(0x80 | ((c[kItemStandby][0] & 1) << 1) | ((c[14][0] & 1) << 2)));
        break;
    }
    default: {
        // Every byte with the parameter bit; only the bytes the unit reports.
        size_t count = v.size();
        if (item == 14) {
            count = 1; // auto-off reports its switch only
        }
        for (size_t i = 0; i < count; ++i) {
            report->push_back(param(v[i]));
        }
        break;
    }
    }
}

// Bit 7 switches the third status byte on and bit 6 switches it off; bit 7 wins when both are set.
// With neither bit the status stays as it is.
void SimFlashUnit::applyRadioStatus(uint8_t byte) {
    if ((byte & 0x80) != 0) {
        values[kItemRadioStatus][2] = 1;
    } else if ((byte & 0x40) != 0) {
        values[kItemRadioStatus][2] = 0;
    }
}

// Decodes radio arguments into the host layout. The item must not be negative, and bytes must
// reach as far as the item's case reads, up to 16 bytes for a name. hear() ensures both with its
// item check and its 64-byte frame.
void SimFlashUnit::write(int32_t item, const uint8_t* bytes, const SimCodeTable& codes) {
    // The old four-byte form carries the standby flag as well, so refusing standby refuses that
    // form too.
    const bool refusedItem =
        refused.count(item) != 0 || (item == kItemOldStandby && refused.count(kItemStandby) != 0);
    if (refusedItem) {
        ++writesRefused;
        return;
    }
    const uint8_t bit = codes.option(kPadding);
    const auto plain = [bit](uint8_t byte) {
        return static_cast<uint8_t>(byte & static_cast<uint8_t>(~bit));
    };
    // Null for items past the stored ones. Of those, only the old standby case does any work, and
    // it goes through values instead of v.
    std::vector<uint8_t>* v = item < kValueItems ? &values[static_cast<size_t>(item)] : nullptr;
    switch (item) {
    case 0:
    case 1:
    case 6:
    case 8:
    case kItemStandby:
    case 14:
        (*v)[0] = plain(bytes[0]);
        break;
    case 2:
        (*v)[0] = plain(bytes[0]) & 7;
        (*v)[1] = static_cast<uint8_t>((plain(bytes[0]) & 0x38) >> 3);
        (*v)[2] = plain(bytes[1]);
        (*v)[3] = plain(bytes[2]);
        (*v)[4] = plain(bytes[3]);
        (*v)[5] = bytes[4];
        (*v)[6] = plain(bytes[5]);
        (*v)[7] = bytes[6];
        (*v)[8] = plain(bytes[7]);
        (*v)[9] = plain(bytes[8]);
        (*v)[10] = bytes[9];
        break;
    case 3:
        // The test uses the raw byte, before plain(): a power of 0 sent with the parameter bit set
        // is not zero here and so is not taken for the marker.
        if (bytes[0] == 0) {
            // Outlet form: a zero marker, then the powers of outlets A and B.
            (*v)[1] = plain(bytes[1]);
            (*v)[2] = plain(bytes[2]);
        } else {
            (*v)[0] = plain(bytes[0]);
        }
        break;
    case kItemName:
        std::copy(bytes, bytes + kNameLength, v->begin());
        break;
    case kItemGroup:
        (*v)[0] = bytes[0];
        break;
    case 7:
    case 9:
        (*v)[0] = plain(bytes[0]);
        (*v)[1] = plain(bytes[1]);
        break;
    case 10: {
        // Mode 2 stores on plus the second flag. Modes 1 and 3 both store plain on.
        const uint8_t mode = plain(bytes[0]) & 3;
        (*v)[0] = mode != 0 ? 1 : 0;
        (*v)[1] = mode == 2 ? 1 : 0;
        break;
    }
    case kItemRadioStatus:
        applyRadioStatus(bytes[0]);
        break;
    case kItemOldStandby: {
        // The four status bytes of older units.
        auto& c = values;
        // Fixed masks take the place of plain() in this form. 0xA9 gives photocell 1, audio 1 and
        // charge mode 2.
        const uint8_t cell = bytes[0] & 3;
        c[10][0] = cell != 0 ? 1 : 0;
        c[10][1] = cell == 2 ? 1 : 0;
        c[0][0] = (bytes[0] >> 3) & 1;
        c[1][0] = (bytes[0] >> 4) & 3;
        c[9][0] = bytes[1] & 0x7F;
        c[kItemGroup][0] = static_cast<uint8_t>((bytes[2] & 7) + 1);
        c[kItemStandby][0] = (bytes[3] >> 1) & 1;
        c[14][0] = (bytes[3] >> 2) & 1;
        break;
    }
    default:
        // Leaves by return so that writesTaken counts only writes that reached a case above.
        return; // read-only or not a value
    }
    ++writesTaken;
}

std::vector<uint8_t> SimFlashUnit::hear(const uint8_t* payload, size_t length,
                                        const SimCodeTable& codes) {
    // Bytes past the payload read as 0, like the zeros that pad a report.
    const auto at = [payload, length](size_t i) -> uint8_t { return i < length ? payload[i] : 0; };
    // A fixed frame filled up with zeros lets the code below read the address, arguments and a
    // 16-byte name without further length checks. Bytes past 64 are dropped.
    std::array<uint8_t, 64> frame{};
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = at(i);
    }
    if (length < 2) {
        return {};
    }
    const uint8_t code = frame[1];

    if (frame[0] == codes.option(kToAll)) {
        if (code == codes.option(kItemScan)) {
            return answer(scanAnswer(codes));
        }
        // A broadcast status goes past write(), so neither the refused items nor the write
        // counters apply, and the unit stays quiet.
        if (code == codes.option(kItemRadioStatus) && supports(kItemRadioStatus)) {
            applyRadioStatus(frame[2]);
        }
        return {};
    }
    if (frame[0] != codes.option(kToOne) || frame[1] != addressBytes[0] ||
        frame[2] != addressBytes[1] || frame[3] != addressBytes[2]) {
        return {};
    }

    const uint8_t command = frame[4];
    const uint8_t* args = frame.data() + 5;
    std::vector<uint8_t> report = {kReportMarker, addressBytes[0], addressBytes[1],
                                   addressBytes[2]};

    if (command == codes.option(kItemScan)) {
        // The friendly-name query of units that keep their name in EEPROM.
        if (args[0] == codes.option(kNameParam) && args[1] == codes.option(kNameOffset) &&
            (supports(kItemEeprom) || supports(kItemName))) {
            report.push_back(codes.option(kItemEeprom));
            report.push_back(codes.option(kNameOffset));
            const std::vector<uint8_t>& name = values[kItemName];
            report.insert(report.end(), name.begin(), name.end());
            return answer(report);
        }
        return {};
    }
    if (command == codes.option(kItemEeprom)) {
        if (supports(kItemEeprom) && args[0] == codes.option(kWriteCode) &&
            args[1] == codes.option(kNameOffset)) {
            // Skips two argument bytes, the write code and the name offset, to reach the name
            // itself.
            write(kItemName, args + 2, codes);
        }
        return {};
    }

    const int32_t item = codes.itemForCode(command);
    if (item < 0 || !supports(item)) {
        return {};
    }
    // The filler in the first argument marks a query. It is tested before any write, so the items
    // written without a write code cannot take that byte as a value.
    const bool query = args[0] == codes.option(kFiller);
    switch (item) {
    case kItemTrigger:
        // Bytes past the payload read as 0, so a trigger frame without an argument fires as well.
        if (args[0] == 0) {
            fire();
        }
        return {};
    case kItemSummary:
        if (query) {
            // All blocks share one address header. Items the product lacks are left out, so a
            // reader has to find each block by its code.
            for (int32_t part : {3, 7, 8, 14, kItemRadioStatus}) {
                if (supports(part)) {
                    appendBlock(&report, part, codes);
                }
            }
            return answer(report);
        }
        return {};
    case kItemGroup:
    case kItemRadioStatus:
        // Written without the write code.
        if (query) {
            appendBlock(&report, item, codes);
            return answer(report);
        }
        write(item, args, codes);
        return {};
    default:
        break;
    }
    // Supported items without a stored value stop here; past this point appendBlock() and write()
    // get only items 0-14 or the old standby form.
    if (item >= kValueItems && item != kItemOldStandby) {
        return {};
    }
    if (query) {
        appendBlock(&report, item, codes);
        return answer(report);
    }
    if (args[0] == codes.option(kWriteCode)) {
        write(item, args + 1, codes);
    }
    return {};
}

} // namespace iotSdk::sim

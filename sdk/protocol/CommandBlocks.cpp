#include "sdk/protocol/CommandBlocks.h"

#include <array>
#include <cstddef>

#include "sdk/base/ModuleOption.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/AnswerParse.h"
#include "sdk/protocol/SdkTarvexModule.h"

namespace iotSdk {

namespace {

constexpr size_t kBlocksPosition = 6;
constexpr size_t kRadioIdPosition = 7;
constexpr size_t kNameLength = 16;
constexpr uint8_t kSkippedBlockCode = 0x76;

// Takes one block's value bytes from position i (inside the frame); returns the position
// after them.
using Decoder = size_t (*)(const AnswerParse& p, SdkFlashUnit* unit, size_t i);

template <uint64_t Item>
size_t single(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    AnswerParse::store(unit, Item, {p.masked(i)});
    return i + 1;
}

size_t nothing(const AnswerParse&, SdkFlashUnit*, size_t i) { return i; }

size_t ignoredByte(const AnswerParse&, SdkFlashUnit*, size_t i) { return i + 1; }

size_t flashPower(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t v[3] = {p.masked(i), 0, 0};
    size_t n = 1;
    while (n < 3 && p.isParameter(i + n)) {
        v[n] = p.masked(i + n);
        ++n;
    }
    if (n == 3) {
        const uint8_t family = unit->getFlag(UnitAttribute::Family);
        if (family == 5 && unit->reportedByte(UnitItem::HeadStatus, 0) == 3) {
            uint8_t c[3] = {0, 0, 0};
            unit->combineOutletPowers(c, v[1], v[2]);
            v[0] = c[2];
            v[1] = c[0];
            v[2] = c[1];
        }
        if (family == 2 || family == 3) {
            unit->splitPowerToOutlets(v, v[0]);
        }
    }
    unit->setValue(UnitItem::FlashPower, n, v);
    return i + n;
}

size_t modLampPower(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t v[2] = {p.masked(i), 0};
    size_t n = 1;
    if (p.isParameter(i + 1)) {
        v[1] = p.masked(i + 1);
        n = 2;
        unit->clampModLampPowers(&v[0], &v[1]);
    }
    unit->setValue(UnitItem::ModLampPower, n, v);
    return i + n;
}

size_t headStatus(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t v[6] = {p.masked(i), p.masked(i + 1), 0, 0, 0, 0};
    size_t n = 2;
    while (n < 6 && p.isParameter(i + n)) {
        v[n] = p.masked(i + n);
        ++n;
    }
    unit->setValue(UnitItem::HeadStatus, n, v);
    return i + n;
}

size_t photocell(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    const uint8_t m = static_cast<uint8_t>(p.masked(i) & 3);
    AnswerParse::store(
        unit, UnitItem::Photocell,
        {static_cast<uint8_t>(m != 0 ? 1 : 0), static_cast<uint8_t>(m == 2 ? 1 : 0)});
    return i + 1;
}

size_t modLampStatus(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t v[2] = {p.masked(i), 0};
    size_t n = 1;
    if (p.isParameter(i + 1)) {
        v[1] = p.masked(i + 1);
        n = 2;
    }
    unit->setValue(UnitItem::ModLampStatus, n, v);
    return i + n;
}

size_t oldUnitStandby(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    const uint8_t m = p.masked(i + 3);
    AnswerParse::store(
        unit, UnitItem::Standby,
        {static_cast<uint8_t>((unit->currentByte(UnitItem::Standby, 0) & 0xFE) | ((m & 2) >> 1))});
    AnswerParse::store(
        unit, UnitItem::AutoOff,
        {static_cast<uint8_t>((unit->currentByte(UnitItem::AutoOff, 0) & 0xFE) | ((m & 4) >> 2))});
    return i + 4;
}

size_t radioStatus(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    AnswerParse::store(unit, UnitItem::RadioStatus,
                       {0, 0, static_cast<uint8_t>((p.bytes[i] & 0x80) != 0 ? 1 : 0)});
    return i + 1;
}

size_t powerControl(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t v[2] = {static_cast<uint8_t>(p.masked(i) & 1),
                    unit->reportedByte(UnitItem::Standby, 1)};
    size_t next = i + 1;
    if (p.isParameter(next)) {
        v[1] = p.masked(next);
        ++next;
        if (p.hasPaddingBit(next)) {
            v[1] = p.masked(next);
            ++next;
        }
    }
    unit->setValue(UnitItem::Standby, 2, v);
    return next;
}

size_t group(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t value = p.masked(i);
    value = value < 1 ? 1 : value > 4 ? 4 : value;
    AnswerParse::store(unit, UnitItem::Group, {value});
    return i + 1;
}

size_t flashCount(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    AnswerParse::store(unit, UnitItem::FlashCount,
                       {p.masked(i), p.masked(i + 1), p.masked(i + 2), p.masked(i + 3)});
    return i + 4;
}

size_t flashMode(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    const uint8_t* w = p.bytes + i;
    const uint8_t first = p.masked(i);
    AnswerParse::store(unit, UnitItem::FlashMode,
                       {static_cast<uint8_t>(first & 7), static_cast<uint8_t>((first & 0x38) >> 3),
                        p.masked(i + 1), p.masked(i + 2), p.masked(i + 3), w[4], p.masked(i + 5),
                        w[6], p.masked(i + 7), p.masked(i + 8), w[9]});
    return i + 10;
}

// Sixteen raw name bytes from position i, zeros for the bytes the frame lacks; the unit's 0xFF
// filler becomes 0 at the end and a space inside.
size_t friendlyName(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    uint8_t name[kNameLength] = {};
    for (size_t k = 0; k < kNameLength && i + k < p.length; ++k) {
        name[k] = p.bytes[i + k];
    }
    size_t k = kNameLength;
    while (k > 0 && (name[k - 1] == 0xFF || name[k - 1] == 0x00)) {
        name[k - 1] = 0x00;
        --k;
    }
    for (; k > 0; --k) {
        if (name[k - 1] == 0xFF) {
            name[k - 1] = 0x20;
        }
    }
    unit->setValue(UnitItem::FriendlyName, kNameLength, name);
    // Once the name is in, the unit's periodic reads no longer ask for it.
    unit->removeUpdateTask(unit->updateTasks[UnitItem::FriendlyName]);
    const size_t next = i + kNameLength;
    return next < p.length ? next : p.length;
}

// The EEPROM block of the name: the offset byte, then the name.
size_t eepromName(const AnswerParse& p, SdkFlashUnit* unit, size_t i) {
    return friendlyName(p, unit, i + 1);
}

size_t scanAnswer(const AnswerParse& p, SdkFlashUnit* unit, size_t) {
    uint8_t state = unit->getFlag(UnitAttribute::LinkState);
    const bool settingUp = state == LinkState::AddressPending ||
                           state == LinkState::AddressFailed ||
                           state == LinkState::RestartPending || state == LinkState::RestartFailed;
    if (settingUp && p.length > kRadioIdPosition &&
        unit->getFlag(UnitAttribute::RadioId) == (p.bytes[kRadioIdPosition] >> 1)) {
        state = LinkState::Ready;
        unit->setFlag(UnitAttribute::LinkState, state);
    }
    if (state != LinkState::Ready) {
        p.holdForLinkSetUp();
    }
    unit->startCreationPacing(p.now);
    return p.length;
}

// One kind of block: its command (an option, or a fixed code), the value bytes it needs at
// least (fewer end the walk with nothing stored), whether its first value byte must be the
// name offset (option 30), and whether it ends the walk.
struct BlockKind {
    uint64_t option;
    uint8_t fixedCode; // 0: the code is the option's
    size_t minimumBytes;
    bool afterNameOffset;
    bool endsWalk;
    Decoder decode;
};

using namespace ModuleOption;

// Searched in this order: a code that two options share belongs to the earlier entry.
constexpr BlockKind kBlockKinds[] = {
    {KvtxCmdFlashFstop, 0, 0, false, false, flashPower},
    {0, kSkippedBlockCode, 0, false, false, nothing},
    {KvtxCmdModFstop, 0, 0, false, false, modLampPower},
    {KvtxCmdAudio, 0, 0, false, false, single<UnitItem::Audio>},
    {KvtxCmdAutooffStatus, 0, 0, false, false, single<UnitItem::AutoOff>},
    {KvtxCmdHeadStatus, 0, 2, false, false, headStatus},
    {KvtxCmdCellStatus, 0, 0, false, false, photocell},
    {KvtxCmdModStatus, 0, 0, false, false, modLampStatus},
    {KvtxCmdOldUnitStandby, 0, 4, false, false, oldUnitStandby},
    {KvtxCmdChargeMode, 0, 0, false, false, single<UnitItem::ChargeMode>},
    {KvtxCmdTarvexStatus, 0, 0, false, false, radioStatus},
    {KvtxCmdRadioInfo, 0, 0, false, false, ignoredByte},
    {KvtxCmdPwrCtrl, 0, 0, false, false, powerControl},
    {KvtxCmdGroup, 0, 0, false, false, group},
    {KvtxCmdModPercentage, 0, 0, false, false, single<UnitItem::ModLampPercentage>},
    {KvtxCmdFlashCount, 0, 4, false, false, flashCount},
    {KvtxCmdFlashMode, 0, 10, false, false, flashMode},
    {KvtxCmdFriendlyName, 0, 0, false, false, friendlyName},
    {KvtxCmdWriteEeprom, 0, 0, true, false, eepromName},
    {KvtxCmdScanUnit, 0, 0, false, true, scanAnswer},
};

constexpr uint8_t kNoKind = 0xFF;
static_assert(sizeof(kBlockKinds) / sizeof(kBlockKinds[0]) == CommandBlocks::kKindCount);
static_assert(CommandBlocks::kKindCount < kNoKind);

} // namespace

const CommandBlocks::Codes& CommandBlocks::currentCodes(const AnswerParse& p) {
    // The codes are the host's and may change between frames: they are read again after every
    // change of a code option (a change that lands while they are read bumps the version once
    // more, so the next report reads them again).
    const uint32_t now = version.load(std::memory_order_acquire);
    if (read && now == readVersion) {
        return table;
    }
    table.firstKind.fill(kNoKind);
    // From the last kind to the first, so that a code two options share names the earlier.
    for (size_t k = kKindCount; k-- > 0;) {
        const BlockKind& kind = kBlockKinds[k];
        table.codes[k] = kind.fixedCode != 0 ? kind.fixedCode : p.option(kind.option);
        table.firstKind[table.codes[k]] = static_cast<uint8_t>(k);
    }
    table.nameOffset = p.option(KvtxCmdFriendlyNameOffset);
    readVersion = now;
    read = true;
    return table;
}

CommandBlocks::Walk CommandBlocks::walk(const AnswerParse& p, SdkFlashUnit* unit) {
    Walk walk;
    const Codes& codes = currentCodes(p);
    size_t i = kBlocksPosition;
    while (i < p.length) {
        const uint8_t command = p.bytes[i++];
        // Parameter bytes outside a block, a command byte that ends the frame and an
        // unrecognised command are passed over uncounted.
        if (p.isParameterByte(command) || i >= p.length) {
            continue;
        }
        // The first kind with this code; an unset option (0) is a parameter byte and never
        // matches a command byte. The EEPROM name block also needs the name offset next.
        const BlockKind* kind = nullptr;
        for (size_t k = codes.firstKind[command]; k < kKindCount; ++k) {
            if (codes.codes[k] == command &&
                (!kBlockKinds[k].afterNameOffset || p.at(i) == codes.nameOffset)) {
                kind = &kBlockKinds[k];
                break;
            }
        }
        if (kind == nullptr) {
            continue;
        }
        ++walk.count;
        walk.lastCode = command;
        if (i + kind->minimumBytes > p.length) {
            return walk;
        }
        i = kind->decode(p, unit, i);
        if (kind->endsWalk) {
            return walk;
        }
    }
    return walk;
}

} // namespace iotSdk

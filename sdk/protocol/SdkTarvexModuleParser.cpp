// The answer parser: every frame a bridge hands the SDK. Bridge identity and status answers,
// the two halves of a BLE unit report, second-generation reports with their command blocks,
// scan answers that make new units, and first-generation letter reports. No byte past a
// frame's length is read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkBytes.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskInit.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/SdkUnitFactory.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/BridgeCommand.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk {

namespace {

constexpr uint8_t kFirstHalfMarker = 0x1F;
constexpr uint8_t kSecondHalfMarker = 0x20;
constexpr uint8_t kSecondGenReportMarker = 0xF9;
constexpr uint8_t kSkippedBlockCode = 0x76;
constexpr uint8_t kFirstGenLastCode = 0x47;
// Where each half's content lands in the joined frame.
constexpr size_t kFirstHalfPosition = 1;
constexpr size_t kSecondHalfPosition = 19;
constexpr size_t kJoinedLength = 29;
// Fields of a second-generation report and its scan answer.
constexpr size_t kAddressPosition = 3;
constexpr size_t kBlocksPosition = 6;
constexpr size_t kRadioIdPosition = 7;
constexpr size_t kProductPosition = 8;
constexpr size_t kFirmwareMajorPosition = 10;
constexpr size_t kFirmwareMinorPosition = 12;
constexpr size_t kScanAnswerLength = 13;
constexpr size_t kUsbIdentityLength = 7;
constexpr size_t kBleIdentityLength = 5;
constexpr size_t kNameLength = 16;
constexpr size_t kMaxNamePairs = 12;
// Descriptor bytes copied into the unit attributes of the same numbers.
constexpr uint64_t kDescriptorAttributes[] = {
    UnitAttribute::Family,          UnitAttribute::MinFlashPower,
    UnitAttribute::MaxFlashPower,   UnitAttribute::MinModLampPower,
    UnitAttribute::MaxModLampPower, UnitAttribute::StandbyCapable};

// A frame being parsed.
struct Frame {
    const uint8_t* bytes;
    size_t length;
    uint8_t at(size_t i) const { return i < length ? bytes[i] : 0; }
};

// The state the parse of one frame shares.
struct Parse {
    SdkTarvexModule* module;
    SdkRxTxThread* thread;
    Frame frame;
    TimePoint now;
    TimePoint deadline;
    uint8_t padding; // option 23, the parameter bit
    uint8_t mask;    // its complement
};

void listen(SdkTarvexModule* module) {
    if (SdkTarvexInterface* link = module->activeInterface()) {
        link->listen();
    }
}

void listenWhileDeadlineRuns(const Parse& p) {
    if (p.now < p.deadline) {
        listen(p.module);
    }
}

void store(SdkFlashUnit* unit, uint64_t item, std::initializer_list<uint8_t> bytes) {
    unit->setValue(item, bytes.size(), bytes.begin());
}

// A unit whose link is still being set up keeps the line a little longer after each scan
// answer, so that its next steps are not cut off by the periodic broadcasts.
void holdForLinkSetUp(const Parse& p) {
    const TimingTable& timing = p.module->context->timing;
    const Duration follow = millis(static_cast<long long>(timing.scanFollowMs[0]) *
                                   timing.scanFollowScale);
    p.thread->exchangeClosed = 1;
    if (p.now + follow > p.thread->lastExchange + p.thread->hold) {
        p.thread->lastExchange = p.now;
        p.thread->hold = follow;
    }
}

// ---- Second-generation command blocks ----

// Walks the command blocks of a known unit's report; returns the blocks counted and sets the
// last code.
class BlockWalk {
public:
    BlockWalk(const Parse& p, SdkFlashUnit* unit) : p(p), unit(unit), f(p.frame) {}

    void run() {
        size_t i = kBlocksPosition;
        bool haveCommand = false;
        uint8_t command = 0;
        while (i < f.length) {
            if (!haveCommand) {
                const uint8_t byte = f.bytes[i++];
                if (!p.module->isParameterByte(byte)) {
                    command = byte;
                    haveCommand = true;
                }
                continue;
            }
            haveCommand = false;
            bool recognised = true;
            bool end = false;
            i = block(command, i, &recognised, &end);
            if (!recognised) {
                continue; // dropped: the walk goes on with the byte after it
            }
            ++count;
            lastCode = command;
            if (end) {
                return;
            }
        }
    }

    uint32_t count = 0;
    uint8_t lastCode = 0;

private:
    uint8_t opt(uint64_t index) const { return p.module->getFlag(index); }
    bool isCommand(uint8_t command, uint64_t option) const {
        // An unset option (0) is a parameter byte and never matches a command byte.
        return command == opt(option);
    }
    uint8_t masked(size_t i) const { return static_cast<uint8_t>(f.bytes[i] & p.mask); }
    bool isParameter(size_t i) const { return i < f.length && p.module->isParameterByte(f.bytes[i]); }
    bool hasPaddingBit(size_t i) const { return i < f.length && (f.bytes[i] & p.padding) != 0; }

    // Takes one block's value bytes from position i; returns the position after them.
    size_t block(uint8_t c, size_t i, bool* recognised, bool* end) {
        using namespace ModuleOption;
        if (isCommand(c, KvtxCmdFlashFstop)) {
            return flashPower(i);
        }
        if (c == kSkippedBlockCode) {
            return i;
        }
        if (isCommand(c, KvtxCmdModFstop)) {
            uint8_t v[2] = {masked(i), 0};
            size_t n = 1;
            if (isParameter(i + 1)) {
                v[1] = masked(i + 1);
                n = 2;
                unit->clampModLampPowers(&v[0], &v[1]);
            }
            unit->setValue(UnitItem::ModLampPower, n, v);
            return i + n;
        }
        if (isCommand(c, KvtxCmdAudio)) {
            return single(UnitItem::Audio, i);
        }
        if (isCommand(c, KvtxCmdAutooffStatus)) {
            return single(UnitItem::AutoOff, i);
        }
        if (isCommand(c, KvtxCmdHeadStatus)) {
            if (i + 2 > f.length) {
                *end = true;
                return f.length;
            }
            uint8_t v[6] = {masked(i), masked(i + 1), 0, 0, 0, 0};
            size_t n = 2;
            while (n < 6 && isParameter(i + n)) {
                v[n] = masked(i + n);
                ++n;
            }
            unit->setValue(UnitItem::HeadStatus, n, v);
            return i + n;
        }
        if (isCommand(c, KvtxCmdCellStatus)) {
            const uint8_t m = static_cast<uint8_t>(masked(i) & 3);
            store(unit, UnitItem::Photocell,
                  {static_cast<uint8_t>(m != 0 ? 1 : 0), static_cast<uint8_t>(m == 2 ? 1 : 0)});
            return i + 1;
        }
        if (isCommand(c, KvtxCmdModStatus)) {
            uint8_t v[2] = {masked(i), 0};
            size_t n = 1;
            if (isParameter(i + 1)) {
                v[1] = masked(i + 1);
                n = 2;
            }
            unit->setValue(UnitItem::ModLampStatus, n, v);
            return i + n;
        }
        if (isCommand(c, KvtxCmdOldUnitStandby)) {
            if (i + 4 > f.length) {
                *end = true;
                return f.length;
            }
            const uint8_t m = masked(i + 3);
            store(unit, UnitItem::Standby,
                  {static_cast<uint8_t>((unit->currentByte(UnitItem::Standby, 0) & 0xFE) |
                                        ((m & 2) >> 1))});
            store(unit, UnitItem::AutoOff,
                  {static_cast<uint8_t>((unit->currentByte(UnitItem::AutoOff, 0) & 0xFE) |
                                        ((m & 4) >> 2))});
            return i + 4;
        }
        if (isCommand(c, KvtxCmdChargeMode)) {
            return single(UnitItem::ChargeMode, i);
        }
        if (isCommand(c, KvtxCmdTarvexStatus)) {
            store(unit, UnitItem::RadioStatus,
                  {0, 0, static_cast<uint8_t>((f.bytes[i] & 0x80) != 0 ? 1 : 0)});
            return i + 1;
        }
        if (isCommand(c, KvtxCmdRadioInfo)) {
            return i + 1;
        }
        if (isCommand(c, KvtxCmdPwrCtrl)) {
            uint8_t v[2] = {static_cast<uint8_t>(masked(i) & 1),
                            unit->reportedByte(UnitItem::Standby, 1)};
            size_t next = i + 1;
            if (isParameter(next)) {
                v[1] = masked(next);
                ++next;
                if (hasPaddingBit(next)) {
                    v[1] = masked(next);
                    ++next;
                }
            }
            unit->setValue(UnitItem::Standby, 2, v);
            return next;
        }
        if (isCommand(c, KvtxCmdGroup)) {
            uint8_t group = masked(i);
            group = group < 1 ? 1 : group > 4 ? 4 : group;
            store(unit, UnitItem::Group, {group});
            return i + 1;
        }
        if (isCommand(c, KvtxCmdModPercentage)) {
            return single(UnitItem::ModLampPercentage, i);
        }
        if (isCommand(c, KvtxCmdFlashCount)) {
            if (i + 4 > f.length) {
                *end = true;
                return f.length;
            }
            store(unit, UnitItem::FlashCount,
                  {masked(i), masked(i + 1), masked(i + 2), masked(i + 3)});
            return i + 4;
        }
        if (isCommand(c, KvtxCmdFlashMode)) {
            if (i + 10 > f.length) {
                *end = true;
                return f.length;
            }
            const uint8_t* w = f.bytes + i;
            const uint8_t first = masked(i);
            store(unit, UnitItem::FlashMode,
                  {static_cast<uint8_t>(first & 7), static_cast<uint8_t>((first & 0x38) >> 3),
                   masked(i + 1), masked(i + 2), masked(i + 3), w[4], masked(i + 5), w[6],
                   masked(i + 7), masked(i + 8), w[9]});
            return i + 10;
        }
        if (isCommand(c, KvtxCmdFriendlyName)) {
            return friendlyName(i);
        }
        if (isCommand(c, KvtxCmdWriteEeprom) && i < f.length &&
            f.bytes[i] == opt(KvtxCmdFriendlyNameOffset)) {
            return friendlyName(i + 1);
        }
        if (isCommand(c, KvtxCmdScanUnit)) {
            knownUnitScanAnswer();
            *end = true;
            return f.length;
        }
        *recognised = false;
        return i;
    }

    size_t single(uint64_t item, size_t i) {
        store(unit, item, {masked(i)});
        return i + 1;
    }

    size_t flashPower(size_t i) {
        uint8_t v[3] = {masked(i), 0, 0};
        size_t n = 1;
        while (n < 3 && isParameter(i + n)) {
            v[n] = masked(i + n);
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

    // Sixteen raw name bytes from position i, zeros for the bytes the frame lacks; the unit's
    // 0xFF filler becomes 0 at the end and a space inside.
    size_t friendlyName(size_t i) {
        uint8_t name[kNameLength] = {};
        for (size_t k = 0; k < kNameLength && i + k < f.length; ++k) {
            name[k] = f.bytes[i + k];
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
        return next < f.length ? next : f.length;
    }

    void knownUnitScanAnswer() {
        uint8_t state = unit->getFlag(UnitAttribute::LinkState);
        const bool settingUp = state == LinkState::AddressPending ||
                               state == LinkState::AddressFailed ||
                               state == LinkState::RestartPending ||
                               state == LinkState::RestartFailed;
        if (settingUp && f.length > kRadioIdPosition &&
            unit->getFlag(UnitAttribute::RadioId) == (f.bytes[kRadioIdPosition] >> 1)) {
            state = LinkState::Ready;
            unit->setFlag(UnitAttribute::LinkState, state);
        }
        if (state != LinkState::Ready) {
            holdForLinkSetUp(p);
        }
        unit->startCreationPacing(p.now);
    }

    const Parse& p;
    SdkFlashUnit* unit;
    const Frame f;
};

// ---- Unit creation from a scan answer ----

void createUnit(const Parse& p, const std::string& address) {
    const Frame& f = p.frame;
    SdkTarvexModule* module = p.module;
    SdkContext* context = module->context;
    if (f.length < kScanAnswerLength || address == "000000" || context->unitFactory == nullptr) {
        return;
    }
    const uint8_t productId = f.bytes[kProductPosition];
    std::array<uint8_t, 40> descriptor{};
    {
        std::lock_guard<std::mutex> lock(module->productsMutex);
        auto found = module->products.find(productId);
        if (found == module->products.end()) {
            return;
        }
        descriptor = found->second.descriptor;
    }
    const uint8_t radioKind = descriptor[UnitAttribute::RadioKind];
    SdkFlashUnit* unit = context->unitFactory->createFlashUnit(
        f.bytes[kAddressPosition], f.bytes[kAddressPosition + 1], f.bytes[kAddressPosition + 2],
        productId, f.bytes[kFirmwareMajorPosition], f.bytes[kFirmwareMinorPosition], radioKind);
    if (unit == nullptr) {
        return;
    }
    for (uint64_t attribute : kDescriptorAttributes) {
        unit->setFlag(attribute, descriptor[attribute]);
    }
    uint8_t state = LinkState::New;
    unit->setFlag(UnitAttribute::LinkState, state);
    if (radioKind == RadioKind::FirstGeneration) {
        const auto preferred = static_cast<uint8_t>(f.bytes[kRadioIdPosition] >> 1);
        uint8_t id = 0;
        if (module->protocol0.allocateId(preferred, &id) == StatusOk) {
            unit->setFlag(UnitAttribute::RadioId, id);
            state = id == preferred ? LinkState::Ready : LinkState::AddressPending;
            context->unitsById[id] = unit;
        } else {
            unit->setFlag(UnitAttribute::RadioId, 0);
            state = LinkState::NoFreeRadioId;
        }
    } else {
        state = LinkState::Ready;
    }
    unit->setFlag(UnitAttribute::LinkState, state);
    SdkRxTxThread* thread = p.thread;
    thread->unitsByAddress[address] = unit;
    const bool linked = state != LinkState::NoFreeRadioId;
    if (linked) {
        thread->insertPeriodicList(unit->buildConfigUpdateSequence(), unit);
    }
    if (state != LinkState::Ready) {
        holdForLinkSetUp(p);
    }
    unit->startCreationPacing(p.now);
    if (linked) {
        if (unit->isSupported(UnitItem::Group) && unit->updateTasks[UnitItem::Group] != nullptr) {
            thread->pushBackground(unit->updateTasks[UnitItem::Group]);
        }
        if (radioKind != RadioKind::FirstGeneration &&
            (unit->isSupported(UnitItem::FriendlyName) ||
             unit->isSupported(UnitItem::EepromWrite)) &&
            unit->updateTasks[UnitItem::FriendlyName] != nullptr) {
            thread->pushBackground(unit->updateTasks[UnitItem::FriendlyName]);
        }
    }
    if (unit->initTask != nullptr) {
        thread->pushBackground(unit->initTask);
    }
    const int64_t handle = Task::fromPointer(unit);
    postToHost(context, HostEvent::UnitFoundType, HostEvent::UnitFoundSubtype, handle, 0, 0,
               handle);
}

void secondGenerationReport(const Parse& p) {
    const Frame& f = p.frame;
    const std::string address = f.length >= kBlocksPosition
                                    ? bytesToHex(3, f.bytes + kAddressPosition)
                                    : std::string("000000");
    auto found = p.thread->unitsByAddress.find(address);
    if (found != p.thread->unitsByAddress.end() && found->second != nullptr) {
        SdkFlashUnit* unit = found->second;
        BlockWalk walk(p, unit);
        walk.run();
        p.module->noteSummaryAnswer(walk.count, unit, walk.lastCode);
        if (!p.module->completeExchange(unit, walk.lastCode, walk.count, p.now)) {
            listen(p.module);
        }
        return;
    }
    // An unknown address: only a scan answer means anything.
    const uint8_t scanCode = p.module->getFlag(ModuleOption::KvtxCmdScanUnit);
    for (size_t i = kBlocksPosition; i < f.length; ++i) {
        const uint8_t byte = f.bytes[i];
        if (!p.module->isParameterByte(byte) && byte == scanCode) {
            createUnit(p, address);
            break;
        }
    }
    listenWhileDeadlineRuns(p);
}

// ---- First-generation letter reports ----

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
        return SIZE_MAX;
    }
}

void firstGenerationReport(const Parse& p) {
    const Frame& f = p.frame;
    const uint8_t id = p.module->protocol0.idFromAddress(f.bytes[2]);
    auto& units = p.module->context->unitsById;
    auto found = units.find(id);
    if (found == units.end() || found->second == nullptr) {
        listenWhileDeadlineRuns(p);
        return;
    }
    SdkFlashUnit* unit = found->second;
    uint32_t count = 0;
    uint8_t lastCode = 0;
    size_t i = 3;
    while (i < f.length) {
        lastCode = 0;
        const uint8_t letter = f.bytes[i];
        const size_t arguments = letterArguments(letter);
        if (arguments == SIZE_MAX) {
            ++i;
            continue;
        }
        lastCode = kFirstGenLastCode;
        ++count;
        if (letter == 'S') {
            uint8_t name[kMaxNamePairs] = {};
            size_t pairs = 0;
            size_t k = i + 1;
            while (pairs < kMaxNamePairs && k + 1 < f.length) {
                name[pairs++] = static_cast<uint8_t>(((f.bytes[k] & 0x0F) << 4) |
                                                     (f.bytes[k + 1] & 0x0F));
                k += 2;
            }
            if (pairs > 0) {
                unit->setValue(UnitItem::FriendlyName, pairs, name);
            }
            break; // the rest of the frame is not parsed
        }
        const bool complete = i + arguments < f.length;
        const uint8_t a = f.at(i + 1);
        if (letter == 'P') {
            const uint8_t state = unit->getFlag(UnitAttribute::LinkState);
            if (state == LinkState::AddressPending || state == LinkState::AddressFailed) {
                unit->setFlag(UnitAttribute::LinkState, LinkState::RestartPending);
            }
        }
        if (complete) {
            switch (letter) {
            case 'H':
                store(unit, UnitItem::HeadStatus, {static_cast<uint8_t>(a >> 1), 3});
                break;
            case 'M':
                store(unit, UnitItem::ModLampPower, {a});
                break;
            case 'P':
                store(unit, UnitItem::FlashPower, {a});
                break;
            case 'X': {
                if (unit->currentByte(UnitItem::Standby, 0) == 0 &&
                    unit->reportedByte(UnitItem::Standby, 0) == 0) {
                    store(unit, UnitItem::Photocell, {static_cast<uint8_t>((a & 0x02) ? 1 : 0)});
                    store(unit, UnitItem::Audio, {static_cast<uint8_t>((a & 0x04) ? 1 : 0)});
                    const uint8_t lamp =
                        (a & 0x08) ? 3
                        : (a & 0x10)
                            ? 1
                            : static_cast<uint8_t>(unit->reportedByte(UnitItem::ModLampStatus, 0) &
                                                   0x7E);
                    store(unit, UnitItem::ModLampStatus, {lamp});
                }
                store(unit, UnitItem::ChargeMode, {static_cast<uint8_t>((a & 0x20) ? 1 : 0)});
                break;
            }
            case 'Y':
                store(unit, UnitItem::Standby, {static_cast<uint8_t>((a & 0x02) ? 1 : 0)});
                store(unit, UnitItem::AutoOff, {static_cast<uint8_t>((a & 0x04) ? 1 : 0)});
                break;
            case 'f': {
                const int b3 = static_cast<int>(f.bytes[i + 3]) - 1;
                store(unit, UnitItem::FlashCount,
                      {static_cast<uint8_t>(f.bytes[i + 1] - 1),
                       static_cast<uint8_t>(f.bytes[i + 2] - 1), static_cast<uint8_t>(b3 % 100),
                       static_cast<uint8_t>(static_cast<int>(std::floor(b3 / 100.0)))});
                break;
            }
            case 'h':
                store(unit, UnitItem::HeadStatus,
                      {unit->reportedByte(UnitItem::HeadStatus, 0), static_cast<uint8_t>(a >> 1)});
                break;
            default:
                break; // F, I, p, t carry nothing the SDK keeps
            }
        }
        i += 1 + arguments;
    }
    p.module->noteSummaryAnswer(count, unit, lastCode);
    if (!p.module->completeExchange(unit, lastCode, count, p.now)) {
        listen(p.module);
    }
}

void parseFrame(const Parse& p) {
    const Frame& f = p.frame;
    if (f.length >= 3 && p.module->protocol0.isFirstGenAddress(f.bytes[2])) {
        firstGenerationReport(p);
    } else if (f.length >= 3 && f.bytes[2] == kSecondGenReportMarker) {
        secondGenerationReport(p);
    } else {
        listenWhileDeadlineRuns(p);
    }
}

} // namespace

void SdkTarvexModule::decodeAnswer(size_t length, const uint8_t* bytes) {
    SdkRxTxThread* thread = context->rxTxThread;
    if (thread == nullptr) {
        return;
    }
    if (bytes == nullptr) {
        length = 0;
    }
    const uint8_t padding = getFlag(ModuleOption::KvtxCmdPadding);
    Parse p{this,
            thread,
            Frame{bytes, length},
            clockNow(),
            thread->lastExchange + thread->hold,
            padding,
            static_cast<uint8_t>(~padding)};
    const int32_t row = activeLink.load();
    if (length >= 1 && bytes[0] == bridgeCommandCode(row, BridgeCommand::Identity)) {
        // A short answer carries no identity: it is dropped whole.
        if (row == 0 && length >= kUsbIdentityLength) {
            for (uint64_t k = 0; k < 4; ++k) {
                setFlag(ModuleOption::SdkBridgeIdentity + k, bytes[6 - k]);
            }
        } else if (row != 0 && length >= kBleIdentityLength) {
            for (uint64_t k = 0; k < 4; ++k) {
                setFlag(ModuleOption::SdkBridgeIdentity + k, bytes[1 + k]);
            }
        }
        return;
    }
    if (length >= 1 && bytes[0] == bridgeCommandCode(row, BridgeCommand::Status)) {
        if (length >= 2) {
            if (SdkTarvexInterface* link = activeInterface()) {
                link->statusPending = 0;
            }
            setFlag(ModuleOption::SdkBridgeStatus, bytes[1]);
        }
        return;
    }
    if (length >= 1 && (bytes[0] == kFirstHalfMarker || bytes[0] == kSecondHalfMarker)) {
        if (length < 2) {
            return; // a half without its id
        }
        const size_t which = bytes[0] == kFirstHalfMarker ? 0 : 1;
        const size_t position = which == 0 ? kFirstHalfPosition : kSecondHalfPosition;
        HalfFramePart& part = halfParts[which];
        halfFrameIds[which] = bytes[1];
        part.length = std::min(length - 2, kJoinedLength - position);
        part.content.fill(0);
        if (part.length > 0) {
            std::memcpy(part.content.data(), bytes + 2, part.length);
        }
        part.present = true;
        if (!halfParts[0].present || !halfParts[1].present || halfFrameIds[0] != halfFrameIds[1]) {
            return; // the other half of this id is awaited
        }
        // Both halves of one id: join them from this pair alone and parse the result once.
        halfFrame.fill(0);
        std::memcpy(halfFrame.data() + kFirstHalfPosition, halfParts[0].content.data(),
                    halfParts[0].length);
        std::memcpy(halfFrame.data() + kSecondHalfPosition, halfParts[1].content.data(),
                    halfParts[1].length);
        const size_t joined = std::max(kFirstHalfPosition + halfParts[0].length,
                                       kSecondHalfPosition + halfParts[1].length);
        halfParts[0] = HalfFramePart{};
        halfParts[1] = HalfFramePart{};
        p.frame = Frame{halfFrame.data(), joined};
        parseFrame(p);
        return;
    }
    parseFrame(p);
}

bool SdkTarvexModule::completeExchange(SdkFlashUnit* unit, uint8_t commandCode,
                                       uint32_t itemCount, TimePoint now) {
    SdkRxTxThread* thread = context->rxTxThread;
    return thread != nullptr && thread->completeExchange(unit, commandCode, itemCount, now);
}

void SdkTarvexModule::noteSummaryAnswer(uint32_t itemCount, SdkFlashUnit* unit,
                                        uint8_t commandCode) {
    if (unit == nullptr) {
        return;
    }
    if (!answersSummary(unit, itemCount, commandCode)) {
        return;
    }
    unit->recordAnswer();
    unit->summaryPending = 0;
    if (SdkTarvexInterface* link = activeInterface()) {
        link->onAnswerReceived();
    }
}

} // namespace iotSdk

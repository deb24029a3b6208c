// The answer parser: every frame a bridge hands the SDK. Bridge identity and status answers
// are taken here, the halves of a BLE unit report go to the half-frame join, and a unit report
// goes to its generation's decoder: the command blocks of second-generation reports
// (CommandBlocks), scan answers that make new units, first-generation letter reports
// (FirstGenReport). No byte past a frame's length is read.
#include <array>
#include <cstdint>
#include <mutex>

#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/Task.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskInit.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/SdkUnitFactory.h"
#include "sdk/protocol/AnswerParse.h"
#include "sdk/protocol/CommandBlocks.h"
#include "sdk/protocol/FirstGenReport.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/SdkTarvexInterface.h"
#include "sdk/transport/SdkWorkerLine.h"
#include "wire/BridgeAnswers.h"
#include "wire/BridgeCommand.h"

namespace iotSdk {

namespace {

constexpr uint8_t kSecondGenReportMarker = 0xF9;
// Fields of a second-generation report and its scan answer.
constexpr size_t kAddressPosition = 3;
constexpr size_t kBlocksPosition = 6;
constexpr size_t kRadioIdPosition = 7;
constexpr size_t kProductPosition = 8;
constexpr size_t kFirmwareMajorPosition = 10;
constexpr size_t kFirmwareMinorPosition = 12;
constexpr size_t kScanAnswerLength = 13;
// Descriptor bytes copied into the unit attributes of the same numbers.
constexpr uint64_t kDescriptorAttributes[] = {
    UnitAttribute::Family,          UnitAttribute::MinFlashPower,   UnitAttribute::MaxFlashPower,
    UnitAttribute::MinModLampPower, UnitAttribute::MaxModLampPower, UnitAttribute::StandbyCapable};

// ---- Unit creation from a scan answer ----

// address: the key of the report's address bytes (0 for a frame too short to carry them).
void createUnit(const AnswerParse& p, uint32_t address) {
    SdkTarvexModule* module = p.module;
    SdkContext* context = module->context;
    if (p.length < kScanAnswerLength || address == 0 || context->unitFactory == nullptr) {
        return;
    }
    const uint8_t* bytes = p.bytes;
    const uint8_t productId = bytes[kProductPosition];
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
        bytes[kAddressPosition], bytes[kAddressPosition + 1], bytes[kAddressPosition + 2],
        productId, bytes[kFirmwareMajorPosition], bytes[kFirmwareMinorPosition], radioKind);
    if (unit == nullptr) {
        return;
    }
    for (uint64_t attribute : kDescriptorAttributes) {
        unit->setFlag(attribute, descriptor[attribute]);
    }
    uint8_t state = LinkState::New;
    unit->setFlag(UnitAttribute::LinkState, state);
    if (radioKind == RadioKind::FirstGeneration) {
        const auto preferred = static_cast<uint8_t>(bytes[kRadioIdPosition] >> 1);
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
    SdkWorkerLine* thread = p.thread;
    thread->units()[address] = unit;
    const bool linked = state != LinkState::NoFreeRadioId;
    if (linked) {
        thread->insertPeriodicList(unit->buildConfigUpdateSequence(), unit);
    }
    if (state != LinkState::Ready) {
        p.holdForLinkSetUp();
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
    const int64_t handle = handleOf(unit);
    postToHost(context, HostEvent::UnitFoundType, HostEvent::UnitFoundSubtype, handle, 0, 0,
               handle);
}

void secondGenerationReport(const AnswerParse& p) {
    const uint8_t* a = p.bytes + kAddressPosition;
    const uint32_t address =
        p.length >= kBlocksPosition ? SdkWorkerLine::addressKey(a[0], a[1], a[2]) : 0;
    auto found = p.thread->units().find(address);
    if (found != p.thread->units().end() && found->second != nullptr) {
        SdkFlashUnit* unit = found->second;
        const CommandBlocks::Walk walk = p.module->commandBlocks.walk(p, unit);
        p.finishReport(unit, walk.count, walk.lastCode);
        return;
    }
    // An unknown address: only a scan answer means anything.
    const uint8_t scanCode = p.option(ModuleOption::KvtxCmdScanUnit);
    for (size_t i = kBlocksPosition; i < p.length; ++i) {
        const uint8_t byte = p.bytes[i];
        if (!p.isParameterByte(byte) && byte == scanCode) {
            createUnit(p, address);
            break;
        }
    }
    p.listenWhileDeadlineRuns();
}

void parseReport(const AnswerParse& p) {
    if (p.length >= 3 && p.module->protocol0.isFirstGenAddress(p.bytes[2])) {
        FirstGenReport::decode(p);
    } else if (p.length >= 3 && p.bytes[2] == kSecondGenReportMarker) {
        secondGenerationReport(p);
    } else {
        p.listenWhileDeadlineRuns();
    }
}

} // namespace

void SdkTarvexModule::decodeAnswer(size_t length, const uint8_t* bytes) {
    SdkWorkerLine* thread = context->workerLine;
    if (thread == nullptr) {
        return;
    }
    if (bytes == nullptr) {
        length = 0;
    }
    const uint8_t padding = getFlag(ModuleOption::KvtxCmdPadding);
    AnswerParse p{this,       thread,
                  bytes,      length,
                  clockNow(), thread->line().deadline(),
                  padding,    static_cast<uint8_t>(~padding)};
    const int32_t row = activeLink.load();
    if (length >= 1 && bytes[0] == bridgeCommandCode(row, BridgeCommand::Identity)) {
        // A short answer carries no identity: it is dropped whole.
        if (length >= BridgeAnswers::identityLength(row)) {
            for (size_t k = 0; k < BridgeAnswers::kIdentityBytes; ++k) {
                setFlag(ModuleOption::SdkBridgeIdentity + k,
                        bytes[BridgeAnswers::identityAt(row, k)]);
            }
        }
        return;
    }
    if (length >= 1 && bytes[0] == bridgeCommandCode(row, BridgeCommand::Status)) {
        if (length > BridgeAnswers::kStatusAt) {
            if (SdkTarvexInterface* link = activeInterface()) {
                link->statusPending = 0;
            }
            setFlag(ModuleOption::SdkBridgeStatus, bytes[BridgeAnswers::kStatusAt]);
        }
        return;
    }
    if (length >= 1 && HalfFrameJoin::isHalf(bytes[0])) {
        const uint8_t* joined = nullptr;
        const size_t joinedLength = halfFrameJoin.take(length, bytes, &joined);
        if (joinedLength == 0) {
            return; // the other half is awaited
        }
        p.bytes = joined;
        p.length = joinedLength;
    }
    parseReport(p);
}

bool SdkTarvexModule::completeExchange(SdkFlashUnit* unit, uint8_t commandCode, uint32_t itemCount,
                                       TimePoint now) {
    SdkWorkerLine* thread = context->workerLine;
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

// Radio frames to the units: the periodic broadcasts, and the writes and queries of one unit.
// Every frame is preceded by a channel command and built in the active transport's radio
// buffer behind the link's header.
#include <initializer_list>

#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"
#include "sdk/transport/SdkWorkerLine.h"
#include "wire/BridgeCommand.h"

namespace iotSdk {

namespace {

constexpr uint8_t kStatusBroadcastArgument = 0x40;
constexpr uint8_t kFirstGenCommandLetter = 0x47; // "G"
// The radio-status value a status broadcast asks every unit of its list to take.
constexpr uint8_t kRewriteRadioStatus[3] = {0x00, 0x00, 0x01};

// Whether a unit listens to the status broadcast of a list: list 1 is the units on channel B,
// list 0 the second- and first-generation units.
bool inBroadcastList(SdkFlashUnit* unit, uint8_t list) {
    const uint8_t kind = unit->getFlag(UnitAttribute::RadioKind);
    if (list == 1) {
        return kind == RadioKind::ChannelB;
    }
    return list == 0 && (kind == RadioKind::SecondGeneration || kind == RadioKind::FirstGeneration);
}

// Items written without the write code behind their command code.
bool writtenWithoutWriteCode(uint64_t item) {
    return item == UnitItem::Group || item == UnitItem::RadioStatus || item == UnitItem::Trigger;
}

// Sets the radio channel, then points the active transport's radio buffer at a new radio
// frame. Null when the module has no transport for the active link.
SdkTarvexInterface* startFrame(SdkTarvexModule* module, uint8_t channel) {
    SdkTarvexInterface* link = module->activeInterface();
    if (link == nullptr || link->radioFrame == nullptr) {
        return nullptr;
    }
    // The channel command's result does not matter: the frame follows anyway.
    module->setRfChannel(channel);
    link->radioFrame->setCommand(
        {bridgeCommandCode(module->activeLink.load(), BridgeCommand::RadioTransmit)});
    return link;
}

// Direction code and address of a frame to one unit by its address.
void appendUnitHeader(SdkTarvexModule* module, SdkTarvexBuffer* frame, SdkFlashUnit* unit) {
    frame->appendList({module->getFlag(ModuleOption::KvtxDirectionToSingleUnit),
                       unit->getFlag(UnitAttribute::Address),
                       unit->getFlag(UnitAttribute::Address + 1),
                       unit->getFlag(UnitAttribute::Address + 2)});
}

uint8_t channelByList(SdkTarvexModule* module, uint8_t list) {
    return list == 1 ? module->rfChannelB : module->rfChannelA;
}

uint8_t channelByKind(SdkTarvexModule* module, SdkFlashUnit* unit) {
    return unit->getFlag(UnitAttribute::RadioKind) == RadioKind::ChannelB ? module->rfChannelB
                                                                          : module->rfChannelA;
}

// A first-generation unit's radio id with the parameter bit: its address byte.
uint8_t firstGenIdByte(SdkTarvexModule* module, SdkFlashUnit* unit) {
    return static_cast<uint8_t>(unit->getFlag(UnitAttribute::RadioId) |
                                module->getFlag(ModuleOption::KvtxCmdPadding));
}

} // namespace

// ---- Broadcasts ----

void SdkTarvexModule::broadcastStatus(Task* task, uint8_t list) {
    SdkTarvexInterface* link = startFrame(this, channelByList(this, list));
    if (link != nullptr) {
        link->radioFrame->appendList({getFlag(ModuleOption::KvtxDirectionToAllUnits),
                                      getFlag(ModuleOption::KvtxCmdTarvexStatus),
                                      kStatusBroadcastArgument});
        link->sendRadio();
    }
    SdkWorkerLine* thread = context->workerLine;
    if (thread == nullptr) {
        return;
    }
    const TimePoint now = clockNow();
    for (const auto& [address, unit] : thread->units()) {
        if (unit != nullptr && inBroadcastList(unit, list)) {
            unit->startWritePacing(now);
        }
    }
    if (task != nullptr) {
        thread->beginExchange(task, now);
    }
}

void SdkTarvexModule::broadcastStatusAndRewrite(Task* task, uint8_t list) {
    broadcastStatus(task, list);
    SdkWorkerLine* thread = context->workerLine;
    if (thread == nullptr) {
        return;
    }
    for (const auto& [address, unit] : thread->units()) {
        if (unit == nullptr || !inBroadcastList(unit, list)) {
            continue;
        }
        const uint8_t state = unit->getFlag(UnitAttribute::LinkState);
        if (state == LinkState::RestartPending || state == LinkState::RestartFailed ||
            unit->lacksRadioId()) {
            continue;
        }
        Slot* slot = unit->slots[UnitItem::RadioStatus];
        if (slot == nullptr) {
            continue;
        }
        unit->setRequest(UnitItem::RadioStatus, sizeof(kRewriteRadioStatus), kRewriteRadioStatus);
        thread->pushBackground(new TaskConfigWrite(unit, slot->lock, slot, 0));
    }
}

void SdkTarvexModule::broadcastScanA(uint8_t list) {
    if (SdkTarvexInterface* link = startFrame(this, channelByList(this, list))) {
        link->radioFrame->appendList({getFlag(ModuleOption::KvtxDirectionToAllUnits),
                                      getFlag(ModuleOption::KvtxCmdScanUnit),
                                      getFlag(ModuleOption::SdkScanParameterA)});
        link->sendRadioAndListen();
    }
}

void SdkTarvexModule::broadcastScanB(uint8_t list) {
    if (SdkTarvexInterface* link = startFrame(this, channelByList(this, list))) {
        link->radioFrame->appendList({getFlag(ModuleOption::KvtxDirectionToAllUnits),
                                      getFlag(ModuleOption::KvtxCmdScanUnit),
                                      getFlag(ModuleOption::SdkScanParameterB)});
        link->sendRadioAndListen();
    }
}

// ---- Frames to one unit ----

int32_t SdkTarvexModule::sendItem(SdkFlashUnit* unit, uint64_t item, size_t length,
                                  const uint8_t* data) {
    if (unit == nullptr) {
        return StatusNullHandle;
    }
    if (!unit->isSupported(item)) {
        return StatusItemNotSupported;
    }
    return writeItem(unit, item, length, data);
}

int32_t SdkTarvexModule::writeItem(SdkFlashUnit* unit, uint64_t item, size_t length,
                                   const uint8_t* data) {
    if (unit == nullptr) {
        return StatusNullHandle;
    }
    SdkTarvexInterface* link = startFrame(this, channelByKind(this, unit));
    if (link == nullptr) {
        return StatusTransportNotOpen;
    }
    SdkTarvexBuffer* frame = link->radioFrame;
    appendUnitHeader(this, frame, unit);
    frame->appendList({getFlag(item)});
    if (!writtenWithoutWriteCode(item)) {
        frame->appendList({getFlag(ModuleOption::KvtxCmdWrite)});
    }
    frame->appendBytes(length, data);
    return link->sendRadio();
}

void SdkTarvexModule::sendToUnit(SdkFlashUnit* unit, uint64_t, size_t length, const uint8_t* data) {
    if (unit == nullptr) {
        return;
    }
    if (SdkTarvexInterface* link = startFrame(this, rfChannelA)) {
        appendUnitHeader(this, link->radioFrame, unit);
        link->radioFrame->appendBytes(length, data);
        link->sendRadio();
    }
}

int32_t SdkTarvexModule::writeFriendlyName(SdkFlashUnit* unit, uint64_t, size_t length,
                                           const uint8_t* data) {
    if (unit == nullptr) {
        return StatusNullHandle;
    }
    SdkTarvexInterface* link = startFrame(this, rfChannelA);
    if (link == nullptr) {
        return StatusTransportNotOpen;
    }
    SdkTarvexBuffer* frame = link->radioFrame;
    appendUnitHeader(this, frame, unit);
    frame->appendList({getFlag(ModuleOption::KvtxCmdWriteEeprom),
                       getFlag(ModuleOption::KvtxCmdWrite),
                       getFlag(ModuleOption::KvtxCmdFriendlyNameOffset)});
    frame->appendBytes(length, data);
    return link->sendRadio();
}

void SdkTarvexModule::queryItem(SdkFlashUnit* unit, uint64_t item) {
    if (unit == nullptr) {
        return;
    }
    if (SdkTarvexInterface* link = startFrame(this, channelByKind(this, unit))) {
        appendUnitHeader(this, link->radioFrame, unit);
        link->radioFrame->appendList({getFlag(item), getFlag(ModuleOption::KvtxCmdFiller)});
        link->sendRadioAndListen();
    }
}

void SdkTarvexModule::queryFriendlyName(SdkFlashUnit* unit, uint64_t) {
    if (unit == nullptr) {
        return;
    }
    if (SdkTarvexInterface* link = startFrame(this, rfChannelA)) {
        appendUnitHeader(this, link->radioFrame, unit);
        link->radioFrame->appendList({getFlag(ModuleOption::KvtxCmdScanUnit),
                                      getFlag(ModuleOption::KvtxCmdFriendlyNameParam),
                                      getFlag(ModuleOption::KvtxCmdFriendlyNameOffset)});
        link->sendRadioAndListen();
    }
}

int32_t SdkTarvexModule::sendToFirstGenUnit(SdkFlashUnit* unit, uint64_t, size_t length,
                                            const uint8_t* data) {
    if (unit == nullptr) {
        return StatusNullHandle;
    }
    SdkTarvexInterface* link = startFrame(this, rfChannelA);
    if (link == nullptr) {
        return StatusTransportNotOpen;
    }
    SdkTarvexBuffer* frame = link->radioFrame;
    frame->appendList({firstGenIdByte(this, unit)});
    frame->appendBytes(length, data);
    frame->appendList({0x00});
    return link->sendRadio();
}

void SdkTarvexModule::sendFirstGenCommand(SdkFlashUnit* unit, uint64_t, uint8_t argument) {
    if (unit == nullptr) {
        return;
    }
    if (SdkTarvexInterface* link = startFrame(this, rfChannelA)) {
        link->radioFrame->appendList(
            {firstGenIdByte(this, unit), kFirstGenCommandLetter, argument, 0x00});
        link->sendRadioAndListen();
    }
}

void SdkTarvexModule::queueCommand(Task* task) {
    if (context->workerLine != nullptr) {
        context->workerLine->pushCommand(task);
    } else {
        delete task;
    }
}

} // namespace iotSdk

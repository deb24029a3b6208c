// Bridge control: selection of the bridge and its link, set-up, identity and status, radio
// channel and configuration, group triggers, and tasks handed to a link.
#include <array>

#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/Task.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/LinkPauses.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"
#include "sdk/transport/SdkWorkerLine.h"
#include "wire/BridgeCommand.h"
#include "wire/BridgeDirection.h"

namespace iotSdk {

namespace {

constexpr uint8_t kMaxChannelIndex = 19;
constexpr uint8_t kMaxRadioMode = 2;
// The line is held this long after a set-up or status frame: the bridge answers at once.
constexpr long long kBridgeAnswerHoldMs = 5;

// The active link's control frame, set to a command of that link's row.
SdkTarvexBuffer* controlFrameFor(SdkTarvexInterface* link, int32_t row, BridgeCommand command) {
    if (link == nullptr || link->controlFrame == nullptr) {
        return nullptr;
    }
    link->controlFrame->setCommand({bridgeCommandCode(row, command)});
    return link->controlFrame;
}

} // namespace

void SdkTarvexModule::selectBridge(SdkBridgeDevice* bridge) {
    if (bridge == currentBridge) {
        return;
    }
    // Only a bridge this instance made can be selected; anything else changes nothing.
    if (bridge == nullptr ||
        SdkHandleRegistry::instance().bridge(handleOf(bridge), context) == nullptr) {
        return;
    }
    if (SdkTarvexInterface* link = activeInterface()) {
        link->close();
    }
    const int32_t link = bridge->linkType() != 0 ? 1 : 0;
    activeLink = link;
    if (link == 0) {
        setFlag(ModuleOption::KvtxDirectionToAllUnits, BridgeDirection::kUsbToAllUnits);
        setFlag(ModuleOption::KvtxDirectionToSingleUnit, BridgeDirection::kUsbToSingleUnit);
    } else {
        setFlag(ModuleOption::KvtxDirectionToAllUnits, BridgeDirection::kBleToAllUnits);
        setFlag(ModuleOption::KvtxDirectionToSingleUnit, BridgeDirection::kBleToSingleUnit);
    }
    currentBridge = bridge;
    // Closing the USB link resets the HID device; a USB bridge is opened again at once, so the
    // bridge setup that follows the selection reaches it instead of being lost to the reopen.
    if (link == 0 && interfaces[0] != nullptr) {
        interfaces[0]->configure(true);
    }
}

int32_t SdkTarvexModule::setupBridge() {
    SdkTarvexInterface* link = activeInterface();
    const int32_t row = activeLink.load();
    SdkTarvexBuffer* frame = controlFrameFor(link, row, BridgeCommand::Setup);
    if (frame == nullptr) {
        return StatusTransportNotOpen;
    }
    frame->appendList(
        {getFlag(ModuleOption::SdkBridgeSetupA), getFlag(ModuleOption::SdkBridgeSetupB)});
    link->sendControlAndListen();
    LinkPauses::pause(LinkPauses::bridgeAnswer);
    if (context->workerLine != nullptr) {
        context->workerLine->holdLine(millis(kBridgeAnswerHoldMs));
    }
    for (uint64_t i = 0; i < 4; ++i) {
        setFlag(ModuleOption::SdkBridgeIdentity + i, 0);
    }
    controlFrameFor(link, row, BridgeCommand::Identity);
    const int32_t result = link->sendControlAndListen();
    LinkPauses::pause(LinkPauses::bridgeAnswer);
    return result;
}

int32_t SdkTarvexModule::pollStatus() {
    SdkTarvexInterface* link = activeInterface();
    if (link == nullptr || link->controlFrame == nullptr) {
        return StatusTransportNotOpen;
    }
    // A poll still pending means the previous one went unanswered.
    if (link->statusPending.load() != 0) {
        link->recordFailure();
    } else {
        link->recordSuccess();
    }
    link->statusPending = 1;
    if (context->workerLine != nullptr) {
        context->workerLine->holdLine(millis(kBridgeAnswerHoldMs));
    }
    setFlag(ModuleOption::SdkBridgeStatus, 0);
    controlFrameFor(link, activeLink.load(), BridgeCommand::Status);
    const int32_t result = link->sendControlAndListen();
    LinkPauses::pause(LinkPauses::bridgeAnswer);
    return result;
}

int32_t SdkTarvexModule::requestBridgeStatus() {
    if (SdkTarvexInterface* link = activeInterface()) {
        link->requestBridgeStatus(currentBridge);
    }
    return StatusOk;
}

int32_t SdkTarvexModule::setRfChannel(uint8_t channel) {
    SdkTarvexInterface* link = activeInterface();
    SdkTarvexBuffer* frame = controlFrameFor(link, activeLink.load(), BridgeCommand::SetRfChannel);
    if (frame == nullptr) {
        return StatusTransportNotOpen;
    }
    frame->appendList({channel});
    const int32_t result = link->sendControl();
    LinkPauses::pause(LinkPauses::channelSettle);
    return result;
}

namespace {

// The trigger-mode frame with its begin or end bytes, then the 50 ms the bridge needs.
int32_t sendTriggerMode(SdkTarvexInterface* link, int32_t row,
                        const std::array<uint8_t, 3>& modeBytes) {
    SdkTarvexBuffer* frame = controlFrameFor(link, row, BridgeCommand::TriggerMode);
    if (frame == nullptr) {
        return StatusTransportNotOpen;
    }
    frame->appendBytes(modeBytes.size(), modeBytes.data());
    const int32_t result = link->sendControl();
    LinkPauses::pause(LinkPauses::triggerSettle);
    return result;
}

} // namespace

int32_t SdkTarvexModule::beginTriggerMode() {
    return sendTriggerMode(activeInterface(), activeLink.load(), kTriggerModeBegin);
}

int32_t SdkTarvexModule::endTriggerMode() {
    return sendTriggerMode(activeInterface(), activeLink.load(), kTriggerModeEnd);
}

int32_t SdkTarvexModule::trigger(uint32_t groups, uint32_t) {
    SdkTarvexInterface* link = activeInterface();
    if (link == nullptr || link->controlFrame == nullptr) {
        return StatusTransportNotOpen;
    }
    setRfChannel(rfChannelB);
    beginTriggerMode();
    // The argument changes no frame: the last byte is always 0.
    controlFrameFor(link, activeLink.load(), BridgeCommand::Trigger);
    link->controlFrame->appendList({kTriggerPrefix, triggerGroupCode(groups), 0x00});
    const int32_t result = link->sendControl();
    LinkPauses::pause(LinkPauses::triggerSettle);
    endTriggerMode();
    return result;
}

int32_t SdkTarvexModule::setChannel(uint8_t channelIndex, uint8_t mode, uint8_t extra) {
    if (channelIndex > kMaxChannelIndex || mode > kMaxRadioMode) {
        return StatusUnsupported;
    }
    rfChannelB = rfChannelTable[channelIndex];
    rfChannelA = static_cast<uint8_t>(rfChannelTable[channelIndex] - 8);
    radioMode = mode;
    radioExtra = extra;
    SdkTarvexInterface* link = activeInterface();
    return link != nullptr ? link->configure(true) : StatusTransportNotOpen;
}

void SdkTarvexModule::executeOnLink(int32_t link, Task* task) {
    if (link != 0 && link != 1) {
        return;
    }
    if (SdkTarvexInterface* target = interfaces[static_cast<size_t>(link)]) {
        target->executeRxTxTask(task);
    }
}

} // namespace iotSdk

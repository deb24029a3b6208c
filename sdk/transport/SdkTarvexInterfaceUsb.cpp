#include "sdk/transport/SdkTarvexInterfaceUsb.h"

#include <hidapi.h>

#include <algorithm>
#include <array>
#include <string>

#include "sdk/base/LinkType.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkLogger.h"
#include "sdk/base/SdkPlatform.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/transport/LinkPauses.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "sdk/transport/SdkLinkOwner.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkWorkerLine.h"
#include "wire/BridgeCommand.h"
#include "wire/UsbBridge.h"

namespace iotSdk {

namespace {

constexpr size_t kSerialCapacity = 64;

const std::array<uint8_t, SdkTarvexInterfaceUsb::kReportSize - 1> kPadding{};

} // namespace

SdkTarvexInterfaceUsb::SdkTarvexInterfaceUsb(SdkContext* context)
    : SdkTarvexInterface(context, kLinkTypeUsb, 20) {}

SdkTarvexInterfaceUsb::~SdkTarvexInterfaceUsb() {
    closeDevice();
    if (hidReady) {
        hid_exit();
        hidReady = false;
    }
}

void SdkTarvexInterfaceUsb::closeDevice() {
    if (device != nullptr) {
        hid_close(device);
        device = nullptr;
    }
}

void SdkTarvexInterfaceUsb::openDevice() {
    device = hid_open(kBridgeUsbVendorId, kBridgeUsbProductId, nullptr);
    if (device != nullptr) {
        hid_set_nonblocking(device, 1);
    }
}

void SdkTarvexInterfaceUsb::restartHid() {
    if (hidReady) {
        closeDevice();
        hid_exit();
        hidReady = false;
    }
    // A device reopened while hidapi was down is closed before hidapi starts again.
    closeDevice();
    if (hid_init() != 0) {
        hidReady = false;
        device = nullptr;
        return;
    }
    hidReady = true;
    openDevice();
}

void SdkTarvexInterfaceUsb::close() {
    // The device may be open without hidReady (reopened after an earlier close).
    closeDevice();
    if (hidReady) {
        hid_exit();
        hidReady = false;
    }
}

int32_t SdkTarvexInterfaceUsb::executeCoreTask(Task*) { return StatusItemNotSupported; }

int32_t SdkTarvexInterfaceUsb::executeRxTxTask(Task*) { return StatusItemNotSupported; }

int32_t SdkTarvexInterfaceUsb::executeUiTask(Task*) { return StatusItemNotSupported; }

int32_t SdkTarvexInterfaceUsb::open() {
    SdkPlatform* platform = context != nullptr ? context->platform : nullptr;
    if (platform != nullptr) {
        // The radio frame's header takes option 28 as it is at this open.
        delete radioFrame;
        radioFrame = platform->createRadioBuffer();
        if (auxFrame == nullptr) {
            auxFrame = platform->createControlBuffer();
        }
        if (controlFrame == nullptr) {
            controlFrame = platform->createControlBuffer();
        }
    }
    restartHid();
    return device != nullptr ? StatusOk : StatusTransportNotOpen;
}

bool SdkTarvexInterfaceUsb::connect() {
    restartHid();
    if (device == nullptr) {
        return false;
    }
    wchar_t serial[kSerialCapacity] = {};
    hid_get_serial_number_string(device, serial, kSerialCapacity - 1);
    serial[kSerialCapacity - 1] = L'\0';
    const std::wstring key(serial);
    if (context != nullptr && context->usbBridges.find(key) == context->usbBridges.end()) {
        auto* bridge = new SdkBridgeDeviceUsb(context);
        SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
        context->usbBridges[key] = bridge;
    }
    return true;
}

void SdkTarvexInterfaceUsb::pad(SdkTarvexBuffer* frame) {
    frame->appendBytes(kPadding.size(), kPadding.data());
}

int32_t SdkTarvexInterfaceUsb::sendPadded(SdkTarvexBuffer* frame) {
    if (frame == nullptr) {
        return StatusWriteFailed;
    }
    pad(frame);
    return writeReport(frame->size(), frame->data());
}

int32_t SdkTarvexInterfaceUsb::writeReport(size_t size, const uint8_t* bytes) {
    if (context != nullptr && context->logger != nullptr) {
        context->logger->logBytes("Sending: ", size, bytes);
    }
    if (device != nullptr && bytes != nullptr && hid_write(device, bytes, size) > 0) {
        recordSuccess();
        return StatusOk;
    }
    recordFailure();
    // Reopen and reconfigure the link; a write that fails inside that reopen does not start
    // another one. The frame that failed is not sent again.
    if (reopenDepth < kMaxReopenDepth) {
        ++reopenDepth;
        configure(true);
        --reopenDepth;
    }
    return StatusWriteFailed;
}

int32_t SdkTarvexInterfaceUsb::writeReportAndListen(size_t size, const uint8_t* bytes) {
    const int32_t result = writeReport(size, bytes);
    listen();
    return result;
}

int32_t SdkTarvexInterfaceUsb::readReport() {
    // One buffer for every read: an empty poll allocates nothing, and an answer is copied into
    // its receive task.
    readBuffer.fill(0);
    const int count = hid_read(device, readBuffer.data(), readBuffer.size());
    if (count < 0) {
        recordFailure();
    } else {
        recordSuccess();
    }
    const size_t length = count > 0 ? std::min(static_cast<size_t>(count), readBuffer.size()) : 0;
    const bool answer = std::any_of(readBuffer.begin(), readBuffer.begin() + length,
                                    [](uint8_t byte) { return byte != 0; });
    if (!answer || context == nullptr || context->workerLine == nullptr) {
        LinkPauses::pause(LinkPauses::usbAfterEmptyRead);
        return 0;
    }
    context->workerLine->pushReceive(new TaskConfigReceive(length, readBuffer.data()));
    return static_cast<int32_t>(length);
}

// A radio answer's wait lasts up to the exchange's hold (1.5 s after a scan broadcast): the
// worker lets the host in between its polls.
int32_t SdkTarvexInterfaceUsb::listen() { return listenForRadio(true); }

int32_t SdkTarvexInterfaceUsb::listenForRadio(bool letIn) {
    if (context == nullptr || context->workerLine == nullptr || controlFrame == nullptr) {
        return 0;
    }
    if (context->logger != nullptr) {
        context->logger->log("Listening RF answer ...");
    }
    if (letIn) {
        context->workerLine->pauseTurn();
    }
    LinkPauses::pause(LinkPauses::listenLead);
    return awaitAnswer(context->workerLine->line().deadline(), true, letIn);
}

int32_t SdkTarvexInterfaceUsb::awaitAnswer(TimePoint deadline, bool poll, bool letIn) {
    int32_t received = 0;
    const bool wasOpen = device != nullptr;
    do {
        if (letIn) {
            context->workerLine->pauseTurn();
            if (wasOpen && device == nullptr) {
                break; // a host's call let in closed the link (another bridge selected)
            }
        }
        if (poll) {
            // Set every pass: a reopen started by a failed poll write reuses this frame.
            controlFrame->setCommand({bridgeCommandCode(kLinkTypeUsb, BridgeCommand::Poll)});
            sendPadded(controlFrame);
        }
        LinkPauses::pause(LinkPauses::usbBeforeRead);
        if (device != nullptr) {
            received = readReport();
            if (received > 0) {
                break;
            }
        }
    } while (clockNow() < deadline);
    return received;
}

int32_t SdkTarvexInterfaceUsb::sendRadioAndListen() {
    if (radioFrame == nullptr) {
        return StatusWriteFailed;
    }
    pad(radioFrame);
    return writeReportAndListen(radioFrame->size(), radioFrame->data());
}

int32_t SdkTarvexInterfaceUsb::sendRadio() { return sendPadded(radioFrame); }

int32_t SdkTarvexInterfaceUsb::sendAux() { return sendPadded(auxFrame); }

int32_t SdkTarvexInterfaceUsb::sendControl() { return sendPadded(controlFrame); }

int32_t SdkTarvexInterfaceUsb::sendControlAndListen() {
    if (context == nullptr || context->workerLine == nullptr || controlFrame == nullptr) {
        return 0;
    }
    sendPadded(controlFrame);
    if (context->logger != nullptr) {
        context->logger->log("Listening module answer ...");
    }
    return awaitAnswer(context->workerLine->line().lastExchange() + millis(50), false, false);
}

int32_t SdkTarvexInterfaceUsb::configure(bool reopen) {
    if (reopen) {
        if (device != nullptr) {
            hid_close(device);
            device = nullptr;
            LinkPauses::pause(LinkPauses::usbReopen);
        }
        // After close hidapi is down: start it again so that the next close ends it.
        if (!hidReady && hid_init() == 0) {
            hidReady = true;
        }
        openDevice();
    }
    if (device == nullptr) {
        LinkPauses::pause(LinkPauses::configureSettle);
        return StatusTransportNotOpen;
    }
    SdkLinkOwner* owner = context != nullptr ? context->linkOwner : nullptr;
    if (controlFrame != nullptr && owner != nullptr) {
        controlFrame->setCommand({bridgeCommandCode(kLinkTypeUsb, BridgeCommand::Configure)});
        controlFrame->appendList(
            {owner->configuredChannel(), owner->configuredMode(), owner->configuredExtra()});
        sendPadded(controlFrame);
    }
    LinkPauses::pause(LinkPauses::configureSettle);
    // Part of a bridge's set-up or of a reopen inside another exchange: the turn stays whole.
    listenForRadio(false);
    LinkPauses::pause(LinkPauses::configureTail);
    return device != nullptr ? StatusOk : StatusTransportNotOpen;
}

} // namespace iotSdk

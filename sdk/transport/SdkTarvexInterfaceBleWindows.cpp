#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"

#include "sdk/SdkVersion.h"
#include "sdk/base/LinkType.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkLogger.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskStatus.h"
#include "sdk/transport/LinkPauses.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sdk/transport/SdkLinkOwner.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "wire/BridgeCommand.h"

namespace iotSdk {

namespace {

constexpr int32_t kNotBound = SdkBleLibrary::kNotBound;

} // namespace

SdkTarvexInterfaceBleWindows::SdkTarvexInterfaceBleWindows(SdkContext* context)
    : SdkTarvexInterface(context, kLinkTypeBle, 4) {}

std::string SdkTarvexInterfaceBleWindows::libraryFileName() {
    std::string name =
        isWindows10OrLater() ? "KorvaneSoftwareBleWin10-" : "KorvaneSoftwareBleWin8-";
    name += kSdkVersion;
    name += ".dll";
    return name;
}

void SdkTarvexInterfaceBleWindows::registerProducts() {
    SdkBleLibrary* library = context->bleLibrary;
    if (library == nullptr || library->bleAddProduct == nullptr || context->linkOwner == nullptr) {
        return;
    }
    // A copy of the names: the library is called without the products lock held.
    for (const auto& [productId, name] : context->linkOwner->bleProductNames()) {
        library->addProduct(static_cast<int32_t>(productId), name.size(), name.data());
    }
}

int32_t SdkTarvexInterfaceBleWindows::open() {
    SdkBleLibrary* library = context != nullptr ? context->bleLibrary : nullptr;
    if (library != nullptr && isWindows81OrLater()) {
        // Loaded and made once: a later open tries again a library that could not be loaded,
        // and registers the product names added since.
        if (!library->isLoaded()) {
            library->load(libraryFileName());
        }
        // The library calls back with the SDK handle as its host context.
        void* hostContext = reinterpret_cast<void*>(static_cast<uintptr_t>(context->sdkHandle));
        if (library->create(hostContext)) {
            registerProducts();
        }
    }
    const uint8_t header = 0x00;
    if (radioFrame == nullptr) {
        radioFrame = new SdkTarvexBuffer();
        radioFrame->init(1, &header, 0);
    }
    if (auxFrame == nullptr) {
        auxFrame = new SdkTarvexBuffer();
        auxFrame->init(1, &header, 0);
    }
    if (controlFrame == nullptr) {
        controlFrame = new SdkTarvexBuffer();
        controlFrame->init(1, &header, 0);
    }
    return StatusOk;
}

bool SdkTarvexInterfaceBleWindows::connect() { return true; }

void SdkTarvexInterfaceBleWindows::close() {
    if (context == nullptr || context->bleLibrary == nullptr || context->linkOwner == nullptr) {
        return;
    }
    TaskInit task(code(InitStep::DisconnectBridge), 0, 0,
                  handleOf(context->linkOwner->selectedBridge()), 0);
    context->bleLibrary->executeTask(SdkBleLibrary::TaskEntry::RxTx, &task);
}

namespace {

int32_t forward(SdkContext* context, SdkBleLibrary::TaskEntry entry, Task* task) {
    if (context == nullptr || context->bleLibrary == nullptr) {
        return kNotBound;
    }
    return context->bleLibrary->executeTask(entry, task);
}

} // namespace

int32_t SdkTarvexInterfaceBleWindows::executeCoreTask(Task* task) {
    return forward(context, SdkBleLibrary::TaskEntry::Core, task);
}

int32_t SdkTarvexInterfaceBleWindows::executeRxTxTask(Task* task) {
    return forward(context, SdkBleLibrary::TaskEntry::RxTx, task);
}

int32_t SdkTarvexInterfaceBleWindows::executeUiTask(Task* task) {
    return forward(context, SdkBleLibrary::TaskEntry::Ui, task);
}

int32_t SdkTarvexInterfaceBleWindows::requestBridgeStatus(SdkBridgeDevice* bridge) {
    TaskStatus task(code(StatusKind::BridgeStatus), 0, 0, handleOf(bridge), 0);
    forward(context, SdkBleLibrary::TaskEntry::RxTx, &task);
    return StatusOk;
}

int32_t SdkTarvexInterfaceBleWindows::sendFrame(size_t size, const uint8_t* bytes) {
    if (context == nullptr || context->bleLibrary == nullptr) {
        return kNotBound;
    }
    if (context->logger != nullptr) {
        context->logger->logBytes("Sending: ", size, bytes);
    }
    SdkBridgeDevice* bridge =
        context->linkOwner != nullptr ? context->linkOwner->selectedBridge() : nullptr;
    return context->bleLibrary->write(bridge, size, bytes);
}

int32_t SdkTarvexInterfaceBleWindows::sendFrameAndListen(size_t size, const uint8_t* bytes) {
    if (context == nullptr || context->bleLibrary == nullptr) {
        return kNotBound;
    }
    if (context->logger != nullptr) {
        context->logger->logBytes("Sending and listening: ", size, bytes);
    }
    SdkBridgeDevice* bridge =
        context->linkOwner != nullptr ? context->linkOwner->selectedBridge() : nullptr;
    return context->bleLibrary->writeAndListen(bridge, size, bytes);
}

int32_t SdkTarvexInterfaceBleWindows::sendBuffer(SdkTarvexBuffer* frame) {
    return frame != nullptr ? sendFrame(frame->size(), frame->data()) : kNotBound;
}

int32_t SdkTarvexInterfaceBleWindows::sendBufferAndListen(SdkTarvexBuffer* frame) {
    return frame != nullptr ? sendFrameAndListen(frame->size(), frame->data()) : kNotBound;
}

int32_t SdkTarvexInterfaceBleWindows::listen() {
    LinkPauses::pause(LinkPauses::listenLead);
    int32_t result = kNotBound;
    if (controlFrame != nullptr) {
        controlFrame->setCommand({bridgeCommandCode(linkType, BridgeCommand::Poll)});
        result = sendBuffer(controlFrame);
    }
    LinkPauses::pause(LinkPauses::blePollTail);
    return result;
}

int32_t SdkTarvexInterfaceBleWindows::sendRadioAndListen() {
    return sendBufferAndListen(radioFrame);
}

int32_t SdkTarvexInterfaceBleWindows::sendRadio() { return sendBuffer(radioFrame); }

int32_t SdkTarvexInterfaceBleWindows::sendAux() { return sendBuffer(auxFrame); }

int32_t SdkTarvexInterfaceBleWindows::sendControlAndListen() {
    return sendBufferAndListen(controlFrame);
}

int32_t SdkTarvexInterfaceBleWindows::sendControl() { return sendBuffer(controlFrame); }

int32_t SdkTarvexInterfaceBleWindows::configure(bool) {
    int32_t result = kNotBound;
    SdkLinkOwner* owner = context != nullptr ? context->linkOwner : nullptr;
    if (controlFrame != nullptr && owner != nullptr) {
        controlFrame->setCommand({bridgeCommandCode(linkType, BridgeCommand::Configure)});
        controlFrame->appendList(
            {owner->configuredMode(), owner->configuredChannel(), owner->configuredExtra()});
        result = sendControl();
    }
    LinkPauses::pause(LinkPauses::configureSettle);
    listen();
    LinkPauses::pause(LinkPauses::configureTail);
    return result;
}

} // namespace iotSdk

#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"

#include <mutex>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "platform/WinLibrary.h"
#include "sdk/api/SdkContext.h"
#include "sdk/api/SdkHandleRegistry.h"
#include "sdk/api/SdkLogger.h"
#include "sdk/SdkVersion.h"
#include "sdk/api/SdkStatus.h"
#include "sdk/protocol/ProductRecord.h"
#include "sdk/protocol/SdkTarvexBuffer.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/runtime/TaskInit.h"
#include "sdk/runtime/TaskStatus.h"
#include "sdk/transport/BridgeCommand.h"
#include "sdk/transport/LinkPauses.h"
#include "sdk/transport/SdkBridgeDevice.h"

namespace iotSdk {

namespace {

constexpr int32_t kBleLink = 1;
constexpr int32_t kNotBound = -1;

template <typename Entry>
void bind(win::HMODULE library, const char* name, Entry* entry) {
    *entry = reinterpret_cast<Entry>(win::GetProcAddress(library, name));
}

} // namespace

SdkTarvexInterfaceBleWindows::SdkTarvexInterfaceBleWindows(SdkContext* context)
    : SdkTarvexInterface(context, kBleLink, 4) {}

std::string SdkTarvexInterfaceBleWindows::libraryFileName() {
    std::string name = isWindows10OrLater() ? "KorvaneSoftwareBleWin10-" : "KorvaneSoftwareBleWin8-";
    name += kSdkVersion;
    name += ".dll";
    return name;
}

void SdkTarvexInterfaceBleWindows::bindLibrary() {
    const std::string fileName = libraryFileName();
    win::HMODULE library = win::LoadLibraryA(fileName.c_str());
    if (library == nullptr) {
        return;
    }
    bind(library, "kvIotBle_write", &context->bleWrite);
    bind(library, "kvIotBle_writeAndListen", &context->bleWriteAndListen);
    bind(library, "kvIotBle_bleAddProdut", &context->bleAddProduct);
    bind(library, "kvIotBle_factoryApi", &context->bleFactoryApi);
    bind(library, "kvIotBle_freeApi", &context->bleFreeApi);
    bind(library, "kvIotBle_executeCoreTask", &context->bleExecuteCoreTask);
    bind(library, "kvIotBle_executeRxTxTask", &context->bleExecuteRxTxTask);
    bind(library, "kvIotBle_executeUiTask", &context->bleExecuteUiTask);
    bind(library, "kv_BleBridgeDevice_get", &context->bleBridgeDeviceGet);
}

void SdkTarvexInterfaceBleWindows::registerProducts() {
    if (context->bleAddProduct == nullptr || context->module == nullptr) {
        return;
    }
    // Copy the names out first: the library is called without the products lock held.
    std::vector<std::pair<uint32_t, std::string>> names;
    {
        SdkTarvexModule* module = context->module;
        std::lock_guard<std::mutex> lock(module->productsMutex);
        for (const auto& [productId, record] : module->products) {
            if (!record.names[0].empty()) {
                names.emplace_back(productId, std::string(record.names[0]));
            }
        }
    }
    for (const auto& [productId, name] : names) {
        context->bleAddProduct(context->bleApi, static_cast<int32_t>(productId), name.size(),
                               name.data());
    }
}

int32_t SdkTarvexInterfaceBleWindows::open() {
    if (context != nullptr && isWindows81OrLater()) {
        bindLibrary();
        if (context->bleFactoryApi != nullptr) {
            const auto sdkHandle = static_cast<uint64_t>(Task::fromPointer(context->module));
            context->bleApi = context->bleFactoryApi(
                sdkHandle, &kvIotSdk_decode, &kvIotSdk_enqueueCoreTask, &kvIotSdk_enqueueRxTxTask,
                &kvIotSdk_enqueueUiTask, &kvIotSdk_executeCoreTask, &kvIotSdk_executeRxTxTask,
                &kvIotSdk_executeUiTask);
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
    if (context == nullptr || context->rxTxThread == nullptr || context->module == nullptr) {
        return;
    }
    TaskInit task(code(InitStep::DisconnectBridge), 0, 0,
                  Task::fromPointer(context->module->currentBridge), 0);
    context->rxTxThread->bleExecuteRxTxTask(&task);
}

namespace {

// Passes a task to one of the library's task entry points, with the library's own object for
// the bridge in c. A c that names no bridge of this instance is not passed on.
int32_t forward(SdkContext* context, BleLibraryTaskEntry entry, Task* task) {
    if (entry == nullptr) {
        return kNotBound;
    }
    if (task == nullptr) {
        return StatusNullHandle;
    }
    int64_t libraryBridge = 0;
    if (task->c != 0) {
        SdkBridgeDevice* bridge = SdkHandleRegistry::instance().bridge(task->c, context);
        if (bridge == nullptr) {
            return StatusNullHandle;
        }
        libraryBridge = bridge->nativeHandle;
    }
    const int64_t result = entry(context->bleApi, static_cast<int32_t>(task->type),
                                 static_cast<int32_t>(task->subtype), task->a, task->b,
                                 libraryBridge, 0);
    return static_cast<int32_t>(result);
}

} // namespace

int32_t SdkTarvexInterfaceBleWindows::executeCoreTask(Task* task) {
    return context != nullptr ? forward(context, context->bleExecuteCoreTask, task) : kNotBound;
}

int32_t SdkTarvexInterfaceBleWindows::executeRxTxTask(Task* task) {
    return context != nullptr ? forward(context, context->bleExecuteRxTxTask, task) : kNotBound;
}

int32_t SdkTarvexInterfaceBleWindows::executeUiTask(Task* task) {
    return context != nullptr ? forward(context, context->bleExecuteUiTask, task) : kNotBound;
}

int32_t SdkTarvexInterfaceBleWindows::requestBridgeStatus(SdkBridgeDevice* bridge) {
    if (context == nullptr || context->rxTxThread == nullptr) {
        return StatusOk;
    }
    TaskStatus task(code(StatusKind::BridgeStatus), 0, 0, Task::fromPointer(bridge), 0);
    context->rxTxThread->bleExecuteRxTxTask(&task);
    return StatusOk;
}

int32_t SdkTarvexInterfaceBleWindows::sendFrame(size_t size, const uint8_t* bytes) {
    if (context == nullptr || context->rxTxThread == nullptr) {
        return kNotBound;
    }
    if (context->logger != nullptr) {
        context->logger->logBytes("Sending: ", size, bytes);
    }
    SdkBridgeDevice* bridge = context->module != nullptr ? context->module->currentBridge : nullptr;
    return context->rxTxThread->bleWrite(bridge, size, bytes);
}

int32_t SdkTarvexInterfaceBleWindows::sendFrameAndListen(size_t size, const uint8_t* bytes) {
    if (context == nullptr || context->rxTxThread == nullptr) {
        return kNotBound;
    }
    if (context->logger != nullptr) {
        context->logger->logBytes("Sending and listending: ", size, bytes);
    }
    SdkBridgeDevice* bridge = context->module != nullptr ? context->module->currentBridge : nullptr;
    return context->rxTxThread->bleWriteAndListen(bridge, size, bytes);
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

int32_t SdkTarvexInterfaceBleWindows::sendRadioAndListen() { return sendBufferAndListen(radioFrame); }

int32_t SdkTarvexInterfaceBleWindows::sendRadio() { return sendBuffer(radioFrame); }

int32_t SdkTarvexInterfaceBleWindows::sendAux() { return sendBuffer(auxFrame); }

int32_t SdkTarvexInterfaceBleWindows::sendControlAndListen() {
    return sendBufferAndListen(controlFrame);
}

int32_t SdkTarvexInterfaceBleWindows::sendControl() { return sendBuffer(controlFrame); }

int32_t SdkTarvexInterfaceBleWindows::configure(bool) {
    int32_t result = kNotBound;
    SdkTarvexModule* module = context != nullptr ? context->module : nullptr;
    if (controlFrame != nullptr && module != nullptr) {
        controlFrame->setCommand({bridgeCommandCode(linkType, BridgeCommand::Configure)});
        controlFrame->appendList({module->radioMode, module->rfChannelB, module->radioExtra});
        result = sendControl();
    }
    LinkPauses::pause(LinkPauses::configureSettle);
    listen();
    LinkPauses::pause(LinkPauses::configureTail);
    return result;
}

} // namespace iotSdk

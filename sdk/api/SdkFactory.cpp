#include "sdk/api/SdkFactory.h"

#include <vector>

#include "sdk/api/SdkBleHostCallbacks.h"
#include "sdk/api/SdkCoreTaskHandler.h"
#include "sdk/api/SdkCoreThread.h"
#include "sdk/api/SdkTools.h"
#include "sdk/api/SdkUIConfigHandler.h"
#include "sdk/api/SdkUITaskHandler.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkLogger.h"
#include "sdk/base/SdkPlatform.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxConfigHandlerRead.h"
#include "sdk/runtime/SdkRxTxConfigHandlerReceive.h"
#include "sdk/runtime/SdkRxTxConfigHandlerSend.h"
#include "sdk/runtime/SdkRxTxConfigHandlerValidate.h"
#include "sdk/runtime/SdkRxTxConfigHandlerWrite.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDevice.h"

namespace iotSdk {

SdkContext* SdkFactory::begin() {
    auto* context = new SdkContext();
    context->tools = new SdkTools(context);
    context->unitFactory = context->tools;
    context->logger = new SdkLogger(context);
    context->bleLibrary = new SdkBleLibrary(context, SdkBleHostCallbacks::callbacks());
    context->tools->setFlags(static_cast<uint32_t>(FlagBufferedUnits));
    context->platform = context->tools->createPlatform();
    return context;
}

SdkTarvexModule* SdkFactory::finish(SdkContext* context, UiChannelMaker makeUiChannel) {
    context->module = new SdkTarvexModule(context);
    context->unitRadio = context->module;
    context->linkOwner = context->module;
    context->module->setFlag(ModuleOption::SdkContinuousSweep, 1);
    context->sdkHandle = SdkHandleRegistry::issue();
    SdkHandleRegistry::instance().add(context->sdkHandle, context->module, HandleKind::Module,
                                      context);
    context->rxTxThread = new SdkRxTxThread(context);
    context->workerLine = context->rxTxThread;
    context->rxTxTaskHandler = new SdkRxTxTaskHandler(context);
    context->configRead = new SdkRxTxConfigHandlerRead(context);
    context->configWrite = new SdkRxTxConfigHandlerWrite(context);
    context->configReceive = new SdkRxTxConfigHandlerReceive(context);
    context->configValidate = new SdkRxTxConfigHandlerValidate(context);
    context->configSend = new SdkRxTxConfigHandlerSend(context);
    context->coreThread = new SdkCoreThread(context);
    context->coreTaskHandler = new SdkCoreTaskHandler(context);
    if (makeUiChannel != nullptr) {
        context->uiThread = makeUiChannel(context);
    }
    context->uiTaskHandler = new SdkUITaskHandler(context);
    context->uiConfigHandler = new SdkUIConfigHandler(context);
    return context->module;
}

void SdkFactory::release(SdkContext* context) {
    if (context == nullptr || !SdkHandleRegistry::instance().retire(context)) {
        return;
    }
    releaseRetired(context);
}

void SdkFactory::releaseHandle(uint64_t handle) {
    if (SdkContext* context = SdkHandleRegistry::instance().retireModule(handle)) {
        releaseRetired(context);
    }
}

void SdkFactory::releaseRetired(SdkContext* context) {
    // No handle of the instance enters any more; the export calls already inside leave first
    // (one of them may be a start task that starts the worker).
    SdkHandleRegistry::waitUntilLeft(context);
    // The worker uses the module and the context: its loop must have ended first.
    if (context->rxTxThread != nullptr) {
        context->rxTxThread->waitFinished();
    }
    // With the worker stopped no library task runs: the library's bridges and discovery stop.
    if (context->bleLibrary != nullptr) {
        context->bleLibrary->release();
    }
    std::vector<SdkFlashUnit*> units;
    std::vector<SdkBridgeDevice*> bridges;
    SdkHandleRegistry::instance().releaseContext(context, &units, &bridges);
    // Queued tasks name units; they go with the worker before the units do.
    delete context->rxTxThread;
    for (SdkFlashUnit* unit : units) {
        delete unit;
    }
    delete context->module;
    for (SdkBridgeDevice* bridge : bridges) {
        delete bridge;
    }
    delete context->rxTxTaskHandler;
    delete context->configRead;
    delete context->configWrite;
    delete context->configReceive;
    delete context->configValidate;
    delete context->configSend;
    delete context->coreThread;
    delete context->coreTaskHandler;
    delete context->uiThread;
    delete context->uiTaskHandler;
    delete context->uiConfigHandler;
    delete context->platform;
    delete context->logger;
    delete context->bleLibrary;
    delete context->tools;
    delete context;
}

} // namespace iotSdk

#include "sdk/runtime/SdkRxTxTaskHandler.h"

#include "sdk/base/HostEvent.h"
#include "sdk/base/ModuleOption.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkPlatform.h"
#include "sdk/base/SdkUIThread.h"
#include "sdk/base/TaskCodes.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/base/TaskInsert.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxConfigHandlerRead.h"
#include "sdk/runtime/SdkRxTxConfigHandlerWrite.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/BridgeProperty.h"
#include "sdk/transport/LinkPauses.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDevice.h"
#include "sdk/transport/SdkBridgeDeviceBle.h"

namespace iotSdk {

namespace {

// The product id every USB bridge reports.
constexpr uint8_t kUsbBridgeProductId = 199;
// Group a unit is put in when it has never reported one.
constexpr uint8_t kFirstContactGroup = 4;

} // namespace

// ---- Bridge registration ----

void SdkRxTxTaskHandler::toBleLibrary(Task* task) {
    if (context->bleLibrary != nullptr) {
        context->bleLibrary->executeTask(SdkBleLibrary::TaskEntry::RxTx, task);
    }
}

void SdkRxTxTaskHandler::handleInsert(Task* task) {
    switch (static_cast<InsertKind>(task->subtype)) {
    case InsertKind::BridgeFound:
        // Back to the library, which registers a new address and answers with
        // BridgeRegistered nested inside this call.
        toBleLibrary(task);
        break;
    case InsertKind::BridgeRegistered:
        bridgeRegistered(task);
        break;
    default:
        break;
    }
    disposeTask(task);
}

void SdkRxTxTaskHandler::bridgeRegistered(Task* task) {
    if (task->a == 0) {
        return;
    }
    auto* bridge = new SdkBridgeDeviceBle(context);
    bridge->nativeHandle = task->a;
    bridge->bleAddress = static_cast<uint64_t>(task->b);
    SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
    context->bleBridges[bridge->bleAddress] = bridge;
    // The bridge's product is the one whose name its advertisement matched.
    size_t size = 0;
    uint8_t* data = nullptr;
    if (bridge->getProperty(BridgeProperty::MatchedProduct, &size, &data) == 0 && data != nullptr) {
        bridge->setPropertyBytes(BridgeProperty::ProductId, size, data);
    }
    const int64_t handle = handleOf(bridge);
    TaskInsert hostId(code(InsertKind::SetHostId), handle, 0, handle, 0);
    toBleLibrary(&hostId);
    TaskInsert available(code(InsertKind::BridgeAvailable), handle, kLinkTypeBle, 0, 0);
    postTaskToHost(context, &available);
}

// ---- Initialise steps ----

void SdkRxTxTaskHandler::connectUsbBridge() {
    if (context->platform == nullptr || !context->platform->connectUsbBridge()) {
        return;
    }
    if (context->usbBridges.empty()) {
        return;
    }
    SdkBridgeDevice* bridge = context->usbBridges.begin()->second;
    if (bridge == nullptr) {
        return;
    }
    const uint8_t productId = kUsbBridgeProductId;
    bridge->setPropertyBytes(BridgeProperty::ProductId, 1, &productId);
    TaskInsert available(code(InsertKind::BridgeAvailable), handleOf(bridge), kLinkTypeUsb, 0, 0);
    postTaskToHost(context, &available);
}

void SdkRxTxTaskHandler::handleInit(Task* task) {
    switch (static_cast<InitStep>(task->subtype)) {
    case InitStep::Start:
        postToHost(context, HostEvent::InitialisedType, HostEvent::InitialisedSubtype, 0, 0, 0, 0);
        break;
    case InitStep::ConnectUsbBridge:
        connectUsbBridge();
        break;
    case InitStep::RestartScan:
        // The bridge objects stay: the host may still hold their handles.
        context->usbBridges.clear();
        if (context->module != nullptr) {
            context->module->currentBridge = nullptr;
        }
        if (context->rxTxThread != nullptr) {
            context->rxTxThread->reset();
        }
        connectUsbBridge();
        // The BLE library starts its discovery only now.
        if (context->module != nullptr) {
            context->module->executeOnLink(kLinkTypeBle, task);
        }
        break;
    case InitStep::UnitFirstContact: {
        // A unit that never reported a group is taken to be in group 4.
        SdkFlashUnit* unit = SdkHandleRegistry::instance().unit(task->d, context);
        if (unit != nullptr && unit->isValueUnset(UnitItem::Group)) {
            const uint8_t group = kFirstContactGroup;
            unit->setValue(UnitItem::Group, 1, &group);
        }
        break;
    }
    default:
        break;
    }
    disposeTask(task);
}

// ---- Triggers and status ----

void SdkRxTxTaskHandler::handleTrigger(Task* task) {
    SdkTarvexModule* module = context->module;
    SdkRxTxThread* thread = context->rxTxThread;
    if (module != nullptr && thread != nullptr) {
        // A group mask goes to the bridge; otherwise the unit in d fires alone, and a trigger
        // of one unit without a unit of this instance does nothing at all.
        SdkFlashUnit* unit =
            task->a == 0 ? SdkHandleRegistry::instance().unit(task->d, context) : nullptr;
        if (unit != nullptr && unit->lacksRadioId()) {
            unit = nullptr; // nothing goes to a unit without a radio id
        }
        if (task->a != 0 || unit != nullptr) {
            // The line stays held briefly after a trigger.
            thread->holdLine(millis(module->triggerHold()));
            if (unit != nullptr) {
                unit->sendTrigger();
            } else {
                module->trigger(static_cast<uint32_t>(task->a), static_cast<uint32_t>(task->b));
            }
        }
    }
    disposeTask(task);
}

void SdkRxTxTaskHandler::handleStatus(Task* task) {
    // A bridge status request goes from the module to the BLE library directly; here it
    // has nothing to do.
    if (task->subtype == code(StatusKind::PollStatus) && context->module != nullptr) {
        context->module->pollStatus();
    }
    disposeTask(task);
}

// ---- Bridge selection, connection and the periodic broadcasts ----

void SdkRxTxTaskHandler::bridgeConnected() {
    SdkTarvexModule* module = context->module;
    SdkRxTxThread* thread = context->rxTxThread;
    SdkBridgeDevice* bridge = module->currentBridge;
    // A bridge already up is not set up again (a BLE library may report it connected twice).
    if (bridge == nullptr || thread->bridgeUp == bridge) {
        return;
    }
    thread->bridgeUp = bridge;
    const uint8_t connected = 1;
    bridge->setPropertyBytes(BridgeProperty::Connected, 1, &connected);
    LinkPauses::pause(LinkPauses::bridgeSelect);
    module->setupBridge();
    module->pollStatus();
    module->setChannel(module->getFlag(ModuleOption::SdkScanChannel), 1, 0);
    thread->startScan();
    postToHost(context, HostEvent::ScanningType, HostEvent::ScanningSubtype, 0, 0, 0, 0);
}

void SdkRxTxTaskHandler::handleScan(Task* task) {
    SdkTarvexModule* module = context->module;
    SdkRxTxThread* thread = context->rxTxThread;
    if (module == nullptr || thread == nullptr) {
        disposeTask(task);
        return;
    }
    const TimingTable& timing = context->timing;
    const auto list = static_cast<uint8_t>(task->a);
    switch (static_cast<ScanStep>(task->subtype)) {
    case ScanStep::SelectBridge: {
        thread->reset();
        SdkBridgeDevice* bridge = SdkHandleRegistry::instance().bridge(task->c, context);
        if (bridge == nullptr) {
            break; // only the reset
        }
        module->selectBridge(bridge);
        LinkPauses::pause(LinkPauses::bridgeSelect);
        // A BLE bridge asks its library to connect; a USB bridge runs BridgeConnected now.
        bridge->scan();
        // The bridge is up (a USB bridge's Scanning is posted): the host hears it now, not
        // after the pause.
        thread->pauseTurn();
        LinkPauses::pause(LinkPauses::bridgeSelect);
        break;
    }
    case ScanStep::DeviceReady:
        // The library (re)opens the bridge: once connected, it is brought up again.
        if (thread->bridgeUp != nullptr &&
            SdkHandleRegistry::instance().bridge(task->c, context) == thread->bridgeUp) {
            thread->bridgeUp = nullptr;
        }
        toBleLibrary(task);
        LinkPauses::pause(LinkPauses::bridgeSelect);
        break;
    case ScanStep::DiscoveryDone:
        toBleLibrary(task);
        break;
    case ScanStep::BridgeConnected:
        bridgeConnected();
        break;
    case ScanStep::BroadcastStatus:
        module->broadcastStatus(task, list);
        break;
    case ScanStep::BroadcastStatusAndRewrite:
        module->broadcastStatusAndRewrite(task, list);
        break;
    case ScanStep::FirstScanBroadcast: {
        const uint32_t ms =
            (task->a == 1 ? timing.scanWaitMs[1] : timing.scanWaitMs[0]) * timing.scanWaitScale;
        thread->beginScanWait(task, ms);
        // Turned before the broadcast: a bridge connected by a host's call during the listen
        // that follows puts it back to the first broadcast, and that stays.
        task->subtype = code(ScanStep::SecondScanBroadcast);
        module->broadcastScanA(list);
        break;
    }
    case ScanStep::SecondScanBroadcast: {
        module->requestBridgeStatus();
        const uint32_t ms = (task->a == 1 ? timing.scanFollowMs[1] : timing.scanFollowMs[0]) *
                            timing.scanFollowScale;
        thread->beginScanWait(task, ms);
        module->broadcastScanB(list);
        break;
    }
    default:
        break; // ConnectRequest travels only from the core to the library
    }
    // The worker's broadcast tasks are persistent and stay; every other scan task goes.
    disposeTask(task);
}

// ---- Item tasks ----

void SdkRxTxTaskHandler::handleConfigWrite(Task* task) {
    auto* write = static_cast<TaskConfigWrite*>(task);
    Slot* slot = write->slot;
    if (write->unit() != nullptr && slot != nullptr && context->configWrite != nullptr) {
        // A validated write whose count is already registered was overtaken by a later
        // host write of the item, which went out with the latest value.
        const bool alreadySent =
            slot->writeCount.load() == slot->requestedCount && write->validate != 0;
        if (!alreadySent) {
            slot->accept(context->configWrite, task);
        }
    }
    disposeTask(task);
}

void SdkRxTxTaskHandler::handleConfigValidate(Task* task) {
    // The unit's own task: it stays with the unit.
    validateUnit(static_cast<TaskConfigValidate*>(task));
}

void SdkRxTxTaskHandler::handleConfigUpdate(Task* task) {
    // The unit's own task: it stays with the unit.
    auto* update = static_cast<TaskConfigUpdate*>(task);
    if (update->slot != nullptr && context->configRead != nullptr) {
        update->slot->accept(context->configRead, task);
    }
}

void SdkRxTxTaskHandler::handleConfigReceive(Task* task) {
    auto* receive = static_cast<TaskConfigReceive*>(task);
    if (context->module != nullptr) {
        context->module->decodeAnswer(receive->receivedLength, receive->receivedBytes);
    }
    receive->releaseBytes();
    disposeTask(task);
}

} // namespace iotSdk

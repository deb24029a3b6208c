#include "blebridge/win10/BleDelegateWindows10.h"

#include <algorithm>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTaskInsert.h"
#include "blebridge/core/OpThreadRxTx.h"
#include "blebridge/core/Platform.h"

namespace iotBtWindows {

namespace {

bool startsWith(const ble::Buffer& advertised, const std::string& name) {
    return advertised.size() >= name.size() &&
           std::equal(name.begin(), name.end(), advertised.begin(),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

} // namespace

BleDelegateWindows10::BleDelegateWindows10(BleContext* context)
    : context(context), watcher(ble::BluetoothLEAdvertisementWatcher::create()) {}

BleDelegateWindows10::~BleDelegateWindows10() {
    if (watcher != nullptr) {
        watcher->removeReceived(receivedToken);
        watcher->removeStopped(stoppedToken);
    }
}

void BleDelegateWindows10::start() {
    scanning = 1;
    // The handlers hold the delegate weakly: an event that arrives while it goes does nothing.
    std::weak_ptr<BleDelegateWindows10> self = weak_from_this();
    receivedToken =
        watcher->addReceived([self](ble::BluetoothLEAdvertisementWatcher& sender,
                                    const ble::BluetoothLEAdvertisementReceivedEventArgs& args) {
            if (auto delegate = self.lock()) {
                delegate->onAdvertisementReceived(sender, args);
            }
        });
    stoppedToken = watcher->addStopped(
        [self](ble::BluetoothLEAdvertisementWatcher& sender,
               const ble::BluetoothLEAdvertisementWatcherStoppedEventArgs& args) {
            if (auto delegate = self.lock()) {
                delegate->onWatcherStopped(sender, args);
            }
        });
    watcher->start();
}

void BleDelegateWindows10::stop() {
    if (scanning == 0) {
        return;
    }
    watcher->stop();
    watcher->removeStopped(stoppedToken);
    watcher->removeReceived(receivedToken);
    scanning = 0;
}

void BleDelegateWindows10::onAdvertisementReceived(
    ble::BluetoothLEAdvertisementWatcher&,
    const ble::BluetoothLEAdvertisementReceivedEventArgs& args) {
    const auto sections = args.advertisement.getSectionsByType(kCompleteLocalName);
    for (const auto& section : sections) {
        const ble::Buffer& advertised = section.data;
        for (const auto& [productId, name] : context->products) {
            if (!startsWith(advertised, name)) {
                continue;
            }
            BridgeDevice* bridge = context->platform->createBridgeDevice();
            bridge->address = args.bluetoothAddress;
            const auto product = static_cast<uint8_t>(productId & 0xFF);
            bridge->setPropertyBytes(BridgeDevice::propertyMatchedProduct, 1, &product);
            bridge->setPropertyBytes(BridgeDevice::propertyName, advertised.size(),
                                     advertised.data());
            bridge->setPropertyU64(BridgeDevice::propertyAddress, args.bluetoothAddress);
            bridge->setState(BridgeConnectionState::Idle);
            // The host's queue takes it over; registration keeps one object per address.
            context->threadRxTx->enqueue(
                OpTaskInsert(code(InsertKind::BridgeFound), bridge, 0, nullptr));
            break;
        }
    }
}

void BleDelegateWindows10::onWatcherStopped(
    ble::BluetoothLEAdvertisementWatcher&,
    const ble::BluetoothLEAdvertisementWatcherStoppedEventArgs&) {}

} // namespace iotBtWindows

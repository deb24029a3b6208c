/*
 * Turns advertisements into bridges for the host. Starting a scan hooks a handler to the watcher,
 * and each advertisement received is then compared with the product names in the context. A match
 * becomes a new Idle bridge, queued to the host as an insert task. Stopping uses the token that
 * starting stored.
 */
#include "TestBleManager.h"

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BridgeDevice.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTaskInsert.h"
#include "blebridge/core/OpThreadRxTx.h"
#include "blebridge/core/Platform.h"

namespace bleTest {

using namespace iotBtWindows;

TestBleManager::TestBleManager(BleContext* context)
    : BleManager(context), watcher(ble::BluetoothLEAdvertisementWatcher::create()) {}

void TestBleManager::startScan() {
    scanning = true;
    // The handler is in place before the watcher starts, so the first advertisement is not missed.
    receivedToken = watcher->addReceived(
        [this](ble::BluetoothLEAdvertisementWatcher&,
               const ble::BluetoothLEAdvertisementReceivedEventArgs& args) { onReceived(args); });
    watcher->start();
}

void TestBleManager::stopScan() {
    if (!scanning) {
        return;
    }
    watcher->stop();
    watcher->removeReceived(receivedToken);
    scanning = false;
}

void TestBleManager::onReceived(const ble::BluetoothLEAdvertisementReceivedEventArgs& args) {
    for (const auto& section : args.advertisement.getSectionsByType(0x09)) {
        for (const auto& [productId, name] : context->products) {
            // The size test comes first because std::equal reads name.size() bytes of the section.
            // A section "KV-1234" matches the name "KV-1"; a section "KV" is skipped.
            if (section.data.size() < name.size() ||
                !std::equal(name.begin(), name.end(), section.data.begin())) {
                continue;
            }
            BridgeDevice* bridge = context->platform->createBridgeDevice();
            bridge->address = args.bluetoothAddress;
            const auto product = static_cast<uint8_t>(productId);
            bridge->setPropertyBytes(2, 1, &product);
            bridge->setPropertyBytes(3, section.data.size(), section.data.data());
            bridge->setPropertyU64(4, args.bluetoothAddress);
            bridge->setState(BridgeConnectionState::Idle);
            context->threadRxTx->enqueue(
                OpTaskInsert(code(InsertKind::BridgeFound), bridge, 0, nullptr));
            // Leaves only the product loop: a further name section of the same advertisement can
            // still give another bridge.
            break;
        }
    }
}

} // namespace bleTest

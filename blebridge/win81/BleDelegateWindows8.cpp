#include "blebridge/win81/BleDelegateWindows8.h"

#include <cstdint>
#include <regex>
#include <string>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleLogger.h"
#include "blebridge/core/OpCodes.h"
#include "blebridge/core/OpTaskInsert.h"
#include "blebridge/core/OpThreadRxTx.h"
#include "blebridge/core/Platform.h"
#include "blebridge/win81/BridgeDeviceWindows8.h"
#include "blebridge/win81/UtilWindows8.h"

namespace iotBtWindows {

namespace {

constexpr size_t kAddressBytes = 8;

bool startsWith(const std::wstring& name, const std::string& prefix) {
    if (name.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] != static_cast<wchar_t>(static_cast<uint8_t>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

uint64_t BleDelegateWindows8::addressFromId(const std::wstring& id) {
    static const std::wregex pattern(L"_([0-9a-zA-Z]+)#", std::regex::ECMAScript);
    std::wsmatch match;
    if (!std::regex_search(id, match, pattern)) {
        return 0;
    }
    uint8_t bytes[kAddressBytes] = {};
    if (UtilWindows8::hexToBytesReversed(match[1].str(), kAddressBytes, bytes) != 0) {
        return 0;
    }
    return UtilWindows8::bytesToUInt64(kAddressBytes, bytes);
}

void BleDelegateWindows8::onDeviceAdded(ble::DeviceWatcher&,
                                        const ble::DeviceInformationPtr& device) {
    if (device == nullptr) {
        return;
    }
    try {
        const std::wstring name = device->name();
        for (const auto& [productId, productName] : context->products) {
            if (!startsWith(name, productName)) {
                continue;
            }
            const uint64_t address = addressFromId(device->id());
            if (address == 0) {
                continue;
            }
            auto* bridge =
                dynamic_cast<BridgeDeviceWindows8*>(context->platform->createBridgeDevice());
            if (bridge == nullptr) {
                return;
            }
            bridge->setDeviceInformation(device);
            bridge->address = address;
            const auto product = static_cast<uint8_t>(productId);
            bridge->setPropertyBytes(BridgeDevice::propertyMatchedProduct, 1, &product);
            bridge->setPropertyWideString(BridgeDevice::propertyName, name);
            bridge->setPropertyU64(BridgeDevice::propertyAddress, address);
            // The device record is all that opening the service needs.
            bridge->setState(BridgeConnectionState::DeviceReady);
            context->threadRxTx->enqueue(
                OpTaskInsert(code(InsertKind::BridgeFound), bridge, 0, nullptr));
        }
    } catch (const std::exception& error) {
        BleLogger::log(std::string("Device not taken: ") + error.what());
    } catch (...) {
        BleLogger::log("Device not taken");
    }
}

void BleDelegateWindows8::onDeviceRemoved(ble::DeviceWatcher&,
                                          const ble::DeviceInformationUpdate&) {}

void BleDelegateWindows8::onDeviceUpdated(ble::DeviceWatcher&,
                                          const ble::DeviceInformationUpdate&) {}

void BleDelegateWindows8::onEnumerationCompleted(ble::DeviceWatcher&) {}

void BleDelegateWindows8::onWatcherStopped(ble::DeviceWatcher&) {}

} // namespace iotBtWindows

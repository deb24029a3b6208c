// The platform layer over BlueZ, Linux's Bluetooth stack, reached over the system D-Bus through
// sd-bus: the five factories of the layer, and the end of its lookups' work. With no system bus,
// no BlueZ or no adapter, watchers report nothing and lookups find nothing; BlueZ and its
// adapters may come and go at any time. A lookup that finds no device with its address starts
// discovery for it, so that a device BlueZ has forgotten is found again (see BluezWorld).

#include <string>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/EndLookups.h"
#include "platform/ble/bluez/BluezAdvertisementWatcher.h"
#include "platform/ble/bluez/BluezBus.h"
#include "platform/ble/bluez/BluezDevice.h"
#include "platform/ble/bluez/BluezDeviceId.h"
#include "platform/ble/bluez/BluezDeviceWatcher.h"
#include "platform/ble/bluez/BluezGattService.h"
#include "platform/ble/bluez/BluezMessage.h"
#include "platform/ble/bluez/BluezWorld.h"
#include "platform/ble/support/AsyncOperationSource.h"
#include "platform/ble/support/FixedDeviceInformation.h"

namespace iotBtWindows::ble {

namespace {

using bluez::BluezBus;
using bluez::BluezDeviceId;
using bluez::BluezMessage;
using bluez::BluezWorld;

// The text before and after the UUID in a service selector. getDeviceSelectorFromUuid joins them
// and createWatcher searches for the start, so a change here changes both what is written and what
// is accepted.
constexpr const wchar_t* kSelectorStart = L"System.Devices.InterfaceClassGuid:=\"{";
constexpr const wchar_t* kSelectorEnd =
    L"}\" AND System.Devices.InterfaceEnabled:=System.StructuredQueryType.Boolean#True";

// Widens byte by byte, with no decoding, which suits ASCII such as the text of a UUID. The step
// through unsigned char keeps a byte of 0x80 or more from being sign-extended where char is
// signed: 0xE9 becomes 0x00E9.
std::wstring wide(const std::string& text) {
    std::wstring out;
    for (char c : text) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string textOf(const bluez::BluezInterfaces& object, const char* name) {
    auto device = object.find(BluezWorld::kDevice);
    if (device == object.end()) {
        return {};
    }
    auto value = device->second.find(name);
    if (value == device->second.end() || value->second.kind != bluez::BluezValue::Kind::Text) {
        return {};
    }
    return value->second.text;
}

} // namespace

std::shared_ptr<BluetoothLEAdvertisementWatcher> BluetoothLEAdvertisementWatcher::create() {
    return std::make_shared<bluez::BluezAdvertisementWatcher>();
}

AsyncOperationPtr<BluetoothLEDevicePtr> BluetoothLEDevice::fromBluetoothAddressAsync(
    uint64_t address) {
    auto operation = support::makeOperation<BluetoothLEDevicePtr>(BluezBus::threads());
    // The operation is returned without waiting for this job; the shared pointer captured here
    // keeps it alive until a callback settles it.
    BluezWorld::post([operation, address](BluezWorld& world) {
        auto byAddress = [address](const std::string&, const bluez::BluezInterfaces& object) {
            uint64_t found = 0;
            return BluezMessage::parseAddress(textOf(object, "Address"), &found) &&
                   found == address;
        };
        // The matcher looks for the address among the objects BlueZ has now; the second argument
        // lets the world seek the address by discovery when none matches.
        world.open(byAddress, address, [operation, address](const BluezWorld::Opened& opened) {
            switch (opened.result) {
            case BluezWorld::Opened::Result::NotFound:
                // A device that is not found is an ordinary result, null, whereas a failed lookup
                // fails the operation with the error text.
                operation->complete(nullptr);
                return;
            case BluezWorld::Opened::Result::Failed:
                operation->fail(PlatformError(BluezMessage::kErrorCode, opened.error));
                return;
            case BluezWorld::Opened::Result::Connected:
                break;
            }
            auto information = std::make_shared<support::FixedDeviceInformation>(
                std::wstring(), BluezDeviceId::make(nullptr, address, opened.path));
            operation->complete(std::make_shared<bluez::BluezDevice>(address, opened.path,
                                                                     opened.link, information));
        });
    });
    return operation;
}

AsyncOperationPtr<GattDeviceServicePtr> GattDeviceService::fromIdAsync(
    const std::wstring& deviceId) {
    auto operation = support::makeOperation<GattDeviceServicePtr>(BluezBus::threads());
    Guid service;
    uint64_t address = 0;
    std::string devicePath;
    // An id that cannot be parsed is treated like a service that is not found: null, without a job
    // for the world.
    if (!BluezDeviceId::parse(deviceId, &service, &address, &devicePath)) {
        operation->complete(nullptr);
        return operation;
    }
    BluezWorld::post([operation, service, address, devicePath](BluezWorld& world) {
        auto byPath = [devicePath](const std::string& path, const bluez::BluezInterfaces&) {
            return path == devicePath;
        };
        // The path match serves while BlueZ still knows the device under the id's path. If it does
        // not, the world seeks the address, and the device may then turn up under another path.
        world.open(byPath, address, [operation, service, &world](const BluezWorld::Opened& opened) {
            if (opened.result == BluezWorld::Opened::Result::NotFound) {
                operation->complete(nullptr);
                return;
            }
            if (opened.result == BluezWorld::Opened::Result::Failed) {
                operation->fail(PlatformError(BluezMessage::kErrorCode, opened.error));
                return;
            }
            // The snapshot that open matched against dates from before the connection, and BlueZ
            // exports GATT objects once services are resolved, so the objects are fetched again.
            // Capturing opened by value keeps its link during that call.
            world.fetchObjects([operation, service, opened](const BluezWorld::Snapshot& snapshot) {
                if (snapshot.malformed) {
                    operation->fail(PlatformError(BluezMessage::kErrorCode, snapshot.error));
                    return;
                }
                GattDeviceServicePtr found;
                // Uses opened.path, not the path in the id, because a device found by discovery
                // may have a different one. When two services share the UUID, the first in the
                // list is returned.
                for (const auto& candidate : bluez::BluezGattService::servicesOf(
                         snapshot.objects, opened.path, opened.link)) {
                    if (found == nullptr && candidate->uuid() == service) {
                        found = candidate;
                    }
                }
                operation->complete(found);
            });
        });
    });
    return operation;
}

void endLookups() {
    // Does not wait: lookups may still be pending when this returns.
    BluezWorld::post([](BluezWorld& world) { world.endSeeking(); });
}

std::wstring GattDeviceService::getDeviceSelectorFromUuid(const Guid& serviceUuid) {
    return kSelectorStart + wide(BluezMessage::uuidText(serviceUuid)) + kSelectorEnd;
}

// The reverse of getDeviceSelectorFromUuid. A selector without the expected start, a closing brace
// or a readable UUID still gives a watcher, one told that it has no service.
std::shared_ptr<DeviceWatcher> DeviceInformation::createWatcher(const std::wstring& selector) {
    Guid service;
    bool hasService = false;
    const std::wstring start = kSelectorStart;
    const size_t open = selector.find(start);
    // The start text ends in an opening brace and holds no closing one, so the first closing brace
    // from open on is the one that ends the UUID.
    const size_t close = open == std::wstring::npos ? open : selector.find(L'}', open);
    if (close != std::wstring::npos) {
        std::string text;
        for (size_t i = open + start.size(); i < close; ++i) {
            text.push_back(static_cast<char>(selector[i]));
        }
        hasService = BluezMessage::parseUuid(text, &service);
    }
    return std::make_shared<bluez::BluezDeviceWatcher>(hasService, service);
}

} // namespace iotBtWindows::ble

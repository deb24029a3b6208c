#pragma once

// Value types of the Bluetooth LE platform layer.
//
// The BLE bridge libraries reach Bluetooth LE only through this layer (the headers in this
// folder). It is a shared library of its own, libkorvane-bleplatform.so.1, that the bridge
// libraries link. Its ABI is the C++ ABI of g++ with libstdc++: the interfaces are abstract
// classes whose objects the layer makes and owns through std::shared_ptr; the only exported
// functions are the static factories declared next to them (BluetoothLEAdvertisementWatcher::
// create, BluetoothLEDevice::fromBluetoothAddressAsync, GattDeviceService::fromIdAsync,
// GattDeviceService::getDeviceSelectorFromUuid, DeviceInformation::createWatcher), and the
// optional endLookups (EndLookups.h). Another implementation replaces the library by defining
// these five functions and the classes behind them, and endLookups if it needs it, built under
// the same file name and soname and found first by the loader (LD_LIBRARY_PATH); the libraries
// above it change nothing.
//
// Threading is the layer's own: every asynchronous operation completes by running its
// continuation on a thread of the layer, never on the thread that started it; events arrive on
// such threads too. Errors are thrown as PlatformError.

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#define KV_BLE_PLATFORM_API
#define KV_BLE_PLATFORM_OPTIONAL
#else
#define KV_BLE_PLATFORM_API __attribute__((visibility("default")))
// A function an implementation may leave out: its address is then null.
#define KV_BLE_PLATFORM_OPTIONAL __attribute__((weak))
#endif

namespace iotBtWindows::ble {

// Bytes handed to or received from the layer.
using Buffer = std::vector<uint8_t>;

// A 128-bit UUID in the platform's field layout.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    friend bool operator==(const Guid& a, const Guid& b) {
        return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
               std::memcmp(a.data4, b.data4, sizeof(a.data4)) == 0;
    }
};

// The result of a GATT operation.
enum class GattCommunicationStatus : int32_t {
    Success = 0,
    Unreachable = 1,
    ProtocolError = 2,
    AccessDenied = 3,
};

// Whether a lookup may answer from the platform's cache.
enum class BluetoothCacheMode : int32_t {
    Cached = 0,
    Uncached = 1,
};

// Values of a Client Characteristic Configuration Descriptor.
enum class GattClientCharacteristicConfigurationDescriptorValue : int32_t {
    None = 0,
    Notify = 1,
    Indicate = 2,
};

enum class GattWriteOption : int32_t {
    WriteWithResponse = 0,
    WriteWithoutResponse = 1,
};

// Identifies one event registration, for its removal.
struct EventToken {
    int64_t value = 0;

    friend bool operator==(const EventToken& a, const EventToken& b) { return a.value == b.value; }
};

// An error raised by a platform operation, with the platform's error code.
class KV_BLE_PLATFORM_API PlatformError : public std::exception {
public:
    PlatformError(int32_t code, std::string message) : code_(code), message_(std::move(message)) {}

    int32_t code() const noexcept { return code_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    int32_t code_;
    std::string message_;
};

} // namespace iotBtWindows::ble

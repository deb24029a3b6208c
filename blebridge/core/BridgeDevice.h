#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "blebridge/core/BridgeDelegate.h"
#include "common/ArrayBuffer.h"
#include "platform/ble/AsyncOperation.h"
#include "platform/ble/DeviceInformation.h"

namespace iotBtWindows {

struct BleContext;

// One BLE bridge as this library knows it: its address, the host's record of it, the
// properties the host reads, its GATT state, and the write path with the packet split. Opening,
// discovering and closing the connection are the backend's.
class BridgeDevice {
public:
    explicit BridgeDevice(BleContext* context);
    virtual ~BridgeDevice();

    BridgeDevice(const BridgeDevice&) = delete;
    BridgeDevice& operator=(const BridgeDevice&) = delete;

    // Ids of the properties the host reads.
    static constexpr int32_t propertyMatchedProduct = 2;
    static constexpr int32_t propertyName = 3;
    static constexpr int32_t propertyAddress = 4;

    // Closes the GATT connection and releases its objects.
    virtual void disconnect() = 0;
    // Properties 2 (matched product, 1 byte), 3 (name, 32) and 4 (address, 8): the buffer's
    // size and its bytes, 0; any other id 4.
    virtual int32_t getProperty(int32_t id, size_t* size, uint8_t** data);
    // Starts (re)opening the bridge; the backend sends DeviceReady when it may discover.
    virtual void connect() = 0;
    // Discovers the bridge service and enables its notifications.
    virtual void discoverServices() = 0;
    // Completes the connection after DiscoveryDone came back.
    virtual void finishConnection() = 0;
    // State DeviceReady.
    virtual bool isDeviceReady();
    // The value as 8 bytes, least significant first.
    virtual int32_t setPropertyU64(int32_t id, uint64_t value);
    // The low byte of each character.
    virtual int32_t setPropertyWideString(int32_t id, const std::wstring& value);
    virtual int32_t setPropertyString(int32_t id, const std::string& value);
    // Copies min(length, N) bytes into the N-byte property and zeroes the rest: 0 when length
    // is N, 2 when it differs, 4 for an id other than 2, 3, 4.
    virtual int32_t setPropertyBytes(int32_t id, size_t length, const uint8_t* bytes);
    // A frame; a radio-transmit frame of 20 bytes or more goes as two packets. 0.
    virtual int32_t write(size_t length, const uint8_t* data);
    // A frame, unsplit, then 5 ms later the poll byte. 0.
    virtual int32_t writeAndListen(size_t length, const uint8_t* data);
    // One GATT write without response, waited for. 0.
    virtual int32_t writeRaw(size_t length, const uint8_t* data);

    // The connection state (BridgeConnectionState), read and written whole.
    int32_t state() const { return delegate->state.load(); }
    void setState(BridgeConnectionState value) { delegate->state = static_cast<int32_t>(value); }

    BleContext* const context;
    // Bluetooth address; set by discovery before the bridge is reported.
    uint64_t address = 0;
    // The host's record of this bridge (SetHostId); 0 until set.
    std::atomic<int64_t> hostId{0};
    // The buffers of properties 2, 3 and 4, in that order.
    iotSdk::ArrayBuffering<uint8_t>* properties[3];
    iotSdk::ArrayBuffer<uint8_t, 1> matchedProduct;
    iotSdk::ArrayBuffer<uint8_t, 32> name;
    iotSdk::ArrayBuffer<uint8_t, 8> addressBytes;
    // The platform's record of the device.
    ble::DeviceInformationPtr deviceInformation;
    std::shared_ptr<BridgeDelegate> delegate;
    // Set once the bridge has been registered and reported to the host: from then on the host
    // holds it and it is never freed.
    bool registered = false;

protected:
    // The buffer of the property, or null for an unknown id.
    iotSdk::ArrayBuffering<uint8_t>* propertyBuffer(int32_t id);
    // The completion of a GATT write, on a platform thread: a failure reconnects.
    void onWriteCompleted(ble::AsyncOperation<ble::GattCommunicationStatus>& operation);
};

} // namespace iotBtWindows

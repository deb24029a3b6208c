#include "blebridge/core/BridgeDevice.h"

#include <cstring>
#include <vector>

#include "blebridge/core/BleContext.h"
#include "blebridge/core/BleLogger.h"
#include "blebridge/core/BleManager.h"
#include "blebridge/core/BridgePauses.h"
#include "blebridge/core/LiveBridges.h"
#include "blebridge/core/OpCodes.h"
#include "wire/BlePackets.h"
#include "wire/BridgeCommand.h"

namespace iotBtWindows {

namespace {

using iotSdk::BlePackets;

} // namespace

BridgeDevice::BridgeDevice(BleContext* context)
    : context(context),
      properties{&matchedProduct, &name, &addressBytes},
      delegate(std::make_shared<BridgeDelegate>(context)) {
    LiveBridges::add(this, context);
}

BridgeDevice::~BridgeDevice() { LiveBridges::remove(this); }

iotSdk::ArrayBuffering<uint8_t>* BridgeDevice::propertyBuffer(int32_t id) {
    const int32_t index = id - propertyMatchedProduct;
    return index >= 0 && index <= propertyAddress - propertyMatchedProduct ? properties[index]
                                                                           : nullptr;
}

int32_t BridgeDevice::getProperty(int32_t id, size_t* size, uint8_t** data) {
    iotSdk::ArrayBuffering<uint8_t>* buffer = propertyBuffer(id);
    if (buffer == nullptr) {
        return OpStatusUnsupported;
    }
    if (size != nullptr) {
        *size = buffer->size();
    }
    if (data != nullptr) {
        *data = buffer->data();
    }
    return OpStatusOk;
}

bool BridgeDevice::isDeviceReady() {
    return state() == static_cast<int32_t>(BridgeConnectionState::DeviceReady);
}

int32_t BridgeDevice::setPropertyU64(int32_t id, uint64_t value) {
    uint8_t bytes[8];
    for (size_t i = 0; i < sizeof(bytes); ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return setPropertyBytes(id, sizeof(bytes), bytes);
}

int32_t BridgeDevice::setPropertyWideString(int32_t id, const std::wstring& value) {
    std::vector<uint8_t> bytes;
    bytes.reserve(value.size());
    for (wchar_t c : value) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    }
    return setPropertyBytes(id, bytes.size(), bytes.data());
}

int32_t BridgeDevice::setPropertyString(int32_t id, const std::string& value) {
    return setPropertyBytes(id, value.size(), reinterpret_cast<const uint8_t*>(value.data()));
}

int32_t BridgeDevice::setPropertyBytes(int32_t id, size_t length, const uint8_t* bytes) {
    iotSdk::ArrayBuffering<uint8_t>* buffer = propertyBuffer(id);
    if (buffer == nullptr) {
        return OpStatusUnsupported;
    }
    const size_t capacity = buffer->size();
    const size_t copied = bytes != nullptr ? (length < capacity ? length : capacity) : 0;
    uint8_t* target = buffer->data();
    if (copied > 0) {
        std::memcpy(target, bytes, copied);
    }
    std::memset(target + copied, 0, capacity - copied);
    return length == capacity ? OpStatusOk : OpStatusSizeDiffers;
}

int32_t BridgeDevice::write(size_t length, const uint8_t* data) {
    if (state() != static_cast<int32_t>(BridgeConnectionState::Connected)) {
        connect(); // the frame is dropped
        return 0;
    }
    if (data == nullptr || length == 0) {
        return 0;
    }
    if (!BlePackets::isSplit(length, data)) {
        writeRaw(length, data);
        return 0;
    }
    if (length > BlePackets::kSplitCapacity) {
        // Two packets would cut it short; a partial radio frame must not reach the units.
        BleLogger::log("Radio frame of " + std::to_string(length) +
                       " bytes not sent: " + "longer than the " +
                       std::to_string(BlePackets::kSplitCapacity) + " bytes two packets carry");
        return 0;
    }
    const uint8_t sequence = context->bleManager->sequence;
    BlePackets::Packet first;
    BlePackets::Packet second;
    BlePackets::split(data, length, sequence, &first, &second);
    BridgePauses::pause(BridgePauses::packet);
    writeRaw(first.size(), first.data());
    BridgePauses::pause(BridgePauses::packet);
    writeRaw(second.size(), second.data());
    BridgePauses::pause(BridgePauses::packet);
    context->bleManager->sequence = static_cast<uint8_t>(sequence + 1);
    return 0;
}

int32_t BridgeDevice::writeAndListen(size_t length, const uint8_t* data) {
    if (state() == static_cast<int32_t>(BridgeConnectionState::Connected) && data != nullptr &&
        length > 0) {
        writeRaw(length, data);
    }
    if (state() != static_cast<int32_t>(BridgeConnectionState::Connected)) {
        connect();
        return 0;
    }
    BridgePauses::pause(BridgePauses::poll);
    const uint8_t poll = iotSdk::bleCommandCode(iotSdk::BridgeCommand::Poll);
    writeRaw(1, &poll);
    return 0;
}

int32_t BridgeDevice::writeRaw(size_t length, const uint8_t* data) {
    ble::GattCharacteristicPtr characteristic = delegate->writeCharacteristic();
    if (characteristic == nullptr) {
        return 0;
    }
    try {
        ble::Buffer buffer(data, data + length);
        auto operation =
            characteristic->writeValueAsync(buffer, ble::GattWriteOption::WriteWithoutResponse);
        operation->then([this](ble::AsyncOperation<ble::GattCommunicationStatus>& completed) {
            onWriteCompleted(completed);
        });
        operation->wait();
    } catch (...) {
        connect();
    }
    return 0;
}

void BridgeDevice::onWriteCompleted(ble::AsyncOperation<ble::GattCommunicationStatus>& operation) {
    bool failed = true;
    try {
        failed = operation.getResults() != ble::GattCommunicationStatus::Success;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        try {
            connect();
        } catch (...) {
            // The reconnection's own failure leaves its state; the write's waiter goes on.
        }
    }
}

} // namespace iotBtWindows

#include "sdk/transport/SdkBridgeDevice.h"

#include <atomic>

#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"

namespace iotSdk {

SdkBridgeDevice::SdkBridgeDevice(SdkContext* context) : context(context) {
    properties = {&productId, &connected, &matchedProduct, &name, &address};
}

SdkBridgeDevice::~SdkBridgeDevice() { SdkHandleRegistry::instance().remove(handle); }

ArrayBuffering<uint8_t>* SdkBridgeDevice::ownProperty(uint32_t id) const {
    return id < BridgeProperty::Count ? properties[id] : nullptr;
}

int32_t SdkBridgeDevice::getOwnProperty(uint32_t id, size_t* size, uint8_t** data) const {
    ArrayBuffering<uint8_t>* buffer = ownProperty(id);
    if (buffer == nullptr) {
        return StatusUnsupported;
    }
    if (size != nullptr) {
        *size = buffer->size();
    }
    if (data != nullptr) {
        *data = buffer->data();
    }
    return StatusOk;
}

int32_t SdkBridgeDevice::setPropertyU64(uint32_t id, uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return setPropertyBytes(id, sizeof(bytes), bytes);
}

int32_t SdkBridgeDevice::setPropertyString(uint32_t id, const std::string& value) {
    return setPropertyBytes(id, value.size(), reinterpret_cast<const uint8_t*>(value.data()));
}

int32_t SdkBridgeDevice::setPropertyBytes(uint32_t id, size_t size, const uint8_t* bytes) {
    const auto signedId = static_cast<int32_t>(id);
    if (signedId != static_cast<int32_t>(BridgeProperty::ProductId) &&
        signedId != static_cast<int32_t>(BridgeProperty::Connected)) {
        return StatusUnsupported;
    }
    ArrayBuffering<uint8_t>* buffer = properties[id];
    const size_t capacity = buffer->size();
    uint8_t* target = buffer->data();
    // Host threads read these bytes while the worker writes them: byte-wise atomic stores.
    for (size_t i = 0; i < capacity; ++i) {
        const uint8_t byte = (i < size && bytes != nullptr) ? bytes[i] : 0;
        std::atomic_ref<uint8_t>(target[i]).store(byte, std::memory_order_relaxed);
    }
    return size == capacity ? StatusOk : StatusSizeDiffers;
}

} // namespace iotSdk

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ArrayBuffer.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/transport/BridgeProperty.h"

namespace iotSdk {

struct SdkContext;

// One bridge the SDK knows. Holds the bridge's properties by id (BridgeProperty) and starts its
// own connection.
class SdkBridgeDevice {
public:
    explicit SdkBridgeDevice(SdkContext* context);
    // Destroys the property buffers and forgets the handle.
    virtual ~SdkBridgeDevice();

    SdkBridgeDevice(const SdkBridgeDevice&) = delete;
    SdkBridgeDevice& operator=(const SdkBridgeDevice&) = delete;

    // Points size and data at the property's bytes, owned by the bridge; callers copy at once.
    virtual int32_t getProperty(uint32_t id, size_t* size, uint8_t** data) = 0;
    virtual int32_t linkType() = 0;
    virtual void scan() = 0;
    virtual int32_t setPropertyU64(uint32_t id, uint64_t value);
    virtual int32_t setPropertyString(uint32_t id, const std::string& value);
    // Only ProductId and Connected are writable: copies what fits, zeros the rest; 0 when
    // the size matched, 2 when it did not, 4 for any other id.
    virtual int32_t setPropertyBytes(uint32_t id, size_t size, const uint8_t* bytes);

    SdkContext* context;
    // The bridge handle the host receives.
    const uint64_t handle = SdkHandleRegistry::issue();
    // The BLE library's own object for this bridge; 0 for a USB bridge.
    int64_t nativeHandle = 0;
    std::array<ArrayBuffering<uint8_t>*, BridgeProperty::Count> properties{};

protected:
    // Own buffer of a property id, or null.
    ArrayBuffering<uint8_t>* ownProperty(uint32_t id) const;
    int32_t getOwnProperty(uint32_t id, size_t* size, uint8_t** data) const;

private:
    ArrayBuffer<uint8_t, 1> productId;
    ArrayBuffer<uint8_t, 1> connected;
    ArrayBuffer<uint8_t, 1> matchedProduct;
    ArrayBuffer<uint8_t, 32> name;
    ArrayBuffer<uint8_t, 8> address;
};

} // namespace iotSdk

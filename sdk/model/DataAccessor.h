#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/base/SdkStatus.h"

namespace iotSdk {

// The value store of one flash unit: for each buffered item (ids 0 to 14) the value the unit
// last reported and the value the host last requested, plus one-byte flags by index.
//
// Contract: a reader calls a get operation, copies the bytes out at once and then calls the
// matching release on the same thread; every get is paired with its release. A writer stores
// the whole value with one set operation. Results typed int32_t are SdkStatus codes.
class DataAccessor {
public:
    virtual ~DataAccessor() = default;

    // Length and bytes of the item's reported value.
    virtual int32_t getValue(uint64_t item, size_t* size, const uint8_t** data) = 0;
    // Length and bytes of the item's requested value.
    virtual int32_t getRequest(uint64_t item, size_t* size, const uint8_t** data) = 0;
    // True while no reported value has ever been stored for the item.
    virtual bool isValueUnset(uint64_t item) = 0;
    // True while no requested value has ever been stored for the item.
    virtual bool isRequestUnset(uint64_t item) = 0;
    // Stores a reported value.
    virtual int32_t setValue(uint64_t item, size_t length, const uint8_t* bytes) = 0;
    // Stores a requested value.
    virtual int32_t setRequest(uint64_t item, size_t length, const uint8_t* bytes) = 0;
    // The reader is done with the bytes that getValue gave it.
    virtual void releaseValue(uint64_t item) = 0;
    // The reader is done with the bytes that getRequest gave it.
    virtual void releaseRequest(uint64_t item) = 0;
    virtual uint8_t getFlag(uint64_t index) = 0;
    virtual void setFlag(uint64_t index, uint8_t value) = 0;
};

} // namespace iotSdk

#include "sdk/protocol/TarvexProtocol0.h"

#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkStatus.h"

namespace iotSdk {

uint8_t TarvexProtocol0::idFromAddress(uint8_t address) const {
    return static_cast<uint8_t>(address ^ 0x80);
}

bool TarvexProtocol0::isFirstGenAddress(uint8_t byte) const {
    if ((byte & 0x80) == 0) {
        return false;
    }
    if (byte == 0xFF || (byte & 0x40) == 0) {
        return true;
    }
    return (byte & 0x0F) == 0;
}

int32_t TarvexProtocol0::allocateId(uint8_t preferred, uint8_t* out) const {
    const auto& taken = context->unitsById;
    uint8_t id = 0;
    // A preferred id outside 1-63 would give an address byte that reads as a group code or
    // as no first-generation address at all, so such a unit gets an allocated id instead.
    if (preferred >= kFirstId && preferred <= kLastId && taken.count(preferred) == 0) {
        id = preferred;
    } else {
        for (uint8_t candidate = kFirstId; candidate <= kLastId; ++candidate) {
            if (taken.count(candidate) == 0) {
                id = candidate;
                break;
            }
        }
    }
    if (out != nullptr) {
        *out = id;
    }
    return id != 0 ? StatusOk : StatusNoFreeRadioId;
}

} // namespace iotSdk

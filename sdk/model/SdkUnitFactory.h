#pragma once

#include <cstdint>

namespace iotSdk {

class SdkFlashUnit;

// Makes the unit object for a unit that answered a scan; the host bindings' tools implement it.
class SdkUnitFactory {
public:
    virtual SdkFlashUnit* createFlashUnit(uint8_t address0, uint8_t address1, uint8_t address2,
                                          uint8_t productId, uint8_t firmwareMajor,
                                          uint8_t firmwareMinor, uint8_t radioKind) = 0;

protected:
    ~SdkUnitFactory() = default;
};

} // namespace iotSdk

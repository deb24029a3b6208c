#pragma once

#include <cstdint>

#include "sdk/model/SdkFlashUnit.h"

namespace iotSdk {

// A unit of radio kind 0: all the base behaviour, with its own destructor.
class SdkFlashUnitSecondGeneration : public SdkFlashUnit {
public:
    SdkFlashUnitSecondGeneration(SdkContext* context, uint8_t address0, uint8_t address1,
                                 uint8_t address2, uint8_t productId, uint8_t firmwareMajor,
                                 uint8_t firmwareMinor, uint8_t radioKind);
    ~SdkFlashUnitSecondGeneration() override;
};

} // namespace iotSdk

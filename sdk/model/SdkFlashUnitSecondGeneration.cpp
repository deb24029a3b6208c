#include "sdk/model/SdkFlashUnitSecondGeneration.h"

namespace iotSdk {

SdkFlashUnitSecondGeneration::SdkFlashUnitSecondGeneration(SdkContext* context, uint8_t address0,
                                                           uint8_t address1, uint8_t address2,
                                                           uint8_t productId, uint8_t firmwareMajor,
                                                           uint8_t firmwareMinor, uint8_t radioKind)
    : SdkFlashUnit(context, address0, address1, address2, productId, firmwareMajor, firmwareMinor,
                   radioKind) {}

SdkFlashUnitSecondGeneration::~SdkFlashUnitSecondGeneration() = default;

} // namespace iotSdk

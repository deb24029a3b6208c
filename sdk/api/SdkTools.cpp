#include "sdk/api/SdkTools.h"

#include "sdk/api/SdkPlatformJavaWindows.h"
#include "sdk/base/SdkBytes.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkFStop.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/SdkFlashUnitFirstGeneration.h"
#include "sdk/model/SdkFlashUnitSecondGeneration.h"

namespace iotSdk {

void SdkTools::setFlags(uint32_t bits) { context->flags |= bits; }

bool SdkTools::hasFlags(uint64_t bits) const { return context->hasFlags(bits); }

double SdkTools::valueFromFStop(double tenths) { return iotSdk::valueFromFStop(tenths); }

double SdkTools::fStopFromValue(double value) { return iotSdk::fStopFromValue(value); }

SdkFlashUnit* SdkTools::createFlashUnit(uint8_t address0, uint8_t address1, uint8_t address2,
                                        uint8_t productId, uint8_t firmwareMajor,
                                        uint8_t firmwareMinor, uint8_t radioKind) {
    SdkFlashUnit* unit = nullptr;
    if (radioKind == RadioKind::SecondGeneration) {
        unit = new SdkFlashUnitSecondGeneration(context, address0, address1, address2, productId,
                                                firmwareMajor, firmwareMinor, radioKind);
    } else if (radioKind == RadioKind::FirstGeneration) {
        unit = new SdkFlashUnitFirstGeneration(context, address0, address1, address2, productId,
                                               firmwareMajor, firmwareMinor, radioKind);
    } else {
        unit = new SdkFlashUnit(context, address0, address1, address2, productId, firmwareMajor,
                                firmwareMinor, radioKind);
    }
    unit->groupSlots();
    SdkHandleRegistry::instance().add(unit, HandleKind::Unit, context);
    return unit;
}

SdkPlatform* SdkTools::createPlatform() { return new SdkPlatformJavaWindows(context); }

bool SdkTools::isAllZero(size_t count, const uint8_t* bytes) { return bytesAllZero(count, bytes); }

std::string SdkTools::toHex(size_t count, const uint8_t* bytes) { return bytesToHex(count, bytes); }

} // namespace iotSdk

#include "sdk/api/SdkTools.h"

#include <cmath>

#include "sdk/api/SdkContext.h"
#include "sdk/api/SdkHandleRegistry.h"
#include "sdk/api/SdkPlatformJavaWindows.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/SdkFlashUnitFirstGeneration.h"
#include "sdk/model/SdkFlashUnitSecondGeneration.h"

namespace iotSdk {

namespace {
// 2 to this power is the linear value of power 0.
constexpr double kFStopOffset = 2.7288187;
} // namespace

void SdkTools::setFlags(uint32_t bits) { context->flags |= bits; }

bool SdkTools::hasFlags(uint64_t bits) const { return (context->flags & bits) == bits; }

double SdkTools::valueFromFStop(double tenths) {
    if (tenths == 0.0) {
        return 0.0;
    }
    const double x = std::pow(2.0, tenths / 10.0 + kFStopOffset);
    if (x < 100.0) {
        return std::floor(10.0 * x) / 10.0;
    }
    return std::floor(x);
}

double SdkTools::fStopFromValue(double value) {
    return (std::log(value) / std::log(2.0) - kFStopOffset) * 10.0;
}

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

bool SdkTools::isAllZero(size_t count, const uint8_t* bytes) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

std::string SdkTools::toHex(size_t count, const uint8_t* bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace iotSdk

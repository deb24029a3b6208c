#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/model/SdkUnitFactory.h"

namespace iotSdk {

struct SdkContext;
class SdkPlatform;

// Context flags, power conversion, the unit and platform factories and two byte utilities.
class SdkTools final : public SdkUnitFactory {
public:
    explicit SdkTools(SdkContext* context) : context(context) {}

    void setFlags(uint32_t bits);
    bool hasFlags(uint64_t bits) const;

    // Linear value of a power in tenths of a stop, truncated to one decimal below 100.
    static double valueFromFStop(double tenths);
    // Tenths of a stop of a linear value, not rounded.
    static double fStopFromValue(double value);

    SdkFlashUnit* createFlashUnit(uint8_t address0, uint8_t address1, uint8_t address2,
                                  uint8_t productId, uint8_t firmwareMajor, uint8_t firmwareMinor,
                                  uint8_t radioKind) override;
    SdkPlatform* createPlatform();

    static bool isAllZero(size_t count, const uint8_t* bytes);
    static std::string toHex(size_t count, const uint8_t* bytes);

    SdkContext* context;
};

} // namespace iotSdk

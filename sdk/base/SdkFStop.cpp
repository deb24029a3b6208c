#include "sdk/base/SdkFStop.h"

#include <cmath>

namespace iotSdk {

namespace {
// 2 to this power is the linear value of power 0.
constexpr double kFStopOffset = 2.7288187;
} // namespace

double valueFromFStop(double tenths) {
    if (tenths == 0.0) {
        return 0.0;
    }
    const double x = std::pow(2.0, tenths / 10.0 + kFStopOffset);
    if (x < 100.0) {
        return std::floor(10.0 * x) / 10.0;
    }
    return std::floor(x);
}

double fStopFromValue(double value) {
    return (std::log(value) / std::log(2.0) - kFStopOffset) * 10.0;
}

} // namespace iotSdk

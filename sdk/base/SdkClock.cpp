#include "sdk/base/SdkClock.h"

namespace iotSdk {

TimePoint clockNow() { return SdkClockType::now(); }

} // namespace iotSdk

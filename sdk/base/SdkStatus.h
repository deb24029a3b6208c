#pragma once

#include <cstdint>

namespace iotSdk {

// Results of the host exports and of the value stores.
enum SdkStatus : int32_t {
    StatusOk = 0,
    StatusSizeDiffersProperty = 1,
    StatusSizeDiffers = 2,
    StatusNullHandle = 3,
    StatusUnsupported = 4,
    StatusItemNotSupported = 6,
    StatusTransportNotOpen = 7,
    StatusNoValueReported = 8,
    StatusWriteFailed = 9,
    StatusNoFreeRadioId = 10,
};

} // namespace iotSdk

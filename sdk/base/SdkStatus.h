#pragma once

#include <cstdint>

#include "korvane/kvIotSdkCodes.h"

namespace iotSdk {

// Results of the host exports and of the value stores (values from the public codes).
enum SdkStatus : int32_t {
    StatusOk = KV_STATUS_OK,
    StatusSizeDiffersProperty = KV_STATUS_SIZE_DIFFERS_PROPERTY,
    StatusSizeDiffers = KV_STATUS_SIZE_DIFFERS,
    StatusNullHandle = KV_STATUS_NULL_HANDLE,
    StatusUnsupported = KV_STATUS_UNSUPPORTED,
    StatusItemNotSupported = KV_STATUS_ITEM_NOT_SUPPORTED,
    StatusTransportNotOpen = KV_STATUS_TRANSPORT_NOT_OPEN,
    StatusNoValueReported = KV_STATUS_NO_VALUE_REPORTED,
    StatusWriteFailed = KV_STATUS_WRITE_FAILED,
    StatusNoFreeRadioId = KV_STATUS_NO_FREE_RADIO_ID,
};

} // namespace iotSdk

#pragma once

#include <cstdint>

namespace iotSdk {

// The two value sets of every buffered item. A set's number is also the change kind of its
// change reports (0 reported value, 1 requested value).
enum class ValueSet : uint32_t {
    Reported = 0,  // the value the unit last reported; written on the worker thread
    Requested = 1, // the value the host last requested; written by the host's send
};

} // namespace iotSdk

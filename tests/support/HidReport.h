#pragma once

#include <cstdint>
#include <vector>

namespace iotSdk::testSupport {

// A 65-byte HID output report as the USB transport writes it: report id 0, the given bytes,
// then zeros.
inline std::vector<uint8_t> hidReport(const std::vector<uint8_t>& head) {
    std::vector<uint8_t> bytes(65, 0);
    for (size_t i = 0; i < head.size() && i + 1 < bytes.size(); ++i) {
        bytes[i + 1] = head[i];
    }
    return bytes;
}

} // namespace iotSdk::testSupport

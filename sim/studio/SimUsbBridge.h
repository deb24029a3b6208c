#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "sim/studio/SimBridge.h"
#include "wire/UsbBridge.h"

namespace iotSdk::sim {

// A simulated USB bridge: the link side speaks HID reports. It takes 65-byte output reports
// (report id, command, payload), answers its identity and status commands at once and hands
// the units' answers out one per poll command. Its input reports are 60 bytes.
class SimUsbBridge final : public SimBridge {
public:
    static constexpr size_t kInputSize = kUsbInputReportSize;
    static constexpr size_t kInputLimit = 32; // input reports the host has not read

    using SimBridge::SimBridge;

    // One output report as hid_write gives it, byte 0 the report id.
    void receiveReport(const uint8_t* data, size_t length, SimRadioMedium& medium);
    // Takes the next input report; false when none is waiting.
    bool nextInput(std::array<uint8_t, kInputSize>* out);

private:
    void queueInput(const std::vector<uint8_t>& bytes);

    std::deque<std::array<uint8_t, kInputSize>> input; // read by hid_read
};

} // namespace iotSdk::sim

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/hidapi/SimRadioMedium.h"
#include "sim/hidapi/SimScenario.h"

namespace iotSdk::sim {

// What a bridge has been told, for tests to inspect.
struct SimBridgeState {
    bool found = false;
    std::string serial;
    bool attached = false;
    uint32_t openHandles = 0;
    uint8_t channel = 0;                      // last SetRfChannel
    std::array<uint8_t, 3> configuration{};   // last Configure: channel B, mode, extra
    uint32_t configureCount = 0;
    std::array<uint8_t, 2> setup{};           // last Setup bytes
    uint32_t setupCount = 0;
    bool triggerMode = false;
    std::deque<uint8_t> triggerCodes;         // group codes of the triggers fired
    std::deque<std::vector<uint8_t>> radioPayloads; // what went on the air, header byte removed
    std::deque<uint8_t> radioHeaderBytes;     // the byte in front of each radio payload
    uint32_t pendingAnswers = 0;              // unit answers not yet polled
    uint32_t droppedAnswers = 0;              // answers lost to a full queue
    uint32_t unknownCommands = 0;
};

// A simulated USB bridge: it takes 65-byte output reports (report id, command, payload),
// answers its own identity and status commands at once, relays radio frames to the medium on
// its current channel, and hands the units' answers out one per poll command. Its input
// reports are 60 bytes.
class SimBridge {
public:
    static constexpr size_t kInputSize = 60;
    static constexpr size_t kQueueLimit = 32;
    static constexpr size_t kRecordLimit = 20000; // the oldest records go first

    explicit SimBridge(const SimBridgeSpec& spec);

    const std::string& serial() const { return spec.serial; }
    bool attached() const { return isAttached; }
    void setAttached(bool attached) { isAttached = attached; }

    // One output report as hid_write gives it, byte 0 the report id.
    void receiveReport(const uint8_t* data, size_t length, SimRadioMedium& medium);
    // Takes the next input report; false when none is waiting.
    bool nextInput(std::array<uint8_t, kInputSize>* out);

    SimBridgeState state() const;

    uint32_t openHandles = 0;

private:
    void queue(std::deque<std::array<uint8_t, kInputSize>>* target,
               const std::vector<uint8_t>& bytes);

    SimBridgeSpec spec;
    bool isAttached;
    SimBridgeState record;
    std::deque<std::array<uint8_t, kInputSize>> input;   // read by hid_read
    std::deque<std::array<uint8_t, kInputSize>> pending; // unit answers awaiting a poll
};

} // namespace iotSdk::sim

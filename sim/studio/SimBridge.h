#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/studio/SimRadioMedium.h"
#include "sim/studio/SimScenario.h"

namespace iotSdk::sim {

// What a bridge has been told, for tests to inspect.
struct SimBridgeState {
    bool found = false;
    std::string serial;
    bool attached = false;
    uint32_t openHandles = 0;
    uint8_t channel = 0;                    // last SetRfChannel
    std::array<uint8_t, 3> configuration{}; // last Configure: channel B, mode, extra
    uint32_t configureCount = 0;
    std::array<uint8_t, 2> setup{}; // last Setup bytes
    uint32_t setupCount = 0;
    bool triggerMode = false;
    std::deque<uint8_t> triggerCodes;               // group codes of the triggers fired
    std::deque<std::vector<uint8_t>> radioPayloads; // what went on the air, header byte removed
    std::deque<uint8_t> radioHeaderBytes;           // the byte in front of each radio payload
    uint32_t pendingAnswers = 0;                    // unit answers not yet handed to the link
    uint32_t droppedAnswers = 0;                    // answers lost to a full store
    uint32_t unknownCommands = 0;
};

// The radio side of a simulated bridge, the same whatever link it has to the host: it keeps
// what the host told it (channel, configuration, set-up, trigger mode), puts radio frames on
// the medium on its channel, fires triggers and keeps the units' answers until its link hands
// them to the host. A subclass is the link side: it decodes the host's frames of its link into
// the calls below and frames the identity, status and unit answers for that link.
//
// The answer store holds as many answers as the studio has units (at least kMinAnswerStore),
// so that one broadcast answered by every unit loses none; only answers older than that go.
class SimBridge {
public:
    static constexpr size_t kMinAnswerStore = 32;
    static constexpr size_t kRecordLimit = 20000; // the oldest records go first

    SimBridge(const SimScenarioBridge& entry, size_t unitCount);
    virtual ~SimBridge() = default;
    SimBridge(const SimBridge&) = delete;
    SimBridge& operator=(const SimBridge&) = delete;

    const std::string& serial() const { return entry.serial; }
    bool attached() const { return isAttached; }
    void setAttached(bool attached) { isAttached = attached; }

    SimBridgeState state() const;

    uint32_t openHandles = 0;

protected:
    const SimScenarioBridge& scenarioEntry() const { return entry; }

    void setup(uint8_t first, uint8_t second);
    void configure(const std::array<uint8_t, 3>& configuration);
    void tune(uint8_t channel);
    // Begins or ends trigger mode; false for a code that does neither.
    bool triggerMode(const std::array<uint8_t, 3>& code);
    // Fires a group code on the air; false outside trigger mode.
    bool fire(uint8_t groupCode, SimRadioMedium& medium);
    // Puts a radio payload on the air and keeps the answers of the units that heard it.
    void transmit(uint8_t headerByte, const uint8_t* payload, size_t length,
                  SimRadioMedium& medium);
    // Takes the oldest kept unit answer (the unit's radio bytes); false when none is kept.
    bool takeAnswer(std::vector<uint8_t>* radio);
    void countUnknownCommand() { ++record.unknownCommands; }

private:
    SimScenarioBridge entry;
    bool isAttached;
    size_t answerStore;
    SimBridgeState record;
    std::deque<std::vector<uint8_t>> answers; // unit answers the link has not handed out
};

} // namespace iotSdk::sim

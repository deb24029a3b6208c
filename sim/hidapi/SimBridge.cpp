/*
 * Emulates the bridge's USB side: the host's reports come in through receiveReport(), which picks
 * the command by its second byte, and nextInput() hands out the answers. Identity and status
 * answers go straight to the input queue, whereas unit answers from the radio medium wait in a
 * pending queue until the host polls. Along the way a record of commands, payloads and errors
 * builds up, which state() returns as a copy.
 */
#include "sim/hidapi/SimBridge.h"

#include <algorithm>

#include "sdk/transport/BridgeCommand.h"

namespace iotSdk::sim {

namespace {

// The bridge's USB command codes.
constexpr uint8_t kConfigure = 0x01;
constexpr uint8_t kSetRfChannel = 0x07;
constexpr uint8_t kTriggerMode = 0x45;
constexpr uint8_t kRadioTransmit = 0x03;
constexpr uint8_t kPoll = 0x04;
constexpr uint8_t kTrigger = 0x06;
constexpr uint8_t kIdentity = 0xFA;
constexpr uint8_t kStatus = 0x13;
constexpr uint8_t kSetup = 0x49;

// A unit answer is handed out behind the poll code and the length of the radio bytes.
constexpr uint8_t kRadioAnswer = kPoll;

} // namespace

SimBridge::SimBridge(const SimBridgeSpec& spec) : spec(spec), isAttached(spec.attached) {}

// Pads a short report with zeros and cuts a long one to the fixed size. A full queue loses its
// oldest entry, counted as dropped, for both the input and the pending queue.
void SimBridge::queue(std::deque<std::array<uint8_t, kInputSize>>* target,
                      const std::vector<uint8_t>& bytes) {
    std::array<uint8_t, kInputSize> report{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kInputSize), report.begin());
    if (target->size() >= kQueueLimit) {
        target->pop_front();
        ++record.droppedAnswers;
    }
    target->push_back(report);
}

void SimBridge::receiveReport(const uint8_t* data, size_t length, SimRadioMedium& medium) {
    if (data == nullptr || length < 2) {
        ++record.unknownCommands;
        return;
    }
    // Bytes beyond the report's end read as 0, so the cases need no length checks of their own.
    const auto at = [data, length](size_t i) -> uint8_t { return i < length ? data[i] : 0; };
    switch (at(1)) {
    case kSetup:
        record.setup = {at(2), at(3)};
        ++record.setupCount;
        break;
    case kIdentity:
        // The identity as a little-endian number: option 48 is its highest byte.
        queue(&input, {kIdentity, 0x00, 0x00, spec.identity[3], spec.identity[2],
                       spec.identity[1], spec.identity[0]});
        break;
    case kStatus:
        queue(&input, {kStatus, spec.status});
        break;
    case kPoll:
        // Each poll releases one pending answer; with none waiting the host gets no report at all.
        if (!pending.empty()) {
            const std::array<uint8_t, kInputSize> next = pending.front();
            pending.pop_front();
            queue(&input, std::vector<uint8_t>(next.begin(), next.end()));
        }
        break;
    case kConfigure:
        record.configuration = {at(2), at(3), at(4)};
        ++record.configureCount;
        break;
    case kSetRfChannel:
        record.channel = at(2);
        break;
    case kTriggerMode: {
        const std::array<uint8_t, 3> code = {at(2), at(3), at(4)};
        if (code == kTriggerModeBegin) {
            record.triggerMode = true;
        } else if (code == kTriggerModeEnd) {
            record.triggerMode = false;
        } else {
            // An unknown code leaves the mode as it was.
            ++record.unknownCommands;
        }
        break;
    }
    case kTrigger:
        // Fires only inside trigger mode, with the payload 0x02, group code, 0x00.
        if (record.triggerMode && at(2) == 0x02) {
            if (record.triggerCodes.size() >= kRecordLimit) {
                record.triggerCodes.pop_front();
            }
            record.triggerCodes.push_back(at(3));
            medium.trigger(record.channel, at(3));
        } else {
            ++record.unknownCommands;
        }
        break;
    case kRadioTransmit: {
        // Three bytes precede the radio payload: a report of 10 bytes carries 7, and one of 3 or
        // fewer carries none and passes a null pointer on.
        const size_t payloadLength = length > 3 ? length - 3 : 0;
        if (record.radioPayloads.size() >= kRecordLimit) {
            // Both deques are trimmed together so that a header byte keeps the index of its
            // payload.
            record.radioPayloads.pop_front();
            record.radioHeaderBytes.pop_front();
        }
        record.radioHeaderBytes.push_back(at(2));
        record.radioPayloads.emplace_back(data + std::min<size_t>(3, length), data + length);
        const auto answers =
            medium.transmit(record.channel, payloadLength > 0 ? data + 3 : nullptr, payloadLength);
        for (const std::vector<uint8_t>& radio : answers) {
            // A 5-byte radio answer becomes 7 bytes: 0x04, 0x05, then the answer.
            std::vector<uint8_t> report(radio.size() + 2);
            report[0] = kRadioAnswer;
            report[1] = static_cast<uint8_t>(radio.size());
            std::copy(radio.begin(), radio.end(), report.begin() + 2);
            queue(&pending, report);
        }
        break;
    }
    default:
        ++record.unknownCommands;
        break;
    }
}

// Leaves the output untouched when nothing is queued.
bool SimBridge::nextInput(std::array<uint8_t, kInputSize>* out) {
    if (input.empty()) {
        return false;
    }
    *out = input.front();
    input.pop_front();
    return true;
}

SimBridgeState SimBridge::state() const {
    // Counters come from the record; attachment, open handles and the pending count are filled in
    // at the time of the call.
    SimBridgeState copy = record;
    copy.found = true;
    copy.serial = spec.serial;
    copy.attached = isAttached;
    copy.openHandles = openHandles;
    copy.pendingAnswers = static_cast<uint32_t>(pending.size());
    return copy;
}

} // namespace iotSdk::sim

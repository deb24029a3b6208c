/*
 * Turns the host's USB reports into actions of the bridge and queues the reports the host reads
 * back. The command code in byte 1 selects the branch; radio commands go out through the medium
 * passed in with the call. Unit answers wait on the bridge until a poll moves one into the input
 * queue, from which nextInput hands out reports oldest first.
 */
#include "sim/studio/SimUsbBridge.h"

#include <algorithm>
#include <vector>

#include "wire/BridgeAnswers.h"
#include "wire/BridgeCommand.h"

namespace iotSdk::sim {

namespace {

// A unit answer is handed out behind the poll code and the length of the radio bytes.
constexpr uint8_t kRadioAnswer = usbCommandCode(BridgeCommand::Poll);

} // namespace

// Every queued report has the full kInputSize: shorter answers are padded with zeros, longer ones
// cut. At kInputLimit the oldest report is dropped to make room for the new one.
void SimUsbBridge::queueInput(const std::vector<uint8_t>& bytes) {
    std::array<uint8_t, kInputSize> report{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kInputSize), report.begin());
    if (input.size() >= kInputLimit) {
        input.pop_front();
    }
    input.push_back(report);
}

void SimUsbBridge::receiveReport(const uint8_t* data, size_t length, SimRadioMedium& medium) {
    if (data == nullptr || length < 2) {
        countUnknownCommand();
        return;
    }
    // Arguments missing from a short report read as 0, so the branches need no length checks of
    // their own.
    const auto at = [data, length](size_t i) -> uint8_t { return i < length ? data[i] : 0; };
    const uint8_t code = at(1);
    if (code == usbCommandCode(BridgeCommand::Setup)) {
        setup(at(2), at(3));
    } else if (code == usbCommandCode(BridgeCommand::Identity)) {
        queueInput(BridgeAnswers::identityAnswer(kBridgeLinkUsb, scenarioEntry().identity));
    } else if (code == usbCommandCode(BridgeCommand::Status)) {
        queueInput({code, scenarioEntry().status});
    } else if (code == usbCommandCode(BridgeCommand::Poll)) {
        std::vector<uint8_t> radio;
        // One poll hands over at most one answer, and none waiting queues nothing. A radio answer
        // of 5 bytes becomes the poll code, 5, then those bytes, so the host can tell them from
        // the padding.
        if (takeAnswer(&radio)) {
            std::vector<uint8_t> report(radio.size() + 2);
            report[0] = kRadioAnswer;
            report[1] = static_cast<uint8_t>(radio.size());
            std::copy(radio.begin(), radio.end(), report.begin() + 2);
            queueInput(report);
        }
    } else if (code == usbCommandCode(BridgeCommand::Configure)) {
        configure({at(2), at(3), at(4)});
    } else if (code == usbCommandCode(BridgeCommand::SetRfChannel)) {
        tune(at(2));
    } else if (code == usbCommandCode(BridgeCommand::TriggerMode)) {
        triggerMode({at(2), at(3), at(4)});
    } else if (code == usbCommandCode(BridgeCommand::Trigger)) {
        // Payload kTriggerPrefix, group code, 0x00.
        if (at(2) == kTriggerPrefix) {
            fire(at(3), medium);
        } else {
            countUnknownCommand();
        }
    } else if (code == usbCommandCode(BridgeCommand::RadioTransmit)) {
        // Behind the command comes one header byte, then the radio payload.
        transmit(at(2), length > 3 ? data + 3 : nullptr, length > 3 ? length - 3 : 0, medium);
    } else {
        countUnknownCommand();
    }
}

// On false, the caller's array is left unchanged.
bool SimUsbBridge::nextInput(std::array<uint8_t, kInputSize>* out) {
    if (input.empty()) {
        return false;
    }
    *out = input.front();
    input.pop_front();
    return true;
}

} // namespace iotSdk::sim

#include "sim/studio/SimBridge.h"

#include <algorithm>

#include "wire/BridgeCommand.h"

namespace iotSdk::sim {

SimBridge::SimBridge(const SimScenarioBridge& entry, size_t unitCount)
    : entry(entry), isAttached(entry.attached), answerStore(std::max(unitCount, kMinAnswerStore)) {}

void SimBridge::setup(uint8_t first, uint8_t second) {
    record.setup = {first, second};
    ++record.setupCount;
}

void SimBridge::configure(const std::array<uint8_t, 3>& configuration) {
    record.configuration = configuration;
    ++record.configureCount;
}

void SimBridge::tune(uint8_t channel) { record.channel = channel; }

bool SimBridge::triggerMode(const std::array<uint8_t, 3>& code) {
    if (code == kTriggerModeBegin) {
        record.triggerMode = true;
    } else if (code == kTriggerModeEnd) {
        record.triggerMode = false;
    } else {
        ++record.unknownCommands;
        return false;
    }
    return true;
}

bool SimBridge::fire(uint8_t groupCode, SimRadioMedium& medium) {
    if (!record.triggerMode) {
        ++record.unknownCommands;
        return false;
    }
    if (record.triggerCodes.size() >= kRecordLimit) {
        record.triggerCodes.pop_front();
    }
    record.triggerCodes.push_back(groupCode);
    medium.trigger(record.channel, groupCode);
    return true;
}

void SimBridge::transmit(uint8_t headerByte, const uint8_t* payload, size_t length,
                         SimRadioMedium& medium) {
    if (record.radioPayloads.size() >= kRecordLimit) {
        record.radioPayloads.pop_front();
        record.radioHeaderBytes.pop_front();
    }
    record.radioHeaderBytes.push_back(headerByte);
    record.radioPayloads.emplace_back(payload, payload + (payload != nullptr ? length : 0));
    for (std::vector<uint8_t>& radio : medium.transmit(record.channel, payload, length)) {
        if (answers.size() >= answerStore) {
            answers.pop_front();
            ++record.droppedAnswers;
        }
        answers.push_back(std::move(radio));
    }
}

bool SimBridge::takeAnswer(std::vector<uint8_t>* radio) {
    if (answers.empty()) {
        return false;
    }
    *radio = std::move(answers.front());
    answers.pop_front();
    return true;
}

SimBridgeState SimBridge::state() const {
    SimBridgeState copy = record;
    copy.found = true;
    copy.serial = entry.serial;
    copy.attached = isAttached;
    copy.openHandles = openHandles;
    copy.pendingAnswers = static_cast<uint32_t>(answers.size());
    return copy;
}

} // namespace iotSdk::sim

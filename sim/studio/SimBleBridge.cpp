#include "sim/studio/SimBleBridge.h"

#include <algorithm>
#include <cstdio>

#include "wire/BlePackets.h"
#include "wire/BridgeAnswers.h"
#include "wire/BridgeCommand.h"
#include "wire/BridgeDirection.h"
#include "wire/BridgeUuids.h"

namespace iotSdk::sim {

namespace {

// The halves of a unit answer: the first carries the length and radio bytes 0-16, the second
// radio bytes 17-26, which is as far as the host's joined frame reaches.
constexpr size_t kFirstHalfRadio = 17;
constexpr size_t kSecondHalfRadio = 10;

} // namespace

SimBleBridge::SimBleBridge(const SimScenarioBleBridge& entry, size_t unitCount)
    : SimBridge(entry.radio(), unitCount), settings(entry) {}

std::string SimBleBridge::deviceId() const {
    if (!settings.deviceId.empty()) {
        return settings.deviceId;
    }
    char digits[13] = {};
    std::snprintf(digits, sizeof(digits), "%012llx",
                  static_cast<unsigned long long>(settings.address & 0xFFFFFFFFFFFFULL));
    const std::string service = std::string("{") + BridgeUuids::kService + "}";
    return "\\\\?\\BTHLEDevice#" + service + "_" + digits + "#8&2b3c4d5e&0&000b#" + service;
}

void SimBleBridge::setInReach(bool inReach) {
    setAttached(inReach);
    if (!inReach) {
        linkClosed();
    }
}

void SimBleBridge::linkClosed() {
    notifying = false;
    firstPacketHeld = false;
}

bool SimBleBridge::takeWriteFailure() {
    ++writesSeen;
    return settings.failWritesFrom != 0 && writesSeen >= settings.failWritesFrom;
}

void SimBleBridge::answer(std::vector<std::vector<uint8_t>>* out, std::vector<uint8_t> bytes) {
    if (!notifying) {
        ++record.notificationsLost;
        return;
    }
    ++record.notificationsSent;
    out->push_back(std::move(bytes));
}

void SimBleBridge::answerHalves(std::vector<std::vector<uint8_t>>* out,
                                const std::vector<uint8_t>& radio) {
    ++pairId;
    std::vector<uint8_t> first(BlePackets::kPacketSize, 0);
    first[0] = BlePackets::kAnswerFirstHalf;
    first[1] = pairId;
    first[2] = static_cast<uint8_t>(radio.size());
    std::copy_n(radio.begin(), std::min(radio.size(), kFirstHalfRadio), first.begin() + 3);
    std::vector<uint8_t> second(BlePackets::kPacketSize, 0);
    second[0] = BlePackets::kAnswerSecondHalf;
    second[1] = pairId;
    if (radio.size() > kFirstHalfRadio) {
        std::copy_n(radio.begin() + kFirstHalfRadio,
                    std::min(radio.size() - kFirstHalfRadio, kSecondHalfRadio), second.begin() + 2);
    }
    answer(out, std::move(first));
    answer(out, std::move(second));
}

std::vector<std::vector<uint8_t>> SimBleBridge::receiveWrite(const uint8_t* data, size_t length,
                                                             SimRadioMedium& medium) {
    std::vector<std::vector<uint8_t>> out;
    if (data == nullptr || length == 0) {
        countUnknownCommand();
        return out;
    }
    const auto at = [data, length](size_t i) -> uint8_t { return i < length ? data[i] : 0; };
    const uint8_t code = data[0];
    if (code == BlePackets::kFirstMark) {
        if (length != BlePackets::kPacketSize ||
            at(BlePackets::kRadioMarkAt) != BlePackets::kRadioMark) {
            countUnknownCommand();
            return out;
        }
        firstPacketHeld = true;
        heldSequence = at(BlePackets::kSequenceAt);
        // The direction, then the first packet's frame bytes.
        heldFirst.assign(data + BlePackets::kDirectionAt, data + BlePackets::kPacketSize);
    } else if (code == BlePackets::kSecondMark) {
        if (!firstPacketHeld || length < 2 || at(BlePackets::kSequenceAt) != heldSequence) {
            ++record.brokenSplits;
            firstPacketHeld = false;
            return out;
        }
        firstPacketHeld = false;
        std::vector<uint8_t> payload = heldFirst;
        payload.insert(payload.end(), data + BlePackets::kSecondFrameAt, data + length);
        ++record.joinedFrames;
        if (record.sequences.size() >= kRecordLimit) {
            record.sequences.erase(record.sequences.begin());
        }
        record.sequences.push_back(heldSequence);
        transmit(BlePackets::kRadioMark, payload.data(), payload.size(), medium);
    } else if (code == bleCommandCode(BridgeCommand::RadioTransmit)) {
        // A short radio frame comes whole, with the link's direction byte.
        if (length < 2) {
            countUnknownCommand();
            return out;
        }
        std::vector<uint8_t> payload(data + 1, data + length);
        payload[0] = BridgeDirection::radioCode(payload[0]);
        transmit(0x00, payload.data(), payload.size(), medium);
    } else if (code == bleCommandCode(BridgeCommand::Poll)) {
        std::vector<uint8_t> radio;
        while (takeAnswer(&radio)) {
            answerHalves(&out, radio);
        }
    } else if (code == bleCommandCode(BridgeCommand::Identity)) {
        answer(&out, BridgeAnswers::identityAnswer(kBridgeLinkBle, settings.identity));
    } else if (code == bleCommandCode(BridgeCommand::Status)) {
        answer(&out, {code, settings.status});
    } else if (code == bleCommandCode(BridgeCommand::Setup)) {
        setup(at(1), at(2));
    } else if (code == bleCommandCode(BridgeCommand::Configure)) {
        // Mode, channel B, extra on this link; kept as channel B, mode, extra.
        configure({at(2), at(1), at(3)});
    } else if (code == bleCommandCode(BridgeCommand::SetRfChannel)) {
        tune(at(1));
    } else if (code == bleCommandCode(BridgeCommand::TriggerMode)) {
        triggerMode({at(1), at(2), at(3)});
    } else if (code == bleCommandCode(BridgeCommand::Trigger)) {
        if (at(1) == kTriggerPrefix) {
            fire(at(2), medium);
        } else {
            countUnknownCommand();
        }
    } else {
        countUnknownCommand();
    }
    return out;
}

SimBleBridgeState SimBleBridge::bleState() const {
    SimBleBridgeState copy = record;
    copy.found = true;
    copy.radio = state();
    copy.notifying = notifying;
    return copy;
}

} // namespace iotSdk::sim

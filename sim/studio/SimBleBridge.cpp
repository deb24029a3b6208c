#include "sim/studio/SimBleBridge.h"

#include <algorithm>
#include <cstdio>

#include "blebridge/core/BridgeService.h"
#include "sdk/transport/BridgeCommand.h"

namespace iotSdk::sim {

namespace {

constexpr int32_t kBleLink = 1;
constexpr uint8_t bleCode(BridgeCommand command) { return bridgeCommandCode(kBleLink, command); }

// The packets of a split radio frame, and the mark the first one carries.
constexpr uint8_t kFirstPacket = 0x21;
constexpr uint8_t kSecondPacket = 0x22;
constexpr uint8_t kRadioMark = 0xAA;
// The directions of an unsplit radio frame and the radio's codes for them.
constexpr uint8_t kLinkOneUnit = 0x00;
constexpr uint8_t kLinkAllUnits = 0x20;
constexpr uint8_t kRadioOneUnit = 0xFA;
constexpr uint8_t kRadioAllUnits = 0xF7;
// The halves of a unit answer: the first carries the length and radio bytes 0-16, the second
// radio bytes 17-26, which is as far as the host's joined frame reaches.
constexpr uint8_t kFirstHalf = 0x1F;
constexpr uint8_t kSecondHalf = 0x20;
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
    const std::string service = std::string("{") + iotBtWindows::BridgeService::serviceText + "}";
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
    std::vector<uint8_t> first(kPacketSize, 0);
    first[0] = kFirstHalf;
    first[1] = pairId;
    first[2] = static_cast<uint8_t>(radio.size());
    std::copy_n(radio.begin(), std::min(radio.size(), kFirstHalfRadio), first.begin() + 3);
    std::vector<uint8_t> second(kPacketSize, 0);
    second[0] = kSecondHalf;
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
    if (code == kFirstPacket) {
        if (length != kPacketSize || at(2) != kRadioMark) {
            countUnknownCommand();
            return out;
        }
        firstPacketHeld = true;
        heldSequence = at(1);
        heldFirst.assign(data + 3, data + kPacketSize); // direction, then 16 frame bytes
    } else if (code == kSecondPacket) {
        if (!firstPacketHeld || length < 2 || at(1) != heldSequence) {
            ++record.brokenSplits;
            firstPacketHeld = false;
            return out;
        }
        firstPacketHeld = false;
        std::vector<uint8_t> payload = heldFirst;
        payload.insert(payload.end(), data + 2, data + length);
        ++record.joinedFrames;
        if (record.sequences.size() >= kRecordLimit) {
            record.sequences.erase(record.sequences.begin());
        }
        record.sequences.push_back(heldSequence);
        transmit(kRadioMark, payload.data(), payload.size(), medium);
    } else if (code == bleCode(BridgeCommand::RadioTransmit)) {
        // A short radio frame comes whole, with the link's direction byte.
        if (length < 2) {
            countUnknownCommand();
            return out;
        }
        std::vector<uint8_t> payload(data + 1, data + length);
        if (payload[0] == kLinkOneUnit) {
            payload[0] = kRadioOneUnit;
        } else if (payload[0] == kLinkAllUnits) {
            payload[0] = kRadioAllUnits;
        }
        transmit(0x00, payload.data(), payload.size(), medium);
    } else if (code == bleCode(BridgeCommand::Poll)) {
        std::vector<uint8_t> radio;
        while (takeAnswer(&radio)) {
            answerHalves(&out, radio);
        }
    } else if (code == bleCode(BridgeCommand::Identity)) {
        const std::array<uint8_t, 4>& identity = settings.identity;
        answer(&out, {code, identity[0], identity[1], identity[2], identity[3]});
    } else if (code == bleCode(BridgeCommand::Status)) {
        answer(&out, {code, settings.status});
    } else if (code == bleCode(BridgeCommand::Setup)) {
        setup(at(1), at(2));
    } else if (code == bleCode(BridgeCommand::Configure)) {
        // Mode, channel B, extra on this link; kept as channel B, mode, extra.
        configure({at(2), at(1), at(3)});
    } else if (code == bleCode(BridgeCommand::SetRfChannel)) {
        tune(at(1));
    } else if (code == bleCode(BridgeCommand::TriggerMode)) {
        triggerMode({at(1), at(2), at(3)});
    } else if (code == bleCode(BridgeCommand::Trigger)) {
        if (at(1) == 0x02) {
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

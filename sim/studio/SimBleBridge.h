#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/studio/SimBridge.h"
#include "sim/studio/SimScenario.h"
#include "wire/BlePackets.h"

namespace iotSdk::sim {

// What a BLE bridge's link side has seen, for tests to inspect.
struct SimBleBridgeState {
    bool found = false;
    SimBridgeState radio;           // the radio side, as for a USB bridge
    bool notifying = false;         // its CCCD is set to Notify
    uint32_t joinedFrames = 0;      // radio frames joined from two packets
    uint32_t brokenSplits = 0;      // second packets without a first of their sequence
    std::vector<uint8_t> sequences; // sequence bytes of the joined frames, oldest first
    uint32_t notificationsSent = 0;
    uint32_t notificationsLost = 0; // answers made while notifications were off
};

// A simulated BLE bridge: the link side speaks GATT. Each write to its write characteristic is
// one frame of the BLE row of bridge commands, or one packet of a radio frame split in two
// (0x21 then 0x22, both with the same sequence byte; the first carries 0xAA and the radio
// direction). It answers by notifications: identity and status at once, the units' answers
// when polled, each as two halves (0x1F and 0x20 with the id of their pair) that the host
// joins. Notifications go out only while the host has set the CCCD to Notify.
class SimBleBridge final : public SimBridge {
public:
    SimBleBridge(const SimScenarioBleBridge& entry, size_t unitCount);

    // The scenario's settings, changed at run time by the studio's control calls.
    SimScenarioBleBridge settings;

    uint64_t address() const { return settings.address; }
    // The device interface id a device watcher reports: the scenario's, or the usual form
    // that carries the address as twelve hexadecimal digits between '_' and '#'.
    std::string deviceId() const;

    // One GATT write to the write characteristic; returns the notifications it causes.
    std::vector<std::vector<uint8_t>> receiveWrite(const uint8_t* data, size_t length,
                                                   SimRadioMedium& medium);
    void setNotifying(bool on) { notifying = on; }
    // Out of reach the connection drops (see linkClosed).
    void setInReach(bool inReach);
    // The connection to the host ended: the CCCD goes back to off and a half-sent split frame
    // is forgotten.
    void linkClosed();
    // Counts one GATT write; true when it is to fail.
    bool takeWriteFailure();
    // Restarts the count of writes for failWritesFrom.
    void restartWriteCount() { writesSeen = 0; }

    SimBleBridgeState bleState() const;

private:
    void answer(std::vector<std::vector<uint8_t>>* out, std::vector<uint8_t> bytes);
    void answerHalves(std::vector<std::vector<uint8_t>>* out, const std::vector<uint8_t>& radio);

    bool notifying = false;
    bool firstPacketHeld = false;
    uint8_t heldSequence = 0;
    std::vector<uint8_t> heldFirst; // direction and the first packet's frame bytes
    uint8_t pairId = 0;
    uint32_t writesSeen = 0;
    SimBleBridgeState record;
};

} // namespace iotSdk::sim

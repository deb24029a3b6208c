#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/base/SdkClock.h"
#include "sdk/model/SdkFlashUnit.h"

namespace iotSdk {

// A unit of radio kind 2. It is addressed by a one-byte radio id, takes two-byte letter
// commands, keeps several settings in two status bytes (X and Y), and may have to be given
// another radio id (address command) and restarted before it answers under that id.
class SdkFlashUnitFirstGeneration : public SdkFlashUnit {
public:
    // Pacing base times: rows read, send, standby send, creation; read gap, write gap.
    static constexpr std::array<uint32_t, 8> kPacingBaseFirstGeneration = {600,  600, 1200, 600,
                                                                           1200, 600, 600,  600};
    static constexpr uint32_t kRetryIntervalMs = 2500;

    // Letters of the commands and the argument of the summary query.
    static constexpr uint8_t kLetterX = 0x58;
    static constexpr uint8_t kLetterY = 0x59;
    static constexpr uint8_t kLetterP = 0x50;
    static constexpr uint8_t kLetterM = 0x4D;
    static constexpr uint8_t kLetterH = 0x48;
    static constexpr uint8_t kSummaryArgument = 1;

    // Bits of the X status byte (audio, charge mode, photocell, modelling lamp) and of the Y
    // status byte (standby, auto-off); bit 0 of both is always set.
    static constexpr uint8_t kStatusAlways = 0x01;
    static constexpr uint8_t kXPhotocell = 0x02;
    static constexpr uint8_t kXAudio = 0x04;
    static constexpr uint8_t kXModLamp = 0x08;
    static constexpr uint8_t kXModLampMode = 0x10;
    static constexpr uint8_t kXCharge = 0x20;
    static constexpr uint8_t kYStandby = 0x02;
    static constexpr uint8_t kYAutoOff = 0x04;

    SdkFlashUnitFirstGeneration(SdkContext* context, uint8_t address0, uint8_t address1,
                                uint8_t address2, uint8_t productId, uint8_t firmwareMajor,
                                uint8_t firmwareMinor, uint8_t radioKind);
    ~SdkFlashUnitFirstGeneration() override;

    std::vector<Task*>* buildConfigUpdateSequence() override;
    // The items whose values travel in the unit's letter report are validated by the summary.
    void groupSlots() override;
    // Paces the address and restart retries, then asks for the item: the summary by the
    // letter query, nothing for the name, everything else as any unit.
    void queryItem(uint64_t item) override;

    int32_t sendAudio(size_t len, const uint8_t* data) override;
    int32_t sendChargeMode(size_t len, const uint8_t* data) override;
    int32_t sendFlashPowerFStop(size_t len, const uint8_t* data) override;
    int32_t sendFriendlyName(size_t len, const uint8_t* data) override;
    int32_t sendHeadStatus(size_t len, const uint8_t* data) override;
    int32_t sendModLampPowerFStop(size_t len, const uint8_t* data) override;
    int32_t sendModLampStatus(size_t len, const uint8_t* data) override;
    int32_t sendPhotocellMode(size_t len, const uint8_t* data) override;
    int32_t sendUnitStandby(size_t len, const uint8_t* data) override;
    // The X status byte from the current values of photocell, audio, lamp status and charge.
    uint8_t packCellAudioChargeByte() override;
    // The Y status byte from the current values of standby and auto-off.
    uint8_t packFirstGenStandbyByte() override;

    // Products 16-19 have no modelling lamp status of their own.
    bool isProductWithoutModLampStatus();

    // Bit tests on a reported X or Y status byte.
    static bool firstGenPhotocellBit(uint8_t b) { return (b & kXPhotocell) != 0; }
    static bool firstGenAudioBit(uint8_t b) { return (b & kXAudio) != 0; }
    static bool firstGenModLampBit(uint8_t b) { return (b & kXModLamp) != 0; }
    static bool firstGenModLampModeBit(uint8_t b) { return (b & kXModLampMode) != 0; }
    static bool firstGenChargeBit(uint8_t b) { return (b & kXCharge) != 0; }
    static bool firstGenStandbyBit(uint8_t b) { return (b & kYStandby) != 0; }
    static bool firstGenAutoOffBit(uint8_t b) { return (b & kYAutoOff) != 0; }

    // When the last address or restart retry decision was taken (the construction time at
    // first), on the SDK's monotonic clock.
    TimePoint lastRetryTime{};
    // Least time between two retry decisions, before the pacing scale.
    Duration retryInterval{};

private:
    // Whether every value the X (or Y) status byte is built from has been reported: before
    // that the byte would carry settings the unit never had.
    bool hasXStatus();
    bool hasYStatus();
    // Sends the letter and its argument to the unit's radio id.
    int32_t sendLetter(uint8_t letter, uint8_t argument);
    // The X status byte with the bits of mask replaced by bits.
    int32_t sendXStatus(uint8_t mask, uint8_t bits);
    // One retry decision of the address or restart command.
    void retry(uint32_t* sent, uint32_t wanted, uint8_t failedState, uint64_t item);
};

} // namespace iotSdk

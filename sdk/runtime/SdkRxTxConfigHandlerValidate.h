#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sdk/model/HandlableConfig.h"

namespace iotSdk {

struct SdkContext;
class SdkFlashUnit;

// Decides, per kind of item, whether the value a unit reported matches the value the host
// requested, and settles the item's write when it does. Runs in the validation round on the
// worker thread.
class SdkRxTxConfigHandlerValidate final : public HandlableConfig {
public:
    static constexpr size_t kFlashModeLength = 11;
    static constexpr size_t kFlashModeCount = 4;

    explicit SdkRxTxConfigHandlerValidate(SdkContext* context);

    void handleUnitStandby(Task* task, SlotUnitStandby* slot) override;
    void handleReservedA(Task* task, Slot* slot) override;
    void handleSummary(Task* task, SlotSummary* slot) override;
    void handleStats(Task* task, SlotStats* slot) override;
    void handlePhotocellMode(Task* task, SlotPhotocellMode* slot) override;
    void handleLock(Task* task, SlotLock* slot) override;
    void handleModLampPowerPercentage(Task* task, SlotModLampPowerPercentage* slot) override;
    void handleModLampPowerFStop(Task* task, SlotModLampPowerFStop* slot) override;
    void handleModLampStatus(Task* task, SlotModLampStatus* slot) override;
    void handleAddress(Task* task, SlotAddress* slot) override;
    void handleAutoOff(Task* task, SlotAutoOff* slot) override;
    void handleHeadStatus(Task* task, SlotHeadStatus* slot) override;
    void handleReservedB(Task* task, Slot* slot) override;
    void handleRestart(Task* task, SlotRestart* slot) override;
    void handleGroup(Task* task, SlotGroup* slot) override;
    void handleFriendlyName(Task* task, SlotFriendlyName* slot) override;
    void handleFlashPowerFStop(Task* task, SlotFlashPowerFStop* slot) override;
    void handleTarvexStatus(Task* task, SlotTarvexStatus* slot) override;
    void handleFlashMode(Task* task, SlotFlashMode* slot) override;
    void handleChargeMode(Task* task, SlotChargeMode* slot) override;
    void handleAudio(Task* task, SlotAudio* slot) override;

    // Match when the two bytes are equal.
    void compareByte(Task* task, Slot* slot, uint8_t requested, uint8_t reported);
    // Match when both values have bytes and agree at every position below the shorter length.
    void compareBytes(Task* task, Slot* slot, size_t requestedLength, const uint8_t* requested,
                      size_t reportedLength, const uint8_t* reported);
    // Match when the three lengths are equal (and not 0) and the values agree under the mask.
    void compareMasked(Task* task, Slot* slot, size_t requestedLength, const uint8_t* requested,
                       size_t reportedLength, const uint8_t* reported, size_t maskLength,
                       const uint8_t* mask);
    // Settles the slot's registered write when match is true.
    void settle(Task* task, Slot* slot, bool match);

    SdkContext* context;
    // The bytes each flash mode (0 to 3) is compared on.
    std::array<std::array<uint8_t, kFlashModeLength>, kFlashModeCount> flashModeMasks{};

private:
    // True when the unit has reported a value of the item: a compare against a value that
    // never came (unset or empty) must not confirm a write.
    static bool hasReport(SdkFlashUnit* unit, uint64_t item);
    // Byte index (0 unless given) of the requested and the reported value.
    void compareValueByte(Task* task, Slot* slot, size_t index = 0);
    // Reads the requested and the reported value of the slot's item around one comparison;
    // nothing when the unit never reported the item.
    template <typename Compare>
    void withValues(Task* task, Slot* slot, Compare compare);
    // The whole requested and reported values.
    void compareWhole(Task* task, Slot* slot);
    // The whole values under a mask.
    void compareUnderMask(Task* task, Slot* slot, size_t maskLength, const uint8_t* mask);
};

} // namespace iotSdk

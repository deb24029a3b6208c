#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "sim/studio/SimCodeTable.h"
#include "sim/studio/SimScenario.h"

namespace iotSdk::sim {

// A second-generation flash unit on the simulated radio: it hears the payloads of its channel,
// keeps the values written to it and answers scans and item queries with its reports (radio
// bytes from the 0xF9 marker on).
class SimFlashUnit {
public:
    static constexpr int32_t kValueItems = 15; // items 0-14 have values

    SimFlashUnit(const SimScenarioUnit& entry, const SimProduct& product, int32_t studioChannel);
    virtual ~SimFlashUnit() = default;

    // The address as one number, first address byte highest: 10 20 31 is 0x102031.
    uint32_t address() const;
    // The channel byte the unit listens on: the channel table's entry for radio kind 1, that
    // entry minus 8 for every other radio kind.
    uint8_t channelByte() const;
    // The channel index (0-19) the unit is set to.
    int32_t channelIndex() const { return channel; }
    // The channel index of a channel byte, of either radio kind; -1 for a byte of no channel.
    static int32_t channelIndexOf(uint8_t channelByte);
    bool supports(int32_t item) const;
    bool inGroupOf(uint8_t groupCode) const;

    // Hears one radio payload; returns the unit's answer, empty when it gives none.
    virtual std::vector<uint8_t> hear(const uint8_t* payload, size_t length,
                                      const SimCodeTable& codes);
    // The radio id its scan answers carry.
    uint8_t announcedRadioId() const { return radioId; }
    // A flash: counts it in the flash count.
    void fire();

    // The value of item 0-14 in the host's layout; empty for other items.
    std::vector<uint8_t> value(int32_t item) const;
    // Replaces a value (cut or zero-filled to the item's size); false for other items.
    bool setValue(int32_t item, const std::vector<uint8_t>& bytes);

    bool silent = false;
    std::set<int32_t> refused;
    uint32_t flashes = 0;       // flashes fired since the scenario was loaded
    uint32_t writesTaken = 0;   // writes stored
    uint32_t writesRefused = 0; // writes ignored because the item is refused
    uint32_t answersSent = 0;   // reports sent (scan answers included)

protected:
    std::vector<uint8_t> scanAnswer(const SimCodeTable& codes) const;
    void appendBlock(std::vector<uint8_t>* report, int32_t item, const SimCodeTable& codes) const;
    void write(int32_t item, const uint8_t* bytes, const SimCodeTable& codes);
    void applyRadioStatus(uint8_t byte);
    std::vector<uint8_t> answer(std::vector<uint8_t> report);

    std::array<uint8_t, 3> addressBytes;
    SimProduct product;
    int32_t firmwareVersion;
    uint8_t firmwareMajor;
    uint8_t firmwareMinor;
    uint8_t radioId;
    int32_t channel;
    std::array<std::vector<uint8_t>, kValueItems> values;
    uint32_t flashCount = 0;
};

} // namespace iotSdk::sim

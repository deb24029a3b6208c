#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iotSdk::sim {

// The air between a bridge and the flash units. The studio implements it; a bridge calls it
// while the studio is locked.
class SimRadioMedium {
public:
    virtual ~SimRadioMedium() = default;
    // Delivers a radio payload on a channel byte; returns the answers of the units that heard it,
    // each the unit's radio bytes.
    virtual std::vector<std::vector<uint8_t>> transmit(uint8_t channel, const uint8_t* payload,
                                                       size_t length) = 0;
    // Fires the units of a group code (0xC0, 0xD0, 0xE0, 0xF0 one group; 0xFF all) that listen
    // on either channel of the pair whose upper channel is `channel`.
    virtual void trigger(uint8_t channel, uint8_t groupCode) = 0;
};

} // namespace iotSdk::sim

#pragma once

#include <cstdint>

namespace iotSdk {

struct SdkContext;

// Radio ids of first-generation units. Such a unit is addressed by one byte: its radio id with
// bit 7 set. Ids 1-63 are handed out; the bytes the other ids would make collide with the
// broadcast marker and the group codes of the trigger.
class TarvexProtocol0 {
public:
    static constexpr uint8_t kFirstId = 1;
    static constexpr uint8_t kLastId = 63;

    explicit TarvexProtocol0(SdkContext* context) : context(context) {}
    virtual ~TarvexProtocol0() = default;

    // The radio id of a first-generation address byte.
    uint8_t idFromAddress(uint8_t address) const;
    // Whether byte 2 of a received frame is a first-generation unit's address: 0x80-0xBF, 0xC0,
    // 0xD0, 0xE0, 0xF0 and 0xFF.
    bool isFirstGenAddress(uint8_t byte) const;
    // Gives a free radio id of the context's unitsById in *out: the preferred one when it lies in
    // 1-63 and is free, else the lowest free id of 1-63. StatusNoFreeRadioId (out 0) when all
    // are taken.
    int32_t allocateId(uint8_t preferred, uint8_t* out) const;

    SdkContext* context;
};

} // namespace iotSdk

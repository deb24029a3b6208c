#pragma once

#include <cstdint>

namespace iotSdk {

struct AnswerParse;
class SdkFlashUnit;

// The command blocks of a second-generation report from a known unit: a command byte, then its
// value bytes, which go into the unit's reported values. One table entry per kind of block.
class CommandBlocks {
public:
    struct Walk {
        uint32_t count = 0;   // blocks taken
        uint8_t lastCode = 0; // the command of the last block taken, 0 when none
    };

    // Walks the blocks from byte 6 of the frame to its end and stores what they carry.
    static Walk walk(const AnswerParse& parse, SdkFlashUnit* unit);
};

} // namespace iotSdk

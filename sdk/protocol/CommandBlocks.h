#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace iotSdk {

struct AnswerParse;
class SdkFlashUnit;

// The command blocks of a second-generation report from a known unit: a command byte, then its
// value bytes, which go into the unit's reported values. One table entry per kind of block.
class CommandBlocks {
public:
    static constexpr size_t kKindCount = 20;

    struct Walk {
        uint32_t count = 0;   // blocks taken
        uint8_t lastCode = 0; // the command of the last block taken, 0 when none
    };

    // Walks the blocks from byte 6 of the frame to its end and stores what they carry. The
    // block codes are those of the module's options at the time of the report. Worker thread.
    Walk walk(const AnswerParse& parse, SdkFlashUnit* unit);

    // Tells the walk that the host changed a code option: the next report reads them again.
    // Any thread.
    void codesChanged() { version.fetch_add(1, std::memory_order_release); }

private:
    // The block codes as last read, and by code the first kind that has it.
    struct Codes {
        std::array<uint8_t, kKindCount> codes{};
        std::array<uint8_t, 256> firstKind{};
        uint8_t nameOffset = 0;
    };

    const Codes& currentCodes(const AnswerParse& parse);

    std::atomic<uint32_t> version{0};
    uint32_t readVersion = 0; // the version the codes were read at
    bool read = false;
    Codes table;
};

} // namespace iotSdk

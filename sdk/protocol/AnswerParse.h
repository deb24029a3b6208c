#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "sdk/base/SdkClock.h"

namespace iotSdk {

class SdkTarvexModule;
class SdkWorkerLine;
class SdkFlashUnit;

// The parse of one frame a bridge handed the SDK: the frame, the time it was taken up, the
// exchange deadline at that time, and the parameter bits of the command blocks. Every read of
// the frame stays inside its length.
struct AnswerParse {
    SdkTarvexModule* module;
    SdkWorkerLine* thread;
    const uint8_t* bytes;
    size_t length;
    TimePoint now;
    TimePoint deadline;
    uint8_t padding; // option 23, the parameter bits
    uint8_t mask;    // its complement

    // The frame's byte i, or 0 past its end.
    uint8_t at(size_t i) const { return i < length ? bytes[i] : 0; }
    // Byte i with its parameter bits cleared; i must lie inside the frame.
    uint8_t masked(size_t i) const { return static_cast<uint8_t>(bytes[i] & mask); }
    // Whether byte i lies inside the frame and is a parameter byte.
    bool isParameter(size_t i) const;
    // Whether byte i lies inside the frame and has a parameter bit set.
    bool hasPaddingBit(size_t i) const { return i < length && (bytes[i] & padding) != 0; }
    uint8_t option(uint64_t index) const;

    // Tells the active transport to listen again, or only while the exchange deadline runs.
    void listen() const;
    void listenWhileDeadlineRuns() const;
    // A unit whose link is still being set up keeps the line a little longer after each scan
    // answer, so that its next steps are not cut off by the periodic broadcasts.
    void holdForLinkSetUp() const;
    // The end of every report of a known unit: the summary bookkeeping, then the exchange it
    // may close; when it closes none, the transport listens again.
    void finishReport(SdkFlashUnit* unit, uint32_t count, uint8_t lastCode) const;

    static void store(SdkFlashUnit* unit, uint64_t item, std::initializer_list<uint8_t> values);
};

} // namespace iotSdk

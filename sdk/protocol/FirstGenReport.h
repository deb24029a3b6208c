#pragma once

namespace iotSdk {

struct AnswerParse;

// A first-generation unit's report: byte 2 is the unit's radio address, then letter blocks, a
// letter followed by a fixed number of argument bytes.
class FirstGenReport {
public:
    // Finds the unit by its radio id and stores what the letters carry; a report from an id
    // that no unit has is dropped.
    static void decode(const AnswerParse& parse);
};

} // namespace iotSdk

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/studio/SimFlashUnit.h"

namespace iotSdk::sim {

// A first-generation flash unit on the simulated radio. It answers scans like any unit, with
// its radio id in the scan answer; takes two-byte letter commands sent to its radio id (X and
// Y status bytes, P flash power, M modelling lamp power, H head status) and answers the summary
// query (G 01) with a letter report. By its address it takes a new radio id (the address
// command), which its letter frames use at once and its scan answers only after the restart
// command, and the trigger.
//
// A unit may be set to ignore the address command, or to stay away for good after a restart.
class SimFlashUnitFirstGeneration : public SimFlashUnit {
public:
    SimFlashUnitFirstGeneration(const SimScenarioUnit& entry, const SimProduct& product,
                                int32_t studioChannel);

    std::vector<uint8_t> hear(const uint8_t* payload, size_t length,
                              const SimCodeTable& codes) override;

    // The radio id its letter frames go to.
    uint8_t letterRadioId() const { return letterId; }
    // Whether it has restarted and never came back.
    bool away() const { return gone; }

private:
    std::vector<uint8_t> letterReport(uint8_t idByte) const;
    void takeLetter(uint8_t letter, uint8_t argument);
    void takeAddressFrame(uint8_t command, const uint8_t* args, const SimCodeTable& codes);
    uint8_t xStatus() const;
    uint8_t yStatus() const;
    bool refusesAny(const std::vector<int32_t>& items) const;

    uint8_t letterId;
    bool takesAddress;
    bool returnsAfterRestart;
    bool gone = false;
};

} // namespace iotSdk::sim

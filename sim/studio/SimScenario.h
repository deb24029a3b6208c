#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace iotSdk::sim {

// A USB bridge of a scenario.
struct SimScenarioBridge {
    std::string serial;
    std::array<uint8_t, 4> identity{}; // as options 48-51 read them
    uint8_t status = 0;
    bool attached = true;
};

// A Bluetooth LE bridge of a scenario, with the faults it shows.
struct SimScenarioBleBridge {
    std::string name;                  // Complete Local Name of its advertisements
    uint64_t address = 0;              // Bluetooth address (48 bits)
    std::string deviceId;              // device interface id; empty: the platform's usual form
    std::array<uint8_t, 4> identity{}; // as options 48-51 read them
    uint8_t status = 0;
    bool inReach = true;
    bool lookupFails = false;         // device and service lookups find nothing
    bool notifyCharacteristic = true; // the GATT table offers the notify characteristic
    uint32_t failWritesFrom = 0;      // the n-th GATT write (1-based) and every later fails
    bool writesFailByError = false;   // failing writes raise an error instead of a status
    int32_t descriptorFailure = 0;    // descriptor writes: 0 succeed, 1 fail, 2 raise an error
    uint32_t gattDelayMs = 0;         // delay of the service and characteristic lookups
    uint32_t unreachableMs = 200;     // how long an operation takes to fail out of reach
    // How long the BlueZ face keeps the bridge's objects once it is neither seen nor connected
    // (bluetoothd's TemporaryTimeout).
    uint32_t forgetAfterMs = 30000;

    // The radio side's part of the entry (the name as its serial, in reach as attached).
    SimScenarioBridge radio() const { return {name, identity, status, inReach}; }
};

// A flash unit of a scenario; its product's radio kind tells its generation.
struct SimScenarioUnit {
    std::array<uint8_t, 3> address{};
    uint32_t product = 0;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 0;
    uint8_t radioId = 0;
    int32_t channel = -1; // -1: the scenario's channel
    bool silent = false;
    std::set<int32_t> refused;
    std::map<int32_t, std::vector<uint8_t>> values; // item id to value, host layout
    bool hasFlashCount = false;
    uint32_t flashCount = 0;
    // First generation only: whether it takes a new radio id by the address command, and
    // whether it answers again after the restart command.
    bool takesAddress = true;
    bool returnsAfterRestart = true;
};

// The description of a studio: its bridges and the flash units on the radio.
struct SimScenario {
    int32_t channel = 0;
    std::vector<SimScenarioBridge> bridges;
    std::vector<SimScenarioBleBridge> bleBridges;
    std::vector<SimScenarioUnit> units;

    // Reads the scenario text; on failure says why (with the line) and returns false.
    static bool parse(const std::string& text, SimScenario* out, std::string* error);
    // The item id of a value key such as "flashPower", or of a decimal id; -1 when unknown.
    static int32_t itemByName(const std::string& name);
};

} // namespace iotSdk::sim

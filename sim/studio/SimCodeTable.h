#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iotSdk::sim {

// One flash unit model of the shared code table.
struct SimProduct {
    uint32_t id = 0;
    std::string name;
    uint8_t family = 0;
    uint8_t radioKind = 0;
    uint8_t flashPowerMin = 0;
    uint8_t flashPowerMax = 0;
    uint8_t lampPowerMin = 0;
    uint8_t lampPowerMax = 0;
    uint8_t standbyCapable = 0;
    // Firmware version (major * 256 + minor) to the items whose codes that firmware knows.
    std::map<int32_t, std::vector<uint8_t>> itemsByVersion;

    // The 40-byte descriptor the host registers for this product.
    std::array<uint8_t, 40> descriptor() const;
    // The item list of the greatest version not above `version`, or of the smallest version
    // when every version is above it; empty without versions.
    const std::vector<uint8_t>& itemsFor(int32_t version) const;
};

// The protocol's code bytes (options 0-30) and the products, read from the shared table that
// the demo host loads into the SDK.
class SimCodeTable {
public:
    static constexpr int32_t kOptionCount = 31;
    static constexpr int32_t kItemCodeCount = 23; // options 0-22 are item command codes

    // Reads the properties text; on failure leaves the table unchanged and says why.
    bool parse(const std::string& text, std::string* error);

    uint8_t option(int32_t index) const;
    // The item whose command code is `code` (the highest option index among 0-22 holding it),
    // or -1.
    int32_t itemForCode(uint8_t code) const;
    const SimProduct* product(uint32_t id) const;

    // Packed firmware version of a unit: major * 256 + minor, and for a minor of 0 the major's
    // two decimal digits as major and minor.
    static int32_t firmwareVersion(uint8_t major, uint8_t minor);

    std::array<uint8_t, kOptionCount> options{};
    std::map<uint32_t, SimProduct> products;
};

} // namespace iotSdk::sim

#include "sim/studio/SimScenario.h"

#include <algorithm>
#include <sstream>

#include "sim/studio/SimText.h"

namespace iotSdk::sim {

namespace {

// Item keys in the host's item order; flashCount (13) and name (4) have their own syntax.
const char* const kItemNames[15] = {
    "audio",     "chargeMode", "flashMode",   "flashPower",     "name",
    "group",     "headStatus", "lampPower",   "lampPercentage", "lampMode",
    "photocell", "standby",    "radioStatus", "flashCount",     "autoOff",
};

// Sizes of the items' values in the host's layout.
constexpr size_t kItemSizes[15] = {1, 1, 11, 3, 16, 1, 6, 2, 1, 2, 2, 2, 3, 4, 3};

bool parseFlag(const std::string& value, bool* out) {
    if (value == "yes" || value == "true" || value == "1") {
        *out = true;
        return true;
    }
    if (value == "no" || value == "false" || value == "0") {
        *out = false;
        return true;
    }
    return false;
}

bool parseChannel(const std::string& value, int32_t* out) {
    int64_t number = 0;
    if (!parseNumber(value, &number) || number > 19) {
        return false;
    }
    *out = static_cast<int32_t>(number);
    return true;
}

bool parseCount(const std::string& value, uint32_t limit, uint32_t* out) {
    int64_t number = 0;
    if (!parseNumber(value, &number) || number > limit) {
        return false;
    }
    *out = static_cast<uint32_t>(number);
    return true;
}

// One key of a [bleBridge] section; false with the reason when the key or value is wrong.
bool parseBleBridgeKey(const std::string& key, const std::string& value,
                       SimScenarioBleBridge* bridge, std::string* why) {
    std::vector<uint8_t> bytes;
    int64_t number = 0;
    bool ok = true;
    if (key == "name") {
        ok = !value.empty() && value.size() <= 31;
        *why = "a BLE bridge name has 1-31 bytes";
        bridge->name = value;
    } else if (key == "address") {
        ok = parseNumber(value, &number) && number <= 0xFFFFFFFFFFFFLL;
        *why = "address is a 48-bit number";
        bridge->address = static_cast<uint64_t>(number);
    } else if (key == "deviceId") {
        ok = !value.empty();
        *why = "deviceId is a text";
        bridge->deviceId = value;
    } else if (key == "identity") {
        ok = parseBytes(value, &bytes) && bytes.size() == 4;
        *why = "identity takes four bytes";
        if (ok) {
            std::copy(bytes.begin(), bytes.end(), bridge->identity.begin());
        }
    } else if (key == "status") {
        ok = parseBytes(value, &bytes) && bytes.size() == 1;
        *why = "status takes one byte";
        if (ok) {
            bridge->status = bytes[0];
        }
    } else if (key == "inReach") {
        ok = parseFlag(value, &bridge->inReach);
        *why = "inReach is yes or no";
    } else if (key == "lookupFails") {
        ok = parseFlag(value, &bridge->lookupFails);
        *why = "lookupFails is yes or no";
    } else if (key == "notifyCharacteristic") {
        ok = parseFlag(value, &bridge->notifyCharacteristic);
        *why = "notifyCharacteristic is yes or no";
    } else if (key == "failWritesFrom") {
        ok = parseCount(value, 1000000, &bridge->failWritesFrom);
        *why = "failWritesFrom is the number of the first failing write (0 never)";
    } else if (key == "writeFailure") {
        ok = value == "status" || value == "error";
        *why = "writeFailure is status or error";
        bridge->writesFailByError = value == "error";
    } else if (key == "descriptorFailure") {
        ok = value == "none" || value == "status" || value == "error";
        *why = "descriptorFailure is none, status or error";
        bridge->descriptorFailure = value == "status" ? 1 : value == "error" ? 2 : 0;
    } else if (key == "gattDelay") {
        ok = parseCount(value, 60000, &bridge->gattDelayMs);
        *why = "gattDelay is 0-60000 milliseconds";
    } else if (key == "unreachableAfter") {
        ok = parseCount(value, 60000, &bridge->unreachableMs);
        *why = "unreachableAfter is 0-60000 milliseconds";
    } else {
        ok = false;
        *why = "unknown BLE bridge key '" + key + "'";
    }
    return ok;
}

} // namespace

int32_t SimScenario::itemByName(const std::string& name) {
    for (int32_t item = 0; item < 15; ++item) {
        if (name == kItemNames[item]) {
            return item;
        }
    }
    int64_t number = 0;
    if (parseNumber(name, &number) && number < 23) {
        return static_cast<int32_t>(number);
    }
    return -1;
}

bool SimScenario::parse(const std::string& text, SimScenario* out, std::string* error) {
    SimScenario scenario;
    enum class Section { Top, Bridge, BleBridge, Unit } section = Section::Top;
    std::set<std::string> unitKeys;

    auto fail = [&](int line, const std::string& why) {
        if (error != nullptr) {
            *error = "scenario line " + std::to_string(line) + ": " + why;
        }
        return false;
    };
    auto checkUnit = [&](int line) {
        if (section == Section::Unit &&
            (unitKeys.count("address") == 0 || unitKeys.count("product") == 0)) {
            return fail(line, "a unit needs an address and a product");
        }
        return true;
    };

    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = trimText(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "[bridge]" || line == "[bleBridge]" || line == "[unit]") {
            if (!checkUnit(lineNumber)) {
                return false;
            }
            unitKeys.clear();
            if (line == "[bridge]") {
                section = Section::Bridge;
                scenario.bridges.emplace_back();
            } else if (line == "[bleBridge]") {
                section = Section::BleBridge;
                scenario.bleBridges.emplace_back();
            } else {
                section = Section::Unit;
                scenario.units.emplace_back();
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail(lineNumber,
                        "expected key = value or a [bridge], [bleBridge] or [unit] section");
        }
        const std::string key = trimText(line.substr(0, equals));
        const std::string value = trimText(line.substr(equals + 1));
        std::vector<uint8_t> bytes;
        std::string why;

        if (section == Section::Top) {
            if (key != "channel" || !parseChannel(value, &scenario.channel)) {
                return fail(lineNumber, "only 'channel = 0-19' comes before the first section");
            }
            continue;
        }

        if (section == Section::Bridge) {
            SimScenarioBridge& bridge = scenario.bridges.back();
            if (key == "serial") {
                if (value.empty() || value.size() > 62) {
                    return fail(lineNumber, "a serial has 1-62 characters");
                }
                bridge.serial = value;
            } else if (key == "identity") {
                if (!parseBytes(value, &bytes) || bytes.size() != 4) {
                    return fail(lineNumber, "identity takes four bytes");
                }
                std::copy(bytes.begin(), bytes.end(), bridge.identity.begin());
            } else if (key == "status") {
                if (!parseBytes(value, &bytes) || bytes.size() != 1) {
                    return fail(lineNumber, "status takes one byte");
                }
                bridge.status = bytes[0];
            } else if (key == "attached") {
                if (!parseFlag(value, &bridge.attached)) {
                    return fail(lineNumber, "attached is yes or no");
                }
            } else {
                return fail(lineNumber, "unknown bridge key '" + key + "'");
            }
            continue;
        }

        if (section == Section::BleBridge) {
            if (!parseBleBridgeKey(key, value, &scenario.bleBridges.back(), &why)) {
                return fail(lineNumber, why);
            }
            continue;
        }

        SimScenarioUnit& unit = scenario.units.back();
        unitKeys.insert(key);
        if (key == "address") {
            if (!parseBytes(value, &bytes) || bytes.size() != 3) {
                return fail(lineNumber, "address takes three bytes");
            }
            std::copy(bytes.begin(), bytes.end(), unit.address.begin());
        } else if (key == "product") {
            int64_t id = 0;
            if (!parseNumber(value, &id) || id > 0xFF) {
                return fail(lineNumber, "product is a byte");
            }
            unit.product = static_cast<uint32_t>(id);
        } else if (key == "firmware") {
            const size_t dot = value.find('.');
            int64_t major = 0;
            int64_t minor = 0;
            if (dot == std::string::npos || !parseNumber(value.substr(0, dot), &major) ||
                !parseNumber(value.substr(dot + 1), &minor) || major > 0xFF || minor > 0xFF) {
                return fail(lineNumber, "firmware is <major>.<minor>");
            }
            unit.firmwareMajor = static_cast<uint8_t>(major);
            unit.firmwareMinor = static_cast<uint8_t>(minor);
        } else if (key == "radioId") {
            if (!parseBytes(value, &bytes) || bytes.size() != 1 || bytes[0] > 0x7F) {
                return fail(lineNumber, "radioId is 0-127");
            }
            unit.radioId = bytes[0];
        } else if (key == "channel") {
            if (!parseChannel(value, &unit.channel)) {
                return fail(lineNumber, "channel is 0-19");
            }
        } else if (key == "silent") {
            if (!parseFlag(value, &unit.silent)) {
                return fail(lineNumber, "silent is yes or no");
            }
        } else if (key == "takesAddress") {
            if (!parseFlag(value, &unit.takesAddress)) {
                return fail(lineNumber, "takesAddress is yes or no");
            }
        } else if (key == "returnsAfterRestart") {
            if (!parseFlag(value, &unit.returnsAfterRestart)) {
                return fail(lineNumber, "returnsAfterRestart is yes or no");
            }
        } else if (key == "refuse") {
            for (const std::string& word : splitWords(value)) {
                const int32_t item = itemByName(word);
                if (item < 0) {
                    return fail(lineNumber, "unknown item '" + word + "'");
                }
                unit.refused.insert(item);
            }
        } else if (key == "name") {
            if (value.size() > 16) {
                return fail(lineNumber, "a name has at most 16 bytes");
            }
            std::vector<uint8_t> name(16, 0xFF); // erased EEPROM bytes after the text
            std::copy(value.begin(), value.end(), name.begin());
            unit.values[4] = name;
        } else if (key == "flashCount") {
            int64_t count = 0;
            if (!parseNumber(value, &count) || count > 99999999) {
                return fail(lineNumber, "flashCount is 0-99999999");
            }
            unit.hasFlashCount = true;
            unit.flashCount = static_cast<uint32_t>(count);
        } else {
            const int32_t item = itemByName(key);
            if (item < 0 || item > 14 || item == 4 || item == 13 || key != kItemNames[item]) {
                return fail(lineNumber, "unknown unit key '" + key + "'");
            }
            if (!parseBytes(value, &bytes) || bytes.empty() || bytes.size() > kItemSizes[item]) {
                return fail(lineNumber,
                            key + " takes 1-" + std::to_string(kItemSizes[item]) + " bytes");
            }
            bytes.resize(kItemSizes[item], 0);
            unit.values[item] = bytes;
        }
    }
    if (!checkUnit(lineNumber)) {
        return false;
    }
    for (size_t i = 0; i < scenario.bleBridges.size(); ++i) {
        for (size_t j = i + 1; j < scenario.bleBridges.size(); ++j) {
            if (scenario.bleBridges[i].address == scenario.bleBridges[j].address) {
                return fail(lineNumber, "two BLE bridges share an address");
            }
        }
    }
    for (size_t i = 0; i < scenario.units.size(); ++i) {
        for (size_t j = i + 1; j < scenario.units.size(); ++j) {
            if (scenario.units[i].address == scenario.units[j].address) {
                return fail(lineNumber, "two units share an address");
            }
        }
    }
    *out = std::move(scenario);
    return true;
}

} // namespace iotSdk::sim

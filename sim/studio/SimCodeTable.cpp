#include "sim/studio/SimCodeTable.h"

#include <set>
#include <sstream>

#include "sim/studio/SimText.h"

namespace iotSdk::sim {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool byteField(const std::string& value, uint8_t* out) {
    int64_t number = 0;
    if (!parseNumber(value, &number) || number > 0xFF) {
        return false;
    }
    *out = static_cast<uint8_t>(number);
    return true;
}

} // namespace

std::array<uint8_t, 40> SimProduct::descriptor() const {
    std::array<uint8_t, 40> bytes{};
    bytes[26] = family;
    bytes[28] = radioKind;
    bytes[33] = flashPowerMin;
    bytes[34] = flashPowerMax;
    bytes[35] = lampPowerMin;
    bytes[36] = lampPowerMax;
    bytes[39] = standbyCapable;
    return bytes;
}

const std::vector<uint8_t>& SimProduct::itemsFor(int32_t version) const {
    static const std::vector<uint8_t> kNone;
    if (itemsByVersion.empty()) {
        return kNone;
    }
    const std::vector<uint8_t>* chosen = &itemsByVersion.begin()->second;
    for (const auto& [key, items] : itemsByVersion) {
        if (key > version) {
            break;
        }
        chosen = &items;
    }
    return *chosen;
}

int32_t SimCodeTable::firmwareVersion(uint8_t major, uint8_t minor) {
    if (minor != 0) {
        return major * 256 + minor;
    }
    return (major / 10) * 256 + (major % 10);
}

uint8_t SimCodeTable::option(int32_t index) const {
    return index >= 0 && index < kOptionCount ? options[static_cast<size_t>(index)] : 0;
}

int32_t SimCodeTable::itemForCode(uint8_t code) const {
    for (int32_t item = kItemCodeCount - 1; item >= 0; --item) {
        if (options[static_cast<size_t>(item)] == code) {
            return item;
        }
    }
    return -1;
}

const SimProduct* SimCodeTable::product(uint32_t id) const {
    const auto found = products.find(id);
    return found == products.end() ? nullptr : &found->second;
}

bool SimCodeTable::parse(const std::string& text, std::string* error) {
    std::array<uint8_t, kOptionCount> parsedOptions{};
    std::set<int32_t> seenOptions;
    std::map<uint32_t, SimProduct> parsedProducts;
    std::vector<uint32_t> listed;
    bool haveList = false;

    auto fail = [&](int line, const std::string& why) {
        if (error != nullptr) {
            *error = "codes line " + std::to_string(line) + ": " + why;
        }
        return false;
    };

    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = trimText(raw);
        if (line.empty() || line[0] == '#' || line[0] == '!') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail(lineNumber, "expected key=value");
        }
        const std::string key = trimText(line.substr(0, equals));
        const std::string value = trimText(line.substr(equals + 1));

        if (startsWith(key, "option.")) {
            int64_t index = 0;
            uint8_t byte = 0;
            if (!parseNumber(key.substr(7), &index) || index >= kOptionCount) {
                return fail(lineNumber, "option index must be 0-30");
            }
            if (!byteField(value, &byte)) {
                return fail(lineNumber, "option value must be a byte");
            }
            parsedOptions[static_cast<size_t>(index)] = byte;
            seenOptions.insert(static_cast<int32_t>(index));
            continue;
        }
        if (key == "bridges" || startsWith(key, "bridge.")) {
            continue; // the host's bridge models
        }
        if (key == "products") {
            haveList = true;
            for (const std::string& word : splitWords(value)) {
                int64_t id = 0;
                if (!parseNumber(word, &id) || id > 0xFF) {
                    return fail(lineNumber, "product ids are bytes");
                }
                listed.push_back(static_cast<uint32_t>(id));
            }
            continue;
        }
        if (startsWith(key, "product.")) {
            const std::string rest = key.substr(8);
            const size_t dot = rest.find('.');
            int64_t id = 0;
            if (dot == std::string::npos || !parseNumber(rest.substr(0, dot), &id) || id > 0xFF) {
                return fail(lineNumber, "expected product.<id>.<field>");
            }
            SimProduct& product = parsedProducts[static_cast<uint32_t>(id)];
            product.id = static_cast<uint32_t>(id);
            const std::string field = rest.substr(dot + 1);
            bool ok = true;
            if (field == "name") {
                ok = value.size() <= 16;
                product.name = value;
            } else if (field == "family") {
                ok = byteField(value, &product.family);
            } else if (field == "radioKind") {
                ok = byteField(value, &product.radioKind);
            } else if (field == "flashPowerMin") {
                ok = byteField(value, &product.flashPowerMin);
            } else if (field == "flashPowerMax") {
                ok = byteField(value, &product.flashPowerMax);
            } else if (field == "lampPowerMin") {
                ok = byteField(value, &product.lampPowerMin);
            } else if (field == "lampPowerMax") {
                ok = byteField(value, &product.lampPowerMax);
            } else if (field == "standbyCapable") {
                ok = byteField(value, &product.standbyCapable);
            } else if (startsWith(field, "items.")) {
                int64_t version = 0;
                std::vector<uint8_t> items;
                ok = parseNumber(field.substr(6), &version) && version <= 0x7FFFFFFF &&
                     parseBytes(value, &items);
                for (uint8_t item : items) {
                    ok = ok && item < kItemCodeCount;
                }
                product.itemsByVersion[static_cast<int32_t>(version)] = items;
            } else {
                return fail(lineNumber, "unknown product field '" + field + "'");
            }
            if (!ok) {
                return fail(lineNumber, "bad value for '" + key + "'");
            }
            continue;
        }
        return fail(lineNumber, "unknown key '" + key + "'");
    }

    if (seenOptions.size() != static_cast<size_t>(kOptionCount)) {
        return fail(lineNumber, "options 0-30 must all be given");
    }
    if (haveList) {
        for (uint32_t id : listed) {
            if (parsedProducts.find(id) == parsedProducts.end()) {
                return fail(lineNumber,
                            "product " + std::to_string(id) + " is listed but not described");
            }
        }
        if (listed.size() != parsedProducts.size()) {
            return fail(lineNumber, "every described product must be listed in 'products'");
        }
    }
    options = parsedOptions;
    products = std::move(parsedProducts);
    return true;
}

} // namespace iotSdk::sim

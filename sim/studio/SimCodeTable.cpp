#include "sim/studio/SimCodeTable.h"

#include <set>

#include "sim/studio/SimKeyTable.h"
#include "sim/studio/SimText.h"

namespace iotSdk::sim {

namespace {

bool byteField(const std::string& value, uint8_t* out) {
    int64_t number = 0;
    if (!parseNumber(value, &number) || number > 0xFF) {
        return false;
    }
    *out = static_cast<uint8_t>(number);
    return true;
}

// What the lines have given so far.
struct CodesText {
    std::array<uint8_t, SimCodeTable::kOptionCount> options{};
    std::set<int32_t> seenOptions;
    std::map<uint32_t, SimProduct> products;
    std::vector<uint32_t> listed;
    bool haveList = false;
};

SimKey<SimProduct>::Parse byteOf(uint8_t SimProduct::*field) {
    return [field](const std::string&, const std::string& value, SimProduct* product,
                   std::string*) { return byteField(value, &(product->*field)); };
}

// The fields of product.<id>.<field>.
const SimKeyTable<SimProduct>& productFields() {
    using P = SimProduct;
    static const std::string kBadValue = "bad value for '{key}'";
    static const SimKeyTable<P> fields = {
        {"name",
         [](const std::string&, const std::string& value, P* product, std::string*) {
             product->name = value;
             return value.size() <= 16;
         },
         kBadValue},
        {"family", byteOf(&P::family), kBadValue},
        {"radioKind", byteOf(&P::radioKind), kBadValue},
        {"flashPowerMin", byteOf(&P::flashPowerMin), kBadValue},
        {"flashPowerMax", byteOf(&P::flashPowerMax), kBadValue},
        {"lampPowerMin", byteOf(&P::lampPowerMin), kBadValue},
        {"lampPowerMax", byteOf(&P::lampPowerMax), kBadValue},
        {"standbyCapable", byteOf(&P::standbyCapable), kBadValue},
        // items.<firmware version> = the item ids that firmware knows.
        {"items.",
         [](const std::string& version, const std::string& value, P* product, std::string*) {
             int64_t number = 0;
             std::vector<uint8_t> items;
             bool ok =
                 parseNumber(version, &number) && number <= 0x7FFFFFFF && parseBytes(value, &items);
             for (uint8_t item : items) {
                 ok = ok && item < SimCodeTable::kItemCodeCount;
             }
             product->itemsByVersion[static_cast<int32_t>(number)] = items;
             return ok;
         },
         kBadValue},
    };
    return fields;
}

const SimKeyTable<CodesText>& codeKeys() {
    using C = CodesText;
    const auto ignored = [](const std::string&, const std::string&, C*, std::string*) {
        return true;
    };
    static const SimKeyTable<C> keys = {
        {"option.",
         [](const std::string& index, const std::string& value, C* codes, std::string* error) {
             int64_t number = 0;
             uint8_t byte = 0;
             if (!parseNumber(index, &number) || number >= SimCodeTable::kOptionCount) {
                 return false;
             }
             if (!byteField(value, &byte)) {
                 *error = "option value must be a byte";
                 return false;
             }
             codes->options[static_cast<size_t>(number)] = byte;
             codes->seenOptions.insert(static_cast<int32_t>(number));
             return true;
         },
         "option index must be 0-30"},
        // The host's bridge models.
        {"bridges", ignored, ""},
        {"bridge.", ignored, ""},
        {"products",
         [](const std::string&, const std::string& value, C* codes, std::string*) {
             codes->haveList = true;
             for (const std::string& word : splitWords(value)) {
                 int64_t id = 0;
                 if (!parseNumber(word, &id) || id > 0xFF) {
                     return false;
                 }
                 codes->listed.push_back(static_cast<uint32_t>(id));
             }
             return true;
         },
         "product ids are bytes"},
        {"product.",
         [](const std::string& rest, const std::string& value, C* codes, std::string* error) {
             const size_t dot = rest.find('.');
             int64_t id = 0;
             if (dot == std::string::npos || !parseNumber(rest.substr(0, dot), &id) || id > 0xFF) {
                 return false;
             }
             SimProduct& product = codes->products[static_cast<uint32_t>(id)];
             product.id = static_cast<uint32_t>(id);
             const std::string key = "product." + rest;
             return applySimKey(productFields(), rest.substr(dot + 1), value, &product,
                                "unknown product field '{key}'", error, &key);
         },
         "expected product.<id>.<field>"},
    };
    return keys;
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
    CodesText codes;
    SimTextLines lines(text, "codes", "#!");
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = lines.error(why);
        }
        return false;
    };

    std::string line;
    while (lines.next(&line)) {
        std::string key;
        std::string value;
        std::string why;
        if (!splitKeyValue(line, &key, &value)) {
            return fail("expected key=value");
        }
        if (!applySimKey(codeKeys(), key, value, &codes, "unknown key '{key}'", &why)) {
            return fail(why);
        }
    }

    if (codes.seenOptions.size() != static_cast<size_t>(kOptionCount)) {
        return fail("options 0-30 must all be given");
    }
    if (codes.haveList) {
        for (uint32_t id : codes.listed) {
            if (codes.products.find(id) == codes.products.end()) {
                return fail("product " + std::to_string(id) + " is listed but not described");
            }
        }
        if (codes.listed.size() != codes.products.size()) {
            return fail("every described product must be listed in 'products'");
        }
    }
    options = codes.options;
    products = std::move(codes.products);
    return true;
}

} // namespace iotSdk::sim

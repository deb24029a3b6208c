/*
 * Reads a scenario text into lists of bridges, BLE bridges and units, and stops at the first thing
 * it cannot accept. parse() opens a new entry at each section heading and hands each key and value
 * to applySimKey() with the key table of the current section, which fills the newest entry. Most
 * parsers in the tables are made by small factories bound to one field, so the tables hold no
 * entry and can be built once and shared. Everything is collected in a local scenario that is
 * moved to the caller at the very end, so a failed parse leaves the caller's object untouched.
 */
#include "sim/studio/SimScenario.h"

#include <algorithm>

#include "sim/studio/SimKeyTable.h"
#include "sim/studio/SimText.h"

namespace iotSdk::sim {

namespace {

// Item keys in the host's item order; flashCount (13) and name (4) have their own syntax.
constexpr int32_t kItemCount = 15;
constexpr int32_t kItemName = 4;
constexpr int32_t kItemFlashCount = 13;
// The position is the item number: itemByName() returns it, and makeUnitKeys() uses it to look up
// the size. The order therefore has to match kItemSizes.
const char* const kItemNames[kItemCount] = {
    "audio",     "chargeMode", "flashMode",   "flashPower",     "name",
    "group",     "headStatus", "lampPower",   "lampPercentage", "lampMode",
    "photocell", "standby",    "radioStatus", "flashCount",     "autoOff",
};

// Sizes of the items' values in the host's layout.
constexpr size_t kItemSizes[kItemCount] = {1, 1, 11, 3, 16, 1, 6, 2, 1, 2, 2, 2, 3, 4, 3};

// Takes these exact spellings only, so "Yes" is refused. A refused value leaves the output as it
// was.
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
    // The bound is checked on the 64-bit number, before the narrowing cast could turn a large
    // number into a small one.
    if (!parseNumber(value, &number) || number > 19) {
        return false;
    }
    *out = static_cast<int32_t>(number);
    return true;
}

// The limit itself is allowed: with 60000, the value 60000 passes and 60001 is refused.
bool parseCount(const std::string& value, uint32_t limit, uint32_t* out) {
    int64_t number = 0;
    if (!parseNumber(value, &number) || number > limit) {
        return false;
    }
    *out = static_cast<uint32_t>(number);
    return true;
}

// Parsers of the values the sections take, each into one field of its entry.
template <typename Entry>
using Key = SimKey<Entry>;

// The returned parser remembers which field to set, not which entry. The entry arrives with each
// call, so one table row serves all entries of a section.
template <typename Entry>
typename Key<Entry>::Parse flagOf(bool Entry::*field) {
    return [field](const std::string&, const std::string& value, Entry* entry, std::string*) {
        return parseFlag(value, &(entry->*field));
    };
}

template <typename Entry>
typename Key<Entry>::Parse channelOf(int32_t Entry::*field) {
    return [field](const std::string&, const std::string& value, Entry* entry, std::string*) {
        return parseChannel(value, &(entry->*field));
    };
}

template <typename Entry>
typename Key<Entry>::Parse countOf(uint32_t Entry::*field, uint32_t limit) {
    return [field, limit](const std::string&, const std::string& value, Entry* entry,
                          std::string*) { return parseCount(value, limit, &(entry->*field)); };
}

// Exactly N byte values.
template <typename Entry, size_t N>
typename Key<Entry>::Parse bytesOf(std::array<uint8_t, N> Entry::*field) {
    return [field](const std::string&, const std::string& value, Entry* entry, std::string*) {
        std::vector<uint8_t> bytes;
        // N comes from the array type of the field. The count has to match before the copy,
        // because a longer list would run past the array and a shorter one would leave old bytes
        // in it.
        if (!parseBytes(value, &bytes) || bytes.size() != N) {
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), (entry->*field).begin());
        return true;
    };
}

// One byte value up to the limit.
template <typename Entry>
typename Key<Entry>::Parse byteOf(uint8_t Entry::*field, uint8_t limit) {
    return
        [field, limit](const std::string&, const std::string& value, Entry* entry, std::string*) {
            std::vector<uint8_t> bytes;
            // The size test stands before the limit test, so an empty list never has its first
            // byte read.
            if (!parseBytes(value, &bytes) || bytes.size() != 1 || bytes[0] > limit) {
                return false;
            }
            entry->*field = bytes[0];
            return true;
        };
}

// A text of min to max bytes.
template <typename Entry>
typename Key<Entry>::Parse textOf(std::string Entry::*field, size_t min, size_t max) {
    return [field, min, max](const std::string&, const std::string& value, Entry* entry,
                             std::string*) {
        // Both bounds are inclusive and count bytes, not characters, so letters outside ASCII use
        // up more of the room in UTF-8. The largest size_t as max means no upper bound, which is
        // how deviceId uses it.
        if (value.size() < min || value.size() > max) {
            return false;
        }
        entry->*field = value;
        return true;
    };
}

// The keys before the first section: a wrong key and a wrong value get the same answer.
const char* const kTopError = "only 'channel = 0-19' comes before the first section";

// The single row carries the same text that parse() passes for an unknown key, so both mistakes
// read alike.
const SimKeyTable<SimScenario>& topKeys() {
    static const SimKeyTable<SimScenario> keys = {
        {"channel", channelOf(&SimScenario::channel), kTopError},
    };
    return keys;
}

const SimKeyTable<SimScenarioBridge>& bridgeKeys() {
    using B = SimScenarioBridge;
    static const SimKeyTable<B> keys = {
        {"serial", textOf(&B::serial, 1, 62), "a serial has 1-62 characters"},
        {"identity", bytesOf(&B::identity), "identity takes four bytes"},
        {"status", byteOf(&B::status, 0xFF), "status takes one byte"},
        {"attached", flagOf(&B::attached), "attached is yes or no"},
    };
    return keys;
}

const SimKeyTable<SimScenarioBleBridge>& bleBridgeKeys() {
    using B = SimScenarioBleBridge;
    static const SimKeyTable<B> keys = {
        {"name", textOf(&B::name, 1, 31), "a BLE bridge name has 1-31 bytes"},
        {"address",
         [](const std::string&, const std::string& value, B* bridge, std::string*) {
             int64_t number = 0;
             // The limit is the largest 48-bit number, and the test comes before the cast to the
             // unsigned address.
             if (!parseNumber(value, &number) || number > 0xFFFFFFFFFFFFLL) {
                 return false;
             }
             bridge->address = static_cast<uint64_t>(number);
             return true;
         },
         "address is a 48-bit number"},
        {"deviceId", textOf(&B::deviceId, 1, std::string::npos), "deviceId is a text"},
        {"identity", bytesOf(&B::identity), "identity takes four bytes"},
        {"status", byteOf(&B::status, 0xFF), "status takes one byte"},
        {"inReach", flagOf(&B::inReach), "inReach is yes or no"},
        {"lookupFails", flagOf(&B::lookupFails), "lookupFails is yes or no"},
        {"notifyCharacteristic", flagOf(&B::notifyCharacteristic),
         "notifyCharacteristic is yes or no"},
        {"failWritesFrom", countOf(&B::failWritesFrom, 1000000),
         "failWritesFrom is the number of the first failing write (0 never)"},
        {"writeFailure",
         [](const std::string&, const std::string& value, B* bridge, std::string*) {
             // The flag is set before the word is checked. A word that is neither of the two is
             // refused on the next line, and parse() then discards the whole scenario, flag
             // included.
             bridge->writesFailByError = value == "error";
             return value == "status" || value == "error";
         },
         "writeFailure is status or error"},
        {"descriptorFailure",
         [](const std::string&, const std::string& value, B* bridge, std::string*) {
             // Stored as a number: 0 for none, 1 for status, 2 for error. An unknown word also
             // maps to 0 here, but the next line refuses it.
             bridge->descriptorFailure = value == "status" ? 1 : value == "error" ? 2 : 0;
             return value == "none" || value == "status" || value == "error";
         },
         "descriptorFailure is none, status or error"},
        {"gattDelay", countOf(&B::gattDelayMs, 60000), "gattDelay is 0-60000 milliseconds"},
        {"unreachableAfter", countOf(&B::unreachableMs, 60000),
         "unreachableAfter is 0-60000 milliseconds"},
        {"forgetAfter", countOf(&B::forgetAfterMs, 3600000),
         "forgetAfter is 0-3600000 milliseconds"},
    };
    return keys;
}

// Builds the unit table in two steps: fixed rows for the keys with their own syntax, then one
// generated row for each remaining item. applySimKey() uses the first row that fits, so the fixed
// rows take precedence.
SimKeyTable<SimScenarioUnit> makeUnitKeys() {
    using U = SimScenarioUnit;
    SimKeyTable<U> keys = {
        {"address", bytesOf(&U::address), "address takes three bytes"},
        {"product",
         [](const std::string&, const std::string& value, U* unit, std::string*) {
             int64_t id = 0;
             if (!parseNumber(value, &id) || id > 0xFF) {
                 return false;
             }
             unit->product = static_cast<uint32_t>(id);
             return true;
         },
         "product is a byte"},
        {"firmware",
         [](const std::string&, const std::string& value, U* unit, std::string*) {
             const size_t dot = value.find('.');
             int64_t major = 0;
             int64_t minor = 0;
             // The missing dot is tested first, because dot + 1 would otherwise wrap to 0 and
             // parse the whole text as the minor number. The two parts are separate numbers, not a
             // decimal fraction: 4.1 has minor 1 and 4.10 has minor 10.
             if (dot == std::string::npos || !parseNumber(value.substr(0, dot), &major) ||
                 !parseNumber(value.substr(dot + 1), &minor) || major > 0xFF || minor > 0xFF) {
                 return false;
             }
             unit->firmwareMajor = static_cast<uint8_t>(major);
             unit->firmwareMinor = static_cast<uint8_t>(minor);
             return true;
         },
         "firmware is <major>.<minor>"},
        {"radioId", byteOf(&U::radioId, 0x7F), "radioId is 0-127"},
        {"channel", channelOf(&U::channel), "channel is 0-19"},
        {"silent", flagOf(&U::silent), "silent is yes or no"},
        {"takesAddress", flagOf(&U::takesAddress), "takesAddress is yes or no"},
        {"returnsAfterRestart", flagOf(&U::returnsAfterRestart),
         "returnsAfterRestart is yes or no"},
        {"refuse",
         [](const std::string&, const std::string& value, U* unit, std::string* error) {
             // Each word adds to a set, so several refuse lines add up and a repeated item makes
             // no difference. Words can be item names or numbers.
             for (const std::string& word : splitWords(value)) {
                 const int32_t item = SimScenario::itemByName(word);
                 // Names the offending word in place of the row's own error text, which is empty
                 // because this is the one way the parser fails.
                 if (item < 0) {
                     *error = "unknown item '" + word + "'";
                     return false;
                 }
                 unit->refused.insert(item);
             }
             return true;
         },
         ""},
        {"name",
         [](const std::string&, const std::string& value, U* unit, std::string*) {
             // The limit keeps the copy below inside the 16-byte buffer. A name of 3 bytes is
             // followed by thirteen 0xFF bytes.
             if (value.size() > 16) {
                 return false;
             }
             std::vector<uint8_t> name(16, 0xFF); // erased EEPROM bytes after the text
             std::copy(value.begin(), value.end(), name.begin());
             unit->values[kItemName] = name;
             return true;
         },
         "a name has at most 16 bytes"},
        {"flashCount",
         [](const std::string&, const std::string& value, U* unit, std::string*) {
             int64_t count = 0;
             // The largest count that fits the four base-100 digits in which a unit reports it.
             if (!parseNumber(value, &count) || count > 99999999) {
                 return false;
             }
             // SimFlashUnit looks at the number only when this flag is set, and otherwise starts
             // its count at 0.
             unit->hasFlashCount = true;
             unit->flashCount = static_cast<uint32_t>(count);
             return true;
         },
         "flashCount is 0-99999999"},
    };
    // Every other item by its name: 1 to its size in bytes, zero-padded to the size.
    for (int32_t item = 0; item < kItemCount; ++item) {
        // These two have fixed rows above. A generated row for them would never be reached,
        // because the first match wins.
        if (item == kItemName || item == kItemFlashCount) {
            continue;
        }
        const size_t size = kItemSizes[item];
        // The parser keeps its own copies of item and size, since it runs long after this loop has
        // ended.
        keys.push_back(
            {kItemNames[item],
             [item, size](const std::string&, const std::string& value, U* unit, std::string*) {
                 std::vector<uint8_t> bytes;
                 // Too many bytes are refused, not cut, so a mistyped list does not pass
                 // unnoticed.
                 if (!parseBytes(value, &bytes) || bytes.empty() || bytes.size() > size) {
                     return false;
                 }
                 // A flashMode given as three bytes gets eight zeros to reach its eleven.
                 bytes.resize(size, 0);
                 unit->values[item] = bytes;
                 return true;
             },
             "{key} takes 1-" + std::to_string(size) + " bytes"});
    }
    return keys;
}

const SimKeyTable<SimScenarioUnit>& unitKeys() {
    // Built on the first call and shared from then on, so the generated rows are made once and not
    // for every line.
    static const SimKeyTable<SimScenarioUnit> keys = makeUnitKeys();
    return keys;
}

} // namespace

// Looks for a name first and for a number after that, so "flashPower" and "3" both give 3. Numbers
// go up to 22, which lets a scenario refuse items 15-22 although they have no name in the table.
// Returns -1 when neither fits.
int32_t SimScenario::itemByName(const std::string& name) {
    for (int32_t item = 0; item < kItemCount; ++item) {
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

// Returns false at the first problem, with its text in *error. The error pointer may be null, but
// out has to point to a scenario.
bool SimScenario::parse(const std::string& text, SimScenario* out, std::string* error) {
    SimScenario scenario;
    enum class Section { Top, Bridge, BleBridge, Unit } section = Section::Top;
    // Keys seen in the unit being read. It is emptied at every heading, so one unit's address
    // cannot stand in for the next one's.
    std::set<std::string> seenUnitKeys;

    SimTextLines lines(text, "scenario", "#");
    // Returns false so that callers can report and leave in one statement. The line reader wraps
    // the text into its own error message.
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = lines.error(why);
        }
        return false;
    };
    // Whether a unit is complete shows only when its section ends, so this runs at the next
    // heading and once more after the last line. In the other sections it passes at once.
    auto checkUnit = [&]() {
        if (section == Section::Unit &&
            (seenUnitKeys.count("address") == 0 || seenUnitKeys.count("product") == 0)) {
            return fail("a unit needs an address and a product");
        }
        return true;
    };

    std::string line;
    while (lines.next(&line)) {
        if (line == "[bridge]" || line == "[bleBridge]" || line == "[unit]") {
            // Has to come before the section and the seen keys change, because both still describe
            // the entry that ends here.
            if (!checkUnit()) {
                return false;
            }
            seenUnitKeys.clear();
            if (line == "[bridge]") {
                section = Section::Bridge;
                // The new entry goes to the end of its list, and the key lines that follow reach
                // it through back(). A heading without any keys therefore still makes a bridge
                // with default values.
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
        std::string key;
        std::string value;
        if (!splitKeyValue(line, &key, &value)) {
            return fail("expected key = value or a [bridge], [bleBridge] or [unit] section");
        }
        std::string why;
        bool ok = true;
        switch (section) {
        case Section::Top:
            // Here the unknown text is the row's own error again; the other sections name the key
            // they do not know.
            ok = applySimKey(topKeys(), key, value, &scenario, kTopError, &why);
            break;
        case Section::Bridge:
            ok = applySimKey(bridgeKeys(), key, value, &scenario.bridges.back(),
                             "unknown bridge key '{key}'", &why);
            break;
        case Section::BleBridge:
            ok = applySimKey(bleBridgeKeys(), key, value, &scenario.bleBridges.back(),
                             "unknown BLE bridge key '{key}'", &why);
            break;
        case Section::Unit:
            // Noted before the value is parsed, which does no harm: a refused value ends the whole
            // parse. Keys may repeat within a unit; a later value replaces the earlier one, except
            // that refuse adds to its set.
            seenUnitKeys.insert(key);
            ok = applySimKey(unitKeys(), key, value, &scenario.units.back(),
                             "unknown unit key '{key}'", &why);
            break;
        }
        if (!ok) {
            return fail(why);
        }
    }
    // The last unit has no heading after it, so it is checked here.
    if (!checkUnit()) {
        return false;
    }
    for (size_t i = 0; i < scenario.bleBridges.size(); ++i) {
        // Starting at i + 1 compares each pair once and no entry with itself. The parsed numbers
        // are compared, so the way an address is written does not matter.
        for (size_t j = i + 1; j < scenario.bleBridges.size(); ++j) {
            if (scenario.bleBridges[i].address == scenario.bleBridges[j].address) {
                return fail("two BLE bridges share an address");
            }
        }
    }
    // Units pick out their frames by the three address bytes alone, so two with the same address
    // on one channel would both act on every command. The check ignores channels and refuses the
    // pair even when they differ.
    for (size_t i = 0; i < scenario.units.size(); ++i) {
        for (size_t j = i + 1; j < scenario.units.size(); ++j) {
            if (scenario.units[i].address == scenario.units[j].address) {
                return fail("two units share an address");
            }
        }
    }
    *out = std::move(scenario);
    return true;
}

} // namespace iotSdk::sim

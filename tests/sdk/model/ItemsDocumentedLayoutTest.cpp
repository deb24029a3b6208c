/*
 * Reads the item layouts back out of the public header's comment and holds the SDK to them in two
 * ways. First the documented names and sizes have to match the KV_ITEMSIZE constants, then sample
 * values are written as a host would write them and the recorded radio frame is compared byte by
 * byte. Both tests go through documentedItems, so rewording or reindenting the header block can
 * fail them without any change in the SDK. The cases of a test share one unit and one link, so
 * each case sets the unit state it depends on before it writes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "korvane/kvIotSdkCodes.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/SdkStatus.h"
#include "support/ItemsFixture.h"

// The item value layouts that kvIotSdkCodes.h documents for hosts, against what the SDK sends:
// each case writes a value as the documented layout gives it through the host's write path
// (the value store, the write task, the worker's send visitor and the unit's encoder) and
// compares the radio payload with the bytes the documented meaning puts there.

namespace iotSdk::itemsTest {
namespace {

constexpr uint8_t P = kParameterBit;

struct DocumentedItem {
    int size = 0;
    std::string text; // the entry's lines joined by single spaces
};

// The "Item values" block of the header: KV_ITEM_* name to its size and text.
std::map<std::string, DocumentedItem> documentedItems() {
    // A header that can't be opened leaves the string empty, so the search below finds no block
    // and the test fails with the path in its message.
    std::ifstream in(KV_CODES_HEADER);
    std::stringstream content;
    content << in.rdbuf();
    const std::string header = content.str();
    const size_t start = header.find("---- Item values");
    const size_t end = header.find("*/", start);
    EXPECT_NE(start, std::string::npos) << "no Item values block in " << KV_CODES_HEADER;
    std::map<std::string, DocumentedItem> items;
    // EXPECT_NE lets the function go on, and substr would throw for a start of npos, so the empty
    // map is returned here.
    if (start == std::string::npos) {
        return items;
    }
    std::istringstream block(header.substr(start, end - start));
    // An entry line has three spaces after the star and a continuation line has seven, so the two
    // patterns depend on the exact indentation. A line " *   KV_ITEM_X (3 bytes): text" gives the
    // name KV_ITEM_X, the size 3 and the first piece of text.
    const std::regex entry(R"(^ \*   (KV_ITEM_\w+) \((\d+) bytes?\): (.*)$)");
    const std::regex more(R"(^ \*       (.*)$)");
    std::string line;
    std::string current;
    std::smatch match;
    while (std::getline(block, line)) {
        if (std::regex_match(line, match, entry)) {
            current = match[1];
            EXPECT_EQ(items.count(current), 0u) << current << " is documented twice";
            items[current] = {std::stoi(match[2]), match[3]};
        } else if (!current.empty() && std::regex_match(line, match, more)) {
            // Joining with one space lets a test look for a phrase that the header breaks across
            // two lines.
            items[current].text += " " + std::string(match[1]);
        } else {
            // A line that fits neither pattern closes the entry, so indented text further down
            // isn't added to the last item.
            current.clear();
        }
    }
    return items;
}

struct ItemsDocumentedLayoutTest : ItemsFixture {
    // The payload of the first write frame of the item after a host write of the value.
    Bytes payloadOfHostWrite(uint64_t item, const Bytes& value) {
        // Frames left from an earlier case could carry the same item code and be taken for this
        // write, so they are dropped first.
        link->sent.clear();
        EXPECT_EQ(SdkHostCalls::checkWritable(unit, item), StatusOk) << item;
        request(item, value);
        // The requested value has to be stored before its write is queued, and drain has to run
        // before the frames are searched.
        SdkHostCalls::countAndQueueWrite(unit, item);
        drain();
        for (const SentFrame& frame : link->radioFrames()) {
            // Bytes 0 to 4 are the direction byte, three address bytes and the item code, so a
            // frame needs at least five bytes before byte 4 can be compared.
            if (!frame.listens() && frame.payload.size() > 4 && frame.payload[4] == codeOf(item)) {
                // Some items go out without the write code, so it is skipped only where present. A
                // sample for such an item must not begin with a byte equal to kWriteCode, or that
                // byte would be cut from the result.
                const bool writeCode = frame.payload.size() > 5 && frame.payload[5] == kWriteCode;
                return Bytes(frame.payload.begin() + (writeCode ? 6 : 5), frame.payload.end());
            }
        }
        // No case expects an empty payload, so a write that sends no matching frame shows up as a
        // mismatch.
        return Bytes{};
    }
};

TEST_F(ItemsDocumentedLayoutTest, EveryBufferedItemIsDocumentedWithItsSize) {
    const struct {
        const char* name;
        int size;
    } items[] = {
        {"KV_ITEM_AUDIO", KV_ITEMSIZE_AUDIO},
        {"KV_ITEM_CHARGE_MODE", KV_ITEMSIZE_CHARGE_MODE},
        {"KV_ITEM_FLASH_MODE", KV_ITEMSIZE_FLASH_MODE},
        {"KV_ITEM_FLASH_POWER", KV_ITEMSIZE_FLASH_POWER},
        {"KV_ITEM_FRIENDLY_NAME", KV_ITEMSIZE_FRIENDLY_NAME},
        {"KV_ITEM_GROUP", KV_ITEMSIZE_GROUP},
        {"KV_ITEM_HEAD_STATUS", KV_ITEMSIZE_HEAD_STATUS},
        {"KV_ITEM_MOD_LAMP_POWER", KV_ITEMSIZE_MOD_LAMP_POWER},
        {"KV_ITEM_MOD_LAMP_PERCENTAGE", KV_ITEMSIZE_MOD_LAMP_PERCENTAGE},
        {"KV_ITEM_MOD_LAMP_STATUS", KV_ITEMSIZE_MOD_LAMP_STATUS},
        {"KV_ITEM_PHOTOCELL", KV_ITEMSIZE_PHOTOCELL},
        {"KV_ITEM_STANDBY", KV_ITEMSIZE_STANDBY},
        {"KV_ITEM_RADIO_STATUS", KV_ITEMSIZE_RADIO_STATUS},
        {"KV_ITEM_FLASH_COUNT", KV_ITEMSIZE_FLASH_COUNT},
        {"KV_ITEM_AUTO_OFF", KV_ITEMSIZE_AUTO_OFF},
    };
    const std::map<std::string, DocumentedItem> documented = documentedItems();
    // Equal counts together with the lookups below make the match one to one: an extra entry in
    // the header fails here, a missing one fails in the loop.
    EXPECT_EQ(documented.size(), std::size(items));
    for (const auto& item : items) {
        const auto found = documented.find(item.name);
        // This has to be an ASSERT because the next line dereferences the iterator.
        ASSERT_NE(found, documented.end()) << item.name << " has no documented layout";
        EXPECT_EQ(found->second.size, item.size) << item.name;
    }
    // The flash count is the one item a host only reads.
    EXPECT_NE(documented.at("KV_ITEM_FLASH_COUNT").text.find("read only"), std::string::npos);
    EXPECT_EQ(SdkHostCalls::checkWritable(unit, UnitItem::FlashCount), StatusUnsupported);
}

TEST_F(ItemsDocumentedLayoutTest, DocumentedBytesAreTheOnesTheUnitIsSent) {
    // The nine characters of the text are followed by seven zeros, and all 16 bytes are expected
    // on the radio unchanged, without the parameter bit.
    Bytes name(16, 0);
    const std::string text = "Key light";
    std::copy(text.begin(), text.end(), name.begin());
    // Each row is one host write. For the flash mode the first two value bytes share a payload
    // byte, 3 | (1 << 3) = 0x0B before the parameter bit, so eleven bytes become ten. The family 5
    // row shows the two-outlet form: {66, 60, 50} goes out as a plain 0 followed by 60 and 50 with
    // the bit set.
    const struct Case {
        const char* item;
        uint64_t id;
        const char* documented; // the part of the item's entry the case shows
        uint8_t family;         // KV_ATTR_FAMILY of the unit
        uint8_t headStatus;     // head status byte 0 as the unit reported it
        Bytes value;
        Bytes payload;
    } cases[] = {
        {"KV_ITEM_AUDIO", KV_ITEM_AUDIO, "[0] bit 0 = sound on", 0, 0, {1}, {1 | P}},
        {"KV_ITEM_CHARGE_MODE", KV_ITEM_CHARGE_MODE, "[0] the charge mode", 0, 0, {2}, {2 | P}},
        {"KV_ITEM_FLASH_MODE",
         KV_ITEM_FLASH_MODE,
         "[0] the flash mode, 0-7; [1] a second setting, 0-7",
         0,
         0,
         {3, 1, 10, 11, 12, 13, 20, 21, 30, 31, 32},
         {3 | (1 << 3) | P, 10 | P, 11 | P, 12 | P, 13, 20 | P, 21, 30 | P, 31 | P, 32}},
        {"KV_ITEM_FLASH_POWER",
         KV_ITEM_FLASH_POWER,
         "[0] the flash power",
         0,
         0,
         {50, 0, 0},
         {50 | P}},
        {"KV_ITEM_FLASH_POWER",
         KV_ITEM_FLASH_POWER,
         "[1] outlet A's power; [2] outlet B's power. A unit of family 5 (KV_ATTR_FAMILY) with "
         "both outlets on (head status 3) takes the outlet powers [1] and [2]",
         5,
         3,
         {66, 60, 50},
         {0, 60 | P, 50 | P}},
        {"KV_ITEM_FRIENDLY_NAME", KV_ITEM_FRIENDLY_NAME, "the name's text, zero-filled at the end",
         0, 0, name, name},
        {"KV_ITEM_GROUP", KV_ITEM_GROUP, "[0] the group, 1-4", 0, 0, {3}, {3}},
        {"KV_ITEM_HEAD_STATUS",
         KV_ITEM_HEAD_STATUS,
         "3 both on",
         0,
         0,
         {3, 0, 0, 0, 0, 0},
         {3 | P}},
        {"KV_ITEM_MOD_LAMP_POWER",
         KV_ITEM_MOD_LAMP_POWER,
         "[0] and [1] the two modelling lamp powers",
         0,
         0,
         {40, 30},
         {40 | P, 30 | P}},
        {"KV_ITEM_MOD_LAMP_PERCENTAGE",
         KV_ITEM_MOD_LAMP_PERCENTAGE,
         "in percent",
         0,
         0,
         {50},
         {50 | P}},
        {"KV_ITEM_MOD_LAMP_STATUS",
         KV_ITEM_MOD_LAMP_STATUS,
         "bit 0 = lamp on; [1] a second status byte, sent with the first",
         0,
         0,
         {1, 2},
         {1 | P, 2 | P}},
        {"KV_ITEM_PHOTOCELL", KV_ITEM_PHOTOCELL, "[0] 1 = photocell on", 0, 0, {1, 0}, {P | 1}},
        {"KV_ITEM_PHOTOCELL",
         KV_ITEM_PHOTOCELL,
         "[1] 1 = its second mode (with [0] 1)",
         0,
         0,
         {1, 1},
         {P | 2}},
        {"KV_ITEM_STANDBY", KV_ITEM_STANDBY, "[0] bit 0 = standby on", 0, 0, {1, 0}, {1 | P}},
        {"KV_ITEM_RADIO_STATUS",
         KV_ITEM_RADIO_STATUS,
         "[2] 1 = the radio status flag set",
         0,
         0,
         {0, 0, 1},
         {0x80}},
        {"KV_ITEM_RADIO_STATUS", KV_ITEM_RADIO_STATUS, "0 = clear", 0, 0, {0, 0, 0}, {0x40}},
        {"KV_ITEM_AUTO_OFF", KV_ITEM_AUTO_OFF, "[0] bit 0 = auto-off on", 0, 0, {1, 0, 0}, {1 | P}},
    };
    const std::map<std::string, DocumentedItem> documented = documentedItems();
    for (const Case& c : cases) {
        const auto found = documented.find(c.item);
        ASSERT_NE(found, documented.end()) << c.item;
        // An EXPECT, so that the payload is still checked when only the wording has changed.
        EXPECT_NE(found->second.text.find(c.documented), std::string::npos)
            << c.item << " no longer documents: " << c.documented;
        // Family and head status pick the form of the flash power payload when it is encoded, so
        // they are set before the write, and in every case so that the family 5 row doesn't affect
        // later ones.
        unit->setFlag(UnitAttribute::Family, c.family);
        report(UnitItem::HeadStatus, {c.headStatus, 0, 0, 0, 0, 0});
        EXPECT_EQ(payloadOfHostWrite(c.id, c.value), c.payload) << c.item << ": " << c.documented;
    }
}

} // namespace
} // namespace iotSdk::itemsTest

/*
 * Calls the unit's encoders directly and compares the frame left on the recording link with the
 * exact bytes expected. The fixture's report, request, setFlag and support calls prepare what an
 * encoder looks at: the unit's reported values, the host's requested values, the unit's attributes
 * and the commands it takes. Many encoders choose their bytes from that state as well as from
 * their argument, so the set-up comes before each send. The link keeps collecting frames, so a
 * test clears it before the next send that onlyFrame is to check. The later tests cover the
 * helpers below the encoders: status packing, bounded byte reads, outlet power arithmetic and
 * clamping.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "sdk/base/SdkStatus.h"
#include "support/ItemsFixture.h"

namespace iotSdk::itemsTest {
namespace {

using ItemsEncodingTest = ItemsFixture;

// The expectations below that are written out in hex show this bit as 0x80: a value byte of 3 goes
// out as 0x83.
constexpr uint8_t P = kParameterBit;

// The payload of the only radio frame sent since the last clear.
Bytes onlyFrame(const RecordingLink* link) {
    // The count is checked with EXPECT because ASSERT can't be used in a function that returns a
    // value. The empty result below keeps back() from being called on an empty list.
    EXPECT_EQ(link->radioFrames().size(), 1u);
    return link->radioFrames().empty() ? Bytes{} : link->radioFrames().back().payload;
}

// The first two bytes are packed into one: 1 | (2 << 3) = 0x11, with the parameter bit 0x91. The
// other nine follow in order, and the value bytes at index 5, 7 and 10 (here 6, 8 and 11) go
// without the bit, as 0x06, 0x08 and 0x0b.
TEST_F(ItemsEncodingTest, FlashModePacksElevenBytesIntoTen) {
    const Bytes value = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(unit->sendFlashMode(value.size(), value.data()), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::FlashMode, {0x91, 0x83, 0x84, 0x85, 0x06, 0x87,
                                                                0x08, 0x89, 0x8a, 0x0b}));
}

TEST_F(ItemsEncodingTest, EncodersReadPastTheValueAsZeroNotPastTheBuffer) {
    // Only the first two bytes belong to the value; the rest must never reach the payload.
    const std::array<uint8_t, 11> buffer = {1,    2,    0x7F, 0x7F, 0x7F, 0x7F,
                                            0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
    // Only 1 and 2 count, so the first byte is 0x91 as before and the others are zero, with or
    // without the parameter bit by position. A 0x7F or 0xFF in the payload would mean that the
    // encoder ignored the size.
    unit->sendFlashMode(2, buffer.data());
    EXPECT_EQ(onlyFrame(link),
              writeFrame(UnitItem::FlashMode, {0x91, P, P, P, 0x00, P, 0x00, P, P, 0x00}));

    link->sent.clear();
    unit->setFlag(UnitAttribute::Family, 5);
    report(UnitItem::HeadStatus, {3, 0, 0, 0, 0, 0});
    // Family 5 with both outlets on sends bytes 1 and 2 of the value. With a size of 1 both read
    // as 0, although the buffer holds 2 and 0x7F there.
    unit->sendFlashPowerFStop(1, buffer.data());
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::FlashPower, {0x00, P, P}));

    link->sent.clear();
    // The buffer's second byte is 2, which would select the second mode and send P | 2 if it were
    // read.
    unit->sendPhotocellMode(1, buffer.data());
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::Photocell, {P | 1}));

    // No value at all: the simple encoders send the parameter bit alone.
    link->sent.clear();
    // With a size of 0 the pointer is null, so the encoder has to check the size before it reads
    // byte 0.
    unit->sendAudio(0, nullptr);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::Audio, {P}));
}

// These encoders share one signature and one payload rule, so a table of member pointers covers
// them. For {0x21, 0x7F, 0x7F} the payload is the single byte 0x21 | P = 0xA1, and the two
// trailing bytes are not sent.
TEST_F(ItemsEncodingTest, SimpleItemsSendByteZeroWithTheParameterBit) {
    struct Case {
        uint64_t item;
        int32_t (SdkFlashUnit::*send)(size_t, const uint8_t*);
    };
    const Case cases[] = {
        {UnitItem::Audio, &SdkFlashUnit::sendAudio},
        {UnitItem::ChargeMode, &SdkFlashUnit::sendChargeMode},
        {UnitItem::HeadStatus, &SdkFlashUnit::sendHeadStatus},
        {UnitItem::ModLampPercentage, &SdkFlashUnit::sendModLampPowerPercentage},
        {UnitItem::AutoOff, &SdkFlashUnit::sendAutoOff},
    };
    for (const Case& c : cases) {
        link->sent.clear();
        const Bytes value = {0x21, 0x7F, 0x7F};
        EXPECT_EQ((unit->*c.send)(value.size(), value.data()), StatusOk);
        EXPECT_EQ(onlyFrame(link), writeFrame(c.item, {0x21 | P})) << c.item;

        // An item the unit does not support goes nowhere.
        link->sent.clear();
        // Only the item of this case is switched off, so the later rows still start with theirs
        // supported.
        support(c.item, false);
        EXPECT_EQ((unit->*c.send)(value.size(), value.data()), StatusItemNotSupported);
        EXPECT_TRUE(link->radioFrames().empty()) << c.item;
    }
}

// The payload depends on the family, on which outlets are on and, for family 3, on the
// distribution. Family 3 with only outlet B on raises the requested power by the distribution's
// offset, so 50 goes out as 60 or 66. Family 5 with head status 3 sends the outlet powers behind a
// plain 0, and with head status 1 it sends byte 0 alone.
TEST_F(ItemsEncodingTest, FlashPowerPerFamily) {
    struct Case {
        uint8_t family;
        uint8_t headStatus;
        // Reported to the unit as byte 1 of the flash mode.
        uint8_t distribution;
        Bytes requested;
        Bytes payload;
    };
    const Case cases[] = {
        {3, 2, 1, {50, 0, 0}, {60 | P}}, // outlet B, distribution 1: +10
        {3, 2, 2, {50, 0, 0}, {66 | P}}, // distribution 2: +16
        {3, 2, 0, {50, 0, 0}, {66 | P}}, // distribution 0 counts as 2
        {3, 3, 1, {50, 0, 0}, {50 | P}}, // both outlets: as requested
        {3, 2, 2, {250, 0, 0}, {0xFF}},  // the offset stops at the byte's top, no wrap to 10
        {5, 3, 0, {66, 60, 50}, {0, 60 | P, 50 | P}}, // two outlets: the outlet powers
        {5, 1, 0, {66, 60, 50}, {66 | P}},
        {2, 3, 0, {40, 1, 2}, {40 | P}},
        {0, 0, 0, {0, 0, 0}, {P}},
    };
    for (const Case& c : cases) {
        link->sent.clear();
        // The encoder reads all three settings when it sends, so they are set anew for each row
        // before the call.
        unit->setFlag(UnitAttribute::Family, c.family);
        report(UnitItem::HeadStatus, {c.headStatus, 0, 0, 0, 0, 0});
        report(UnitItem::FlashMode, {0, c.distribution, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        unit->sendFlashPowerFStop(c.requested.size(), c.requested.data());
        EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::FlashPower, c.payload))
            << "family " << int(c.family) << " head " << int(c.headStatus) << " distribution "
            << int(c.distribution) << " power " << int(c.requested[0]);
    }
}

TEST_F(ItemsEncodingTest, FlashPowerTakesHeadStatusBeingWritten) {
    // While a head status write is outstanding the encoder follows the requested head status.
    unit->setFlag(UnitAttribute::Family, 3);
    report(UnitItem::HeadStatus, {3, 0, 0, 0, 0, 0});
    report(UnitItem::FlashMode, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The request alone doesn't count as a write in progress: the reported head status 3 still
    // decides, so the power stays 50.
    request(UnitItem::HeadStatus, {2, 0, 0, 0, 0, 0});
    const Bytes power = {50, 0, 0};
    unit->sendFlashPowerFStop(power.size(), power.data());
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::FlashPower, {50 | P}));

    link->sent.clear();
    // A write count ahead of the confirmed count marks the write as outstanding. Now the requested
    // head status 2 decides, and distribution 1 adds 10 to give 60.
    unit->slots[UnitItem::HeadStatus]->writeCount += 1;
    unit->sendFlashPowerFStop(power.size(), power.data());
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::FlashPower, {60 | P}));
}

// A lamp power of 0 in the first byte goes out as a plain 0x00 here, while the 40 behind it
// carries the parameter bit.
TEST_F(ItemsEncodingTest, ModellingLampPowerAndStatus) {
    const Bytes lamp = {0, 40};
    unit->sendModLampPowerFStop(lamp.size(), lamp.data());
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::ModLampPower, {0x00, 40 | P}));

    // A second status byte of its own goes as requested.
    link->sent.clear();
    const Bytes both = {0x01, 0x03};
    EXPECT_EQ(unit->sendModLampStatus(both.size(), both.data()), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::ModLampStatus, {0x01 | P, 0x03 | P}));

    // Without one and before any report, nothing can be sent.
    link->sent.clear();
    // With a one-byte value the encoder needs the second byte from the unit's last report. Before
    // a report it returns 1 and sends no frame.
    const Bytes one = {0x01};
    EXPECT_EQ(unit->sendModLampStatus(one.size(), one.data()), 1);
    EXPECT_TRUE(link->radioFrames().empty());

    // After a report, the second byte is the reported one.
    report(UnitItem::ModLampStatus, {0x00, 0x05});
    // The first byte still comes from the request, 0x01 and not the reported 0x00. Only the second
    // one, 0x05, is filled in from the report.
    EXPECT_EQ(unit->sendModLampStatus(one.size(), one.data()), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::ModLampStatus, {0x01 | P, 0x05 | P}));
}

// The photocell bytes count as off or on, so {7, 9} gives the same P | 2 as {1, 1}, and the second
// byte has no effect while the first is 0. The radio status looks at byte 2 and accepts only 0 or
// 1 there. A shorter value or another number is still sent, as 0x00.
TEST_F(ItemsEncodingTest, PhotocellAndRadioStatus) {
    struct Case {
        uint64_t item;
        Bytes value;
        uint8_t payload;
    };
    const Case cases[] = {
        {UnitItem::Photocell, {1, 1}, P | 2},     {UnitItem::Photocell, {1, 0}, P | 1},
        {UnitItem::Photocell, {0, 1}, P},         {UnitItem::Photocell, {7, 9}, P | 2},
        {UnitItem::RadioStatus, {0, 0}, 0x00},    // too short
        {UnitItem::RadioStatus, {0, 0, 0}, 0x40}, // flag clear
        {UnitItem::RadioStatus, {0, 0, 1}, 0x80}, // flag set
        {UnitItem::RadioStatus, {0, 0, 2}, 0x00},
    };
    for (const Case& c : cases) {
        link->sent.clear();
        if (c.item == UnitItem::Photocell) {
            unit->sendPhotocellMode(c.value.size(), c.value.data());
        } else {
            unit->sendTarvexStatus(c.value.size(), c.value.data());
        }
        // The radio status goes without the write code.
        EXPECT_EQ(onlyFrame(link), writeFrame(c.item, {c.payload}, c.item != UnitItem::RadioStatus))
            << c.item << " " << int(c.value[0]);
    }
}

// A unit that takes the standby command gets one byte. Otherwise the old command is used if it is
// supported, and with neither the call fails without a frame.
TEST_F(ItemsEncodingTest, StandbyByEitherCommand) {
    const Bytes on = {1, 0};
    EXPECT_EQ(unit->sendUnitStandby(on.size(), on.data()), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::Standby, {1 | P}));

    // The older command packs the whole status around the new standby bit.
    support(UnitItem::Standby, false);
    support(UnitItem::OldStandby, true);
    report(UnitItem::Photocell, {1, 0});
    report(UnitItem::Audio, {1});
    report(UnitItem::ChargeMode, {2});
    report(UnitItem::ModLampStatus, {0x05, 0});
    report(UnitItem::Group, {3});
    report(UnitItem::Standby, {0, 0});
    report(UnitItem::AutoOff, {1, 0, 0});
    link->sent.clear();
    // The reported standby is 0 but the value passed in is 1, so the last byte is 0x80 | 0x02 for
    // standby | 0x04 for auto-off = 0x86. With the reported standby it would be 0x84.
    EXPECT_EQ(unit->sendUnitStandby(on.size(), on.data()), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::OldStandby, {0xA9, 0x85, 0x82, 0x86}));

    link->sent.clear();
    support(UnitItem::OldStandby, false);
    EXPECT_EQ(unit->sendUnitStandby(on.size(), on.data()), StatusItemNotSupported);
    EXPECT_TRUE(link->radioFrames().empty());
}

TEST_F(ItemsEncodingTest, FriendlyNameByNameCommandOrEeprom) {
    const std::string text = "Key light left";
    Bytes name(16, 0);
    std::copy(text.begin(), text.end(), name.begin());

    // While the unit supports the name command the 16 bytes go out as they are, with no parameter
    // bit added.
    EXPECT_EQ(unit->sendFriendlyName(name.size(), name.data()), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::FriendlyName, name));

    link->sent.clear();
    support(UnitItem::FriendlyName, false);
    support(UnitItem::EepromWrite, true);
    EXPECT_EQ(unit->sendFriendlyName(name.size(), name.data()), StatusOk);
    // The EEPROM form puts the offset between the write code and the name, so the whole frame is 7
    // + 16 = 23 bytes long.
    Bytes eeprom = {
        kToUnit,    kAddress[0], kAddress[1], kAddress[2], codeOf(UnitItem::EepromWrite),
        kWriteCode, kNameOffset};
    eeprom.insert(eeprom.end(), name.begin(), name.end());
    EXPECT_EQ(onlyFrame(link), eeprom);

    link->sent.clear();
    support(UnitItem::EepromWrite, false);
    EXPECT_EQ(unit->sendFriendlyName(name.size(), name.data()), StatusItemNotSupported);
    EXPECT_TRUE(link->radioFrames().empty());

    // A first-generation unit never takes the EEPROM path.
    support(UnitItem::EepromWrite, true);
    unit->setFlag(UnitAttribute::RadioKind, RadioKind::FirstGeneration);
    EXPECT_EQ(unit->sendFriendlyName(name.size(), name.data()), StatusItemNotSupported);
    EXPECT_TRUE(link->radioFrames().empty());
}

TEST_F(ItemsEncodingTest, GroupTriggerAddressAndRestartFrames) {
    // The group number is sent as it is, with neither the write code nor the parameter bit, unlike
    // the packed status byte, where group 3 becomes 0x82.
    const Bytes group = {3};
    unit->sendGroup(group.size(), group.data());
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::Group, {3}, false));

    link->sent.clear();
    EXPECT_EQ(unit->sendTrigger(), StatusOk);
    EXPECT_EQ(onlyFrame(link), writeFrame(UnitItem::Trigger, {0x00}, false));

    link->sent.clear();
    support(UnitItem::Trigger, false);
    EXPECT_EQ(unit->sendTrigger(), StatusItemNotSupported);
    EXPECT_TRUE(link->radioFrames().empty());

    unit->setFlag(UnitAttribute::RadioId, 5);
    // The counter is read before the call because the test relies only on its going up by one, not
    // on where it starts.
    const uint32_t addressWanted = unit->addressWanted;
    unit->sendAddress();
    EXPECT_EQ(onlyFrame(link),
              (Bytes{kToUnit, kAddress[0], kAddress[1], kAddress[2], 0x61, 0x0B, 0x00}));
    EXPECT_EQ(unit->addressWanted, addressWanted + 1);

    link->sent.clear();
    const uint32_t restartWanted = unit->restartWanted;
    unit->sendRestart();
    EXPECT_EQ(onlyFrame(link),
              (Bytes{kToUnit, kAddress[0], kAddress[1], kAddress[2], 0x47, 0x40, 0x00}));
    EXPECT_EQ(unit->restartWanted, restartWanted + 1);
}

TEST_F(ItemsEncodingTest, QueriesAndTheFriendlyNameFallback) {
    unit->queryItem(UnitItem::FlashPower);
    // An ASSERT, since the next lines index the first frame.
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_TRUE(link->radioFrames()[0].listens());
    EXPECT_EQ(link->radioFrames()[0].payload, queryFrame(UnitItem::FlashPower));

    // A unit without the name command is asked through the EEPROM read.
    link->sent.clear();
    // The fallback reads the name but still depends on support for the EEPROM write item. With
    // that switched off as well, the query sends no frame.
    support(UnitItem::FriendlyName, false);
    support(UnitItem::EepromWrite, true);
    unit->queryItem(UnitItem::FriendlyName);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_TRUE(link->radioFrames()[0].listens());
    EXPECT_EQ(link->radioFrames()[0].payload,
              (Bytes{kToUnit, kAddress[0], kAddress[1], kAddress[2], codeOf(UnitItem::ScanUnit),
                     kNameParam, kNameOffset}));

    link->sent.clear();
    support(UnitItem::EepromWrite, false);
    unit->queryItem(UnitItem::FriendlyName);
    EXPECT_TRUE(link->radioFrames().empty());
}

// Each helper builds one byte of the old standby frame with the top bit set. The group is stored
// as its number minus one in the low three bits: 1 gives 0x80, 4 gives 0x83, and 0, which isn't a
// valid group, ends up as 7 and gives 0x87.
TEST_F(ItemsEncodingTest, PackedStatusBytes) {
    struct GroupCase {
        uint8_t group;
        uint8_t packed;
    };
    for (const GroupCase& c : {GroupCase{1, 0x80}, GroupCase{4, 0x83}, GroupCase{0, 0x87}}) {
        report(UnitItem::Group, {c.group});
        EXPECT_EQ(unit->packGroupByte(), c.packed) << int(c.group);
    }
    report(UnitItem::Photocell, {3, 0});
    report(UnitItem::Audio, {1});
    report(UnitItem::ChargeMode, {3});
    // The photocell value sits in the low bits, audio at bit 3 and the charge mode from bit 4, so
    // 3, 1 and 3 give 0xBB.
    EXPECT_EQ(unit->packCellAudioChargeByte(), 0x80 | 0x03 | 0x08 | 0x30);
    report(UnitItem::Standby, {1, 0});
    report(UnitItem::AutoOff, {0, 0, 0});
    // Standby is bit 1 of this byte. Auto-off, which is 0 here, would add 0x04.
    EXPECT_EQ(unit->packStandbyAutoOffByte(), 0x82);
    report(UnitItem::ModLampStatus, {0x11, 0});
    EXPECT_EQ(unit->packModLampStatusByte(), 0x91);
    EXPECT_EQ(unit->packFirstGenStandbyByte(), 0);

    // Packed from the current value: the requested one while its write is outstanding.
    request(UnitItem::Group, {2});
    unit->slots[UnitItem::Group]->writeCount += 1;
    // The requested group 2 gives 0x81. The group last reported in the loop was 0, which would
    // give 0x87.
    EXPECT_EQ(unit->packGroupByte(), 0x81);
}

// An index at or beyond the end of the value reads as 0, and so does an item without a store
// entry, so callers needn't check the length first. Index 3 of the three-byte flash power is the
// first one outside.
TEST_F(ItemsEncodingTest, ByteReadersStopAtTheValue) {
    report(UnitItem::FlashPower, {10, 20, 30});
    request(UnitItem::FlashPower, {40, 50, 60});
    EXPECT_EQ(unit->reportedByte(UnitItem::FlashPower, 2), 30);
    EXPECT_EQ(unit->reportedByte(UnitItem::FlashPower, 3), 0);
    EXPECT_EQ(unit->requestedByte(UnitItem::FlashPower, 1), 50);
    EXPECT_EQ(unit->requestedByte(UnitItem::FlashPower, 100), 0);
    EXPECT_EQ(unit->reportedByte(UnitItem::Summary, 0), 0); // no value store entry
    // currentByte returns the requested byte only while the write count is ahead of the confirmed
    // count. It goes from 10 to 40 when a write is counted and back to the reported 10 once it is
    // confirmed, since no newer report has arrived.
    EXPECT_EQ(unit->currentByte(UnitItem::FlashPower, 0), 10);
    unit->slots[UnitItem::FlashPower]->writeCount += 1;
    EXPECT_EQ(unit->currentByte(UnitItem::FlashPower, 0), 40);
    unit->slots[UnitItem::FlashPower]->confirmedCount += 1;
    EXPECT_EQ(unit->currentByte(UnitItem::FlashPower, 0), 10);
}

// With both outlets on, distribution 2 takes 6 from the total for outlet A and 16 for outlet B, so
// 60 splits into 54 and 44. Distribution 1 takes 10 from each, and 0 acts like 2. A single outlet
// gets the whole power, an outlet that is off gets 0, and a difference below zero is held at 0.
TEST_F(ItemsEncodingTest, SplitPowerToOutlets) {
    struct Case {
        uint8_t product;
        uint8_t distribution;
        uint8_t headStatus;
        uint8_t power;
        uint8_t outletA;
        uint8_t outletB;
    };
    const Case cases[] = {
        {50, 2, 3, 60, 54, 44}, {50, 1, 3, 60, 50, 50}, {50, 0, 3, 60, 54, 44},
        {50, 2, 1, 60, 60, 0},  {50, 1, 2, 60, 0, 60},  {50, 2, 0, 60, 0, 0},
        {50, 1, 3, 5, 0, 0},    // below the offset: 0, not 251
        {50, 2, 3, 10, 4, 0},   // outlet B would fall below 0
        {60, 2, 3, 60, 54, 44}, // products 60 and 70 keep the outlet bits in byte 0
        {70, 1, 1, 60, 60, 0},
    };
    for (const Case& c : cases) {
        unit->setFlag(UnitAttribute::ProductId, c.product);
        report(UnitItem::FlashMode, {0, c.distribution, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // Product 50 has its outlet bits in byte 1 of the head status, the other two in byte 0.
        // The byte not meant to be read gets 9, a head status that none of the rows use.
        const bool firstByte = c.product == 60 || c.product == 70;
        report(UnitItem::HeadStatus,
               {static_cast<uint8_t>(firstByte ? c.headStatus : 9),
                static_cast<uint8_t>(firstByte ? 9 : c.headStatus), 0, 0, 0, 0});
        // The 0xEE filler shows that both outlet bytes are really written, even where the result
        // is 0.
        uint8_t value[3] = {c.power, 0xEE, 0xEE};
        unit->splitPowerToOutlets(value, c.power);
        EXPECT_EQ(value[0], c.power);
        EXPECT_EQ(value[1], c.outletA) << int(c.product) << "/" << int(c.distribution) << "/"
                                       << int(c.headStatus) << "/" << int(c.power);
        EXPECT_EQ(value[2], c.outletB) << int(c.product) << "/" << int(c.distribution) << "/"
                                       << int(c.headStatus) << "/" << int(c.power);
    }
    // Any other distribution leaves the outlet bytes alone.
    report(UnitItem::FlashMode, {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Two different fillers, so that swapped bytes would be noticed as well as overwritten ones.
    uint8_t value[3] = {60, 0xEE, 0xDD};
    unit->splitPowerToOutlets(value, 60);
    EXPECT_EQ(value[1], 0xEE);
    EXPECT_EQ(value[2], 0xDD);
}

// Powers are in tenths of a stop, so they add as energies of 2^(p/10). For 60 and 50 that is 64 +
// 32 = 96, and 10 * log2(96) is about 66. Inputs below the minimum are raised first: 0 and 50
// count as 10 and 50, 2 + 32 = 34, about 51. Two times 70 would make 80, so the total is held at
// 70 and each outlet gets 60.
TEST_F(ItemsEncodingTest, CombineOutletPowers) {
    unit->setFlag(UnitAttribute::MinFlashPower, 10);
    unit->setFlag(UnitAttribute::MaxFlashPower, 70);
    struct Case {
        uint8_t a, b;
        uint8_t total, outletA, outletB;
    };
    const Case cases[] = {
        {60, 50, 66, 60, 50}, {70, 70, 70, 60, 60}, {0, 0, 20, 10, 10}, {0, 50, 51, 10, 50}};
    for (const Case& c : cases) {
        uint8_t out[3] = {0, 0, 0};
        unit->combineOutletPowers(out, c.a, c.b);
        // out holds outlet A, outlet B, total; the stored value is total, A, B.
        EXPECT_EQ((Bytes{out[2], out[0], out[1]}), (Bytes{c.total, c.outletA, c.outletB}))
            << int(c.a) << "+" << int(c.b);
    }
    // Outlet A's share of a total held at the maximum can come out below 0 tenths of a stop:
    // it is 0, not a wrapped byte (-29 would be 227).
    unit->setFlag(UnitAttribute::MinFlashPower, 0);
    unit->setFlag(UnitAttribute::MaxFlashPower, 10);
    uint8_t out[3] = {9, 9, 9};
    // The total is held at 10 and outlet B keeps 9, which leaves A 2^1.0 - 2^0.9, about 0.134.
    // That is about -29 tenths of a stop, so A becomes 0.
    unit->combineOutletPowers(out, 10, 9);
    EXPECT_EQ((Bytes{out[0], out[1], out[2]}), (Bytes{0, 9, 10}));
    // No energy at all has no finite power: 0.
    unit->combineOutletPowers(out, 0, 0);
    EXPECT_EQ(out[1], 0);
}

// Both powers are changed in place, and a value already within the bounds stays as it is.
TEST_F(ItemsEncodingTest, ClampModLampPowers) {
    unit->setFlag(UnitAttribute::MinModLampPower, 20);
    unit->setFlag(UnitAttribute::MaxModLampPower, 80);
    uint8_t first = 10, second = 90;
    unit->clampModLampPowers(&first, &second);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(second, 80);
    first = 50;
    unit->clampModLampPowers(&first, &second);
    EXPECT_EQ(first, 50);

    // The minimum of 90 now lies above the maximum of 80. The minimum wins, so both powers end at
    // 90.
    unit->setFlag(UnitAttribute::MinModLampPower, 90);
    unit->clampModLampPowers(&first, &second);
    EXPECT_EQ(first, 90);
    EXPECT_EQ(second, 90);
}

} // namespace
} // namespace iotSdk::itemsTest

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "sdk/base/ItemSize.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/runtime/SdkRxTxConfigHandlerValidate.h"
#include "sdk/runtime/SdkRxTxTaskHandler.h"
#include "support/ItemsFixture.h"

namespace iotSdk::itemsTest {
namespace {

// ---- The comparison of each kind of item ----

struct ValidationCompareTest : ItemsFixture {
    // Whether the validate visitor settles a registered write of requested against reported
    // (nothing reported when reported is null).
    bool confirms(SdkFlashUnit* target, uint64_t item, const Bytes& requested,
                  const Bytes* reported) {
        Slot* slot = target->slots[item];
        slot->requestedCount = slot->confirmedCount.load() + 1;
        target->accessor->setRequest(item, requested.size(), requested.data());
        if (reported != nullptr) {
            target->accessor->setValue(item, reported->size(), reported->data());
        }
        slot->accept(context->configValidate, target->validateTask);
        return slot->confirmedCount.load() == slot->requestedCount;
    }
    bool confirms(uint64_t item, const Bytes& requested, const Bytes& reported) {
        return confirms(unit, item, requested, &reported);
    }
};

TEST_F(ValidationCompareTest, FlashModeComparesTheBytesOfItsMode) {
    const auto& masks = context->configValidate->flashModeMasks;
    const uint8_t expected[4][11] = {
        {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
        {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0},
        {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF},
    };
    for (uint8_t mode = 0; mode < 4; ++mode) {
        for (size_t i = 0; i < 11; ++i) {
            EXPECT_EQ(masks[mode][i], expected[mode][i]) << int(mode) << ":" << i;
            Bytes requested = {mode, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
            Bytes reported = requested;
            reported[i] ^= 0x40; // differs in byte i only
            EXPECT_EQ(confirms(UnitItem::FlashMode, requested, reported), expected[mode][i] == 0)
                << "mode " << int(mode) << " byte " << i;
        }
    }
    // Modes above 3 have no mask: never confirmed, not even by an identical report.
    const Bytes mode4 = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(confirms(UnitItem::FlashMode, mode4, mode4));
}

TEST_F(ValidationCompareTest, MaskedCompareNeedsEqualNonEmptyLengths) {
    Slot* slot = unit->slots[UnitItem::FlashMode];
    const uint8_t a[11] = {1, 2, 3};
    const uint8_t mask[11] = {0xFF};
    struct Case {
        size_t requested, reported, mask;
        bool match;
    };
    for (const Case& c : {Case{11, 11, 11, true}, Case{10, 11, 11, false}, Case{11, 10, 11, false},
                          Case{11, 11, 10, false}, Case{0, 0, 0, false}}) {
        slot->requestedCount = slot->confirmedCount.load() + 1;
        context->configValidate->compareMasked(unit->validateTask, slot, c.requested, a, c.reported,
                                               a, c.mask, mask);
        EXPECT_EQ(slot->confirmedCount.load() == slot->requestedCount, c.match)
            << c.requested << "/" << c.reported << "/" << c.mask;
    }
}

TEST_F(ValidationCompareTest, WholeValueCompareNeedsBothValues) {
    Slot* slot = unit->slots[UnitItem::FriendlyName];
    const uint8_t name[16] = {'a', 'b', 'c'};
    struct Case {
        size_t requested, reported;
        bool match;
    };
    // Lengths are not compared, but an empty value on either side proves nothing.
    for (const Case& c : {Case{16, 16, true}, Case{3, 16, true}, Case{16, 2, true},
                          Case{0, 16, false}, Case{16, 0, false}, Case{0, 0, false}}) {
        slot->requestedCount = slot->confirmedCount.load() + 1;
        context->configValidate->compareBytes(unit->validateTask, slot, c.requested, name,
                                              c.reported, name);
        EXPECT_EQ(slot->confirmedCount.load() == slot->requestedCount, c.match)
            << c.requested << "/" << c.reported;
    }
}

TEST_F(ValidationCompareTest, FlashPowerOfTwoOutletsIgnoresTheTotal) {
    const Bytes requested = {66, 60, 50};
    unit->setFlag(UnitAttribute::Family, 5);
    report(UnitItem::HeadStatus, {3, 0, 0, 0, 0, 0});
    EXPECT_TRUE(confirms(UnitItem::FlashPower, requested, {65, 60, 50}));
    EXPECT_FALSE(confirms(UnitItem::FlashPower, requested, {66, 61, 50}));
    EXPECT_FALSE(confirms(UnitItem::FlashPower, requested, {66, 60, 49}));
    // One outlet, or another family: byte 0 alone decides.
    report(UnitItem::HeadStatus, {1, 0, 0, 0, 0, 0});
    EXPECT_FALSE(confirms(UnitItem::FlashPower, requested, {65, 60, 50}));
    EXPECT_TRUE(confirms(UnitItem::FlashPower, requested, {66, 1, 2}));
    unit->setFlag(UnitAttribute::Family, 2);
    report(UnitItem::HeadStatus, {3, 0, 0, 0, 0, 0});
    EXPECT_TRUE(confirms(UnitItem::FlashPower, requested, {66, 1, 2}));
}

TEST_F(ValidationCompareTest, ModellingLampRulesPerFamily) {
    struct Case {
        uint8_t family;
        uint64_t item;
        Bytes requested, reported;
        bool match;
    };
    const Case cases[] = {
        {2, UnitItem::ModLampStatus, {0x02, 0}, {0x04, 0}, true}, // both off
        {2, UnitItem::ModLampStatus, {0x03, 0}, {0x01, 0}, false},
        {2, UnitItem::ModLampStatus, {0x03, 0}, {0x03, 9}, true},
        {4, UnitItem::ModLampStatus, {0x02, 0}, {0x04, 0}, false}, // family 4: the plain byte
        {4, UnitItem::ModLampStatus, {0x02, 1}, {0x02, 0}, true},
        {3, UnitItem::ModLampPower, {40, 50}, {40, 51}, false}, // families 3 and 5: both powers
        {5, UnitItem::ModLampPower, {40, 50}, {40, 50}, true},
        {2, UnitItem::ModLampPower, {40, 50}, {40, 51}, true}, // others: the first power
        {2, UnitItem::ModLampPower, {40, 50}, {41, 50}, false},
    };
    for (const Case& c : cases) {
        unit->setFlag(UnitAttribute::Family, c.family);
        EXPECT_EQ(confirms(c.item, c.requested, c.reported), c.match)
            << "family " << int(c.family) << " item " << c.item << " " << int(c.requested[0]) << "/"
            << int(c.reported[0]);
    }
}

TEST_F(ValidationCompareTest, WholeValueAndFirstByteItems) {
    struct Case {
        uint64_t item;
        Bytes requested, reported;
        bool match;
    };
    const Case cases[] = {
        {UnitItem::Photocell, {1, 1}, {1, 0}, false},
        {UnitItem::Photocell, {1, 1}, {1, 1}, true},
        {UnitItem::Group, {3}, {3}, true},
        {UnitItem::Group, {3}, {2}, false},
        {UnitItem::Standby, {1, 0}, {1, 7}, true},
        {UnitItem::AutoOff, {1, 0, 0}, {0, 0, 0}, false},
        {UnitItem::Audio, {1}, {1}, true},
        {UnitItem::ChargeMode, {2}, {1}, false},
        {UnitItem::HeadStatus, {3, 0, 0, 0, 0, 0}, {3, 1, 1, 1, 1, 1}, true},
        {UnitItem::ModLampPercentage, {70}, {70}, true},
        {UnitItem::RadioStatus, {0, 0, 1}, {0, 0, 0}, false}, // the flag byte, byte 2
        {UnitItem::RadioStatus, {0, 0, 1}, {0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(confirms(c.item, c.requested, c.reported), c.match) << c.item;
    }
    Bytes name(16, 'x');
    Bytes other = name;
    other[15] = 'y';
    EXPECT_TRUE(confirms(UnitItem::FriendlyName, name, name));
    EXPECT_FALSE(confirms(UnitItem::FriendlyName, name, other));
}

TEST_F(ValidationCompareTest, ItemsWithoutComparisonAreNeverConfirmed) {
    for (uint64_t item :
         {UnitItem::Address, UnitItem::Restart, UnitItem::Summary, UnitItem::FlashCount}) {
        Slot* slot = unit->slots[item];
        slot->requestedCount = 1;
        slot->accept(context->configValidate, unit->validateTask);
        EXPECT_EQ(slot->confirmedCount.load(), 0u) << item;
    }
}

TEST_F(ValidationCompareTest, AValueNeverReportedIsNoMatch) {
    // A fresh unit's store reads as zeros; a zero request must not be confirmed by that.
    SdkFlashUnit* fresh = makeUnit(RadioKind::SecondGeneration);
    const uint64_t items[] = {
        UnitItem::Audio,         UnitItem::ChargeMode,   UnitItem::FlashMode,
        UnitItem::FlashPower,    UnitItem::FriendlyName, UnitItem::Group,
        UnitItem::HeadStatus,    UnitItem::ModLampPower, UnitItem::ModLampPercentage,
        UnitItem::ModLampStatus, UnitItem::Photocell,    UnitItem::Standby,
        UnitItem::RadioStatus,   UnitItem::AutoOff};
    for (uint64_t item : items) {
        const Bytes zeros(static_cast<size_t>(itemSizeOf(item)), 0);
        EXPECT_FALSE(confirms(fresh, item, zeros, nullptr)) << item;
        // Once the unit has reported, the same values match.
        EXPECT_TRUE(confirms(fresh, item, zeros, &zeros)) << item;
    }
}

// ---- The validation round through the worker ----

struct ValidationRoundTest : ItemsFixture {
    uint64_t handle() const { return unit->handle; }

    int32_t send(uint64_t item, const Bytes& value) {
        return kvIotSdk_send(handle(), item, value.size(), value.data());
    }

    // The unit takes every write: its answer to a query of item reports the requested value.
    void acceptWrites(uint64_t item) {
        link->onSent = [this, item](const SentFrame& frame) {
            if (frame.kind == Sent::RadioListen && frame.payload.size() > 4 &&
                frame.payload[4] == codeOf(item)) {
                copyRequestToReport(item);
            }
        };
    }
    void copyRequestToReport(uint64_t item) {
        size_t size = 0;
        const uint8_t* data = nullptr;
        unit->accessor->getRequest(item, &size, &data);
        const Bytes value(data, data + size);
        unit->accessor->releaseRequest(item);
        report(item, value);
    }
    void setRetries(uint8_t retries) { module->setFlag(ModuleOption::SdkMaxRetries, retries); }
};

TEST_F(ValidationRoundTest, AcceptedWriteIsConfirmedAfterOneSendAndOneRead) {
    report(UnitItem::FlashPower, {50, 0, 0});
    ui->messages.clear();
    acceptWrites(UnitItem::FlashPower);
    EXPECT_EQ(send(UnitItem::FlashPower, {60, 0, 0}), StatusOk);
    EXPECT_EQ(changes(ItemChange::Requested, UnitItem::FlashPower), 1u);

    // Outstanding: a host read gives the requested value.
    uint8_t out[3] = {};
    EXPECT_EQ(kvIotSdk_read(handle(), UnitItem::FlashPower, 3, out), StatusOk);
    EXPECT_EQ(out[0], 60);

    drain();
    EXPECT_EQ(writesOf(UnitItem::FlashPower), 1u);
    EXPECT_EQ(queriesOf(UnitItem::FlashPower), 1u);
    EXPECT_EQ(changes(ItemChange::Reported, UnitItem::FlashPower), 1u);
    EXPECT_EQ(changes(ItemChange::WriteConfirmed, UnitItem::FlashPower), 1u);
    EXPECT_EQ(changes(ItemChange::WriteAbandoned, UnitItem::FlashPower), 0u);
    EXPECT_EQ(unit->getFlag(UnitAttribute::LinkQuality), 100);
    EXPECT_TRUE(unit->validateTask->pending.empty());
    EXPECT_EQ(kvIotSdk_read(handle(), UnitItem::FlashPower, 3, out), StatusOk);
    EXPECT_EQ(out[0], 60);
}

TEST_F(ValidationRoundTest, RefusedWriteIsSentAndReadOnceMoreThanTheRetryLimit) {
    struct Case {
        uint8_t retries;
        size_t sends;
    };
    for (const Case& c : {Case{12, 13}, Case{0, 1}, Case{3, 4}}) {
        link->sent.clear();
        ui->messages.clear();
        setRetries(c.retries);
        report(UnitItem::FlashPower, {50, 0, 0});
        ASSERT_EQ(send(UnitItem::FlashPower, {60, 0, 0}), StatusOk);
        drain();
        EXPECT_EQ(writesOf(UnitItem::FlashPower), c.sends) << int(c.retries);
        EXPECT_EQ(queriesOf(UnitItem::FlashPower), c.sends) << int(c.retries);
        EXPECT_EQ(changes(ItemChange::WriteAbandoned, UnitItem::FlashPower), 1u);
        EXPECT_EQ(changes(ItemChange::WriteConfirmed, UnitItem::FlashPower), 0u);
        // Settled: host reads show what the unit reported again.
        uint8_t out[3] = {};
        EXPECT_EQ(kvIotSdk_read(handle(), UnitItem::FlashPower, 3, out), StatusOk);
        EXPECT_EQ(out[0], 50);
        Slot* slot = unit->slots[UnitItem::FlashPower];
        EXPECT_EQ(slot->retries, 0u);
        EXPECT_TRUE(slot->children.empty());
    }
}

TEST_F(ValidationRoundTest, SilentUnitEndsInAbandonNotConfirm) {
    // Nothing was ever reported and the unit never answers: requests that equal the store's
    // zero fill must still be abandoned.
    setRetries(2);
    for (uint64_t item :
         {UnitItem::FlashPower, UnitItem::FlashMode, UnitItem::FriendlyName, UnitItem::Group}) {
        link->sent.clear();
        ASSERT_EQ(send(item, Bytes(static_cast<size_t>(itemSizeOf(item)), 0)), StatusOk);
        drain();
        EXPECT_EQ(writesOf(item), 3u) << item;
        EXPECT_EQ(changes(ItemChange::WriteConfirmed, item), 0u) << item;
        EXPECT_EQ(changes(ItemChange::WriteAbandoned, item), 1u) << item;
    }
    EXPECT_EQ(unit->getFlag(UnitAttribute::LinkQuality), 0);
}

TEST_F(ValidationRoundTest, BurstOfSendsGoesOutOnceWithTheLastValue) {
    acceptWrites(UnitItem::FlashPower);
    for (uint8_t power : {60, 61, 62}) {
        ASSERT_EQ(send(UnitItem::FlashPower, {power, 0, 0}), StatusOk);
    }
    EXPECT_EQ(worker->commandQueue.size(), 3u);
    drain();
    ASSERT_EQ(writesOf(UnitItem::FlashPower), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload,
              writeFrame(UnitItem::FlashPower, {62 | kParameterBit}));
    EXPECT_EQ(changes(ItemChange::WriteConfirmed, UnitItem::FlashPower), 1u);
}

TEST_F(ValidationRoundTest, NewWriteDuringValidationStartsTheRetriesAgain) {
    setRetries(3);
    report(UnitItem::FlashPower, {50, 0, 0});
    ASSERT_EQ(send(UnitItem::FlashPower, {60, 0, 0}), StatusOk);
    for (int turn = 0; turn < 50 && writesOf(UnitItem::FlashPower) < 2; ++turn) {
        worker->runTurn();
    }
    ASSERT_EQ(writesOf(UnitItem::FlashPower), 2u); // the first send and one resend
    ASSERT_EQ(send(UnitItem::FlashPower, {61, 0, 0}), StatusOk);
    drain();
    // The newer write gets its own first send and three resends; one outcome is reported.
    EXPECT_EQ(writesOf(UnitItem::FlashPower), 6u);
    EXPECT_EQ(link->radioFrames().back().listens(), true);
    EXPECT_EQ(changes(ItemChange::WriteAbandoned, UnitItem::FlashPower), 1u);
    EXPECT_EQ(changes(ItemChange::WriteConfirmed, UnitItem::FlashPower), 0u);
}

TEST_F(ValidationRoundTest, AWriteThatCanNoLongerGoOutIsAbandonedUnsent) {
    // The host's newest write of the item was counted, then, before its task ran (or while an
    // earlier write of the item is being validated), the host withdraws the unit's support of
    // the item (attribute i), or a bridge selection or a scan restart empties the queues.
    enum class Cause { SupportWithdrawn, Selection, Restart };
    struct Case {
        const char* when;
        Cause cause;
        int turnsBefore;
    };
    const Case cases[] = {
        {"support withdrawn before the write task", Cause::SupportWithdrawn, 0},
        {"support withdrawn during validation", Cause::SupportWithdrawn, 3},
        {"selection before the write task", Cause::Selection, 0},
        {"restart before the write task", Cause::Restart, 0},
        {"selection during validation", Cause::Selection, 3},
    };
    for (const Case& c : cases) {
        link->sent.clear();
        ui->messages.clear();
        kvIotSdk_set(handle(), UnitItem::FlashPower, 1);
        report(UnitItem::FlashPower, {50, 0, 0});
        ASSERT_EQ(send(UnitItem::FlashPower, {60, 0, 0}), StatusOk);
        for (int turn = 0; turn < c.turnsBefore; ++turn) {
            worker->runTurn();
        }
        const size_t sentBefore = writesOf(UnitItem::FlashPower);
        ASSERT_EQ(send(UnitItem::FlashPower, {61, 0, 0}), StatusOk);
        switch (c.cause) {
        case Cause::SupportWithdrawn:
            kvIotSdk_set(handle(), UnitItem::FlashPower, 0);
            break;
        case Cause::Selection:
            context->rxTxTaskHandler->handleScan(
                new TaskScan(code(ScanStep::SelectBridge), 0, 0, 0));
            EXPECT_EQ(worker->commandQueue.size(), 0u) << c.when;
            break;
        case Cause::Restart:
            context->rxTxTaskHandler->handleInit(
                new TaskInit(code(InitStep::RestartScan), 0, 0, 0));
            EXPECT_EQ(worker->commandQueue.size(), 0u) << c.when;
            break;
        }
        drain();
        EXPECT_EQ(writesOf(UnitItem::FlashPower), sentBefore) << c.when;
        EXPECT_EQ(changes(ItemChange::WriteAbandoned, UnitItem::FlashPower), 1u) << c.when;
        EXPECT_EQ(changes(ItemChange::WriteConfirmed, UnitItem::FlashPower), 0u) << c.when;
        Slot* slot = unit->slots[UnitItem::FlashPower];
        EXPECT_EQ(slot->confirmedCount.load(), slot->writeCount.load()) << c.when;
        EXPECT_TRUE(unit->validateTask->pending.empty()) << c.when;
        uint8_t out[3] = {};
        EXPECT_EQ(kvIotSdk_read(handle(), UnitItem::FlashPower, 3, out), StatusOk);
        EXPECT_EQ(out[0], 50) << c.when; // the reported value again
    }
}

TEST_F(ValidationRoundTest, OneGroupReadServesEveryChild) {
    // Flash power and lamp power validated through one summary read, as a unit that reports
    // its items in one summary does it.
    Slot* summary = unit->slots[UnitItem::Summary];
    unit->slots[UnitItem::FlashPower]->setGroup(summary);
    unit->slots[UnitItem::ModLampPower]->setGroup(summary);
    setRetries(1);
    report(UnitItem::FlashPower, {50, 0, 0});
    report(UnitItem::ModLampPower, {10, 10});
    // At each summary read: whether the lamp write still waited for its confirmation. (The
    // messages of a turn reach the host after it, so the slot is asked, not the messages.)
    Slot* lamp = unit->slots[UnitItem::ModLampPower];
    std::vector<bool> lampWaitingAtRead;
    link->onSent = [&](const SentFrame& frame) {
        if (frame.kind == Sent::RadioListen && frame.payload[4] == codeOf(UnitItem::Summary)) {
            const auto& waiting = summary->children;
            lampWaitingAtRead.push_back(std::find(waiting.begin(), waiting.end(), lamp) !=
                                        waiting.end());
            copyRequestToReport(UnitItem::ModLampPower); // lamp taken, flash power refused
        }
    };
    ui->messages.clear();
    ASSERT_EQ(send(UnitItem::FlashPower, {60, 0, 0}), StatusOk);
    ASSERT_EQ(send(UnitItem::ModLampPower, {20, 20}), StatusOk);
    drain();
    // The lamp was confirmed against the first read; flash power, resent after it, needed a
    // second one.
    EXPECT_EQ(lampWaitingAtRead, (std::vector<bool>{true, false}));
    EXPECT_EQ(changes(ItemChange::WriteConfirmed, UnitItem::ModLampPower), 1u);
    EXPECT_EQ(queriesOf(UnitItem::Summary), 2u);
    EXPECT_EQ(queriesOf(UnitItem::FlashPower), 0u);
    EXPECT_EQ(writesOf(UnitItem::FlashPower), 2u);
    EXPECT_EQ(writesOf(UnitItem::ModLampPower), 1u);
    EXPECT_EQ(changes(ItemChange::WriteAbandoned, UnitItem::FlashPower), 1u);
    EXPECT_TRUE(summary->children.empty());
}

TEST_F(ValidationRoundTest, RoundsOfTwoUnitsTakeTurns) {
    SdkFlashUnit* second =
        context->tools->createFlashUnit(0xB1, 0xB2, 0xB3, 50, 1, 0, RadioKind::SecondGeneration);
    second->setFlag(UnitItem::FlashPower, 1);
    const uint64_t secondHandle = second->handle;
    setRetries(1);
    report(UnitItem::FlashPower, {50, 0, 0});
    second->accessor->setValue(UnitItem::FlashPower, 3, Bytes{50, 0, 0}.data());
    const uint8_t value[3] = {60, 0, 0};
    ASSERT_EQ(send(UnitItem::FlashPower, {60, 0, 0}), StatusOk);
    ASSERT_EQ(kvIotSdk_send(secondHandle, UnitItem::FlashPower, 3, value), StatusOk);
    drain();
    // Frames by unit (first address byte) and kind (w write, q query).
    std::string order;
    for (const SentFrame& f : link->radioFrames()) {
        order += f.payload[1] == kAddress[0] ? 'A' : 'B';
        order += f.listens() ? 'q' : 'w';
        order += ' ';
    }
    EXPECT_EQ(order, "Aw Bw Aq Bq Aw Bw Aq Bq ");
}

} // namespace
} // namespace iotSdk::itemsTest

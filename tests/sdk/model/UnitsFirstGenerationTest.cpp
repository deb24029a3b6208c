// First-generation units: the X and Y status bytes, the letter commands, the summary query, the
// pacing table, the slot groups and the address and restart retries.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/model/SdkFlashUnitFirstGeneration.h"
#include "sdk/model/SdkFlashUnitSecondGeneration.h"
#include "sdk/runtime/ConcurrentQueue.h"
#include "support/ItemsFixture.h"

namespace iotSdk::itemsTest {
namespace {

constexpr uint8_t kRadioId = 5;
// Works out to 0x85 for radio id 5, the first byte the summary query test spells out.
constexpr uint8_t kIdByte = kRadioId | kParameterBit; // the unit's address byte
// Doubles as the expected number of address or restart frames in the retry limit test, so changing
// it moves both the setting and the expectation.
constexpr uint8_t kRetryLimit = 12;

// Gives each test a ready first-generation unit with its items switched on but no values reported.
// Tests that need the status bytes call reportStatusBytes themselves.
struct UnitsFirstGeneration : ItemsFixture {
    SdkFlashUnitFirstGeneration* first = nullptr;

    void SetUp() override {
        // Has to come first: module and context, used by the next two lines, belong to the base
        // fixture.
        ItemsFixture::SetUp();
        module->setFlag(ModuleOption::SdkMaxRetries, kRetryLimit);
        first = makeFirstGen(50);
    }

    // Builds a unit through the factory, as a scan would, then forces the state the tests rely on.
    // Each unit made here has the same address bytes and radio id, so frames of two units in one
    // test look alike, and tests clear link->sent before they count.
    SdkFlashUnitFirstGeneration* makeFirstGen(uint8_t productId) {
        SdkFlashUnit* made = context->tools->createFlashUnit(0xB1, 0xB2, 0xB3, productId, 1, 0,
                                                             RadioKind::FirstGeneration);
        // Marks each item as supported, whatever the product's own records say. Clearing such a
        // flag again is how the update sequence test removes an entry.
        for (uint64_t item = 0; item < UnitItem::Count; ++item) {
            made->setFlag(item, 1);
        }
        made->setFlag(UnitAttribute::RadioId, kRadioId);
        made->setFlag(UnitAttribute::LinkState, LinkState::Ready);
        // Yields null if the factory picked another class, which would make the first use in a
        // test crash instead of quietly testing the wrong unit.
        return dynamic_cast<SdkFlashUnitFirstGeneration*>(made);
    }

    // What the unit's letter report of "X 0x37" and "Y 0x05" leaves in its reported set, but
    // for the value of one item that is left out.
    void reportStatusBytes(SdkFlashUnit* u, uint64_t leftOut = UnitItem::Count) {
        // In X, audio on is bit 0x04, charge mode 0x20, photocell 0x02, and lamp value 1 sets
        // 0x10. Together with bit 0x01, which stays set in all cases here, that makes 0x37. In Y,
        // standby on adds 0x02 to 0x05.
        const std::map<uint64_t, Bytes> values = {
            {UnitItem::Photocell, {1, 0}},     {UnitItem::Audio, {1}},
            {UnitItem::ModLampStatus, {1, 0}}, {UnitItem::ChargeMode, {1}},
            {UnitItem::Standby, {0, 0}},       {UnitItem::AutoOff, {1, 0, 0}}};
        for (const auto& [item, value] : values) {
            if (item == leftOut) {
                continue;
            }
            u->accessor->setValue(item, value.size(), value.data());
        }
    }
};

using Encoder = int32_t (SdkFlashUnit::*)(size_t, const uint8_t*);

// One command call and the exact radio payload it must produce. The length of request is passed on
// as the size, so an empty request is a case of its own and not the same as a zero byte.
struct LetterCase {
    const char* name;
    Encoder send;
    Bytes request;
    int32_t result;
    Bytes frame; // empty: nothing is sent
};

TEST(UnitsFirstGenerationFactory, RadioKindTwoMakesAFirstGenerationUnit) {
    SdkContext* context = SdkFactory::begin();
    // The test uses its own context instead of the fixture's, so firstGenSeen starts fresh and
    // must be 1 after this single unit.
    SdkFactory::finish(context, nullptr);
    SdkFlashUnit* made = context->tools->createFlashUnit(1, 2, 3, 50, 1, 0, 2);
    EXPECT_NE(dynamic_cast<SdkFlashUnitFirstGeneration*>(made), nullptr);
    EXPECT_EQ(dynamic_cast<SdkFlashUnitSecondGeneration*>(made), nullptr);
    EXPECT_EQ(context->firstGenSeen, 1);
    EXPECT_EQ(made->pacingBaseMs, SdkFlashUnitFirstGeneration::kPacingBaseFirstGeneration);
    SdkFactory::release(context);
}

TEST_F(UnitsFirstGeneration, StatusBytesFromTheCurrentValues) {
    reportStatusBytes(first);
    EXPECT_EQ(first->packCellAudioChargeByte(), 0x37);
    EXPECT_EQ(first->packFirstGenStandbyByte(), 0x05);

    // While a host write of audio is outstanding its requested value counts.
    const Bytes off = {0};
    first->accessor->setRequest(UnitItem::Audio, off.size(), off.data());
    // Raising writeCount above confirmedCount is what makes the request outstanding. The request
    // for 0 then overrides the reported 1 and clears bit 0x04: 0x37 becomes 0x33.
    first->slots[UnitItem::Audio]->writeCount += 1;
    EXPECT_EQ(first->packCellAudioChargeByte(), 0x33);

    // The lamp's other on state, then off.
    first->slots[UnitItem::Audio]->confirmedCount =
        first->slots[UnitItem::Audio]->writeCount.load();
    // With the audio write confirmed, the reported audio value 1 counts again, so the base is 0x27
    // plus the lamp bits. Lamp 3 adds 0x08 for 0x2F, 0x11 adds 0x10 just as 1 does for 0x37, and 0
    // adds nothing.
    const std::array<std::pair<Bytes, uint8_t>, 3> lamps = {
        {{{3, 0}, 0x2F}, {{0x11, 0}, 0x37}, {{0, 0}, 0x27}}};
    for (const auto& [lamp, x] : lamps) {
        first->accessor->setValue(UnitItem::ModLampStatus, lamp.size(), lamp.data());
        EXPECT_EQ(first->packCellAudioChargeByte(), x) << int(lamp[0]);
    }
}

TEST_F(UnitsFirstGeneration, LetterCommands) {
    // Each X or Y frame differs from the reported 0x37 or 0x05 in the commanded field alone. A
    // send does not alter the reported set: the photocell cases send 0x35, yet the next lamp case
    // has bit 0x02 set again in 0x2F. Power commands send the first request byte, or 1 if there is
    // none. Head status sends twice the byte plus one: 3 gives 0x07, an empty request 1, and 0x81
    // gives 0x103, cut to 0x03.
    const LetterCase cases[] = {
        {"audio off", &SdkFlashUnit::sendAudio, {0}, StatusOk, {kIdByte, 'X', 0x33, 0x00}},
        {"audio on", &SdkFlashUnit::sendAudio, {1}, StatusOk, {kIdByte, 'X', 0x37, 0x00}},
        {"charge mode off",
         &SdkFlashUnit::sendChargeMode,
         {0},
         StatusOk,
         {kIdByte, 'X', 0x17, 0x00}},
        {"charge mode 2 is on",
         &SdkFlashUnit::sendChargeMode,
         {2},
         StatusOk,
         {kIdByte, 'X', 0x37, 0x00}},
        {"photocell off",
         &SdkFlashUnit::sendPhotocellMode,
         {0, 0},
         StatusOk,
         {kIdByte, 'X', 0x35, 0x00}},
        {"photocell, empty request",
         &SdkFlashUnit::sendPhotocellMode,
         {},
         StatusOk,
         {kIdByte, 'X', 0x35, 0x00}},
        {"lamp active",
         &SdkFlashUnit::sendModLampStatus,
         {3, 0},
         StatusOk,
         {kIdByte, 'X', 0x2F, 0x00}},
        {"lamp off",
         &SdkFlashUnit::sendModLampStatus,
         {0, 0},
         StatusOk,
         {kIdByte, 'X', 0x27, 0x00}},
        {"standby on",
         &SdkFlashUnit::sendUnitStandby,
         {1, 0},
         StatusOk,
         {kIdByte, 'Y', 0x07, 0x00}},
        {"standby off",
         &SdkFlashUnit::sendUnitStandby,
         {0, 0},
         StatusOk,
         {kIdByte, 'Y', 0x05, 0x00}},
        {"power",
         &SdkFlashUnit::sendFlashPowerFStop,
         {55, 0, 0},
         StatusOk,
         {kIdByte, 'P', 55, 0x00}},
        {"power, empty request",
         &SdkFlashUnit::sendFlashPowerFStop,
         {},
         StatusOk,
         {kIdByte, 'P', 1, 0x00}},
        {"lamp power",
         &SdkFlashUnit::sendModLampPowerFStop,
         {40, 40},
         StatusOk,
         {kIdByte, 'M', 40, 0x00}},
        {"lamp power, empty request",
         &SdkFlashUnit::sendModLampPowerFStop,
         {},
         StatusOk,
         {kIdByte, 'M', 1, 0x00}},
        {"head status",
         &SdkFlashUnit::sendHeadStatus,
         {3, 0, 0, 0, 0, 0},
         StatusOk,
         {kIdByte, 'H', 0x07, 0x00}},
        {"head status kept to a byte",
         &SdkFlashUnit::sendHeadStatus,
         {0x81},
         StatusOk,
         {kIdByte, 'H', 0x03, 0x00}},
        {"head status, empty request",
         &SdkFlashUnit::sendHeadStatus,
         {},
         StatusOk,
         {kIdByte, 'H', 1, 0x00}},
        {"name", &SdkFlashUnit::sendFriendlyName, {'A', 'B'}, StatusItemNotSupported, {}},
    };
    reportStatusBytes(first);
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        link->sent.clear();
        // The request sits in a larger buffer: bytes past its length must not count.
        std::array<uint8_t, 16> buffer;
        // For the empty power request the first buffer byte is 0xFF, so an encoder that ignored
        // the length would send 0xFF where the case expects 1.
        buffer.fill(0xFF);
        std::copy(c.request.begin(), c.request.end(), buffer.begin());
        EXPECT_EQ((first->*c.send)(c.request.size(), buffer.data()), c.result);
        if (c.frame.empty()) {
            EXPECT_TRUE(link->radioFrames().empty());
        } else {
            ASSERT_EQ(link->radioFrames().size(), 1u);
            EXPECT_EQ(link->radioFrames()[0].payload, c.frame);
            // Letter commands leave the radio without a listening phase, unlike the summary query,
            // which waits for the unit's answer.
            EXPECT_FALSE(link->radioFrames()[0].listens());
        }
    }
}

TEST_F(UnitsFirstGeneration, NothingIsSentBeforeTheStatusByteWasReported) {
    // Each case leaves one of the values a status byte is built from unreported.
    struct Case {
        const char* name;
        Encoder send;
        uint64_t missing;
    } cases[] = {
        {"audio without photocell", &SdkFlashUnit::sendAudio, UnitItem::Photocell},
        {"charge mode without audio", &SdkFlashUnit::sendChargeMode, UnitItem::Audio},
        {"photocell without lamp status", &SdkFlashUnit::sendPhotocellMode,
         UnitItem::ModLampStatus},
        {"lamp status without charge mode", &SdkFlashUnit::sendModLampStatus, UnitItem::ChargeMode},
        {"standby without standby", &SdkFlashUnit::sendUnitStandby, UnitItem::Standby},
        {"standby without auto-off", &SdkFlashUnit::sendUnitStandby, UnitItem::AutoOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new unit, because values reported for one case would remain and hide
        // the item the next one leaves out.
        SdkFlashUnitFirstGeneration* partial = makeFirstGen(50);
        reportStatusBytes(partial, c.missing);
        // An outstanding request does not stand in for a report either.
        const Bytes one = {1, 0};
        partial->accessor->setRequest(c.missing, 1, one.data());
        // Makes the request count as outstanding. Without this the case would only show that an
        // idle request is ignored.
        partial->slots[c.missing]->writeCount += 1;
        link->sent.clear();
        // The refusal comes back as a status, and the radio stays silent, so a guessed status byte
        // can't switch the unit's other settings.
        EXPECT_EQ((partial->*c.send)(one.size(), one.data()), StatusSizeDiffersProperty);
        EXPECT_TRUE(link->radioFrames().empty());
    }
}

TEST_F(UnitsFirstGeneration, ProductsWithoutALampStatus) {
    // The range has a gap: 16, 17 and 19 lack the lamp status, while 15 and 20 are checked below
    // as ordinary products. Product 18 is not covered.
    for (uint8_t product : {uint8_t{16}, uint8_t{17}, uint8_t{19}}) {
        SCOPED_TRACE(int(product));
        SdkFlashUnitFirstGeneration* lampless = makeFirstGen(product);
        EXPECT_TRUE(lampless->isProductWithoutModLampStatus());
        EXPECT_EQ(lampless->slots[UnitItem::ModLampStatus]->sendable, 0);
        reportStatusBytes(lampless);
        const Bytes lampOff = {0, 0};
        // Reports the lamp as off, so that the lamp bits in the frames below can only come from
        // the request.
        lampless->accessor->setValue(UnitItem::ModLampStatus, lampOff.size(), lampOff.data());

        link->sent.clear();
        const Bytes off = {0};
        // Switching the lamp off succeeds without a frame, so a caller can't take StatusOk as
        // proof that something was sent.
        EXPECT_EQ(lampless->sendModLampStatus(off.size(), off.data()), StatusOk);
        EXPECT_TRUE(link->radioFrames().empty());

        for (uint8_t on : {uint8_t{1}, uint8_t{3}}) {
            link->sent.clear();
            EXPECT_EQ(lampless->sendModLampStatus(1, &on), StatusOk);
            ASSERT_EQ(link->radioFrames().size(), 1u);
            const Bytes frame = link->radioFrames()[0].payload;
            ASSERT_EQ(frame.size(), 4u);
            EXPECT_EQ(frame[1], 'X');
            // Mask 0x18 picks out the two lamp bits. A request of 3 gives 0x08 on an ordinary
            // unit, but here both 1 and 3 must give 0x10, so the whole byte is 0x37 each time.
            EXPECT_EQ(frame[2] & 0x18, 0x10) << int(on);
            EXPECT_EQ(frame[2], 0x37);
        }
    }
    EXPECT_FALSE(makeFirstGen(15)->isProductWithoutModLampStatus());
    EXPECT_EQ(makeFirstGen(20)->slots[UnitItem::ModLampStatus]->sendable, 1);
}

TEST_F(UnitsFirstGeneration, QueriesOfTheSummaryAndOfTheName) {
    first->queryItem(UnitItem::Summary);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload, (Bytes{0x85, 0x47, 0x01, 0x00}));
    EXPECT_TRUE(link->radioFrames()[0].listens());

    link->sent.clear();
    // Neither query puts anything on the air for this generation. Both run before the one check,
    // so a frame from either would fail it.
    first->queryItem(UnitItem::FriendlyName);
    first->queryItem(UnitItem::EepromWrite);
    EXPECT_TRUE(link->radioFrames().empty());

    // Every other item is asked for by address, as of any unit.
    first->queryItem(UnitItem::Group);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].payload,
              (Bytes{kToUnit, 0xB1, 0xB2, 0xB3, codeOf(UnitItem::Group), kFiller}));
}

TEST_F(UnitsFirstGeneration, SlotGroupsAndUpdateSequence) {
    Slot* summary = first->slots[UnitItem::Summary];
    for (uint64_t item = 0; item < UnitItem::Count; ++item) {
        Slot* slot = first->slots[item];
        if (slot == nullptr) {
            continue;
        }
        // One summary answer covers several items, so their slots share the summary's slot as
        // group. The items excluded here, and those above 14, stay in a group of their own. The
        // summary passes either way, since its own slot is the expected value.
        const bool grouped = item <= 14 && item != UnitItem::FlashMode &&
                             item != UnitItem::FriendlyName && item != UnitItem::Group &&
                             item != UnitItem::ModLampPercentage && item != UnitItem::RadioStatus;
        EXPECT_EQ(slot->group, grouped ? summary : slot) << item;
    }

    // Grouped items add no reads of their own, which leaves the summary and the unit's group. The
    // call rebuilds the list from the current flags, so clearing a flag takes effect at the next
    // build.
    EXPECT_EQ(*first->buildConfigUpdateSequence(),
              (std::vector<Task*>{first->updateTasks[UnitItem::Summary],
                                  first->updateTasks[UnitItem::Group]}));
    first->setFlag(UnitItem::Summary, 0);
    EXPECT_EQ(*first->buildConfigUpdateSequence(),
              (std::vector<Task*>{first->updateTasks[UnitItem::Group]}));
    first->setFlag(UnitItem::Group, 0);
    EXPECT_TRUE(first->buildConfigUpdateSequence()->empty());
}

TEST_F(UnitsFirstGeneration, PacingGapsOfTheFirstGenerationTable) {
    context->timing.pacingScale = 1;
    const TimePoint now = clockNow();
    first->startCreationPacing(now);
    // Creation uses the base times without a random draw, so exact equality holds here while the
    // other starts are only checked for a range.
    EXPECT_EQ(first->readGap, millis(600));
    EXPECT_EQ(first->writeGap, millis(600));
    struct Case {
        void (*start)(SdkFlashUnit*, TimePoint);
        long long readBase, writeBase;
    } cases[] = {
        {[](SdkFlashUnit* u, TimePoint t) { u->startReadPacing(t); }, 600, 600},
        {[](SdkFlashUnit* u, TimePoint t) { u->startWritePacing(t); }, 1200, 600},
        {[](SdkFlashUnit* u, TimePoint t) { u->startStandbyPacing(t); }, 1200, 600},
    };
    for (const Case& c : cases) {
        // A gap is drawn between half and one and a half times its base: 300 to 900 ms for 600,
        // and 600 to 1800 ms for 1200. Repeated draws give a value outside the range a chance to
        // show up.
        for (int draw = 0; draw < 50; ++draw) {
            c.start(first, now);
            EXPECT_EQ(first->pacingStart, now);
            EXPECT_GE(first->readGap, millis(c.readBase / 2));
            EXPECT_LE(first->readGap, millis(c.readBase * 3 / 2));
            EXPECT_GE(first->writeGap, millis(c.writeBase / 2));
            EXPECT_LE(first->writeGap, millis(c.writeBase * 3 / 2));
        }
    }
}

// ---- Address and restart retries ----

struct RetryCase {
    const char* name;
    uint8_t pending, failed;
    Bytes frame; // the command's radio payload
};

// The address command carries the new radio id as twice the id plus one, so id 5 is sent as 11.
// Both frames start with the unit's address bytes, not its id byte, which keeps them apart from
// the summary query that also contains 0x47.
const RetryCase kRetryCases[] = {
    {"address",
     LinkState::AddressPending,
     LinkState::AddressFailed,
     {kToUnit, 0xB1, 0xB2, 0xB3, 0x61, kRadioId * 2 + 1, 0x00}},
    {"restart",
     LinkState::RestartPending,
     LinkState::RestartFailed,
     {kToUnit, 0xB1, 0xB2, 0xB3, 0x47, 0x40, 0x00}},
};

// Counts exact payload matches and ignores everything else, since retries and summary queries are
// mixed in the same recording.
size_t framesEqual(const RecordingLink* link, const Bytes& payload) {
    size_t n = 0;
    for (const SentFrame& f : link->radioFrames()) {
        n += f.payload == payload ? 1 : 0;
    }
    return n;
}

TEST_F(UnitsFirstGeneration, RetryDecisionsWaitTheIntervalOnTheMonotonicClock) {
    context->timing.pacingScale = 1;
    first->setFlag(UnitAttribute::LinkState, LinkState::AddressPending);
    // Just created: the interval has not passed yet.
    const TimePoint created = first->lastRetryTime;
    EXPECT_LE(created, clockNow());
    first->queryItem(UnitItem::Summary);
    EXPECT_TRUE(worker->commandQueue.size() == 0u);
    // A poll that comes too early must not move the start time. Otherwise frequent polling would
    // put the retry off for ever.
    EXPECT_EQ(first->lastRetryTime, created);

    first->lastRetryTime = clockNow() - millis(2400);
    first->queryItem(UnitItem::Summary);
    EXPECT_TRUE(worker->commandQueue.size() == 0u);

    const TimePoint before = clockNow();
    // At scale 1 a wait of 2400 ms was too short and 2501 ms is enough. The time is taken
    // beforehand so that the check below can tell the decision's own time from this one set in the
    // past.
    first->lastRetryTime = before - millis(2501);
    first->queryItem(UnitItem::Summary);
    EXPECT_EQ(worker->commandQueue.size(), 1u);
    // The decision's time is the next one's start.
    EXPECT_GE(first->lastRetryTime, before);
    EXPECT_LE(first->lastRetryTime, clockNow());

    // The scale stretches the interval like the pacing gaps.
    context->timing.pacingScale = 2;
    // The command queued above has to leave the queue first, or the size check below could not
    // show that nothing new was added.
    drain();
    // 4900 ms would be plenty at scale 1 but is still too short at scale 2.
    first->lastRetryTime = clockNow() - millis(4900);
    first->queryItem(UnitItem::Summary);
    EXPECT_TRUE(worker->commandQueue.size() == 0u);
}

TEST_F(UnitsFirstGeneration, RetriesStopAtTheLimitWithTheFailedState) {
    for (const RetryCase& c : kRetryCases) {
        SCOPED_TRACE(c.name);
        // A new unit for each case starts with no retries used, so the second case gets the full
        // limit again.
        SdkFlashUnitFirstGeneration* silent = makeFirstGen(50);
        silent->setFlag(UnitAttribute::LinkState, c.pending);
        link->sent.clear();
        // Scale 0: every poll may take a decision. The unit never answers.
        for (int poll = 0; poll < 40; ++poll) {
            // Puts the last decision strictly in the past, so the outcome does not depend on
            // whether the clock moves on between two polls.
            silent->lastRetryTime = clockNow() - millis(1);
            silent->queryItem(UnitItem::Summary);
            // A second poll before the write went out queues nothing more.
            silent->lastRetryTime = clockNow() - millis(1);
            silent->queryItem(UnitItem::Summary);
            EXPECT_LE(worker->commandQueue.size(), 1u);
            drain();
        }
        // There are 40 rounds against a limit of 12, so the later rounds show that the count stays
        // put once the failed state is reached.
        EXPECT_EQ(framesEqual(link, c.frame), kRetryLimit);
        EXPECT_EQ(silent->getFlag(UnitAttribute::LinkState), c.failed);
        // The summary was asked for on every poll all the same.
        EXPECT_EQ(framesEqual(link, {kIdByte, 0x47, 0x01, 0x00}), 80u);
    }
    // Ready units and failed ones are left alone.
    for (uint8_t state : {LinkState::Ready, LinkState::AddressFailed, LinkState::NoFreeRadioId}) {
        first->setFlag(UnitAttribute::LinkState, state);
        // Ten seconds is far beyond the interval, so an empty queue is due to the state and not to
        // the waiting time.
        first->lastRetryTime = clockNow() - millis(10000);
        first->queryItem(UnitItem::Summary);
        EXPECT_TRUE(worker->commandQueue.size() == 0u) << int(state);
    }
}

} // namespace
} // namespace iotSdk::itemsTest

/*
 * Checks double dispatch from slots to a HandlableConfig visitor, and the state a newly built slot
 * starts with. Both tests walk the kKinds table, which holds a factory, an item id and an
 * operation number per concrete slot class. The first test passes a fresh RecordingVisitor to
 * accept() and reads back what was recorded, the second inspects the slot's fields directly. A new
 * slot class needs a row in the table, and a new visitor operation needs a number of its own in
 * the recorder, or it goes unchecked here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sdk/base/TaskInit.h"
#include "sdk/model/HandlableConfig.h"
#include "sdk/model/SlotAddress.h"
#include "sdk/model/SlotAudio.h"
#include "sdk/model/SlotAutoOff.h"
#include "sdk/model/SlotChargeMode.h"
#include "sdk/model/SlotFlashMode.h"
#include "sdk/model/SlotFlashPowerFStop.h"
#include "sdk/model/SlotFriendlyName.h"
#include "sdk/model/SlotGroup.h"
#include "sdk/model/SlotHeadStatus.h"
#include "sdk/model/SlotLock.h"
#include "sdk/model/SlotModLampPowerFStop.h"
#include "sdk/model/SlotModLampPowerPercentage.h"
#include "sdk/model/SlotModLampStatus.h"
#include "sdk/model/SlotPhotocellMode.h"
#include "sdk/model/SlotRestart.h"
#include "sdk/model/SlotStats.h"
#include "sdk/model/SlotSummary.h"
#include "sdk/model/SlotTarvexStatus.h"
#include "sdk/model/SlotUnitStandby.h"

namespace iotSdk {
namespace {

// Records which operation ran (by its place in the visitor, 1-21) with its arguments.
class RecordingVisitor final : public HandlableConfig {
public:
    // Holds plain pointers that are compared by identity and own nothing, so a Call is only good
    // while the slot and task of its test are alive.
    struct Call {
        int operation;
        Task* task;
        Slot* slot;
    };

    void handleUnitStandby(Task* t, SlotUnitStandby* s) override { note(1, t, s); }
    // The two reserved operations take a plain Slot. No row of kKinds expects 2 or 13, so a slot
    // class routed to either one fails the operation check.
    void handleReservedA(Task* t, Slot* s) override { note(2, t, s); }
    void handleSummary(Task* t, SlotSummary* s) override { note(3, t, s); }
    void handleStats(Task* t, SlotStats* s) override { note(4, t, s); }
    void handlePhotocellMode(Task* t, SlotPhotocellMode* s) override { note(5, t, s); }
    void handleLock(Task* t, SlotLock* s) override { note(6, t, s); }
    void handleModLampPowerPercentage(Task* t, SlotModLampPowerPercentage* s) override {
        note(7, t, s);
    }
    void handleModLampPowerFStop(Task* t, SlotModLampPowerFStop* s) override { note(8, t, s); }
    void handleModLampStatus(Task* t, SlotModLampStatus* s) override { note(9, t, s); }
    void handleAddress(Task* t, SlotAddress* s) override { note(10, t, s); }
    void handleAutoOff(Task* t, SlotAutoOff* s) override { note(11, t, s); }
    void handleHeadStatus(Task* t, SlotHeadStatus* s) override { note(12, t, s); }
    void handleReservedB(Task* t, Slot* s) override { note(13, t, s); }
    void handleRestart(Task* t, SlotRestart* s) override { note(14, t, s); }
    void handleGroup(Task* t, SlotGroup* s) override { note(15, t, s); }
    void handleFriendlyName(Task* t, SlotFriendlyName* s) override { note(16, t, s); }
    void handleFlashPowerFStop(Task* t, SlotFlashPowerFStop* s) override { note(17, t, s); }
    void handleTarvexStatus(Task* t, SlotTarvexStatus* s) override { note(18, t, s); }
    void handleFlashMode(Task* t, SlotFlashMode* s) override { note(19, t, s); }
    void handleChargeMode(Task* t, SlotChargeMode* s) override { note(20, t, s); }
    void handleAudio(Task* t, SlotAudio* s) override { note(21, t, s); }

    std::vector<Call> calls;

private:
    // Each typed slot pointer converts to its Slot base here, so one vector serves all overloads
    // and the result can be compared with the base pointer the test holds.
    void note(int operation, Task* task, Slot* slot) { calls.push_back({operation, task, slot}); }
};

struct KindCase {
    const char* name;
    // Returns a newly allocated slot that the caller must own; both tests put it straight into a
    // unique_ptr. The argument becomes the slot's lock, except for SlotLock, whose factory ignores
    // it.
    std::function<Slot*(Slot* lock)> make;
    int32_t itemId;
    int operation;
};

// Item ids and operation numbers are two separate numberings: SlotAudio is item 0 but operation
// 21. The id -1 marks SlotLock, which belongs to no item, and the second test also takes it to
// mean that no lock is expected.
const KindCase kKinds[] = {
    {"SlotAudio", [](Slot* l) { return new SlotAudio(l); }, 0, 21},
    {"SlotChargeMode", [](Slot* l) { return new SlotChargeMode(l); }, 1, 20},
    {"SlotFlashMode", [](Slot* l) { return new SlotFlashMode(l); }, 2, 19},
    {"SlotFlashPowerFStop", [](Slot* l) { return new SlotFlashPowerFStop(l); }, 3, 17},
    {"SlotFriendlyName", [](Slot* l) { return new SlotFriendlyName(l); }, 4, 16},
    {"SlotGroup", [](Slot* l) { return new SlotGroup(l); }, 5, 15},
    {"SlotHeadStatus", [](Slot* l) { return new SlotHeadStatus(l); }, 6, 12},
    {"SlotModLampPowerFStop", [](Slot* l) { return new SlotModLampPowerFStop(l); }, 7, 8},
    {"SlotModLampPowerPercentage", [](Slot* l) { return new SlotModLampPowerPercentage(l); }, 8, 7},
    {"SlotModLampStatus", [](Slot* l) { return new SlotModLampStatus(l); }, 9, 9},
    {"SlotPhotocellMode", [](Slot* l) { return new SlotPhotocellMode(l); }, 10, 5},
    {"SlotUnitStandby", [](Slot* l) { return new SlotUnitStandby(l); }, 11, 1},
    {"SlotTarvexStatus", [](Slot* l) { return new SlotTarvexStatus(l); }, 12, 18},
    {"SlotStats", [](Slot* l) { return new SlotStats(l); }, 13, 4},
    {"SlotAutoOff", [](Slot* l) { return new SlotAutoOff(l); }, 14, 11},
    {"SlotSummary", [](Slot* l) { return new SlotSummary(l); }, 18, 3},
    {"SlotAddress", [](Slot* l) { return new SlotAddress(l); }, 21, 10},
    {"SlotRestart", [](Slot* l) { return new SlotRestart(l); }, 22, 14},
    {"SlotLock", [](Slot*) { return new SlotLock(); }, -1, 6},
};

TEST(SlotsDispatchTest, EachKindCallsItsOwnOperationOnce) {
    // Declared before the loop so that it outlives the slots that point to it; each slot is
    // destroyed at the end of its own pass.
    SlotLock lock;
    TaskInit task(0, 0, 0, 0);
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Slot> slot(kind.make(&lock));
        RecordingVisitor visitor;
        slot->accept(&visitor, &task);
        // Stops the test here if the count is wrong, because the checks below index the first
        // call. With no call recorded that would read past the end of the vector.
        ASSERT_EQ(visitor.calls.size(), 1u);
        EXPECT_EQ(visitor.calls[0].operation, kind.operation);
        EXPECT_EQ(visitor.calls[0].task, &task);
        EXPECT_EQ(visitor.calls[0].slot, slot.get());
    }
}

TEST(SlotsDispatchTest, FreshSlotsHaveNothingOutstanding) {
    SlotLock lock;
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Slot> slot(kind.make(&lock));
        EXPECT_EQ(slot->itemId, kind.itemId);
        // Slots of an item keep exactly the lock they were given, while the lock slot itself has
        // none.
        EXPECT_EQ(slot->lock, kind.itemId < 0 ? nullptr : &lock);
        EXPECT_EQ(slot->sendable, 1);
        // Written, requested and confirmed counts all start at zero. The unit tests mark a write
        // as outstanding by raising writeCount above confirmedCount, so equal counts mean nothing
        // is waiting.
        EXPECT_EQ(slot->writeCount.load(), 0u);
        EXPECT_EQ(slot->requestedCount, 0u);
        EXPECT_EQ(slot->confirmedCount.load(), 0u);
        EXPECT_EQ(slot->retries, 0u);
        // A slot starts as the only member of its own group, so group is never null on a fresh
        // slot. Units may later point it at another slot.
        EXPECT_EQ(slot->group, slot.get());
        EXPECT_TRUE(slot->children.empty());
        EXPECT_EQ(slot->round, 0u);
        EXPECT_EQ(slot->writeRound, 0u);
        EXPECT_EQ(slot->validationState, 0u);
    }
}

} // namespace
} // namespace iotSdk

// The radio side's task handler: initialise steps, bridge registration and connection, triggers,
// status polls, the periodic scan steps, item tasks, and which tasks it deletes.
#include <string>

#include "korvane/kvIotSdk.h"
#include "platform/WinLibrary.h"
#include "platform/WinVersion.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskInsert.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/TaskStatus.h"
#include "sdk/base/TaskTrigger.h"
#include "sdk/model/Slot.h"
#include "sdk/transport/BridgeProperty.h"
#include "sdk/transport/SdkBridgeDeviceBle.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "support/RoadFixture.h"
#include "support/fakeble/FakeBleAccess.h"
#include "wire/BridgeCommand.h"

namespace iotSdk::roadTest {
namespace {

// Expected radio frames in the tests below spell out these three bytes in this order straight
// after kToUnit, so a new address here means editing those literals as well.
const Bytes kAddress = {0xA1, 0xA2, 0xA3};

// Gives the first byte of a property, or 0xEE when the call fails or the property is empty. A
// missing property then fails a comparison with 199, 77, 1 or 0 instead of being read through a
// null pointer. Wider values are seen only through byte 0.
uint8_t propertyOf(SdkBridgeDevice* bridge, uint32_t id) {
    size_t size = 0;
    uint8_t* data = nullptr;
    return bridge->getProperty(id, &size, &data) == 0 && size > 0 ? data[0] : 0xEE;
}

// Tasks are handed straight to the handler with no worker turn in between, so each effect can be
// read from the link, the host messages or the worker's queues as soon as the call returns.
struct RoadHandler : RoadFixture {
    RecordingLink* bleLink = nullptr;

    void SetUp() override {
        // The base set-up comes first because context and module are both used on the next lines.
        RoadFixture::SetUp();
        bleLink = new RecordingLink(context, 1);
        module->interfaces[1] = bleLink;
    }

    SdkBridgeDevice* usbBridge() const {
        // Takes the first map entry, which is enough while a test plugs in one bridge. An empty
        // map gives null, so callers check before they read a property.
        return context->usbBridges.empty() ? nullptr : context->usbBridges.begin()->second;
    }
    // Reduces each sent frame to one byte so that an order of commands can be compared as a whole.
    // A frame {0x00, 0x13} becomes 0x13, and a Configure entry, which is not read for bytes,
    // becomes the marker 0xCF. at(1) throws on any other frame shorter than two bytes.
    Bytes commandsSent() const {
        Bytes codes;
        for (const SentFrame& f : link->sent) {
            codes.push_back(f.kind == Sent::Configure ? 0xCF : f.bytes.at(1));
        }
        return codes;
    }
};

// ---- Initialise steps ----

TEST_F(RoadHandler, StartTellsTheHost) {
    handler->handleInit(new TaskInit(code(InitStep::Start), 0, 0, 0));
    EXPECT_EQ(ui->messages, (std::vector<HostMessage>{{4, 9, 0, 0, 0, 0}}));
}

TEST_F(RoadHandler, ConnectingTheUsbBridge) {
    handler->handleInit(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    EXPECT_TRUE(ui->messages.empty()); // no bridge plugged in
    link->bridgePresent = true;
    handler->handleInit(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    SdkBridgeDevice* bridge = usbBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(propertyOf(bridge, BridgeProperty::ProductId), 199);
    // The third field carries the handle the host later passes back to select this bridge. The
    // fourth is 0 for a USB bridge, where the BLE registration test expects 1.
    EXPECT_EQ(ui->messages, (std::vector<HostMessage>{{6, 5, handleOf(bridge), 0, 0, 0}}));
}

TEST_F(RoadHandler, RestartingTheScan) {
    // SetUp does not run again between the two passes, so the second starts with the bridge that
    // the first pass's restart connected.
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "bridge plugged in" : "no bridge");
        link->bridgePresent = true;
        handler->handleInit(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
        SdkBridgeDevice* before = usbBridge();
        module->currentBridge = before;
        // Leaves something in the queue, as otherwise the size check after the restart would hold
        // even if nothing had been emptied.
        worker->pushCommand(new TaskStatus(code(StatusKind::PollStatus), 0, 0, 0, 0));
        ui->messages.clear();
        bleLink->linkTasks.clear();
        link->bridgePresent = present;

        handler->handleInit(new TaskInit(code(InitStep::RestartScan), 0, 0, 0));
        EXPECT_EQ(module->currentBridge, nullptr);
        EXPECT_EQ(worker->commandQueue.size(), 0u);
        // The BLE library is told in every case; the USB map holds only the new connection.
        EXPECT_EQ(bleLink->linkTasks,
                  (std::vector<std::pair<uint32_t, uint32_t>>{{4, code(InitStep::RestartScan)}}));
        if (present) {
            ASSERT_NE(usbBridge(), nullptr);
            // The old pointer is only compared and not read through, because the map no longer
            // holds that bridge after the restart.
            EXPECT_NE(usbBridge(), before);
            EXPECT_EQ(ui->messages,
                      (std::vector<HostMessage>{{6, 5, handleOf(usbBridge()), 0, 0, 0}}));
        } else {
            EXPECT_EQ(usbBridge(), nullptr);
            EXPECT_TRUE(ui->messages.empty());
        }
    }
}

TEST_F(RoadHandler, FirstContactPutsAUnitWithoutAGroupInGroupFour) {
    SdkFlashUnit* silent = discover(kAddress, kSecondGenProduct);
    SdkFlashUnit* grouped = discover({0xB1, 0xB2, 0xB3}, kSecondGenProduct);
    // Group 2 has to be reported before the first contact runs, so that the step finds a group to
    // leave alone.
    decode(report({0xB1, 0xB2, 0xB3}, {codeOf(UnitItem::Group), P(2)}));
    // The unit's own task stays with the unit and can run again.
    for (int run = 0; run < 2; ++run) {
        handler->handleInit(silent->initTask);
        handler->handleInit(grouped->initTask);
    }
    // Both runs give the same result: the silent unit ends in group 4, and the reported group 2 is
    // not overwritten.
    EXPECT_EQ(reported(silent, UnitItem::Group), (Bytes{4}));
    EXPECT_EQ(reported(grouped, UnitItem::Group), (Bytes{2}));
    EXPECT_EQ(silent->initTask->subtype, code(InitStep::UnitFirstContact));
    // Without a unit, or with a handle no unit of this instance has: nothing.
    int notAUnit = 0;
    // The last two values are not zero, so a null check alone would let them through. A cast to a
    // unit pointer would then read unrelated memory, which is why the handle has to be looked up
    // among the known units.
    for (int64_t d :
         {int64_t{0}, Task::fromPointer(&notAUnit), static_cast<int64_t>(context->sdkHandle)}) {
        handler->handleInit(new TaskInit(code(InitStep::UnitFirstContact), 0, 0, d));
    }
}

TEST_F(RoadHandler, OtherInitStepsAndInsertsAreDeletedWithoutEffect) {
    handler->handleInit(new TaskInit(code(InitStep::DisconnectBridge), 0, 0, 0));
    handler->handleInit(new TaskInit(99, 0, 0, 0));
    handler->handleInsert(new TaskInsert(code(InsertKind::UnitFound), 0, 0, 0, 0));
    handler->handleInsert(new TaskInsert(code(InsertKind::BridgeAvailable), 1, 0, 0, 0));
    handler->handleStatus(new TaskStatus(code(StatusKind::BridgeStatus), 0, 0, 0, 0));
    handler->handleScan(new TaskScan(code(ScanStep::ConnectRequest), 0, 0));
    handler->handleScan(new TaskScan(42, 0, 0));
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(link->sent.empty());
}

// ---- Triggers and status ----

TEST_F(RoadHandler, Triggers) {
    SdkFlashUnit* unit = discover(kAddress, kSecondGenProduct);
    int notAUnit = 0;
    // A single-unit trigger without a unit does nothing, not even hold the line.
    for (int64_t d :
         {int64_t{0}, Task::fromPointer(&notAUnit), static_cast<int64_t>(context->sdkHandle)}) {
        handler->handleTrigger(new TaskTrigger(0, 0, 0, d));
        EXPECT_TRUE(link->sent.empty());
        EXPECT_EQ(worker->exchange.hold(), millis(0));
    }
    handler->handleTrigger(new TaskTrigger(0, 0, 0, handleOf(unit)));
    // After each ignored trigger the hold was 0, so these 20 ms come from this trigger alone.
    EXPECT_EQ(worker->exchange.hold(), millis(20));
    EXPECT_EQ(worker->exchange.exchangeClosed(), 1u);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    // The header, encryption byte, direction and address are followed by item code 15 and the
    // value 0. The item query further down has the same layout with code 3 and a filler as its
    // last byte.
    EXPECT_EQ(link->radioFrames()[0].bytes, (Bytes{0x00, 0x03, RecordingLink::kEncryption, kToUnit,
                                                   0xA1, 0xA2, 0xA3, codeOf(15), 0x00}));
    link->sent.clear();
    // A group mask goes to the bridge's trigger command; the unit in d plays no part.
    handler->handleTrigger(new TaskTrigger(0, 3, 7, handleOf(unit)));
    EXPECT_TRUE(link->radioFrames().empty());
    // Looks for the group trigger anywhere among the control frames, so other control frames may
    // go out with it without failing the test.
    bool groupTrigger = false;
    for (const SentFrame& f : link->controlFrames()) {
        groupTrigger = groupTrigger || f.bytes == Bytes{0x00, 0x06, 0x02, 0xFF, 0x00};
    }
    EXPECT_TRUE(groupTrigger);
}

TEST_F(RoadHandler, APollStatusAsksTheBridge) {
    handler->handleStatus(new TaskStatus(code(StatusKind::PollStatus), 0, 0, 0, 0));
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0].kind, Sent::ControlListen);
    // The second byte, 0x13, is the status command that commandsSent() also shows in the selection
    // test.
    EXPECT_EQ(link->sent[0].bytes, (Bytes{0x00, 0x13}));
}

// ---- Bridge selection and connection ----

TEST_F(RoadHandler, SelectingTheUsbBridgeConnectsItAndStartsTheScan) {
    link->bridgePresent = true;
    // The bridge must be connected and registered before it can be selected, since the selection
    // step carries only its handle.
    handler->handleInit(new TaskInit(code(InitStep::ConnectUsbBridge), 0, 0, 0));
    SdkBridgeDevice* bridge = usbBridge();
    ASSERT_NE(bridge, nullptr);
    worker->pushCommand(new TaskStatus(code(StatusKind::PollStatus), 0, 0, 0, 0));
    // Moves the task past its first broadcast, so that the later check on this subtype proves the
    // selection set it back.
    worker->scanTasks[1]->subtype = code(ScanStep::SecondScanBroadcast);
    // Must be set before the selection, because the channel configuration goes out during that
    // step.
    module->setFlag(ModuleOption::SdkScanChannel, 2);
    ui->messages.clear();
    link->sent.clear();

    handler->handleScan(new TaskScan(code(ScanStep::SelectBridge), 0, 0, handleOf(bridge)));
    EXPECT_EQ(module->currentBridge, bridge);
    EXPECT_EQ(worker->commandQueue.size(), 0u); // reset first
    EXPECT_EQ(propertyOf(bridge, BridgeProperty::Connected), 1);
    // Setup, identity and status, then the channel; Scanning comes after.
    const Bytes commands = commandsSent();
    ASSERT_GE(commands.size(), 4u);
    // Only the last four commands are compared, which leaves room for others before them while
    // fixing the order of these.
    EXPECT_EQ(Bytes(commands.end() - 4, commands.end()), (Bytes{0x49, 0xFA, 0x13, 0xCF}));
    EXPECT_EQ(module->rfChannelB, 60);
    EXPECT_EQ(module->radioMode, 1);
    EXPECT_EQ(ui->messages, (std::vector<HostMessage>{{4, 12, 0, 0, 0, 0}}));
    EXPECT_EQ(worker->scanTasks[1]->subtype, code(ScanStep::FirstScanBroadcast));
    EXPECT_EQ(worker->scanTasks[4]->subtype, code(ScanStep::FirstScanBroadcast));
    // The queue holds pointers to the worker's own lists, not copies, and the list at index 1
    // comes before the one at index 0.
    EXPECT_EQ(worker->periodicQueue.lists,
              (std::vector<std::vector<Task*>*>{&worker->scanLists[1], &worker->scanLists[0]}));
}

TEST_F(RoadHandler, SelectionWithoutAKnownBridgeOnlyResets) {
    int notABridge = 0;
    for (int64_t c : {int64_t{0}, Task::fromPointer(&notABridge)}) {
        worker->pushCommand(new TaskStatus(code(StatusKind::PollStatus), 0, 0, 0, 0));
        handler->handleScan(new TaskScan(code(ScanStep::SelectBridge), 0, 0, c));
        // The pending poll is dropped even though the handle leads to no bridge, so a useless
        // selection still costs the queued commands.
        EXPECT_EQ(worker->commandQueue.size(), 0u);
    }
    EXPECT_EQ(module->currentBridge, nullptr);
    EXPECT_TRUE(link->sent.empty());
    EXPECT_EQ(link->closes, 0);
    // Nor does a connected step without a current bridge do anything.
    handler->handleScan(new TaskScan(code(ScanStep::BridgeConnected), 0, 0));
    EXPECT_TRUE(link->sent.empty());
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(worker->periodicQueue.lists.empty());
}

// ---- Periodic scan steps ----

TEST_F(RoadHandler, TheFirstScanBroadcastWaitsLongThenTheFollowingOnesShort) {
    // Only the timing at index 1 is changed. Task 4 uses it and holds 700 ms, then 300 and 300;
    // task 1 uses index 0 and keeps 1500 ms, then 250 and 250. Mixing up the two lists would show
    // at once.
    context->timing.scanWaitMs[1] = 700;
    context->timing.scanFollowMs[1] = 300;
    for (size_t index : {size_t{1}, size_t{4}}) {
        TaskScan* task = worker->scanTasks[index];
        const uint8_t list = index == 1 ? 0 : 1;
        SCOPED_TRACE(index);
        task->subtype = code(ScanStep::FirstScanBroadcast);
        handler->handleScan(task);
        EXPECT_EQ(worker->exchange.hold(), millis(index == 1 ? 1500 : 700));
        EXPECT_EQ(task->subtype, code(ScanStep::SecondScanBroadcast));
        for (int visit = 0; visit < 2; ++visit) {
            handler->handleScan(task);
            EXPECT_EQ(worker->exchange.hold(), millis(index == 1 ? 250 : 300));
            EXPECT_EQ(worker->exchange.awaitedCommand(), 19);
            EXPECT_EQ(task->subtype, code(ScanStep::SecondScanBroadcast));
        }
        const auto radio = link->radioFrames();
        // One first broadcast and two following visits make three radio frames. The parameter
        // changes from A in the first to B in the last.
        ASSERT_EQ(radio.size(), 3u);
        EXPECT_EQ(radio[0].kind, Sent::RadioListen);
        EXPECT_EQ(radio[0].bytes.back(), kScanParameterA);
        EXPECT_EQ(radio[2].bytes.back(), kScanParameterB);
        EXPECT_EQ(link->controlFrames()[0].bytes.back(), list == 1 ? 56 : 48);
        link->sent.clear();
    }
    // The broadcast tasks stay; status broadcasts run every time.
    handler->handleScan(worker->scanTasks[0]);
    handler->handleScan(worker->scanTasks[2]);
    // The loop cleared the link after each pass, so these two frames are one from each status
    // task.
    EXPECT_EQ(link->radioFrames().size(), 2u);
    EXPECT_EQ(worker->scanTasks[0]->subtype, code(ScanStep::BroadcastStatusAndRewrite));
}

TEST_F(RoadHandler, ScanTasksWithoutAModuleAreDeleted) {
    // Keep ASSERT macros out of the stretch up to the restoring line: an early return there would
    // leave the context without its module when the fixture is torn down.
    SdkTarvexModule* saved = context->module;
    context->module = nullptr;
    handler->handleScan(new TaskScan(code(ScanStep::BridgeConnected), 0, 0));
    handler->handleScan(new TaskScan(code(ScanStep::BroadcastStatus), 0, 0));
    context->module = saved;
    EXPECT_TRUE(link->sent.empty());
}

// ---- Item tasks ----

TEST_F(RoadHandler, AWriteAlreadyOvertakenIsDropped) {
    SdkFlashUnit* unit = discover(kAddress, kSecondGenProduct);
    Slot* slot = unit->slots[UnitItem::Audio];
    const uint8_t value = 1;
    unit->setRequest(UnitItem::Audio, 1, &value);
    // A write is dropped only when it is validated and its count is no longer ahead. Counts 3 and
    // 3 with validation send nothing, 4 against 3 is sent, and 5 against 5 is sent because
    // validation is off.
    struct Case {
        const char* name;
        uint32_t writes;
        uint32_t registered;
        uint8_t validate;
        bool sent;
    } cases[] = {
        {"latest write already registered", 3, 3, 1, false},
        {"a newer write", 4, 3, 1, true},
        {"unvalidated", 5, 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counters are set by hand on every pass, so a case does not depend on what
        // setRequest or the previous write left in them.
        slot->writeCount = c.writes;
        slot->requestedCount = c.registered;
        link->sent.clear();
        handler->handleConfigWrite(new TaskConfigWrite(unit, slot->lock, slot, c.validate));
        EXPECT_EQ(!link->radioFrames().empty(), c.sent);
    }
    // A task without unit, lock or slot must be accepted too; the test passes here by getting to
    // its end.
    handler->handleConfigWrite(new TaskConfigWrite(nullptr, nullptr, nullptr, 1));
}

TEST_F(RoadHandler, AReceivedFrameIsDecodedAndDeleted) {
    // The frame starts with 0xFA, the identity command of the selection test. The last four bytes
    // all differ, so reading flag 48 from a wrong offset gives something other than 4.
    const uint8_t bytes[7] = {0xFA, 0, 0, 1, 2, 3, 4};
    handler->handleConfigReceive(new TaskConfigReceive(7, bytes));
    EXPECT_EQ(module->getFlag(48), 4);
    EXPECT_EQ(module->getFlag(51), 1);
}

TEST_F(RoadHandler, AnUpdateQueriesItsItemAndStays) {
    SdkFlashUnit* unit = discover(kAddress, kSecondGenProduct);
    link->sent.clear();
    handler->handleConfigUpdate(unit->updateTasks[UnitItem::FlashPower]);
    ASSERT_EQ(link->radioFrames().size(), 1u);
    EXPECT_EQ(link->radioFrames()[0].bytes, (Bytes{0x00, 0x03, RecordingLink::kEncryption, kToUnit,
                                                   0xA1, 0xA2, 0xA3, codeOf(3), kFiller}));
    // The exchange remembers both the unit and the command it waits for, here the queried item's
    // code 3.
    EXPECT_EQ(worker->exchange.awaitedUnit(), unit);
    EXPECT_EQ(worker->exchange.awaitedCommand(), 3);
    // Reading the task after the call relies on the handler leaving it alive, since it belongs to
    // the unit's own table.
    EXPECT_EQ(unit->updateTasks[UnitItem::FlashPower]->commandIndex, 3);
}

// ---- BLE hand-backs through a loaded library ----

struct RoadBleHandBacks : RoadFixture {
    fakeBle::Record* record = nullptr;
    SdkTarvexInterfaceBleWindows* ble = nullptr;

    void SetUp() override {
        RoadFixture::SetUp();
        // The Windows version and the directory are set before open(), which loads the library
        // that the lines below look up by its Windows 10 name.
        win::setSimulatedWindowsVersion(10, 0);
        win::setLibraryDirectory(KV_FAKE_BLE_DIR);
        ble = new SdkTarvexInterfaceBleWindows(context);
        module->interfaces[1] = ble;
        const std::string name = fakeBle::win10Name();
        // The library may still be loaded from an earlier test and hold that test's calls. If it
        // is not loaded there is no record, and nothing to clear.
        if (fakeBle::Record* before =
                fakeBle::recordOf(fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, name))) {
            before->clear();
        }
        ASSERT_EQ(ble->open(), 0);
        // Looked up again after open(), because the earlier lookup may have come before the
        // library was loaded.
        record = fakeBle::recordOf(fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, name));
        ASSERT_NE(record, nullptr);
        // Calls made while opening are dropped, so the tests can count from zero.
        record->tasks.clear();
    }
    void TearDown() override {
        RoadFixture::TearDown();
        win::setLibraryDirectory("");
    }
    uint64_t sdk() const { return context->sdkHandle; }
};

TEST_F(RoadBleHandBacks, ABridgeFoundGoesBackAndItsRegistrationMakesABridge) {
    fakeBle::FakeBridge* native = fakeBle::newBridge(
        fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name()), 77, "Studio");
    ASSERT_NE(native, nullptr);
    // Two handles are in play from here on: this one is the address of the library's own object,
    // while the SDK gives its bridge a handle of its own at registration.
    const int64_t nativeHandle = Task::fromPointer(native);
    handler->handleInsert(new TaskInsert(code(InsertKind::BridgeFound), nativeHandle, 0, 0, 0));
    ASSERT_EQ(record->tasks.size(), 1u);
    EXPECT_EQ(record->tasks[0].entry, 1);
    EXPECT_EQ(record->tasks[0].kind, 6);
    EXPECT_EQ(record->tasks[0].code, 2);
    EXPECT_EQ(record->tasks[0].data, static_cast<void*>(native));
    record->tasks.clear();

    // The library registers it, calling back as it would from inside that call.
    EXPECT_EQ(kvIotSdk_executeRxTxTask(sdk(), 6, 3, nativeHandle, 0x1234, 0, 0), 0);
    // The value 0x1234 from the registration call becomes the key in the map. The check has to
    // stop the test on failure, as at() would throw on a missing key.
    ASSERT_EQ(context->bleBridges.count(0x1234), 1u);
    SdkBridgeDevice* bridge = context->bleBridges.at(0x1234);
    const int64_t handle = handleOf(bridge);
    EXPECT_EQ(bridge->nativeHandle, nativeHandle);
    EXPECT_EQ(SdkHandleRegistry::instance().bridge(handle, context), bridge);
    EXPECT_EQ(propertyOf(bridge, BridgeProperty::ProductId), 77);
    // Registration only makes the bridge known; it does not count as connected yet.
    EXPECT_EQ(propertyOf(bridge, BridgeProperty::Connected), 0);
    ASSERT_EQ(record->tasks.size(), 1u);
    // This refers into the recorded vector, so it must not be used after that vector is cleared or
    // grows.
    const fakeBle::TaskCall& hostId = record->tasks[0];
    EXPECT_EQ(hostId.kind, 6);
    EXPECT_EQ(hostId.code, 4);
    EXPECT_EQ(hostId.data, Task::asPointer<void>(handle));
    EXPECT_EQ(hostId.owner, static_cast<void*>(native)); // the library's own object
    EXPECT_EQ(ui->messages, (std::vector<HostMessage>{{6, 5, handle, 1, 0, 0}}));

    // A registration without a bridge object does nothing.
    EXPECT_EQ(kvIotSdk_executeRxTxTask(sdk(), 6, 3, 0, 0x99, 0, 0), 0);
    EXPECT_EQ(context->bleBridges.count(0x99), 0u);
    EXPECT_EQ(ui->messages.size(), 1u);

    // The connection steps go back to the library with its own bridge object.
    record->tasks.clear();
    // The step carries the SDK's handle, and the handler turns it into the library's object before
    // passing the step on, as the owner checks below show.
    handler->handleScan(new TaskScan(code(ScanStep::DeviceReady), 0, 0, handle));
    handler->handleScan(new TaskScan(code(ScanStep::DiscoveryDone), 0, 0, handle));
    ASSERT_EQ(record->tasks.size(), 2u);
    EXPECT_EQ(record->tasks[0].kind, 7);
    EXPECT_EQ(record->tasks[0].code, 2);
    EXPECT_EQ(record->tasks[0].owner, static_cast<void*>(native));
    EXPECT_EQ(record->tasks[1].code, 3);
    EXPECT_EQ(record->tasks[1].owner, static_cast<void*>(native));
}

TEST_F(RoadBleHandBacks, RepeatedConnectedStepsKeepThePeriodicQueueWithinItsBound) {
    // After the selection the library reports the bridge ready, then connected. Then: a second
    // connected step for the bridge already up (a doubled bring-up), reconnections after drops
    // (ready, connected, with no reset between), and the ready steps of two reopens before
    // either connected step. A reconnection brings the bridge up again; the rest changes
    // nothing, and the scan lists are queued once whatever comes.
    struct Case {
        const char* what;
        std::vector<ScanStep> after;
        // Includes the bring-up made by the opening select, ready and connected steps. In the
        // third case two ready steps allow just one more: the first connected uses it up and the
        // second does nothing, giving 2.
        size_t bringUps;
    };
    const ScanStep ready = ScanStep::DeviceReady;
    const ScanStep connected = ScanStep::BridgeConnected;
    const Case cases[] = {
        {"connected twice", {connected}, 1},
        {"two reconnections", {ready, connected, ready, connected}, 3},
        {"two reopens, then connected twice", {ready, ready, connected, connected}, 2},
    };
    fakeBle::FakeBridge* native = fakeBle::newBridge(
        fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name()), 77, "Studio");
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(kvIotSdk_executeRxTxTask(sdk(), 6, 3, Task::fromPointer(native), 0x1234, 0, 0), 0);
    const int64_t handle = handleOf(context->bleBridges.at(0x1234));
    // The code depends on the link type, so it is asked for with the BLE type. In BLE writes it is
    // the first byte, whereas commandsSent() reads the second byte of a USB frame.
    const uint8_t setupCode = bridgeCommandCode(kLinkTypeBle, BridgeCommand::Setup);
    for (const Case& c : cases) {
        // Each case begins with a selection, whose reset keeps the queued lists and bring-up state
        // of the previous case out of this one.
        handler->handleScan(new TaskScan(code(ScanStep::SelectBridge), 0, 0, handle));
        handler->handleScan(new TaskScan(code(ready), 0, 0, handle));
        handler->handleScan(new TaskScan(code(connected), 0, 0, handle));
        // A unit found meanwhile adds its own list, once.
        ASSERT_NE(discover(kAddress, kSecondGenProduct), nullptr);
        // Cleared after the opening bring-up, which is why the counts below add one before they
        // are compared.
        ui->messages.clear();
        record->writes.clear();
        for (ScanStep step : c.after) {
            handler->handleScan(new TaskScan(code(step), 0, 0, handle));
        }
        size_t setups = 0;
        for (const fakeBle::WriteCall& write : record->writes) {
            setups += !write.bytes.empty() && write.bytes[0] == setupCode ? 1 : 0;
        }
        EXPECT_EQ(setups + 1, c.bringUps) << c.what;
        // Checks the same number from the host's side: each bring-up tells the host once that
        // scanning has begun.
        EXPECT_EQ(messagesOf(HostEvent::ScanningType).size() + 1, c.bringUps) << c.what;
        SdkFlashUnit* unit = unitAt(kAddress);
        ASSERT_NE(unit, nullptr);
        // Without the guard against queuing a list twice, the case with two reconnections would
        // hold both scan lists three times over.
        EXPECT_EQ(worker->periodicQueue.registeredLists(),
                  (std::vector<std::vector<Task*>*>{&worker->scanLists[1], &worker->scanLists[0],
                                                    &unit->updateSequence}))
            << c.what;
    }
}

TEST_F(RoadBleHandBacks, TheRestartReachesTheLibraryWithoutAUsbBridge) {
    handler->handleInit(new TaskInit(code(InitStep::RestartScan), 0, 0, 0));
    bool restart = false;
    for (const fakeBle::TaskCall& call : record->tasks) {
        // The plain numbers 4 and 11 pin what crosses into the library, where the RecordingLink
        // test compares with the enum. The call may come anywhere among those recorded.
        restart = restart || (call.kind == 4 && call.code == 11);
    }
    EXPECT_TRUE(restart);
}

} // namespace
} // namespace iotSdk::roadTest

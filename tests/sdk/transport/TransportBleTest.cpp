#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "platform/WinLibrary.h"
#include "platform/WinVersion.h"
#include "sdk/api/SdkBleHostCallbacks.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/SdkStatus.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/TaskStatus.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/runtime/SdkRxTxThread.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDeviceBle.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "support/FakeBleSdkFixture.h"
#include "support/fakeble/FakeBleAccess.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;

// An SDK instance whose BLE link is opened by the test, with the library directory and the
// Windows version the test chooses.
struct BleFixture : testSupport::FakeBleSdkFixture {
    SdkTarvexInterfaceBleWindows* ble = nullptr;

    void TearDown() override {
        FakeBleSdkFixture::TearDown();
        win::setSimulatedWindowsVersion(10, 0);
    }

    fakeBle::Record* openWith(const char* directory, uint32_t major, uint32_t minor,
                              const std::string& fileName) {
        win::setSimulatedWindowsVersion(major, minor);
        win::setLibraryDirectory(directory);
        ble = new SdkTarvexInterfaceBleWindows(context);
        module->interfaces[1] = ble;
        // Clear what earlier instances left in a library loaded before.
        if (fakeBle::Record* before =
                fakeBle::recordOf(fakeBle::loadedLibrary(directory, fileName))) {
            before->clear();
        }
        EXPECT_EQ(ble->open(), 0);
        return fakeBle::recordOf(fakeBle::loadedLibrary(directory, fileName));
    }
};

TEST_F(BleFixture, Windows10LoadsItsLibraryAndHandsOverTheSdkHandleAndCallbacks) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->variant, "win10");
    EXPECT_EQ(record->factoryCalls, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record->hostContext), context->sdkHandle);
    const SdkBleLibrary::Callbacks core = SdkBleHostCallbacks::callbacks();
    EXPECT_EQ(record->decode, core.decode);
    const std::vector<KvIotBleTaskCallback> callbacks = {core.enqueueCoreTask, core.enqueueRxTxTask,
                                                         core.enqueueUiTask,   core.executeCoreTask,
                                                         core.executeRxTxTask, core.executeUiTask};
    EXPECT_EQ(record->taskCallbacks, callbacks);
    SdkBleLibrary* bound = context->bleLibrary;
    EXPECT_EQ(bound->bleApi, record->api);
    void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleWrite),
              fakeBle::exportOf(library, "kvIotBle_write"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleWriteAndListen),
              fakeBle::exportOf(library, "kvIotBle_writeAndListen"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleAddProduct),
              fakeBle::exportOf(library, "kvIotBle_bleAddProdut"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleFreeApi),
              fakeBle::exportOf(library, "kvIotBle_freeApi"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleExecuteCoreTask),
              fakeBle::exportOf(library, "kvIotBle_executeCoreTask"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleExecuteRxTxTask),
              fakeBle::exportOf(library, "kvIotBle_executeRxTxTask"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleExecuteUiTask),
              fakeBle::exportOf(library, "kvIotBle_executeUiTask"));
    EXPECT_EQ(reinterpret_cast<void*>(bound->bleBridgeDeviceGet),
              fakeBle::exportOf(library, "kv_BleBridgeDevice_get"));
    EXPECT_EQ(record->freeCalls, 0);
}

TEST_F(BleFixture, TheLibrarysCallbacksReachTheCoreWithTheHostContextAsHandle) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->taskCallbacks.size(), 6u);
    KvIotBleTaskCallback executeRxTx = record->taskCallbacks[4];
    // A trigger is refused by this SDK's executeRxTxTask; an unknown host context is no SDK.
    EXPECT_EQ(executeRxTx(record->hostContext, code(TaskType::Trigger), 0, 0, 0, 0, 0), 4);
    EXPECT_EQ(executeRxTx(nullptr, code(TaskType::Trigger), 0, 0, 0, 0, 0), 3);

    const uint8_t bytes[3] = {0x12, 0x34, 0x56};
    const size_t before = context->rxTxThread->receiveQueue.size();
    EXPECT_EQ(record->decode(record->hostContext, sizeof(bytes), bytes), 0);
    ASSERT_EQ(context->rxTxThread->receiveQueue.size(), before + 1);
    auto* received = dynamic_cast<TaskConfigReceive*>(context->rxTxThread->receiveQueue.pop());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(Bytes(received->receivedBytes, received->receivedBytes + received->receivedLength),
              Bytes(bytes, bytes + sizeof(bytes)));
    delete received;
}

TEST_F(BleFixture, AnUnboundLibraryCallsNothing) {
    SdkBleLibrary library(context, SdkBleHostCallbacks::callbacks());
    EXPECT_FALSE(library.load("KorvaneSoftwareBleWin10-0.0.0.dll"));
    EXPECT_FALSE(library.create(module));
    const uint8_t bytes[2] = {4, 0};
    EXPECT_EQ(library.write(nullptr, 2, bytes), SdkBleLibrary::kNotBound);
    EXPECT_EQ(library.writeAndListen(nullptr, 2, bytes), SdkBleLibrary::kNotBound);
    EXPECT_EQ(library.addProduct(1, 2, "KV"), SdkBleLibrary::kNotBound);
    TaskScan task(code(ScanStep::ConnectRequest), 0, 0);
    EXPECT_EQ(library.executeTask(SdkBleLibrary::TaskEntry::RxTx, &task), SdkBleLibrary::kNotBound);
    size_t size = 0;
    uint8_t* data = nullptr;
    EXPECT_EQ(library.bridgeProperty(0, 3, &size, &data), StatusTransportNotOpen);
}

TEST_F(BleFixture, Windows81LoadsTheWin8Library) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 6, 3, fakeBle::win8Name());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->variant, "win8");
    EXPECT_EQ(record->factoryCalls, 1);
    void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win8Name());
    EXPECT_EQ(reinterpret_cast<void*>(context->bleLibrary->bleFactoryApi),
              fakeBle::exportOf(library, "kvIotBle_factoryApi"));
}

TEST_F(BleFixture, NoLibraryBeforeWindows81OrWhenTheFileIsMissing) {
    struct Case {
        const char* directory;
        uint32_t major;
        uint32_t minor;
    };
    const Case cases[] = {{KV_FAKE_BLE_DIR, 6, 2}, {"/nonexistent-directory", 10, 0}};
    for (const Case& c : cases) {
        win::setSimulatedWindowsVersion(c.major, c.minor);
        win::setLibraryDirectory(c.directory);
        SdkTarvexInterfaceBleWindows link(context);
        EXPECT_EQ(link.open(), 0);
        EXPECT_EQ(context->bleLibrary->bleFactoryApi, nullptr);
        EXPECT_EQ(context->bleLibrary->bleWrite, nullptr);
        EXPECT_EQ(context->bleLibrary->bleApi, nullptr);
        ASSERT_NE(link.radioFrame, nullptr);
        ASSERT_NE(link.controlFrame, nullptr);
        ASSERT_NE(link.auxFrame, nullptr);
        EXPECT_EQ(link.radioFrame->size(), 1u);
        link.radioFrame->setCommand({0x04});
        EXPECT_EQ(link.sendRadio(), -1);
        EXPECT_EQ(link.sendControlAndListen(), -1);
        TaskInit task(code(InitStep::RestartScan), 0, 0, 0);
        EXPECT_EQ(link.executeRxTxTask(&task), -1);
        EXPECT_EQ(link.executeCoreTask(&task), -1);
        EXPECT_EQ(link.executeUiTask(&task), -1);
    }
}

TEST_F(BleFixture, MissingExportsDisableOnlyWhatUsesThem) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_PARTIAL_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(context->bleLibrary->bleFactoryApi, nullptr);
    EXPECT_EQ(context->bleLibrary->bleWrite, nullptr);
    EXPECT_NE(context->bleLibrary->bleWriteAndListen, nullptr);
    EXPECT_EQ(context->bleLibrary->bleApi, nullptr);
    EXPECT_EQ(record->factoryCalls, 0);
    EXPECT_TRUE(record->products.empty()); // registration needs the factory
    ble->radioFrame->setCommand({0x04});
    ble->radioFrame->appendList({0x20, 0x01});
    EXPECT_EQ(ble->sendRadio(), -1);
    EXPECT_EQ(ble->sendRadioAndListen(), 0);
    ASSERT_EQ(record->writes.size(), 1u);
    EXPECT_EQ(record->writes[0].bytes, (Bytes{0x04, 0x20, 0x01}));
}

TEST_F(BleFixture, ProductsWithBleNamesAreRegisteredInAscendingIdOrder) {
    {
        std::lock_guard<std::mutex> lock(module->productsMutex);
        module->products[7].names[0] = "KV-Seven";
        module->products[3].names[0] = "";
        module->products[5].names[0] = "KV-Five";
    }
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->products.size(), 2u);
    EXPECT_EQ(record->products[0].productId, 5);
    EXPECT_EQ(record->products[0].name, "KV-Five");
    EXPECT_EQ(record->products[0].api, record->api);
    EXPECT_EQ(record->products[1].productId, 7);
    EXPECT_EQ(record->products[1].name, "KV-Seven");
}

TEST_F(BleFixture, ALaterStartRegistersNewNamesAndRetriesALibraryThatDidNotLoad) {
    // The start's module initialisation, as a host runs it twice with products added between.
    auto setName = [this](uint32_t productId, const char* name) {
        std::lock_guard<std::mutex> lock(module->productsMutex);
        module->products[productId].names[0] = name;
    };
    auto names = [](fakeBle::Record* record) {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const fakeBle::ProductCall& call : record->products) {
            out.emplace_back(call.productId, call.name);
        }
        return out;
    };
    win::setSimulatedWindowsVersion(10, 0);
    if (fakeBle::Record* before =
            fakeBle::recordOf(fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name()))) {
        before->clear();
    }
    setName(5, "KV-Five");
    // First start: the library cannot be found.
    win::setLibraryDirectory("/nonexistent-directory");
    module->init();
    const auto transports = module->interfaces;
    ASSERT_NE(transports[1], nullptr);
    EXPECT_EQ(context->bleLibrary->bleFactoryApi, nullptr);

    // Next start: found now, made and given the names.
    win::setLibraryDirectory(KV_FAKE_BLE_DIR);
    module->init();
    fakeBle::Record* record =
        fakeBle::recordOf(fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->factoryCalls, 1);
    EXPECT_EQ(names(record), (std::vector<std::pair<int32_t, std::string>>{{5, "KV-Five"}}));

    // A name added after that start is registered at the next one; the others are not given
    // again, and the library instance and the transports stay the same.
    setName(3, "KV-Three");
    module->init();
    EXPECT_EQ(record->factoryCalls, 1);
    EXPECT_EQ(names(record),
              (std::vector<std::pair<int32_t, std::string>>{{5, "KV-Five"}, {3, "KV-Three"}}));
    EXPECT_EQ(module->interfaces, transports);
}

TEST_F(BleFixture, FramesGoUnpaddedToTheCurrentBridge) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    // No bridge selected: the library is told bridge 0.
    ble->radioFrame->setCommand({0x04});
    ble->radioFrame->appendList({0x20, 0x13, 0x40});
    EXPECT_EQ(ble->sendRadio(), 0);

    void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
    fakeBle::FakeBridge* native = fakeBle::newBridge(library, 2, "KV-Bridge");
    module->currentBridge = registeredBridge(native);
    EXPECT_EQ(ble->sendRadioAndListen(), 0);
    ble->controlFrame->setCommand({0x06});
    ble->controlFrame->appendList({56});
    EXPECT_EQ(ble->sendControl(), 0);
    EXPECT_EQ(ble->sendControlAndListen(), 0);
    EXPECT_EQ(ble->listen(), 0);

    struct Expected {
        bool listen;
        void* bridge;
        Bytes bytes;
    };
    const std::vector<Expected> expected = {
        {false, nullptr, {0x04, 0x20, 0x13, 0x40}},
        {true, native, {0x04, 0x20, 0x13, 0x40}},
        {false, native, {0x06, 56}},
        {true, native, {0x06, 56}},
        {false, native, {0x05}},
    };
    ASSERT_EQ(record->writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record->writes[i].listen, expected[i].listen) << i;
        EXPECT_EQ(record->writes[i].bridge, expected[i].bridge) << i;
        EXPECT_EQ(record->writes[i].bytes, expected[i].bytes) << i;
    }
}

TEST_F(BleFixture, ConfigureSendsModeBeforeChannelThenPolls) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    module->rfChannelB = 56;
    module->radioMode = 1;
    module->radioExtra = 0;
    EXPECT_EQ(ble->configure(true), 0);
    ASSERT_EQ(record->writes.size(), 2u);
    EXPECT_EQ(record->writes[0].bytes, (Bytes{0x03, 0x01, 0x38, 0x00}));
    EXPECT_FALSE(record->writes[0].listen);
    EXPECT_EQ(record->writes[1].bytes, (Bytes{0x05}));
}

TEST_F(BleFixture, TasksCarryTheLibrarysBridgeAndUnknownBridgesAreRefused) {
    fakeBle::Record* record = openWith(KV_FAKE_BLE_DIR, 10, 0, fakeBle::win10Name());
    ASSERT_NE(record, nullptr);
    void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
    fakeBle::FakeBridge* native = fakeBle::newBridge(library, 2, "KV-Bridge");
    SdkBridgeDeviceBle* bridge = registeredBridge(native);

    TaskInit restart(code(InitStep::RestartScan), 5, 6, 0);
    EXPECT_EQ(ble->executeRxTxTask(&restart), 0);
    TaskScan connect(code(ScanStep::ConnectRequest), 0, 0, handleOf(bridge));
    EXPECT_EQ(ble->executeCoreTask(&connect), 0);
    EXPECT_EQ(ble->executeUiTask(&connect), 0);
    module->currentBridge = bridge;
    ble->close();
    EXPECT_EQ(ble->requestBridgeStatus(bridge), 0);

    // A value that is no bridge of this instance never reaches the library.
    SdkBridgeDeviceBle stranger(context);
    TaskScan foreign(code(ScanStep::ConnectRequest), 0, 0, handleOf(&stranger));
    EXPECT_EQ(ble->executeRxTxTask(&foreign), 3);
    TaskScan garbage(code(ScanStep::ConnectRequest), 0, 0, 0x1234);
    EXPECT_EQ(ble->executeCoreTask(&garbage), 3);

    const auto nativeValue = Task::fromPointer(native);
    struct Expected {
        int entry;
        int32_t type;
        int32_t subtype;
        int64_t a;
        int64_t b;
        int64_t c;
    };
    const std::vector<Expected> expected = {
        {1, 4, 11, 5, 6, 0},           {0, 7, 1, 0, 0, nativeValue}, {2, 7, 1, 0, 0, nativeValue},
        {1, 4, 14, 0, 0, nativeValue}, // close: disconnect the current bridge
        {1, 8, 2, 0, 0, nativeValue},  // bridge status
    };
    ASSERT_EQ(record->tasks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const fakeBle::TaskCall& call = record->tasks[i];
        EXPECT_EQ(call.entry, expected[i].entry) << i;
        EXPECT_EQ(call.api, record->api) << i;
        EXPECT_EQ(call.kind, expected[i].type) << i;
        EXPECT_EQ(call.code, expected[i].subtype) << i;
        EXPECT_EQ(call.data, Task::asPointer<void>(expected[i].a)) << i;
        EXPECT_EQ(call.value, static_cast<uint64_t>(expected[i].b)) << i;
        EXPECT_EQ(call.owner, Task::asPointer<void>(expected[i].c)) << i;
    }
}

} // namespace
} // namespace iotSdk

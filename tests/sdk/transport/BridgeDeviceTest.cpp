#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinLibrary.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/Task.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/BridgeProperty.h"
#include "sdk/transport/SdkBleLibrary.h"
#include "sdk/transport/SdkBridgeDeviceBle.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "support/FakeBleSdkFixture.h"
#include "support/fakeble/FakeBleAccess.h"

namespace iotSdk {
namespace {

using Bytes = std::vector<uint8_t>;

struct BridgeFixture : testSupport::FakeBleSdkFixture {
    static Bytes property(SdkBridgeDevice& bridge, uint32_t id) {
        size_t size = 0;
        uint8_t* data = nullptr;
        EXPECT_EQ(bridge.getProperty(id, &size, &data), 0) << "property " << id;
        return data != nullptr ? Bytes(data, data + size) : Bytes{};
    }
};

TEST_F(BridgeFixture, UsbBridgeIsConnectedAndNamedFromTheStart) {
    SdkBridgeDeviceUsb usb(context);
    EXPECT_EQ(usb.linkType(), 0);
    EXPECT_EQ(usb.nativeHandle, 0);
    Bytes name(32, 0);
    std::memcpy(name.data(), "Korvane Bridge", 14);
    EXPECT_EQ(property(usb, BridgeProperty::ProductId), Bytes{0});
    EXPECT_EQ(property(usb, BridgeProperty::Connected), Bytes{1});
    EXPECT_EQ(property(usb, BridgeProperty::MatchedProduct), Bytes{0});
    EXPECT_EQ(property(usb, BridgeProperty::Name), name);
    EXPECT_EQ(property(usb, BridgeProperty::Address), Bytes(8, 0));

    size_t size = 77;
    uint8_t marker = 0;
    uint8_t* data = &marker;
    EXPECT_EQ(usb.getProperty(5, &size, &data), 4);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(data, &marker);
}

TEST_F(BridgeFixture, SettersWriteOnlyProductAndConnectedAndReportSizeMismatch) {
    SdkBridgeDeviceUsb usb(context);
    SdkBridgeDeviceBle ble(context);
    SdkBridgeDevice* kinds[] = {&usb, &ble};
    for (SdkBridgeDevice* bridge : kinds) {
        const uint8_t pair[2] = {5, 6};
        const uint8_t one = 9;
        EXPECT_EQ(bridge->setPropertyBytes(BridgeProperty::Name, 2, pair), 4);
        EXPECT_EQ(bridge->setPropertyBytes(BridgeProperty::Address, 1, &one), 4);
        EXPECT_EQ(bridge->setPropertyBytes(0xFFFFFFFFu, 1, &one), 4);

        EXPECT_EQ(bridge->setPropertyBytes(BridgeProperty::ProductId, 2, pair), 2);
        EXPECT_EQ(property(*bridge, BridgeProperty::ProductId), Bytes{5});
        EXPECT_EQ(bridge->setPropertyBytes(BridgeProperty::Connected, 0, &one), 2);
        EXPECT_EQ(property(*bridge, BridgeProperty::Connected), Bytes{0});
        EXPECT_EQ(bridge->setPropertyU64(BridgeProperty::Connected, 0x0102), 2);
        EXPECT_EQ(property(*bridge, BridgeProperty::Connected), Bytes{0x02});
        EXPECT_EQ(bridge->setPropertyString(BridgeProperty::ProductId, "A"), 0);
        EXPECT_EQ(property(*bridge, BridgeProperty::ProductId), Bytes{'A'});
        EXPECT_EQ(bridge->setPropertyBytes(BridgeProperty::ProductId, 1, &one), 0);
        EXPECT_EQ(property(*bridge, BridgeProperty::ProductId), Bytes{9});
    }
    // The USB bridge's name is untouched by the refused write.
    EXPECT_EQ(property(usb, BridgeProperty::Name)[0], 'K');
}

TEST_F(BridgeFixture, BleBridgeReadsMatchedProductNameAndAddressFromTheLibrary) {
    SdkBridgeDeviceBle ble(context);
    EXPECT_EQ(ble.linkType(), 1);
    EXPECT_EQ(property(ble, BridgeProperty::ProductId), Bytes{0});
    EXPECT_EQ(property(ble, BridgeProperty::Connected), Bytes{0});
    // Without the library's property export ids 2-4 are not read.
    size_t size = 77;
    uint8_t* data = nullptr;
    EXPECT_EQ(ble.getProperty(BridgeProperty::Name, &size, &data), 7);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(data, nullptr);

    win::setLibraryDirectory(KV_FAKE_BLE_DIR);
    SdkTarvexInterfaceBleWindows link(context);
    link.open();
    ASSERT_NE(context->bleLibrary->bleBridgeDeviceGet, nullptr);
    void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
    fakeBle::FakeBridge* native = fakeBle::newBridge(library, 0x2A, "KV-Studio");
    ble.nativeHandle = Task::fromPointer(native);
    EXPECT_EQ(property(ble, BridgeProperty::MatchedProduct), Bytes{0x2A});
    Bytes name(32, 0);
    std::memcpy(name.data(), "KV-Studio", 9);
    EXPECT_EQ(property(ble, BridgeProperty::Name), name);
    EXPECT_EQ(property(ble, BridgeProperty::Address),
              (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(ble.getProperty(5, &size, &data), 4);
    ble.nativeHandle = 0;
    EXPECT_EQ(ble.getProperty(BridgeProperty::Name, &size, &data), 3); // the library's answer
}

TEST_F(BridgeFixture, BleScanMarksTheBridgeDisconnectedAndAsksTheLibraryToConnect) {
    win::setLibraryDirectory(KV_FAKE_BLE_DIR);
    auto* link = new SdkTarvexInterfaceBleWindows(context);
    module->interfaces[1] = link;
    void* library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
    if (fakeBle::Record* before = fakeBle::recordOf(library)) {
        before->clear();
    }
    link->open();
    library = fakeBle::loadedLibrary(KV_FAKE_BLE_DIR, fakeBle::win10Name());
    fakeBle::Record* record = fakeBle::recordOf(library);
    ASSERT_NE(record, nullptr);
    fakeBle::FakeBridge* native = fakeBle::newBridge(library, 1, "KV");

    auto* bridge = new SdkBridgeDeviceBle(context);
    bridge->nativeHandle = Task::fromPointer(native);
    SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
    const uint8_t one = 1;
    bridge->setPropertyBytes(BridgeProperty::Connected, 1, &one);
    bridge->scan();
    EXPECT_EQ(property(*bridge, BridgeProperty::Connected), Bytes{0});
    ASSERT_EQ(record->tasks.size(), 1u);
    EXPECT_EQ(record->tasks[0].kind, 7);
    EXPECT_EQ(record->tasks[0].code, 1);
    EXPECT_EQ(record->tasks[0].owner, static_cast<void*>(native));
}

TEST_F(BridgeFixture, DeletedBridgeIsNoLongerAKnownHandle) {
    auto* bridge = new SdkBridgeDeviceUsb(context);
    const int64_t handle = handleOf(bridge);
    SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
    EXPECT_EQ(SdkHandleRegistry::instance().bridge(handle, context), bridge);
    delete bridge;
    EXPECT_EQ(SdkHandleRegistry::instance().bridge(handle, context), nullptr);
}

} // namespace
} // namespace iotSdk

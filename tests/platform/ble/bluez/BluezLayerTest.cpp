// The BlueZ platform layer, through its own interfaces, against python-dbusmock's bluez5
// template on a private bus: discovery, connection, GATT lookups, writes, notifications, and
// what BlueZ may do wrong (errors, malformed messages, going away).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ble/BlePlatform.h"
#include "platform/ble/bluez/BluezWorld.h"
#include "tests/platform/ble/bluez/PrivateBluez.h"

namespace bluezTest {
namespace {

using namespace iotBtWindows::ble;

constexpr Guid kService{
    0x6e400001, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x9e}};
constexpr Guid kWrite{0x6e400002, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x9e}};
constexpr Guid kNotify{
    0x6e400003, 0xb5a3, 0xf393, {0xe0, 0xa9, 0xe5, 0x0e, 0x24, 0xdc, 0xca, 0x9e}};

template <typename T>
struct Recorded {
    std::mutex mutex;
    std::vector<T> items;
    void add(T item) {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(std::move(item));
    }
    std::vector<T> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return items;
    }
    size_t size() { return all().size(); }
};

struct Advertisement {
    uint64_t address = 0;
    std::string name;
    bool hasName = false;
};

struct LayerTest : ::testing::Test {
    MockBluez bluez;
    const uint64_t address = nextAddress();
    const std::string addressLabel = addressText(address);

    void SetUp() override {
        ASSERT_TRUE(PrivateBus::instance().ok()) << "no private dbus-daemon";
        ASSERT_TRUE(bluez.start()) << "python-dbusmock did not claim org.bluez";
    }

    std::string addBridge(const std::string& options = "") {
        return bluez.bridge(addressLabel, "KV-BLE Studio", options);
    }

    // The Value changes of the characteristic, as delivered.
    Recorded<Buffer> values;
    void listen(const GattCharacteristicPtr& characteristic) {
        characteristic->addValueChanged(
            [this](GattCharacteristic&, const GattValueChangedEventArgs& args) {
                values.add(args.characteristicValue);
            });
    }

    BluetoothLEDevicePtr open() {
        return BluetoothLEDevice::fromBluetoothAddressAsync(address)->getResults();
    }

    // The opened bridge and its bridge service's write and notify characteristics.
    BluetoothLEDevicePtr opened;
    GattCharacteristicPtr write;
    GattCharacteristicPtr notify;
    void openBridge() {
        opened = open();
        ASSERT_NE(opened, nullptr);
        const auto services =
            opened->getGattServicesAsync(BluetoothCacheMode::Uncached)->getResults();
        ASSERT_EQ(services.status, GattCommunicationStatus::Success);
        GattDeviceServicePtr bridge;
        for (const auto& service : services.services) {
            if (service->uuid() == kService) {
                bridge = service;
            }
        }
        ASSERT_NE(bridge, nullptr);
        const auto found =
            bridge->getCharacteristicsAsync(BluetoothCacheMode::Uncached)->getResults();
        ASSERT_EQ(found.status, GattCommunicationStatus::Success);
        for (const auto& characteristic : found.characteristics) {
            if (characteristic->uuid() == kWrite) {
                write = characteristic;
            } else if (characteristic->uuid() == kNotify) {
                notify = characteristic;
            }
        }
        ASSERT_NE(write, nullptr);
        ASSERT_NE(notify, nullptr);
    }
};

TEST_F(LayerTest, AdvertisementsArriveRepeatedlyWithTheNameWhileDiscoveryRuns) {
    auto watcher = BluetoothLEAdvertisementWatcher::create();
    Recorded<Advertisement> seen;
    watcher->addReceived([&](BluetoothLEAdvertisementWatcher&,
                             const BluetoothLEAdvertisementReceivedEventArgs& args) {
        Advertisement a;
        a.address = args.bluetoothAddress;
        for (const auto& section : args.advertisement.getSectionsByType(0x09)) {
            a.hasName = true;
            a.name.assign(section.data.begin(), section.data.end());
        }
        seen.add(a);
    });
    watcher->start();
    // Discovery is asked for on the adapter that appears, with the LE filter and duplicates.
    ASSERT_TRUE(bluez.ctl("add-adapter"));
    ASSERT_TRUE(
        eventually([&] { return !bluez.calls("/org/bluez/hci0", "StartDiscovery").empty(); }));
    const auto filters = bluez.calls("/org/bluez/hci0", "SetDiscoveryFilter");
    ASSERT_FALSE(filters.empty());
    EXPECT_NE(filters[0].find("Transport=le"), std::string::npos) << filters[0];
    EXPECT_NE(filters[0].find("DuplicateData=1"), std::string::npos) << filters[0];

    const std::string device = addBridge();
    auto ofBridge = [&] {
        size_t n = 0;
        for (const Advertisement& a : seen.all()) {
            n += a.address == address;
        }
        return n;
    };
    ASSERT_TRUE(eventually([&] { return ofBridge() >= 1; }));
    for (const Advertisement& a : seen.all()) {
        if (a.address == address) {
            EXPECT_TRUE(a.hasName);
            EXPECT_EQ(a.name, "KV-BLE Studio");
        }
    }
    // Each further advertisement BlueZ reports (an RSSI change) arrives again.
    const size_t before = ofBridge();
    ASSERT_TRUE(bluez.ctl("advertise " + device + " -60"));
    ASSERT_TRUE(eventually([&] { return ofBridge() > before; }));

    watcher->stop();
    ASSERT_TRUE(
        eventually([&] { return !bluez.calls("/org/bluez/hci0", "StopDiscovery").empty(); }));
}

TEST_F(LayerTest, TheDeviceWatcherReportsDevicesOfferingTheServiceWithAnIdHoldingTheAddress) {
    const std::string device = addBridge();
    auto watcher =
        DeviceInformation::createWatcher(GattDeviceService::getDeviceSelectorFromUuid(kService));
    Recorded<std::wstring> added;
    Recorded<std::wstring> names;
    Recorded<std::wstring> removed;
    std::atomic<int> completed{0};
    watcher->addAdded([&](DeviceWatcher&, DeviceInformationPtr info) {
        added.add(info->id());
        names.add(info->name());
    });
    watcher->addRemoved(
        [&](DeviceWatcher&, const DeviceInformationUpdate& update) { removed.add(update.id); });
    watcher->addEnumerationCompleted([&](DeviceWatcher&) { ++completed; });
    watcher->start();
    ASSERT_TRUE(eventually([&] { return completed == 1; }));
    // The known device came before EnumerationCompleted.
    ASSERT_EQ(added.size(), 1u);
    const std::wstring id = added.all()[0];
    EXPECT_EQ(names.all()[0], L"KV-BLE Studio");
    // The twelve digits after the first underscore, up to a '#', are the address.
    char digits[13];
    std::snprintf(digits, sizeof(digits), "%012llx", static_cast<unsigned long long>(address));
    const size_t underscore = id.find(L'_');
    ASSERT_NE(underscore, std::wstring::npos);
    EXPECT_EQ(id.substr(underscore + 1, 13), std::wstring(digits, digits + 12) + L"#");
    // The id opens the bridge service: the device connected, its characteristics at once.
    const GattDeviceServicePtr service = GattDeviceService::fromIdAsync(id)->getResults();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->uuid(), kService);
    EXPECT_EQ(service->getCharacteristics(kWrite).size(), 1u);
    EXPECT_EQ(service->getCharacteristics(kNotify).size(), 1u);
    EXPECT_EQ(bluez.calls(device, "Connect").size(), 1u);

    // A device that no longer offers the service is removed; one that never did is not added.
    bluez.bridge(addressText(nextAddress()), "Other");
    ASSERT_TRUE(bluez.ctl("uuids " + device + " 00001800-0000-1000-8000-00805f9b34fb"));
    ASSERT_TRUE(eventually([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed.all()[0], id);
    watcher->stop();
}

TEST_F(LayerTest, AnOpenedBridgeTakesWritesWithoutResponseAndDeliversItsNotifications) {
    const std::string device = addBridge();
    openBridge();
    EXPECT_EQ(opened->bluetoothAddress(), address);
    EXPECT_EQ(bluez.calls(device, "Connect").size(), 1u);

    listen(notify);
    EXPECT_EQ(notify
                  ->writeClientCharacteristicConfigurationDescriptorAsync(
                      GattClientCharacteristicConfigurationDescriptorValue::Notify)
                  ->getResults(),
              GattCommunicationStatus::Success);
    EXPECT_EQ(bluez.calls(device + "/service0010/char0013", "StartNotify").size(), 1u);

    const Buffer frame{0x04, 0x00, 0x12, 0x34, 0x56};
    EXPECT_EQ(write->writeValueAsync(frame, GattWriteOption::WriteWithoutResponse)->getResults(),
              GattCommunicationStatus::Success);
    const auto writes = bluez.calls(device + "/service0010/char0011", "WriteValue");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "0400123456 command");
    // The mock echoes a command write as a notification.
    ASSERT_TRUE(eventually([&] { return values.size() == 1; }));
    EXPECT_EQ(values.all()[0], frame);

    EXPECT_EQ(notify
                  ->writeClientCharacteristicConfigurationDescriptorAsync(
                      GattClientCharacteristicConfigurationDescriptorValue::None)
                  ->getResults(),
              GattCommunicationStatus::Success);
    EXPECT_EQ(bluez.calls(device + "/service0010/char0013", "StopNotify").size(), 1u);
}

TEST_F(LayerTest, ValueChangesArriveWholeAndInOrderAndAMalformedOneIsSkipped) {
    const std::string device = addBridge();
    openBridge();
    listen(notify);

    std::string big;
    Buffer bigValue;
    for (int i = 0; i < 600; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02x", i & 0xFF);
        big += hex;
        bigValue.push_back(static_cast<uint8_t>(i));
    }
    const std::string path = device + "/service0010/char0013";
    ASSERT_TRUE(bluez.ctl("value " + path + " ''"));
    ASSERT_TRUE(bluez.ctl("value " + path + " 7f"));
    ASSERT_TRUE(bluez.ctl("value-text " + path + " not-bytes"));
    ASSERT_TRUE(bluez.ctl("value " + path + " " + big));
    ASSERT_TRUE(eventually([&] { return values.size() == 3; }));
    const auto got = values.all();
    EXPECT_EQ(got[0], Buffer{});
    EXPECT_EQ(got[1], Buffer{0x7f});
    EXPECT_EQ(got[2], bigValue);
}

TEST_F(LayerTest, LookupsThatFindNothingGiveNullAndWatchersStaySilentWithoutBlueZ) {
    // No device with the address: null.
    EXPECT_EQ(open(), nullptr);
    // An id that is not the layer's: null.
    EXPECT_EQ(GattDeviceService::fromIdAsync(L"\\\\?\\BTHLEDevice#{x}_0#")->getResults(), nullptr);
    // No BlueZ at all: null, and a device watcher completes its enumeration with nothing.
    bluez.stop();
    EXPECT_EQ(open(), nullptr);
    auto watcher =
        DeviceInformation::createWatcher(GattDeviceService::getDeviceSelectorFromUuid(kService));
    std::atomic<int> added{0};
    std::atomic<int> completed{0};
    watcher->addAdded([&](DeviceWatcher&, DeviceInformationPtr) { ++added; });
    watcher->addEnumerationCompleted([&](DeviceWatcher&) { ++completed; });
    watcher->start();
    ASSERT_TRUE(eventually([&] { return completed == 1; }));
    watcher->stop();
    EXPECT_EQ(added, 0);
}

TEST_F(LayerTest, GattErrorsBecomeStatusesAndConnectErrorsPlatformErrors) {
    const std::string device = addBridge();
    openBridge();
    struct Case {
        const char* error;
        GattCommunicationStatus status;
    };
    const Case cases[] = {
        {"org.bluez.Error.Failed", GattCommunicationStatus::ProtocolError},
        {"org.bluez.Error.NotConnected", GattCommunicationStatus::Unreachable},
        {"org.bluez.Error.NotPermitted", GattCommunicationStatus::AccessDenied},
        {"com.example.Unexpected", GattCommunicationStatus::ProtocolError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_TRUE(bluez.ctl("method " + device +
                              "/service0010/char0011 org.bluez.GattCharacteristic1 WriteValue "
                              "aya{sv} '' \"raise dbus.exceptions.DBusException('no', name='" +
                              c.error + "')\""));
        EXPECT_EQ(write->writeValueAsync({1}, GattWriteOption::WriteWithoutResponse)->getResults(),
                  c.status);
    }
    // A Connect that BlueZ refuses raises the layer's error.
    const std::string other = bluez.bridge(addressText(address + 0x100), "KV-BLE Other");
    ASSERT_TRUE(bluez.ctl("method " + other +
                          " org.bluez.Device1 Connect '' '' \"raise "
                          "dbus.exceptions.DBusException('page timeout', "
                          "name='org.bluez.Error.Failed')\""));
    EXPECT_THROW(BluetoothLEDevice::fromBluetoothAddressAsync(address + 0x100)->getResults(),
                 PlatformError);
}

TEST_F(LayerTest, MalformedSignalsAndDevicesAreSkippedAndTheRestStillArrives) {
    auto watcher =
        DeviceInformation::createWatcher(GattDeviceService::getDeviceSelectorFromUuid(kService));
    Recorded<std::wstring> added;
    watcher->addAdded([&](DeviceWatcher&, DeviceInformationPtr info) { added.add(info->id()); });
    watcher->start();
    ASSERT_TRUE(bluez.ctl("junk-signal"));
    bluez.bridge("ZZ:ZZ:ZZ:ZZ:ZZ:ZZ", "KV-BLE Junk");
    addBridge();
    ASSERT_TRUE(eventually([&] { return added.size() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added.all()[0].find(L"/dev_C0_FF_EE"), std::wstring::npos);
    watcher->stop();
}

TEST_F(LayerTest, AMalformedObjectListRaisesTheLayersError) {
    addBridge();
    opened = open();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(bluez.ctl("method / org.freedesktop.DBus.ObjectManager GetManagedObjects '' s "
                          "\"ret = 'not a list'\""));
    EXPECT_THROW(opened->getGattServicesAsync(BluetoothCacheMode::Uncached)->getResults(),
                 PlatformError);
    EXPECT_THROW(BluetoothLEDevice::fromBluetoothAddressAsync(address)->getResults(),
                 PlatformError);
}

TEST_F(LayerTest, AnOpeningEndsWhenBlueZGoesAwayOrTheDeviceDisconnectsFirst) {
    // Connect never answers: the opening waits as long as BlueZ does, and ends with an error
    // when BlueZ leaves the bus.
    addBridge("--hang-connect");
    auto hanging = BluetoothLEDevice::fromBluetoothAddressAsync(address);
    std::atomic<bool> done{false};
    hanging->then([&](AsyncOperation<BluetoothLEDevicePtr>&) { done = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(done);
    bluez.stop();
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    EXPECT_THROW(hanging->getResults(), PlatformError);

    // Connected, then disconnected before the services were resolved: an error.
    ASSERT_TRUE(bluez.start());
    const uint64_t second = nextAddress();
    const std::string device = bluez.bridge(addressText(second), "KV-BLE Studio", "--no-resolve");
    auto opening = BluetoothLEDevice::fromBluetoothAddressAsync(second);
    std::atomic<bool> dropped{false};
    opening->then([&](AsyncOperation<BluetoothLEDevicePtr>&) { dropped = true; });
    ASSERT_TRUE(eventually([&] { return bluez.calls(device, "Connect").size() == 1; }));
    ASSERT_TRUE(bluez.ctl("disconnect " + device));
    ASSERT_TRUE(eventually([&] { return dropped.load(); }));
    EXPECT_THROW(opening->getResults(), PlatformError);

    // Connected and told that the services are not resolved yet, then BlueZ leaves the bus: an
    // error. The device's property reads are logged so that the test knows the layer was told.
    const uint64_t third = nextAddress();
    const std::string resolving = bluez.bridge(addressText(third), "KV-BLE Studio", "--no-resolve");
    ASSERT_TRUE(bluez.ctl("method " + resolving +
                          " org.freedesktop.DBus.Properties Get ss v "
                          "\"ret = self.GetAll(args[0])[args[1]]\""));
    auto waiting = BluetoothLEDevice::fromBluetoothAddressAsync(third);
    std::atomic<bool> ended{false};
    waiting->then([&](AsyncOperation<BluetoothLEDevicePtr>&) { ended = true; });
    ASSERT_TRUE(eventually([&] { return bluez.calls(resolving, "Get").size() == 1; }));
    bluez.stop();
    ASSERT_TRUE(eventually([&] { return ended.load(); }));
    EXPECT_THROW(waiting->getResults(), PlatformError);
}

} // namespace
} // namespace bluezTest

namespace bluezTest {
namespace {

TEST_F(LayerTest, AnAdapterThatGoesTakesItsDevicesAndOneThatComesDiscoversAgain) {
    addBridge();
    auto watcher =
        DeviceInformation::createWatcher(GattDeviceService::getDeviceSelectorFromUuid(kService));
    Recorded<std::wstring> added;
    Recorded<std::wstring> removed;
    watcher->addAdded([&](DeviceWatcher&, DeviceInformationPtr info) { added.add(info->id()); });
    watcher->addRemoved(
        [&](DeviceWatcher&, const DeviceInformationUpdate& update) { removed.add(update.id); });
    watcher->start();
    ASSERT_TRUE(eventually([&] { return added.size() == 1; }));
    ASSERT_TRUE(
        eventually([&] { return bluez.calls("/org/bluez/hci0", "StartDiscovery").size() == 1; }));
    // BlueZ drops the adapter without a word about its devices: they are gone all the same.
    ASSERT_TRUE(bluez.ctl("remove-adapter"));
    ASSERT_TRUE(eventually([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed.all()[0], added.all()[0]);
    // A new adapter is asked to discover while the watcher runs.
    ASSERT_TRUE(bluez.ctl("add-adapter"));
    ASSERT_TRUE(
        eventually([&] { return bluez.calls("/org/bluez/hci0", "StartDiscovery").size() == 1; }));
    watcher->stop();
}

TEST_F(LayerTest, ADeviceNobodyHoldsIsDisconnectedAfterAWhileUnlessOpenedAgain) {
    const std::string device = addBridge();
    opened = open();
    ASSERT_NE(opened, nullptr);
    // Released and opened again at once (as a reconnection does): the link stays.
    opened = nullptr;
    opened = open();
    ASSERT_NE(opened, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(bluez.calls(device, "Disconnect").empty());
    // Released for good: BlueZ is asked to disconnect.
    opened = nullptr;
    ASSERT_TRUE(eventually([&] { return bluez.calls(device, "Disconnect").size() == 1; }));
}

TEST_F(LayerTest, TheLayerFollowsTheSystemBusWhenItGoesAndComesBack) {
    auto watcher = BluetoothLEAdvertisementWatcher::create();
    Recorded<uint64_t> seen;
    watcher->addReceived([&](BluetoothLEAdvertisementWatcher&,
                             const BluetoothLEAdvertisementReceivedEventArgs& args) {
        seen.add(args.bluetoothAddress);
    });
    watcher->start();
    // The bus daemon goes away: lookups find nothing, without waiting (before the layer's first
    // look for a bus again could have run).
    bluez.stop();
    PrivateBus::instance().stop();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(open(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, bluez::BluezWorld::kReconnectInterval);
    // A new bus (at a new address) with BlueZ on it: the running watcher finds it.
    PrivateBus::instance().start();
    ASSERT_TRUE(PrivateBus::instance().ok());
    ASSERT_TRUE(bluez.start());
    ASSERT_TRUE(bluez.ctl("add-adapter"));
    addBridge();
    ASSERT_TRUE(eventually([&] {
        for (uint64_t a : seen.all()) {
            if (a == address) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_NE(open(), nullptr);
    watcher->stop();
}

} // namespace
} // namespace bluezTest

namespace bluezTest {
namespace {

// Lookups of a device BlueZ no longer holds (bluetoothd drops a device neither paired nor
// connected a while after it was last seen): discovery seeks it, shared with the watchers'.
struct SeekTest : LayerTest {
    const std::string adapter = "/org/bluez/hci0";

    void SetUp() override {
        LayerTest::SetUp();
        ASSERT_TRUE(bluez.ctl("add-adapter"));
    }
    size_t calls(const char* method) { return bluez.calls(adapter, method).size(); }
};

TEST_F(SeekTest, ALookupThatMissesDiscoversTheDeviceAndOpensItWhenItAppearsMeanwhile) {
    // By address, and by the id a device watcher gave while BlueZ still held the device.
    const std::wstring id = [&] {
        const uint64_t known = nextAddress();
        bluez.bridge(addressText(known), "KV-BLE Studio");
        auto watcher = DeviceInformation::createWatcher(
            GattDeviceService::getDeviceSelectorFromUuid(kService));
        Recorded<std::wstring> added;
        watcher->addAdded(
            [&](DeviceWatcher&, DeviceInformationPtr info) { added.add(info->id()); });
        watcher->start();
        EXPECT_TRUE(eventually([&] { return added.size() == 1; }));
        watcher->stop();
        EXPECT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }));
        EXPECT_TRUE(bluez.ctl("remove-device " + addressText(known)));
        bluez.bridgeOnNextDiscovery(addressText(known), "KV-BLE Studio");
        return added.size() == 1 ? added.all()[0] : std::wstring();
    }();
    const GattDeviceServicePtr service = GattDeviceService::fromIdAsync(id)->getResults();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getCharacteristics(kWrite).size(), 1u);
    // Found, the search ends: discovery stops.
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 2; }));

    bluez.bridgeOnNextDiscovery(addressLabel, "KV-BLE Studio");
    openBridge();
    EXPECT_EQ(opened->bluetoothAddress(), address);
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 3; }));
    // Every search asked for discovery as the watchers do, with their filter.
    EXPECT_EQ(calls("StartDiscovery"), 3u);
    for (const std::string& filter : bluez.calls(adapter, "SetDiscoveryFilter")) {
        EXPECT_EQ(filter, "DuplicateData=1 Transport=le");
    }
}

TEST_F(SeekTest, AMissAnswersWithinAboutASecondAndTheNextLookupFindsTheDeviceThatAppeared) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(open(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // The search goes on after the answer; a miss while discovery has run that long answers at
    // once, since discovery would have heard the device.
    EXPECT_EQ(calls("StartDiscovery"), 1u);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(open(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
    EXPECT_EQ(calls("StopDiscovery"), 0u);
    // The device appears (discovery heard it): the search ends, the next lookup opens it.
    addBridge();
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }));
    EXPECT_NE(open(), nullptr);
    EXPECT_EQ(calls("StartDiscovery"), 1u);
}

TEST_F(SeekTest, ADeviceThatNeverComesBackIsSoughtForHalfAMinuteAfterTheLastMiss) {
    EXPECT_EQ(open(), nullptr);
    const auto missed = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }, std::chrono::seconds(60)));
    EXPECT_GE(std::chrono::steady_clock::now() - missed, std::chrono::seconds(29));
    EXPECT_EQ(calls("StartDiscovery"), 1u);
}

TEST_F(SeekTest, TheEndOfLookupsEndsTheSearchAtOnce) {
    EXPECT_EQ(open(), nullptr);
    const auto ended = std::chrono::steady_clock::now();
    endLookups();
    ASSERT_TRUE(eventually([&] { return calls("StopDiscovery") == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(10));
}

} // namespace
} // namespace bluezTest

// The studio's BlueZ face on a private bus, driven as a BlueZ client drives bluetoothd: over
// sd-bus, from another connection of this process, with the face served in-process so that the
// test sees what reached the studio. Run by run-on-private-bus.sh (DBUS_SYSTEM_BUS_ADDRESS).

#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/bluez/SimBluezFace.h"
#include "sim/bluez/kvSimBluez.h"
#include "sim/studio/SimStudio.h"

namespace {

using iotSdk::sim::SimBleFailure;
using iotSdk::sim::SimBluezFace;
using iotSdk::sim::SimGattWriteKind;
using iotSdk::sim::SimStudio;

constexpr uint64_t kAlpha = 0xC0FFEE123456ULL; // in reach
constexpr uint64_t kFar = 0x0A0B0C0D0E0FULL;   // out of reach, fails after 40 ms
constexpr uint64_t kBare = 0x112233445566ULL;  // no notify characteristic
const std::string kAdapter = "/org/bluez/hci0";
const std::string kAlphaPath = "/org/bluez/hci0/dev_C0_FF_EE_12_34_56";
const std::string kFarPath = "/org/bluez/hci0/dev_0A_0B_0C_0D_0E_0F";
const std::string kBarePath = "/org/bluez/hci0/dev_11_22_33_44_55_66";
const std::string kWrite = "/service0010/char0011";
const std::string kNotify = "/service0010/char0013";
constexpr auto kPatience = std::chrono::seconds(20);

// One client connection to the private bus, with the signals it received.
class Client {
public:
    Client() {
        EXPECT_GE(sd_bus_new(&bus), 0);
        sd_bus_set_address(bus, std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
        sd_bus_set_bus_client(bus, 1);
        EXPECT_GE(sd_bus_start(bus), 0) << "no private bus: run under run-on-private-bus.sh";
        sd_bus_add_match(bus, nullptr,
                         "type='signal',sender='org.bluez',interface='org.freedesktop.DBus."
                         "Properties',member='PropertiesChanged'",
                         onSignal, this);
        for (const char* member : {"InterfacesAdded", "InterfacesRemoved"}) {
            const std::string rule = std::string("type='signal',sender='org.bluez',interface='"
                                                 "org.freedesktop.DBus.ObjectManager',member='") +
                                     member + "'";
            sd_bus_add_match(bus, nullptr, rule.c_str(), onObjects, this);
        }
    }
    ~Client() { sd_bus_flush_close_unref(bus); }

    // Calls a method without arguments; returns the error name, empty on success.
    std::string call(const std::string& path, const char* interface, const char* method) {
        return finish(sd_bus_call_method(bus, "org.bluez", path.c_str(), interface, method, &error,
                                         nullptr, ""));
    }

    std::string writeValue(const std::string& path, const std::vector<uint8_t>& bytes,
                           const char* type) {
        sd_bus_message* message = nullptr;
        sd_bus_message_new_method_call(bus, &message, "org.bluez", path.c_str(),
                                       "org.bluez.GattCharacteristic1", "WriteValue");
        sd_bus_message_append_array(message, 'y', bytes.data(), bytes.size());
        sd_bus_message_append(message, "a{sv}", 1, "type", "s", type);
        const int r = sd_bus_call(bus, message, 0, &error, nullptr);
        sd_bus_message_unref(message);
        return finish(r);
    }

    std::string setFilter(const char* key, const char* signature, const char* value) {
        return finish(sd_bus_call_method(bus, "org.bluez", kAdapter.c_str(), "org.bluez.Adapter1",
                                         "SetDiscoveryFilter", &error, nullptr, "a{sv}", 1, key,
                                         signature, value));
    }

    std::string setUuids(const char* uuid) {
        return finish(sd_bus_call_method(bus, "org.bluez", kAdapter.c_str(), "org.bluez.Adapter1",
                                         "SetDiscoveryFilter", &error, nullptr, "a{sv}", 1, "UUIDs",
                                         "as", 1, uuid));
    }

    bool flag(const std::string& path, const char* interface, const char* property) {
        int value = 0;
        sd_bus_get_property_trivial(bus, "org.bluez", path.c_str(), interface, property, &error,
                                    'b', &value);
        sd_bus_error_free(&error);
        return value != 0;
    }

    // The object paths GetManagedObjects lists.
    std::set<std::string> objects() {
        std::set<std::string> paths;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bus, "org.bluez", "/", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error, &reply, "") < 0) {
            sd_bus_error_free(&error);
            return paths;
        }
        sd_bus_message_enter_container(reply, 'a', "{oa{sa{sv}}}");
        while (sd_bus_message_enter_container(reply, 'e', "oa{sa{sv}}") > 0) {
            const char* path = nullptr;
            sd_bus_message_read(reply, "o", &path);
            paths.insert(path);
            sd_bus_message_skip(reply, "a{sa{sv}}");
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_unref(reply);
        return paths;
    }

    // Handles incoming messages until the condition holds; false after the patience is spent.
    bool until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            if (sd_bus_process(bus, nullptr) <= 0) {
                sd_bus_wait(bus, 20000);
            }
        }
        return true;
    }

    // The properties changed so far, as "path property", and the values of notify changes.
    std::vector<std::string> changes;
    std::vector<std::vector<uint8_t>> values;
    // The objects added and removed so far, as "+path" and "-path", with when it happened.
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> objectChanges;
    bool sawObject(const std::string& change) const {
        return std::any_of(objectChanges.begin(), objectChanges.end(),
                           [&](const auto& c) { return c.first == change; });
    }
    std::chrono::steady_clock::time_point when(const std::string& change) const {
        for (const auto& [seen, at] : objectChanges) {
            if (seen == change) {
                return at;
            }
        }
        return {};
    }

private:
    std::string finish(int r) {
        std::string name = r < 0 ? (error.name != nullptr ? error.name : "errno") : "";
        sd_bus_error_free(&error);
        return name;
    }

    static int onSignal(sd_bus_message* m, void* client, sd_bus_error*) {
        Client& that = *static_cast<Client*>(client);
        const char* interface = nullptr;
        sd_bus_message_read(m, "s", &interface);
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* name = nullptr;
            sd_bus_message_read(m, "s", &name);
            that.changes.push_back(std::string(sd_bus_message_get_path(m)) + " " + name);
            if (std::string(name) == "Value") {
                const void* data = nullptr;
                size_t size = 0;
                sd_bus_message_enter_container(m, 'v', "ay");
                sd_bus_message_read_array(m, 'y', &data, &size);
                const auto* bytes = static_cast<const uint8_t*>(data);
                that.values.emplace_back(bytes, bytes + size);
                sd_bus_message_exit_container(m);
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        return 0;
    }

    static int onObjects(sd_bus_message* m, void* client, sd_bus_error*) {
        const char* path = nullptr;
        sd_bus_message_read(m, "o", &path);
        const bool added = std::string(sd_bus_message_get_member(m)) == "InterfacesAdded";
        static_cast<Client*>(client)->objectChanges.emplace_back(
            (added ? "+" : "-") + std::string(path), std::chrono::steady_clock::now());
        return 0;
    }

    sd_bus* bus = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
};

class SimBluezFaceUnderSanitizer : public ::testing::Test {
protected:
    void SetUp() override {
        SimStudio::instance().reset();
        ASSERT_EQ(0, kvSimBluez_start(nullptr));
    }
    void TearDown() override { kvSimBluez_stop(); }

    // Discovers until the device is listed, then stops discovering.
    void discover(Client& client, const std::string& path) {
        ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
        ASSERT_TRUE(client.until([&] { return client.objects().count(path) != 0; })) << path;
        ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StopDiscovery"));
    }

    static size_t count(const std::vector<std::string>& changes, const std::string& change) {
        size_t n = 0;
        for (const auto& c : changes) {
            n += c == change ? 1 : 0;
        }
        return n;
    }

    static std::vector<std::vector<uint8_t>> cccdWrites(uint64_t address) {
        std::vector<std::vector<uint8_t>> writes;
        for (const auto& record : SimStudio::instance().gattWrites()) {
            if (record.address == address && record.kind == SimGattWriteKind::Descriptor) {
                writes.push_back(record.bytes);
            }
        }
        return writes;
    }
};

TEST_F(SimBluezFaceUnderSanitizer, DiscoveryShowsBridgesInReachAndRepeatsTheirAdvertisements) {
    Client client;
    EXPECT_EQ("org.bluez.Error.Failed",
              client.call(kAdapter, "org.bluez.Adapter1", "StopDiscovery"));
    EXPECT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
    EXPECT_EQ("org.bluez.Error.InProgress",
              client.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
    EXPECT_TRUE(client.flag(kAdapter, "org.bluez.Adapter1", "Discovering"));
    // Each further advertisement shows as an RSSI change.
    ASSERT_TRUE(client.until([&] { return count(client.changes, kAlphaPath + " RSSI") >= 3; }));
    const std::set<std::string> listed = client.objects();
    EXPECT_EQ(1u, listed.count(kAlphaPath));
    EXPECT_EQ(1u, listed.count(kBarePath));
    EXPECT_EQ(0u, listed.count(kFarPath)) << "out of reach";
    EXPECT_FALSE(client.flag(kAlphaPath, "org.bluez.Device1", "Connected"));
    EXPECT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StopDiscovery"));
    EXPECT_FALSE(client.flag(kAdapter, "org.bluez.Adapter1", "Discovering"));

    // Brought into reach, a bridge appears while a client discovers.
    SimStudio::instance().setBleBridgeInReach(kFar, true);
    discover(client, kFarPath);
}

TEST_F(SimBluezFaceUnderSanitizer, DiscoveryFiltersAndSessionsEndWithTheirClient) {
    struct Case {
        const char* key;
        const char* value;
        bool found;
    };
    const Case cases[] = {
        {"Transport", "le", true},
        {"Transport", "bredr", false},
        {"UUIDs", "6E400001-B5A3-F393-E0A9-E50E24DCCA9E", true},
        {"UUIDs", "0000180d-0000-1000-8000-00805f9b34fb", false},
        {"Pattern", "KV-BLE A", true},
        {"Pattern", "C0:FF:EE", true},
        {"Pattern", "Nobody", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        kvSimBluez_stop();
        ASSERT_EQ(0, kvSimBluez_start(nullptr));
        Client client;
        ASSERT_EQ("", std::string(c.key) == "UUIDs" ? client.setUuids(c.value)
                                                    : client.setFilter(c.key, "s", c.value));
        ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
        if (c.found) {
            EXPECT_TRUE(client.until([&] { return client.objects().count(kAlphaPath) != 0; }));
        } else {
            // Several advertising intervals pass, and the bridge is still not listed.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            EXPECT_EQ(0u, client.objects().count(kAlphaPath));
        }
    }
    // A client that leaves the bus ends its discovery session.
    Client watcher;
    {
        Client leaving;
        ASSERT_EQ("", leaving.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
        EXPECT_TRUE(watcher.flag(kAdapter, "org.bluez.Adapter1", "Discovering"));
    }
    EXPECT_TRUE(watcher.until(
        [&] { return !watcher.flag(kAdapter, "org.bluez.Adapter1", "Discovering"); }));
}

TEST_F(SimBluezFaceUnderSanitizer, ConnectedBridgeTakesWritesAndAnswersByValueChanges) {
    Client client;
    discover(client, kAlphaPath);
    EXPECT_EQ("", client.call(kAlphaPath, "org.bluez.Device1", "Connect"));
    EXPECT_TRUE(client.flag(kAlphaPath, "org.bluez.Device1", "Connected"));
    EXPECT_TRUE(client.flag(kAlphaPath, "org.bluez.Device1", "ServicesResolved"));
    const std::set<std::string> listed = client.objects();
    for (const std::string& part :
         {std::string("/service0010"), kWrite, kNotify, kNotify + "/desc0015"}) {
        EXPECT_EQ(1u, listed.count(kAlphaPath + part)) << part;
    }

    EXPECT_EQ("",
              client.call(kAlphaPath + kNotify, "org.bluez.GattCharacteristic1", "StartNotify"));
    EXPECT_TRUE(client.flag(kAlphaPath + kNotify, "org.bluez.GattCharacteristic1", "Notifying"));
    EXPECT_EQ(std::vector<std::vector<uint8_t>>({{0x01, 0x00}}), cccdWrites(kAlpha));

    // The identity request reaches the bridge as a write without response; its answer comes
    // back as a change of the notify characteristic's value.
    SimStudio::instance().clearRecords();
    EXPECT_EQ("", client.writeValue(kAlphaPath + kWrite, {0x12}, "command"));
    ASSERT_TRUE(client.until([&] { return !client.values.empty(); }));
    EXPECT_EQ(std::vector<uint8_t>({0x12, 0x11, 0x22, 0x33, 0x44}), client.values.front());
    const auto writes = SimStudio::instance().gattWrites();
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(SimGattWriteKind::WithoutResponse, writes[0].kind);
    EXPECT_EQ(std::vector<uint8_t>({0x12}), writes[0].bytes);

    EXPECT_EQ("org.bluez.Error.NotPermitted",
              client.writeValue(kAlphaPath + kNotify, {0x12}, "command"));
    EXPECT_EQ("", client.call(kAlphaPath + kNotify, "org.bluez.GattCharacteristic1", "StopNotify"));
    EXPECT_EQ("org.bluez.Error.Failed",
              client.call(kAlphaPath + kNotify, "org.bluez.GattCharacteristic1", "StopNotify"));
    EXPECT_EQ(std::vector<std::vector<uint8_t>>({{0x00, 0x00}}), cccdWrites(kAlpha));

    // Disconnected, the services are gone and the bridge forgets its notifications.
    EXPECT_EQ("", client.call(kAlphaPath, "org.bluez.Device1", "Disconnect"));
    EXPECT_FALSE(client.flag(kAlphaPath, "org.bluez.Device1", "Connected"));
    EXPECT_EQ(0u, client.objects().count(kAlphaPath + kWrite));
    EXPECT_FALSE(SimStudio::instance().bleBridgeState(kAlpha).notifying);
}

TEST_F(SimBluezFaceUnderSanitizer, StudioFaultsShowAsBlueZErrors) {
    Client client;
    discover(client, kAlphaPath);
    discover(client, kBarePath);

    // The GATT table without the notify characteristic.
    EXPECT_EQ("", client.call(kBarePath, "org.bluez.Device1", "Connect"));
    EXPECT_EQ(1u, client.objects().count(kBarePath + kWrite));
    EXPECT_EQ(0u, client.objects().count(kBarePath + kNotify));

    // Lookups that find nothing: the connection fails.
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::LookupFails, 1);
    EXPECT_EQ("org.bluez.Error.Failed", client.call(kAlphaPath, "org.bluez.Device1", "Connect"));
    EXPECT_FALSE(client.flag(kAlphaPath, "org.bluez.Device1", "Connected"));
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::LookupFails, 0);

    // Descriptor writes that fail, or raise an error: StartNotify fails.
    EXPECT_EQ("", client.call(kAlphaPath, "org.bluez.Device1", "Connect"));
    const std::string notify = kAlphaPath + kNotify;
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::DescriptorFailure, 1);
    EXPECT_EQ("org.bluez.Error.Failed",
              client.call(notify, "org.bluez.GattCharacteristic1", "StartNotify"));
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::DescriptorFailure, 2);
    EXPECT_EQ("org.bluez.Error.NotPermitted",
              client.call(notify, "org.bluez.GattCharacteristic1", "StartNotify"));
    EXPECT_FALSE(client.flag(notify, "org.bluez.GattCharacteristic1", "Notifying"));
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::DescriptorFailure, 0);

    // Value writes that fail, by a status or by an error.
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::WritesFailFrom, 1);
    EXPECT_EQ("org.bluez.Error.Failed", client.writeValue(kAlphaPath + kWrite, {0x05}, "command"));
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::WritesFailByError, 1);
    EXPECT_EQ("org.bluez.Error.NotPermitted",
              client.writeValue(kAlphaPath + kWrite, {0x05}, "command"));
    SimStudio::instance().setBleFailure(kAlpha, SimBleFailure::WritesFailFrom, 0);
    EXPECT_EQ("", client.writeValue(kAlphaPath + kWrite, {0x05}, "command"));

    // Out of reach while connected: writes fail after the bridge's delay, and the connection
    // drops once the supervision timeout has passed.
    SimStudio::instance().setBleBridgeInReach(kAlpha, false);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ("org.bluez.Error.Failed", client.writeValue(kAlphaPath + kWrite, {0x05}, "command"));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(40));
    EXPECT_TRUE(
        client.until([&] { return !client.flag(kAlphaPath, "org.bluez.Device1", "Connected"); }));
    EXPECT_EQ(0u, client.objects().count(kAlphaPath + kWrite));
    // Out of reach, a Connect fails after the delay.
    EXPECT_EQ("org.bluez.Error.Failed", client.call(kAlphaPath, "org.bluez.Device1", "Connect"));
}

TEST_F(SimBluezFaceUnderSanitizer, ABridgeNeitherSeenNorConnectedIsForgottenUntilDiscoveryHearsIt) {
    constexpr auto kForget = std::chrono::milliseconds(300);
    kvSimBluez_stop();
    ASSERT_TRUE(SimStudio::instance().loadScenario(
        "[bleBridge]\nname = KV-BLE Alpha\naddress = 0xC0FFEE123456\nforgetAfter = 300\n"));
    ASSERT_EQ(0, kvSimBluez_start(nullptr));
    Client client;
    const std::string removed = "-" + kAlphaPath;

    // Heard while a client discovers, it stays, however long that lasts.
    ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
    ASSERT_TRUE(client.until([&] { return count(client.changes, kAlphaPath + " RSSI") >= 8; }));
    EXPECT_FALSE(client.sawObject(removed));
    // Unheard with discovery stopped, it goes once forgetAfter has passed since it was last
    // heard (about an advertising interval before the stop).
    ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StopDiscovery"));
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.until([&] { return client.sawObject(removed); }));
    EXPECT_GE(client.when(removed) - stopped,
              kForget - 2 * std::chrono::milliseconds(SimBluezFace::kAdvertisingIntervalMs));
    EXPECT_EQ(0u, client.objects().count(kAlphaPath));
    // Discovery brings it back.
    client.objectChanges.clear();
    ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StartDiscovery"));
    ASSERT_TRUE(client.until([&] { return client.sawObject("+" + kAlphaPath); }));
    ASSERT_EQ("", client.call(kAdapter, "org.bluez.Adapter1", "StopDiscovery"));

    // Connected, it stays as long as the connection lasts; disconnected, its services go at
    // once and the device forgetAfter later.
    EXPECT_EQ("", client.call(kAlphaPath, "org.bluez.Device1", "Connect"));
    const auto connected = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - connected < 3 * kForget) {
        ASSERT_EQ("", client.writeValue(kAlphaPath + kWrite, {0x05}, "command"));
    }
    EXPECT_FALSE(client.sawObject(removed));
    const auto disconnected = std::chrono::steady_clock::now();
    EXPECT_EQ("", client.call(kAlphaPath, "org.bluez.Device1", "Disconnect"));
    ASSERT_TRUE(client.until([&] { return client.sawObject(removed); }));
    EXPECT_GE(client.when(removed) - disconnected, kForget);
    EXPECT_TRUE(client.sawObject("-" + kAlphaPath + "/service0010"));
    EXPECT_EQ(0u, client.objects().count(kAlphaPath));
}

TEST_F(SimBluezFaceUnderSanitizer, StoppedFaceLeavesTheBus) {
    Client client;
    discover(client, kAlphaPath);
    kvSimBluez_stop();
    EXPECT_NE("", client.call(kAlphaPath, "org.bluez.Device1", "Connect"));
    EXPECT_TRUE(client.objects().empty());
    ASSERT_EQ(0, kvSimBluez_start(nullptr));
    EXPECT_EQ(1u, client.objects().count(kAdapter));
    EXPECT_EQ(-1, kvSimBluez_start(nullptr)) << "one face per process";
}

} // namespace

// The simulated Bluetooth LE platform, driven through the platform layer's API as a BLE bridge
// library drives it: discovery, lookups, the GATT table, the bridge's protocol on its two
// characteristics, the faults a scenario or a control call sets, and the record of every write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "blebridge/core/BridgeService.h"
#include "platform/ble/BlePlatform.h"
#include "sim/studio/SimStudio.h"
#include "sim/studio/kvSimStudio.h"

namespace {

namespace ble = iotBtWindows::ble;
using iotBtWindows::BridgeService;
using iotSdk::sim::SimBleFailure;
using iotSdk::sim::SimStudio;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint64_t kAlpha = 0xC0FFEE123456;
constexpr uint64_t kFar = 0x0A0B0C0D0E0F;
constexpr uint64_t kBare = 0x112233445566;
constexpr uint32_t kKeyLight = 0x102031;
constexpr uint32_t kBackground = 0x4A5B6C;
constexpr int32_t kItemName = 4;
// Bounded waits for events that must come.
constexpr auto kEventLimit = 5s;

// Collects what arrives on the layer's threads, with the threads it arrived on.
template <typename T>
class Inbox {
public:
    void push(T item) {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(std::move(item));
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
    }
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kEventLimit, [&] { return items.size() >= count; });
    }
    std::vector<T> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return items;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }
    bool arrivedOn(std::thread::id thread) {
        std::lock_guard<std::mutex> lock(mutex);
        return threads.count(thread) != 0;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<T> items;
    std::set<std::thread::id> threads;
};

// The bridge as a library holds it once connected.
struct Link {
    ble::BluetoothLEDevicePtr device;
    ble::GattDeviceServicePtr service;
    ble::GattCharacteristicPtr write;
    ble::GattCharacteristicPtr notify;
};

ble::GattCharacteristicPtr find(const std::vector<ble::GattCharacteristicPtr>& list,
                                const ble::Guid& uuid) {
    for (const auto& characteristic : list) {
        if (characteristic->uuid() == uuid) {
            return characteristic;
        }
    }
    return nullptr;
}

Link open(uint64_t address) {
    Link link;
    link.device = ble::BluetoothLEDevice::fromBluetoothAddressAsync(address)->getResults();
    if (link.device == nullptr) {
        return link;
    }
    const auto services =
        link.device->getGattServicesAsync(ble::BluetoothCacheMode::Uncached)->getResults();
    for (const auto& service : services.services) {
        if (service->uuid() == BridgeService::service) {
            link.service = service;
        }
    }
    if (link.service == nullptr) {
        return link;
    }
    const auto result =
        link.service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached)->getResults();
    link.write = find(result.characteristics, BridgeService::writeCharacteristic);
    link.notify = find(result.characteristics, BridgeService::notifyCharacteristic);
    return link;
}

ble::GattCommunicationStatus send(const Link& link, const Bytes& bytes) {
    return link.write->writeValueAsync(bytes, ble::GattWriteOption::WriteWithoutResponse)
        ->getResults();
}

ble::GattCommunicationStatus setCccd(const Link& link,
                                     ble::GattClientCharacteristicConfigurationDescriptorValue v) {
    return link.notify->writeClientCharacteristicConfigurationDescriptorAsync(v)->getResults();
}

// A link with notifications on and collected.
struct Listening {
    Link link;
    std::shared_ptr<Inbox<Bytes>> notifications = std::make_shared<Inbox<Bytes>>();

    explicit Listening(uint64_t address) : link(open(address)) {
        auto inbox = notifications;
        link.notify->addValueChanged(
            [inbox](ble::GattCharacteristic&, const ble::GattValueChangedEventArgs& args) {
                inbox->push(args.characteristicValue);
            });
        EXPECT_EQ(setCccd(link, ble::GattClientCharacteristicConfigurationDescriptorValue::Notify),
                  ble::GattCommunicationStatus::Success);
    }
};

// The two packets of a split radio frame, as a BLE bridge library builds them from a frame
// [0x04, direction, data[2] ...].
std::vector<Bytes> splitFrame(const Bytes& frame, uint8_t sequence) {
    Bytes first(20, 0);
    first[0] = 0x21;
    first[1] = sequence;
    first[2] = 0xAA;
    first[3] = frame[1] == 0x00 ? 0xFA : frame[1] == 0x20 ? 0xF7 : frame[1];
    for (size_t i = 2; i < 18 && i < frame.size(); ++i) {
        first[i + 2] = frame[i];
    }
    Bytes second(20, 0);
    second[0] = 0x22;
    second[1] = sequence;
    for (size_t i = 18; i < 36 && i < frame.size(); ++i) {
        second[i - 16] = frame[i];
    }
    return {first, second};
}

Bytes textBytes(const std::string& text, size_t size, uint8_t fill) {
    Bytes bytes(size, fill);
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

class SimBlePlatform : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(studio.loadScenarioFile(KV_SIMBLE_SCENARIO, &error)) << error;
    }
    void TearDown() override { studio.reset(); }

    SimStudio& studio = SimStudio::instance();
};

TEST_F(SimBlePlatform, AdvertisementsRepeatWithTheNameWhileTheWatcherRuns) {
    struct Seen {
        uint64_t address;
        std::vector<ble::BluetoothLEAdvertisementDataSection> names;
    };
    auto seen = std::make_shared<Inbox<Seen>>();
    auto stops = std::make_shared<Inbox<int32_t>>();
    auto watcher = ble::BluetoothLEAdvertisementWatcher::create();
    watcher->addReceived([seen](ble::BluetoothLEAdvertisementWatcher&,
                                const ble::BluetoothLEAdvertisementReceivedEventArgs& args) {
        seen->push({args.bluetoothAddress, args.advertisement.getSectionsByType(0x09)});
    });
    watcher->addStopped([stops](ble::BluetoothLEAdvertisementWatcher&,
                                const ble::BluetoothLEAdvertisementWatcherStoppedEventArgs& args) {
        stops->push(args.error);
    });
    watcher->start();

    // Alpha and Bare are in reach; each advertises again and again.
    auto countOf = [&](uint64_t address) {
        size_t count = 0;
        for (const Seen& s : seen->all()) {
            count += s.address == address ? 1 : 0;
        }
        return count;
    };
    for (int i = 0; i < 200 && (countOf(kAlpha) < 2 || countOf(kBare) < 2); ++i) {
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_GE(countOf(kAlpha), 2u);
    EXPECT_GE(countOf(kBare), 2u);
    EXPECT_EQ(countOf(kFar), 0u);
    EXPECT_FALSE(seen->arrivedOn(std::this_thread::get_id()));
    for (const Seen& s : seen->all()) {
        ASSERT_EQ(s.names.size(), 1u);
        const Bytes expected = textBytes(s.address == kAlpha ? "KV-BLE Alpha" : "KV-BLE Bare",
                                         s.address == kAlpha ? 12 : 11, 0);
        EXPECT_EQ(s.names[0].data, expected);
    }

    // A bridge that comes into reach starts advertising.
    ASSERT_EQ(kvSim_setBleBridgeInReach(kFar, 1), 0);
    for (int i = 0; i < 200 && countOf(kFar) == 0; ++i) {
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_GT(countOf(kFar), 0u);

    watcher->stop();
    ASSERT_TRUE(stops->waitFor(1));
    EXPECT_EQ(stops->all()[0], 0);
    const size_t afterStop = seen->size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(seen->size(), afterStop);
    watcher->stop(); // stopping a stopped watcher raises nothing
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stops->size(), 1u);
}

TEST_F(SimBlePlatform, DeviceWatcherReportsBridgesOnTheServiceSelectorWithTheAddressInTheId) {
    struct Event {
        char kind;
        std::wstring name;
        std::wstring id;
    };
    auto events = std::make_shared<Inbox<Event>>();
    auto watch = [events](const std::wstring& selector) {
        auto watcher = ble::DeviceInformation::createWatcher(selector);
        watcher->addAdded([events](ble::DeviceWatcher&, ble::DeviceInformationPtr device) {
            events->push({'a', device->name(), device->id()});
        });
        watcher->addRemoved([events](ble::DeviceWatcher&, const ble::DeviceInformationUpdate& u) {
            events->push({'r', L"", u.id});
        });
        watcher->addEnumerationCompleted([events](ble::DeviceWatcher&) {
            events->push({'e', L"", L""});
        });
        watcher->start();
        return watcher;
    };

    // Another service's selector finds nothing.
    auto other = watch(ble::GattDeviceService::getDeviceSelectorFromUuid(ble::Guid{0x1234}));
    ASSERT_TRUE(events->waitFor(1));
    EXPECT_EQ(events->all()[0].kind, 'e');
    other->stop();

    const size_t start = events->size();
    auto watcher = watch(ble::GattDeviceService::getDeviceSelectorFromUuid(BridgeService::service));
    ASSERT_TRUE(events->waitFor(start + 3));
    auto all = events->all();
    std::vector<Event> first(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[2].kind, 'e');
    // The id carries the address as hexadecimal digits between '_' and '#'.
    const std::wregex pattern(L"_([0-9a-zA-Z]+)#");
    std::set<uint64_t> addresses;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first[i].kind, 'a');
        std::wsmatch match;
        ASSERT_TRUE(std::regex_search(first[i].id, match, pattern)) << i;
        const uint64_t address = std::stoull(match[1].str(), nullptr, 16);
        addresses.insert(address);
        EXPECT_EQ(first[i].name, address == kAlpha ? L"KV-BLE Alpha" : L"KV-BLE Bare");
    }
    EXPECT_EQ(addresses, (std::set<uint64_t>{kAlpha, kBare}));
    EXPECT_FALSE(events->arrivedOn(std::this_thread::get_id()));

    // A bridge that comes into reach is added, one that leaves is removed.
    ASSERT_TRUE(studio.setBleBridgeInReach(kFar, true));
    ASSERT_TRUE(events->waitFor(start + 4));
    EXPECT_EQ(events->all()[start + 3].kind, 'a');
    EXPECT_EQ(events->all()[start + 3].id, L"\\\\?\\BTHLEDevice#{6e400001-b5a3-f393-e0a9-"
                                           L"e50e24dcca9e}_0a0b0c0d0e0f#8&2b3c4d5e&0&000b#{"
                                           L"6e400001-b5a3-f393-e0a9-e50e24dcca9e}");
    ASSERT_TRUE(studio.setBleBridgeInReach(kBare, false));
    ASSERT_TRUE(events->waitFor(start + 5));
    const Event removed = events->all()[start + 4];
    EXPECT_EQ(removed.kind, 'r');
    EXPECT_NE(removed.id.find(L"_112233445566#"), std::wstring::npos);
    watcher->stop();

    // The service of a reported id opens; an unknown id gives none.
    const auto service = ble::GattDeviceService::fromIdAsync(first[0].id)->getResults();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->uuid(), BridgeService::service);
    EXPECT_EQ(service->getCharacteristics(BridgeService::notifyCharacteristic).size(), 1u);
    EXPECT_EQ(ble::GattDeviceService::fromIdAsync(L"BTHLE#_000000000001#x")->getResults(), nullptr);
}

TEST_F(SimBlePlatform, LookupByAddressFindsOnlyBridgesInReachThatAreFound) {
    ASSERT_EQ(kvSim_setBleFailure(kBare, 0, 1), 0); // its lookups find no device
    struct Case {
        uint64_t address;
        bool found;
    };
    const Case cases[] = {
        {kAlpha, true},        // in reach
        {kFar, false},         // out of reach: none, after its bounded time
        {kBare, false},        // the lookup finds no device
        {0x0102030405, false}, // no such bridge
    };
    for (const Case& c : cases) {
        auto result = ble::BluetoothLEDevice::fromBluetoothAddressAsync(c.address)->getResults();
        EXPECT_EQ(result != nullptr, c.found) << std::hex << c.address;
        if (result != nullptr) {
            EXPECT_EQ(result->bluetoothAddress(), c.address);
            EXPECT_EQ(result->deviceInformation()->name(), L"KV-BLE Alpha");
            EXPECT_NE(result->deviceInformation()->id().find(L"_c0ffee123456#"),
                      std::wstring::npos);
        }
    }
    ASSERT_EQ(kvSim_setBleFailure(kBare, 0, 0), 0);
    EXPECT_NE(ble::BluetoothLEDevice::fromBluetoothAddressAsync(kBare)->getResults(), nullptr);
}

TEST_F(SimBlePlatform, ContinuationsRunOnLayerThreadsAndWaitBlocksUntilTheyEnd) {
    // A slow lookup makes the continuation start well after then(); wait() must still block
    // until the continuation has returned, and a nested wait inside it must not hang.
    ASSERT_TRUE(studio.setBleFailure(kAlpha, SimBleFailure::GattDelayMs, 50));
    const auto caller = std::this_thread::get_id();
    auto device = ble::BluetoothLEDevice::fromBluetoothAddressAsync(kAlpha)->getResults();
    ASSERT_NE(device, nullptr);
    std::atomic<bool> onCaller{true};
    std::atomic<bool> finished{false};
    std::atomic<size_t> characteristics{0};
    auto operation = device->getGattServicesAsync(ble::BluetoothCacheMode::Uncached);
    operation->then([&](ble::AsyncOperation<ble::GattDeviceServicesResult>& done) {
        onCaller = std::this_thread::get_id() == caller;
        for (const auto& service : done.getResults().services) {
            if (service->uuid() == BridgeService::service) {
                auto nested = service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached);
                nested->then([&](ble::AsyncOperation<ble::GattCharacteristicsResult>& inner) {
                    characteristics = inner.getResults().characteristics.size();
                });
                nested->wait();
            }
        }
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    operation->wait();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(onCaller);
    EXPECT_EQ(characteristics, 2u);

    // A continuation set after completion still runs on a layer thread.
    auto done = ble::BluetoothLEDevice::fromBluetoothAddressAsync(kAlpha);
    done->getResults();
    std::atomic<bool> laterOnCaller{true};
    done->then([&](ble::AsyncOperation<ble::BluetoothLEDevicePtr>&) {
        laterOnCaller = std::this_thread::get_id() == caller;
    });
    done->wait();
    EXPECT_FALSE(laterOnCaller);
}

TEST_F(SimBlePlatform, UncachedLookupsReadTheGattTableAgain) {
    auto device = ble::BluetoothLEDevice::fromBluetoothAddressAsync(kAlpha)->getResults();
    ASSERT_NE(device, nullptr);
    const auto services =
        device->getGattServicesAsync(ble::BluetoothCacheMode::Uncached)->getResults();
    ASSERT_EQ(services.status, ble::GattCommunicationStatus::Success);
    ASSERT_EQ(services.services.size(), 2u); // Generic Access, then the bridge service
    EXPECT_EQ(services.services[0]->uuid().data1, 0x1800u);
    const auto service = services.services[1];
    EXPECT_EQ(service->uuid(), BridgeService::service);

    const auto first =
        service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached)->getResults();
    ASSERT_EQ(first.status, ble::GattCommunicationStatus::Success);
    ASSERT_EQ(first.characteristics.size(), 2u);
    EXPECT_EQ(first.characteristics[0]->uuid(), BridgeService::writeCharacteristic);
    EXPECT_EQ(first.characteristics[1]->uuid(), BridgeService::notifyCharacteristic);

    // The table changes on the device: only an uncached lookup sees it, with new objects.
    ASSERT_EQ(kvSim_setBleFailure(kAlpha, 1, 1), 0);
    const auto cached =
        service->getCharacteristicsAsync(ble::BluetoothCacheMode::Cached)->getResults();
    ASSERT_EQ(cached.characteristics.size(), 2u);
    EXPECT_EQ(cached.characteristics[0], first.characteristics[0]);
    const auto fresh =
        service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached)->getResults();
    ASSERT_EQ(fresh.characteristics.size(), 1u);
    EXPECT_EQ(fresh.characteristics[0]->uuid(), BridgeService::writeCharacteristic);
    EXPECT_NE(fresh.characteristics[0], first.characteristics[0]);

    // The scenario's bridge without the notify characteristic.
    const Link bare = open(kBare);
    ASSERT_NE(bare.service, nullptr);
    EXPECT_NE(bare.write, nullptr);
    EXPECT_EQ(bare.notify, nullptr);
    EXPECT_TRUE(bare.service->getCharacteristics(BridgeService::notifyCharacteristic).empty());
}

TEST_F(SimBlePlatform, SlowGattLookupCompletesLate) {
    ASSERT_TRUE(studio.setBleFailure(kAlpha, SimBleFailure::GattDelayMs, 400));
    auto device = ble::BluetoothLEDevice::fromBluetoothAddressAsync(kAlpha)->getResults();
    ASSERT_NE(device, nullptr);
    std::atomic<bool> completed{false};
    auto operation = device->getGattServicesAsync(ble::BluetoothCacheMode::Uncached);
    operation->then([&](auto&) { completed = true; });
    EXPECT_FALSE(completed); // the caller goes on while the lookup still runs
    operation->wait();
    EXPECT_TRUE(completed);
    EXPECT_EQ(operation->getResults().services.size(), 2u);
}

TEST_F(SimBlePlatform, NotificationsGoOutOnlyWhileTheCccdIsNotify) {
    Link link = open(kAlpha);
    ASSERT_NE(link.notify, nullptr);
    auto inbox = std::make_shared<Inbox<Bytes>>();
    link.notify->addValueChanged(
        [inbox](ble::GattCharacteristic&, const ble::GattValueChangedEventArgs& args) {
            inbox->push(args.characteristicValue);
        });
    using Cccd = ble::GattClientCharacteristicConfigurationDescriptorValue;

    // Before the CCCD is set the identity answer is lost.
    EXPECT_EQ(send(link, {0x12}), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(studio.bleBridgeState(kAlpha).notificationsLost, 1u);
    EXPECT_EQ(setCccd(link, Cccd::Notify), ble::GattCommunicationStatus::Success);
    EXPECT_TRUE(studio.bleBridgeState(kAlpha).notifying);
    EXPECT_EQ(send(link, {0x12}), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(send(link, {0x02}), ble::GattCommunicationStatus::Success);
    ASSERT_TRUE(inbox->waitFor(2));
    EXPECT_EQ(inbox->all()[0], (Bytes{0x12, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(inbox->all()[1], (Bytes{0x02, 0x5A}));
    EXPECT_FALSE(inbox->arrivedOn(std::this_thread::get_id()));

    EXPECT_EQ(setCccd(link, Cccd::None), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(send(link, {0x02}), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(studio.bleBridgeState(kAlpha).notificationsLost, 2u);
    EXPECT_EQ(studio.bleBridgeState(kAlpha).notificationsSent, 2u);
}

TEST_F(SimBlePlatform, BridgeCommandsOfTheBleRowReachTheRadioSide) {
    Listening alpha(kAlpha);
    const uint32_t flashesBefore = studio.unitState(kKeyLight).flashes;
    for (const Bytes& frame : std::vector<Bytes>{
             {0x01, 0x01, 0x78},       // setup
             {0x03, 0x01, 0x38, 0x00}, // configure: mode, channel B, extra
             {0x06, 0x38},             // channel 56, the upper channel of index 0
             {0x07, 0x54, 0x4D, 0x01}, // trigger mode on
             {0x08, 0x02, 0xC0, 0x00}, // trigger group 1
             {0x07, 0x54, 0x4D, 0x00}, // trigger mode off
         }) {
        EXPECT_EQ(send(alpha.link, frame), ble::GattCommunicationStatus::Success);
    }
    const auto state = studio.bleBridgeState(kAlpha);
    EXPECT_EQ(state.radio.setup, (std::array<uint8_t, 2>{0x01, 0x78}));
    EXPECT_EQ(state.radio.configuration, (std::array<uint8_t, 3>{0x38, 0x01, 0x00}));
    EXPECT_EQ(state.radio.channel, 0x38);
    EXPECT_FALSE(state.radio.triggerMode);
    EXPECT_EQ(state.radio.triggerCodes, (std::deque<uint8_t>{0xC0}));
    EXPECT_EQ(state.radio.unknownCommands, 0u);
    EXPECT_EQ(studio.unitState(kKeyLight).flashes, flashesBefore + 1); // group 1
    EXPECT_EQ(studio.unitState(kBackground).flashes, 0u);              // group 3
}

TEST_F(SimBlePlatform, SplitRadioFrameReachesTheUnitAndItsAnswerComesInHalves) {
    Listening alpha(kAlpha);
    ASSERT_EQ(send(alpha.link, {0x06, 0x30}), ble::GattCommunicationStatus::Success);

    // Write the Key light's name: 23 bytes, so it travels as two packets.
    const Bytes name = textBytes("Split name", 16, 0xFF);
    Bytes frame = {0x04, 0x00, 0x10, 0x20, 0x31, 0x4E, 0x57};
    frame.insert(frame.end(), name.begin(), name.end());
    const std::vector<Bytes> packets = splitFrame(frame, 0xFF);
    EXPECT_EQ(packets[0], (Bytes{0x21, 0xFF, 0xAA, 0xFA, 0x10, 0x20, 0x31, 0x4E, 0x57, 'S',
                                 'p',  'l',  'i',  't',  ' ',  'n',  'a',  'm',  'e',  0xFF}));
    for (const Bytes& packet : packets) {
        EXPECT_EQ(send(alpha.link, packet), ble::GattCommunicationStatus::Success);
    }
    EXPECT_EQ(studio.unitValue(kKeyLight, kItemName), name);
    const auto state = studio.bleBridgeState(kAlpha);
    EXPECT_EQ(state.joinedFrames, 1u);
    EXPECT_EQ(state.sequences, (Bytes{0xFF}));
    ASSERT_FALSE(state.radio.radioPayloads.empty());
    Bytes expectedPayload = {0xFA, 0x10, 0x20, 0x31, 0x4E, 0x57};
    expectedPayload.insert(expectedPayload.end(), name.begin(), name.end());
    expectedPayload.resize(35, 0); // the second packet's zeros travel too
    EXPECT_EQ(state.radio.radioPayloads.back(), expectedPayload);
    EXPECT_EQ(state.radio.radioHeaderBytes.back(), 0xAA);

    // Query the name (a short frame, whole, direction one unit) and poll: the answer, 22
    // radio bytes, comes as two 20-byte halves of one pair id.
    EXPECT_EQ(send(alpha.link, {0x04, 0x00, 0x10, 0x20, 0x31, 0x44, 0x90, 0x84}),
              ble::GattCommunicationStatus::Success);
    EXPECT_EQ(alpha.notifications->size(), 0u); // answers wait for the poll
    EXPECT_EQ(send(alpha.link, {0x05}), ble::GattCommunicationStatus::Success);
    ASSERT_TRUE(alpha.notifications->waitFor(2));
    const auto halves = alpha.notifications->all();
    ASSERT_EQ(halves.size(), 2u);
    const uint8_t id = halves[0][1];
    EXPECT_EQ(halves[0], (Bytes{0x1F, id,  22,  0xF9, 0x10, 0x20, 0x31, 0x65, 0x84, 'S',
                                'p',  'l', 'i', 't',  ' ',  'n',  'a',  'm',  'e',  0xFF}));
    EXPECT_EQ(halves[1], (Bytes{0x20, id, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                0,    0,  0,    0,    0,    0,    0,    0, 0, 0}));

    // A second packet of another sequence joins nothing.
    const std::vector<Bytes> other = splitFrame(frame, 0x00);
    EXPECT_EQ(send(alpha.link, other[0]), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(send(alpha.link, splitFrame(frame, 0x01)[1]), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(studio.bleBridgeState(kAlpha).brokenSplits, 1u);
    EXPECT_EQ(studio.bleBridgeState(kAlpha).joinedFrames, 1u);
}

TEST_F(SimBlePlatform, BroadcastScanIsAnsweredByEveryUnitOnOnePoll) {
    Listening alpha(kAlpha);
    ASSERT_EQ(send(alpha.link, {0x06, 0x30}), ble::GattCommunicationStatus::Success);
    ASSERT_EQ(send(alpha.link, {0x04, 0x20, 0x44}), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(studio.bleBridgeState(kAlpha).radio.radioPayloads.back(), (Bytes{0xF7, 0x44}));
    ASSERT_EQ(send(alpha.link, {0x05}), ble::GattCommunicationStatus::Success);
    ASSERT_TRUE(alpha.notifications->waitFor(4));
    const auto all = alpha.notifications->all();
    // Each answer: first half, then second half, of a pair id of its own.
    std::set<uint32_t> addresses;
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        EXPECT_EQ(all[i][0], 0x1F);
        EXPECT_EQ(all[i + 1][0], 0x20);
        EXPECT_EQ(all[i][1], all[i + 1][1]);
        EXPECT_EQ(all[i][2], 12); // scan answers have 12 radio bytes
        EXPECT_EQ(all[i][3], 0xF9);
        EXPECT_EQ(all[i][7], 0x44);
        addresses.insert(static_cast<uint32_t>(all[i][4] << 16 | all[i][5] << 8 | all[i][6]));
    }
    EXPECT_NE(all[0][1], all[2][1]);
    EXPECT_EQ(addresses, (std::set<uint32_t>{kKeyLight, kBackground}));
}

TEST_F(SimBlePlatform, WritesFailFromTheNthWithAStatusOrAnError) {
    for (const bool byError : {false, true}) {
        SCOPED_TRACE(byError ? "error" : "status");
        studio.reset();
        ASSERT_TRUE(studio.loadScenarioFile(KV_SIMBLE_SCENARIO));
        const Link link = open(kAlpha);
        ASSERT_NE(link.write, nullptr);
        ASSERT_EQ(kvSim_setBleFailure(kAlpha, 2, 3), 0);
        ASSERT_EQ(kvSim_setBleFailure(kAlpha, 3, byError ? 1 : 0), 0);
        for (int write = 1; write <= 4; ++write) {
            auto operation = link.write->writeValueAsync(
                {0x06, static_cast<uint8_t>(write)}, ble::GattWriteOption::WriteWithoutResponse);
            if (write < 3) {
                EXPECT_EQ(operation->getResults(), ble::GattCommunicationStatus::Success);
            } else if (byError) {
                EXPECT_THROW(operation->getResults(), ble::PlatformError);
            } else {
                EXPECT_EQ(operation->getResults(), ble::GattCommunicationStatus::ProtocolError);
            }
        }
        // Failed writes are recorded but do not reach the bridge.
        EXPECT_EQ(studio.bleBridgeState(kAlpha).radio.channel, 2);
        const auto writes = studio.gattWrites();
        ASSERT_EQ(writes.size(), 4u);
        EXPECT_TRUE(writes[1].delivered);
        EXPECT_FALSE(writes[2].delivered);
        EXPECT_FALSE(writes[3].delivered);
        // Off again: writes succeed.
        ASSERT_EQ(kvSim_setBleFailure(kAlpha, 2, 0), 0);
        EXPECT_EQ(send(link, {0x06, 0x09}), ble::GattCommunicationStatus::Success);
    }
}

TEST_F(SimBlePlatform, DescriptorWritesFailAsConfigured) {
    using Cccd = ble::GattClientCharacteristicConfigurationDescriptorValue;
    const Link link = open(kAlpha);
    ASSERT_NE(link.notify, nullptr);
    ASSERT_EQ(kvSim_setBleFailure(kAlpha, 4, 1), 0);
    EXPECT_EQ(setCccd(link, Cccd::Notify), ble::GattCommunicationStatus::ProtocolError);
    EXPECT_FALSE(studio.bleBridgeState(kAlpha).notifying);
    ASSERT_EQ(kvSim_setBleFailure(kAlpha, 4, 2), 0);
    EXPECT_THROW(setCccd(link, Cccd::Notify), ble::PlatformError);
    EXPECT_EQ(kvSim_setBleFailure(kAlpha, 4, 3), -1);
    ASSERT_EQ(kvSim_setBleFailure(kAlpha, 4, 0), 0);
    EXPECT_EQ(setCccd(link, Cccd::Notify), ble::GattCommunicationStatus::Success);
    EXPECT_TRUE(studio.bleBridgeState(kAlpha).notifying);
}

TEST_F(SimBlePlatform, BridgeOutOfReachFailsEveryOperationAndLosesItsCccd) {
    using Cccd = ble::GattClientCharacteristicConfigurationDescriptorValue;
    Listening alpha(kAlpha);
    ASSERT_TRUE(studio.bleBridgeState(kAlpha).notifying);
    ASSERT_EQ(kvSim_setBleBridgeInReach(kAlpha, 0), 0);
    EXPECT_FALSE(studio.bleBridgeState(kAlpha).notifying);

    EXPECT_EQ(send(alpha.link, {0x12}), ble::GattCommunicationStatus::Unreachable);
    EXPECT_EQ(setCccd(alpha.link, Cccd::Notify), ble::GattCommunicationStatus::Unreachable);
    EXPECT_EQ(alpha.link.device->getGattServicesAsync(ble::BluetoothCacheMode::Uncached)
                  ->getResults()
                  .status,
              ble::GattCommunicationStatus::Unreachable);
    EXPECT_EQ(alpha.link.service->getCharacteristicsAsync(ble::BluetoothCacheMode::Uncached)
                  ->getResults()
                  .status,
              ble::GattCommunicationStatus::Unreachable);
    EXPECT_EQ(ble::BluetoothLEDevice::fromBluetoothAddressAsync(kAlpha)->getResults(), nullptr);

    // Back in reach the old objects work again, once the CCCD is set anew.
    ASSERT_EQ(kvSim_setBleBridgeInReach(kAlpha, 1), 0);
    EXPECT_EQ(send(alpha.link, {0x12}), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(alpha.notifications->size(), 0u);
    EXPECT_EQ(setCccd(alpha.link, Cccd::Notify), ble::GattCommunicationStatus::Success);
    EXPECT_EQ(send(alpha.link, {0x12}), ble::GattCommunicationStatus::Success);
    ASSERT_TRUE(alpha.notifications->waitFor(1));
    EXPECT_EQ(alpha.notifications->all()[0][0], 0x12);
}

TEST_F(SimBlePlatform, EveryGattWriteIsRecordedByteForByte) {
    using Cccd = ble::GattClientCharacteristicConfigurationDescriptorValue;
    const Link link = open(kAlpha);
    kvSim_clearRecords();
    ASSERT_EQ(setCccd(link, Cccd::Notify), ble::GattCommunicationStatus::Success);
    ASSERT_EQ(send(link, {0x03, 0x01, 0x38, 0x00}), ble::GattCommunicationStatus::Success);
    ASSERT_EQ(
        link.write->writeValueAsync({0x05}, ble::GattWriteOption::WriteWithResponse)->getResults(),
        ble::GattCommunicationStatus::Success);
    ASSERT_TRUE(studio.setBleBridgeInReach(kAlpha, false));
    ASSERT_EQ(send(link, {0x02}), ble::GattCommunicationStatus::Unreachable);
    ASSERT_EQ(setCccd(link, Cccd::None), ble::GattCommunicationStatus::Unreachable);

    struct Expected {
        int kind;
        Bytes bytes;
        int delivered;
    };
    const Expected expected[] = {
        {2, {0x01, 0x00}, 1}, {0, {0x03, 0x01, 0x38, 0x00}, 1}, {1, {0x05}, 1}, {0, {0x02}, 0},
        {2, {0x00, 0x00}, 0},
    };
    ASSERT_EQ(kvSim_gattWriteCount(), 5);
    int64_t previous = -1;
    for (int i = 0; i < 5; ++i) {
        uint8_t bytes[64] = {};
        uint64_t address = 0;
        int kind = -1;
        int delivered = -1;
        int64_t microseconds = -1;
        const int size =
            kvSim_gattWrite(i, &address, &kind, &delivered, &microseconds, bytes, sizeof(bytes));
        ASSERT_GE(size, 0) << i;
        EXPECT_EQ(Bytes(bytes, bytes + size), expected[i].bytes) << i;
        EXPECT_EQ(kind, expected[i].kind) << i;
        EXPECT_EQ(delivered, expected[i].delivered) << i;
        EXPECT_EQ(address, kAlpha) << i;
        EXPECT_GE(microseconds, previous) << i;
        previous = microseconds;
    }
    uint8_t small[1] = {};
    EXPECT_EQ(kvSim_gattWrite(1, nullptr, nullptr, nullptr, nullptr, small, sizeof(small)), -1);
    EXPECT_EQ(kvSim_gattWrite(5, nullptr, nullptr, nullptr, nullptr, small, sizeof(small)), -1);
    kvSim_clearRecords();
    EXPECT_EQ(kvSim_gattWriteCount(), 0);
}

TEST(SimBleScenario, BleBridgeSectionsAndTheirErrors) {
    iotSdk::sim::SimScenario scenario;
    std::string error;
    ASSERT_TRUE(iotSdk::sim::SimScenario::parse(R"(
[bleBridge]
name = B1
address = 0xA1B2C3D4E5F6
deviceId = custom#id
identity = 1 2 3 4
status = 9
inReach = no
lookupFails = yes
notifyCharacteristic = no
failWritesFrom = 4
writeFailure = error
descriptorFailure = status
gattDelay = 150
unreachableAfter = 75
forgetAfter = 1500
[bleBridge]
address = 7
)",
                                                &scenario, &error))
        << error;
    ASSERT_EQ(scenario.bleBridges.size(), 2u);
    const auto& b = scenario.bleBridges[0];
    EXPECT_EQ(b.name, "B1");
    EXPECT_EQ(b.address, 0xA1B2C3D4E5F6u);
    EXPECT_EQ(b.deviceId, "custom#id");
    EXPECT_EQ(b.identity, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(b.status, 9);
    EXPECT_FALSE(b.inReach);
    EXPECT_TRUE(b.lookupFails);
    EXPECT_FALSE(b.notifyCharacteristic);
    EXPECT_EQ(b.failWritesFrom, 4u);
    EXPECT_TRUE(b.writesFailByError);
    EXPECT_EQ(b.descriptorFailure, 1);
    EXPECT_EQ(b.gattDelayMs, 150u);
    EXPECT_EQ(b.unreachableMs, 75u);
    EXPECT_EQ(b.forgetAfterMs, 1500u);
    // Defaults.
    const auto& d = scenario.bleBridges[1];
    EXPECT_TRUE(d.inReach);
    EXPECT_TRUE(d.notifyCharacteristic);
    EXPECT_EQ(d.failWritesFrom, 0u);
    EXPECT_EQ(d.unreachableMs, 200u);
    EXPECT_EQ(d.forgetAfterMs, 30000u);

    struct Bad {
        const char* text;
        const char* reason;
    };
    const Bad bad[] = {
        {"[bleBridge]\naddress = 0x1000000000000\n", "48-bit"},
        {"[bleBridge]\nname = 0123456789012345678901234567890123\n", "1-31 bytes"},
        {"[bleBridge]\nidentity = 1 2 3\n", "four bytes"},
        {"[bleBridge]\ninReach = maybe\n", "inReach"},
        {"[bleBridge]\nwriteFailure = sometimes\n", "writeFailure"},
        {"[bleBridge]\ndescriptorFailure = 2\n", "descriptorFailure"},
        {"[bleBridge]\ngattDelay = 70000\n", "gattDelay"},
        {"[bleBridge]\nserial = X\n", "unknown BLE bridge key 'serial'"},
        {"[bleBridge]\naddress = 5\n[bleBridge]\naddress = 5\n", "share an address"},
    };
    for (const Bad& c : bad) {
        std::string why;
        EXPECT_FALSE(iotSdk::sim::SimScenario::parse(c.text, &scenario, &why)) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
    }
}

} // namespace

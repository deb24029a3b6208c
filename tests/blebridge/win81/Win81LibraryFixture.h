#pragma once

// The Windows 8.1 bridge library over the fake watcher platform of FakeWatcherWorld.h.

#include "FakeWatcherWorld.h"
#include "Win81Host.h"

namespace win81Test {

struct Win81LibraryFixture : Win81HostFixture {
    fakeWatcherWorld::World& world = fakeWatcherWorld::World::instance();

    void SetUp() override {
        world.reset();
        Win81HostFixture::SetUp();
    }

    // Discovery reports the device: the bridges of its Insert 2 tasks, in order.
    std::vector<iotBtWindows::BridgeDevice*> discover(const std::wstring& id) {
        const size_t before = reported().size();
        world.deliver(id);
        auto all = reported();
        return std::vector<iotBtWindows::BridgeDevice*>(all.begin() + before, all.end());
    }

    // A bridge found and registered for a device of the setup, with product "KV" (id 7).
    iotBtWindows::BridgeDevice* registeredBridge(const fakeWatcherWorld::DeviceSetup& setup) {
        addProduct(7, "KV");
        world.addDevice(setup);
        context()->bleManager->startScan();
        auto found = discover(setup.id);
        if (found.size() != 1) {
            ADD_FAILURE() << "expected one bridge, got " << found.size();
            return nullptr;
        }
        handBack(found);
        host.clear();
        return found.front();
    }

    static fakeWatcherWorld::DeviceSetup bridgeDevice() {
        fakeWatcherWorld::DeviceSetup setup;
        setup.name = L"KV-Bridge";
        setup.id = L"\\\\?\\BTHLEDevice#{6e400001-b5a3-f393-e0a9-e50e24dcca9e}_e4f3c5a1b2d0#8&2a";
        return setup;
    }
};

} // namespace win81Test

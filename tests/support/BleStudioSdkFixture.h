#pragma once

// An SDK made as a host makes it over the simulated studio, reaching its Bluetooth LE bridges
// through a real BLE bridge library: the code table, the bridge model whose name the studio's
// bridge advertises, and the library of the simulated Windows version, loaded from a folder by
// the core's BLE transport. The test thread is the core's worker; advertisements, completions
// and notifications arrive on the platform's threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WinLibrary.h"
#include "platform/WinVersion.h"
#include "sdk/base/HostEvent.h"
#include "sdk/base/ProductRecord.h"
#include "sdk/transport/SdkTarvexInterfaceBleWindows.h"
#include "support/RecordingChannel.h"
#include "support/StudioSdkFixture.h"

namespace iotSdk::testSupport {

struct BleStudioSdkFixture : StudioSdkFixture {
    // The host's bridge model, and the start of the name the studio's bridges advertise.
    static constexpr uint32_t kBridgeModel = 200;
    static constexpr const char* kBridgeModelPrefix = "KV-BLE";

    // Every message, posted by the worker (this thread) and read by the test.
    RecordingChannel* ui = nullptr;

    // The SDK over the scenario, with its BLE link open on the library of Windows
    // major.minor found in libraryDir.
    void beginOverBle(const std::string& scenario, const char* libraryDir, win::DWORD major,
                      win::DWORD minor) {
        ASSERT_TRUE(studio.loadScenario(scenario));
        beginSdk(&makeRecordingChannel);
        ui = static_cast<RecordingChannel*>(context->uiThread);
        loadCodeTable(module, studio.codes());
        module->addProduct(kBridgeModel, ProductKind::BleName,
                           static_cast<uint32_t>(std::strlen(kBridgeModelPrefix)),
                           reinterpret_cast<const uint8_t*>(kBridgeModelPrefix), 0);
        win::setSimulatedWindowsVersion(major, minor);
        ASSERT_TRUE(win::setLibraryDirectory(libraryDir));
        auto* link = new SdkTarvexInterfaceBleWindows(context);
        module->interfaces[1] = link;
        ASSERT_EQ(link->open(), 0);
        module->init();
        // The simulated units answer at once: a shorter wait for scan answers keeps it quick.
        context->timing.scanWaitMs[0] = context->timing.scanWaitMs[1] = 400;
    }

    void TearDown() override {
        // The release closes the bridge and ends the library's discovery: the library instance
        // outlives this SDK.
        StudioSdkFixture::TearDown();
        win::setLibraryDirectory("");
        win::setSimulatedWindowsVersion(10, 0);
    }

    std::vector<HostMessage> bridgesAvailable(int64_t linkType) {
        std::vector<HostMessage> out;
        for (const HostMessage& m :
             ui->of(HostEvent::BridgeAvailableType, HostEvent::BridgeAvailableSubtype)) {
            if (m.b == linkType) {
                out.push_back(m);
            }
        }
        return out;
    }
    size_t scanningMessages() {
        return ui->of(HostEvent::ScanningType, HostEvent::ScanningSubtype).size();
    }
};

} // namespace iotSdk::testSupport

#pragma once

// An SDK instance for the tests of the BLE link over the fake bridge libraries. At the end the
// instance is released (the module deletes its links) and the library directory is cleared.

#include <gtest/gtest.h>

#include "platform/WinLibrary.h"
#include "sdk/api/SdkFactory.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/Task.h"
#include "sdk/protocol/SdkTarvexModule.h"
#include "sdk/transport/SdkBridgeDeviceBle.h"

namespace iotSdk::testSupport {

struct FakeBleSdkFixture : ::testing::Test {
    SdkContext* context = nullptr;
    SdkTarvexModule* module = nullptr;

    void SetUp() override {
        context = SdkFactory::begin();
        module = SdkFactory::finish(context, nullptr);
    }
    void TearDown() override {
        SdkFactory::release(context);
        win::setLibraryDirectory("");
    }

    // A BLE bridge over the library's bridge nativeBridge, in the handle registry.
    SdkBridgeDeviceBle* registeredBridge(void* nativeBridge) {
        auto* bridge = new SdkBridgeDeviceBle(context);
        bridge->nativeHandle = Task::fromPointer(nativeBridge);
        SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
        return bridge;
    }
};

} // namespace iotSdk::testSupport

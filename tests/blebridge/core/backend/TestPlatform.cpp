/*
 * Defines the factory that Util declares, so that the library gets a platform making test bridges
 * and test scan managers for its context.
 */
#include "TestPlatform.h"

#include "TestBleManager.h"
#include "TestBridgeDevice.h"
#include "blebridge/core/Util.h"

namespace bleTest {

iotBtWindows::BridgeDevice* TestPlatform::createBridgeDevice() {
    return new TestBridgeDevice(context);
}

iotBtWindows::BleManager* TestPlatform::createBleManager() { return new TestBleManager(context); }

} // namespace bleTest

iotBtWindows::Platform* iotBtWindows::Util::createPlatform() {
    return new bleTest::TestPlatform(context);
}

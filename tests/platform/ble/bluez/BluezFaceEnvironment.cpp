// Serves the test program's own studio as org.bluez on the private bus (DBUS_SYSTEM_BUS_ADDRESS,
// set by run-on-private-bus.sh) for the whole run, so that the BlueZ platform layer the bridge
// library loads reaches the bridges the tests look into.

#include <gtest/gtest.h>

#include "sim/bluez/kvSimBluez.h"

namespace {

class BluezFaceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(kvSimBluez_start(nullptr), 0); }
    void TearDown() override { kvSimBluez_stop(); }
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new BluezFaceEnvironment);

} // namespace

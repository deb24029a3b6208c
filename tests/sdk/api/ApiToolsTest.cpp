#include <gtest/gtest.h>

#include <cmath>

#include "sdk/api/SdkFactory.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/SdkContext.h"

namespace iotSdk {
namespace {

TEST(SdkTools, ValueFromFStop) {
    const std::pair<double, double> cases[] = {{0, 0},    {1, 7.1},  {10, 13.2}, {39, 98.9},
                                               {40, 106}, {63, 522}, {-10, 3.3}};
    for (const auto& [tenths, value] : cases) {
        EXPECT_DOUBLE_EQ(SdkTools::valueFromFStop(tenths), value) << tenths;
    }
}

TEST(SdkTools, FStopFromValueIsNotRounded) {
    EXPECT_NEAR(SdkTools::fStopFromValue(100.0), 39.1503, 1e-4);
    EXPECT_NEAR(SdkTools::fStopFromValue(std::pow(2.0, 2.7288187)), 0.0, 1e-12);
    const double back = SdkTools::fStopFromValue(SdkTools::valueFromFStop(40));
    EXPECT_LT(back, 40.0);
    EXPECT_GT(back, 39.99);
}

TEST(SdkTools, HexAndZeroTests) {
    const uint8_t bytes[] = {0x12, 0x0A, 0xB0};
    EXPECT_EQ(SdkTools::toHex(0, bytes), "");
    EXPECT_EQ(SdkTools::toHex(3, bytes), "120ab0");
    const uint8_t pair[] = {0x0A, 0xFF};
    EXPECT_EQ(SdkTools::toHex(2, pair), "0aff");
    EXPECT_TRUE(SdkTools::isAllZero(0, bytes));
    const uint8_t zeros[4] = {};
    EXPECT_TRUE(SdkTools::isAllZero(4, zeros));
    EXPECT_FALSE(SdkTools::isAllZero(3, bytes));
}

TEST(SdkTools, NewContextHasBufferedUnitsFlag) {
    SdkContext* context = SdkFactory::begin();
    SdkFactory::finish(context, nullptr);
    EXPECT_TRUE(context->tools->hasFlags(4));
    EXPECT_FALSE(context->tools->hasFlags(5));
    context->tools->setFlags(1);
    EXPECT_TRUE(context->tools->hasFlags(5));
    EXPECT_EQ(context->uiThread, nullptr);        // the C factory builds no UI channel
    EXPECT_EQ(context->timing.receiveHoldMs, 0u); // zero until the worker's first reset
    SdkFactory::release(context);
}

} // namespace
} // namespace iotSdk

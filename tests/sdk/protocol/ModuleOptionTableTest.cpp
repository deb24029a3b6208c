#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "korvane/kvIotSdk.h"
#include "support/UnitsTestSupport.h"

namespace iotSdk {
namespace {

using unitsTest::SdkInstance;

TEST(ModuleOptionTableTest, DefaultsAfterTheFactory) {
    SdkInstance sdk(false);
    const std::map<uint64_t, uint8_t> defaults = {{31, 0},  {32, 1}, {33, 4},    {34, 199},
                                                  {38, 12}, {39, 1}, {40, 0x78}, {45, 1}};
    for (uint64_t index = 0; index < ModuleOption::Count; ++index) {
        auto found = defaults.find(index);
        const uint8_t expected = found != defaults.end() ? found->second : 0;
        EXPECT_EQ(kvIotSdk_get(sdk.handle(), index), expected) << "option " << index;
    }
}

TEST(ModuleOptionTableTest, IndicesOutsideTheTableReadZeroAndChangeNothing) {
    SdkInstance sdk(false);
    kvIotSdk_set(sdk.handle(), 52, 0x5A);
    EXPECT_EQ(kvIotSdk_get(sdk.handle(), 52), 0x5A);

    std::array<uint8_t, ModuleOption::Count> before{};
    for (uint64_t i = 0; i < ModuleOption::Count; ++i) {
        before[i] = sdk.module->getFlag(i);
    }
    for (uint64_t index : {uint64_t{53}, uint64_t{54}, uint64_t{255}, uint64_t{1} << 40,
                           std::numeric_limits<uint64_t>::max()}) {
        kvIotSdk_set(sdk.handle(), index, 0xEE);
        EXPECT_EQ(kvIotSdk_get(sdk.handle(), index), 0) << "index " << index;
    }
    for (uint64_t i = 0; i < ModuleOption::Count; ++i) {
        EXPECT_EQ(sdk.module->getFlag(i), before[i]) << "option " << i;
    }
}

TEST(ModuleOptionTableTest, StoresNoItemValues) {
    SdkInstance sdk(false);
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(sdk.module->setValue(3, 3, bytes), 0);
    EXPECT_EQ(sdk.module->setRequest(3, 3, bytes), 0);
    EXPECT_FALSE(sdk.module->isValueUnset(3));
    EXPECT_FALSE(sdk.module->isRequestUnset(3));
    size_t size = 99;
    const uint8_t* data = nullptr;
    EXPECT_EQ(sdk.module->getValue(3, &size, &data), 0);
    EXPECT_EQ(data, nullptr);
}

TEST(ModuleOptionTableTest, NameMaps) {
    SdkInstance sdk(false);
    const auto& options = sdk.context->optionIndexByName;
    EXPECT_EQ(options.size(), 29u);
    EXPECT_EQ(options.at("KVTX_CMD_AUDIO"), 0);
    EXPECT_EQ(options.at("KVTX_CMD_FLASH_FSTOP"), 3);
    EXPECT_EQ(options.at("KVTX_CMD_WRITE_EEPROM"), 20);
    EXPECT_EQ(options.at("KVTX_CMD_PADDING"), 23);
    EXPECT_EQ(options.at("KVTX_CMD_FRIENDLY_NAME_OFFSET"), 30);
    for (const auto& [key, index] : options) {
        EXPECT_TRUE(index >= 0 && index <= 30 && index != 21 && index != 22) << key;
    }

    const std::map<int32_t, std::string> names = {
        {0, "KVTX_CMD_AUDIO_STATUS"},      {1, "KVTX_CMD_CHARGE_MODE"},
        {2, "KVTX_CMD_FLASH_MODE"},        {3, "KVTX_CMD_FLASH_FSTOP"},
        {4, "KVTX_CMD_FRIENDLY_NAME"},     {5, "KVTX_CMD_GROUP"},
        {6, "KVTX_CMD_HEAD_STATUS"},       {7, "KVTX_CMD_LAMP_FSTOP"},
        {8, "KVTX_CMD_LAMP_PERCENTAGE"},   {9, "KVTX_CMD_LAMP_MODE"},
        {10, "KVTX_CMD_PHOTOCELL_STATUS"}, {11, "KVTX_CMD_STANDBY_STATUS"},
        {13, "KVTX_CMD_FLASH_COUNT"},      {15, "KVTX_CMD_TRIGGER"}};
    EXPECT_EQ(sdk.context->itemNameById, names);
    EXPECT_EQ(sdk.context->itemIdByName.size(), names.size());
    for (const auto& [item, key] : names) {
        EXPECT_EQ(sdk.context->itemIdByName.at(key), item);
    }
}

TEST(ModuleOptionTableTest, ParameterBytes) {
    SdkInstance sdk(false);
    struct Case {
        uint8_t padding;
        uint8_t byte;
        bool parameter;
    };
    const Case cases[] = {
        {0x00, 0x00, true}, {0x00, 0x05, false}, {0x00, 0xFF, false}, {0x80, 0x00, true},
        {0x80, 0x85, true}, {0x80, 0x05, false}, {0x81, 0x01, true},  {0x81, 0x7E, false},
    };
    for (const Case& c : cases) {
        sdk.module->setFlag(ModuleOption::KvtxCmdPadding, c.padding);
        EXPECT_EQ(sdk.module->isParameterByte(c.byte), c.parameter)
            << "padding " << int(c.padding) << " byte " << int(c.byte);
    }
}

TEST(ModuleInitTest, CodeMapHighestIndexWins) {
    SdkInstance sdk(false);
    sdk.module->init();
    // Before the host loads any code every option is 0, and 0 ends as the last item.
    ASSERT_EQ(sdk.module->itemByCode.size(), 1u);
    EXPECT_EQ(sdk.module->itemByCode.at(0), 22u);

    sdk.loadCodes();
    sdk.module->setFlag(ModuleOption::KvtxCmdModFstop, unitsTest::codeOf(3));
    sdk.module->init();
    EXPECT_EQ(sdk.module->itemByCode.at(unitsTest::codeOf(3)), 7u);
    EXPECT_EQ(sdk.module->itemByCode.count(unitsTest::codeOf(7)), 0u)
        << "a code the options no longer hold must not stay mapped";
    for (const auto& [code, item] : sdk.module->itemByCode) {
        EXPECT_LE(item, 22u) << "code " << int(code);
    }

    // A unit whose product lists that code supports item 7 only.
    sdk.addProductWithItems(9, {3});
    SdkFlashUnit* unit = sdk.createUnit(9);
    EXPECT_FALSE(unit->isSupported(3));
    EXPECT_TRUE(unit->isSupported(7));
}

TEST(ModuleInitTest, RepeatedStartKeepsTheTransportsAndSelectsUsb) {
    SdkInstance sdk(false);
    EXPECT_EQ(sdk.module->activeInterface(), nullptr);
    sdk.module->init();
    SdkTarvexInterface* usb = sdk.module->interfaces[0];
    SdkTarvexInterface* ble = sdk.module->interfaces[1];
    ASSERT_NE(usb, nullptr);
    ASSERT_NE(ble, nullptr);
    EXPECT_EQ(sdk.module->activeLink.load(), 0);
    EXPECT_EQ(sdk.module->activeInterface(), usb);

    sdk.module->activeLink = 1;
    EXPECT_EQ(sdk.module->activeInterface(), ble);
    EXPECT_EQ(sdk.module->init(), 0);
    EXPECT_EQ(sdk.module->interfaces[0], usb);
    EXPECT_EQ(sdk.module->interfaces[1], ble);
    EXPECT_EQ(sdk.module->activeLink.load(), 0);
}

TEST(ModuleInitTest, SupportTestGoesToTheUnit) {
    SdkInstance sdk(false);
    sdk.loadCodes();
    sdk.addProductWithItems(4, {5});
    SdkFlashUnit* unit = sdk.createUnit(4);
    EXPECT_TRUE(sdk.module->isSupported(5, unit));
    EXPECT_FALSE(sdk.module->isSupported(6, unit));
    EXPECT_FALSE(sdk.module->isSupported(5, nullptr));
}

} // namespace
} // namespace iotSdk

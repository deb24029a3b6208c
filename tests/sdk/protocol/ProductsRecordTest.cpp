#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "korvane/kvIotSdk.h"
#include "support/UnitsTestSupport.h"

namespace iotSdk {
namespace {

using unitsTest::SdkInstance;
using Bytes = std::vector<uint8_t>;

enum class Binding { C, Java };

const char* nameOf(Binding binding) { return binding == Binding::C ? "C" : "Java"; }

// One addProduct call through a binding: the C export with its own kinds, or the module's
// operation with the Java binding's kinds (what the Java export hands on).
void addProduct(SdkInstance& sdk, Binding binding, uint32_t productId, int64_t kind,
                const Bytes& data, uint32_t key = 0) {
    const auto length = static_cast<uint32_t>(data.size());
    if (binding == Binding::C) {
        kvIotSdk_addProduct(sdk.handle(), productId, static_cast<uint32_t>(kind), length,
                            data.data(), key);
    } else {
        sdk.module->addProduct(productId, static_cast<int32_t>(kind), length, data.data(), key);
    }
}

const ProductRecord* recordOf(SdkInstance& sdk, uint32_t productId) {
    std::lock_guard<std::mutex> lock(sdk.module->productsMutex);
    auto found = sdk.module->products.find(productId);
    return found == sdk.module->products.end() ? nullptr : &found->second;
}

Bytes pattern(size_t count, uint8_t first = 1) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

template <size_t N>
Bytes bytesOf(const std::array<uint8_t, N>& field) {
    return Bytes(field.begin(), field.end());
}

struct FieldCase {
    Binding binding;
    int64_t kind;
    size_t fieldSize;
    std::function<Bytes(const ProductRecord&)> field;
};

TEST(ProductsRecordTest, FixedFieldsAreCutAndPartlyOverwritten) {
    auto descriptor = [](const ProductRecord& r) { return bytesOf(r.descriptor); };
    auto hostA = [](const ProductRecord& r) { return bytesOf(r.hostBytesA); };
    auto name = [](const ProductRecord& r) { return bytesOf(r.defaultName); };
    auto hostB = [](const ProductRecord& r) { return bytesOf(r.hostBytesB); };
    const FieldCase cases[] = {
        {Binding::C, 0, 40, descriptor}, {Binding::Java, 0, 40, descriptor},
        {Binding::C, 1, 2, hostA},       {Binding::Java, 1, 2, hostA},
        {Binding::C, 3, 16, name},       {Binding::Java, 3, 16, name},
        {Binding::C, 4, 4, hostB},       {Binding::Java, 6, 4, hostB},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.binding)) + " kind " + std::to_string(c.kind));
        SdkInstance sdk(false);

        // A short write to a new record: the rest of the field stays zero.
        addProduct(sdk, c.binding, 7, c.kind, {0xA1});
        const ProductRecord* record = recordOf(sdk, 7);
        ASSERT_NE(record, nullptr);
        Bytes expected(c.fieldSize, 0);
        expected[0] = 0xA1;
        EXPECT_EQ(c.field(*record), expected);

        // A longer write is cut to the field.
        addProduct(sdk, c.binding, 7, c.kind, pattern(c.fieldSize + 10));
        EXPECT_EQ(c.field(*record), pattern(c.fieldSize));

        // A shorter write leaves the bytes beyond it as they were.
        addProduct(sdk, c.binding, 7, c.kind, {0xEE});
        expected = pattern(c.fieldSize);
        expected[0] = 0xEE;
        EXPECT_EQ(c.field(*record), expected);
        EXPECT_EQ(sdk.module->products.size(), 1u);
    }
}

TEST(ProductsRecordTest, DescriptorOfTenAndOfFiftyBytes) {
    SdkInstance sdk(false);
    addProduct(sdk, Binding::C, 1, 0, pattern(10, 0x10));
    Bytes expected(40, 0);
    for (size_t i = 0; i < 10; ++i) {
        expected[i] = static_cast<uint8_t>(0x10 + i);
    }
    EXPECT_EQ(bytesOf(recordOf(sdk, 1)->descriptor), expected);

    addProduct(sdk, Binding::C, 2, 0, pattern(50));
    EXPECT_EQ(bytesOf(recordOf(sdk, 2)->descriptor), pattern(40));
}

TEST(ProductsRecordTest, KindsOutsideEachBindingDoNothing) {
    const std::pair<Binding, int64_t> ignored[] = {
        {Binding::C, 5},     {Binding::C, 6},    {Binding::C, 7},      {Binding::C, 0xFFFFFFFFll},
        {Binding::Java, -1}, {Binding::Java, 7}, {Binding::Java, 100},
    };
    for (const auto& [binding, kind] : ignored) {
        SdkInstance sdk(false);
        addProduct(sdk, binding, 3, kind, pattern(8));
        EXPECT_TRUE(sdk.module->products.empty()) << nameOf(binding) << " kind " << kind;
    }
}

TEST(ProductsRecordTest, NullOrUnknownHandleIsIgnored) {
    SdkInstance sdk(false);
    const Bytes data = pattern(4);
    kvIotSdk_addProduct(0, 1, 0, 4, data.data(), 0);
    kvIotSdk_addProduct(sdk.handle() + 8, 1, 0, 4, data.data(), 0);
    EXPECT_TRUE(sdk.module->products.empty());
}

TEST(ProductsRecordTest, CommandListsAppendPerVersionOnBothBindings) {
    for (Binding binding : {Binding::C, Binding::Java}) {
        SCOPED_TRACE(nameOf(binding));
        SdkInstance sdk(false);

        // No bytes: no record and no version entry.
        addProduct(sdk, binding, 5, 2, {}, 0x0100);
        EXPECT_EQ(recordOf(sdk, 5), nullptr);

        addProduct(sdk, binding, 5, 2, {0x41, 0x42}, 0x0100);
        addProduct(sdk, binding, 5, 2, {0x43}, 0x0100);
        addProduct(sdk, binding, 5, 2, {0x50, 0x51}, 0x0205);
        addProduct(sdk, binding, 5, 2, {}, 0x0300);
        const ProductRecord* record = recordOf(sdk, 5);
        ASSERT_NE(record, nullptr);
        const std::map<int32_t, Bytes> expected = {{0x0100, {0x41, 0x42, 0x43}},
                                                   {0x0205, {0x50, 0x51}}};
        EXPECT_EQ(record->commandsByVersion, expected);
    }
}

TEST(ProductsRecordTest, JavaNamesAreReplacedWhole) {
    SdkInstance sdk(false);
    const Bytes first = {'K', 'V', '-', 'B', 'L', 'E'};
    const Bytes second = {'K', 'v', 0x00, 'X'};
    addProduct(sdk, Binding::Java, 8, 4, first);
    addProduct(sdk, Binding::Java, 8, 4, second);
    addProduct(sdk, Binding::Java, 8, 5, {'Z'});
    const ProductRecord* record = recordOf(sdk, 8);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->names[0], std::string("Kv\0X", 4));
    EXPECT_EQ(record->names[1], "Z");

    addProduct(sdk, Binding::Java, 8, 4, {});
    EXPECT_TRUE(record->names[0].empty());
}

TEST(ProductsRecordTest, CKindFourIsTheJavaKindSix) {
    SdkInstance sdk(false);
    addProduct(sdk, Binding::C, 1, 4, {9, 8, 7, 6});
    addProduct(sdk, Binding::Java, 2, 6, {9, 8, 7, 6});
    EXPECT_EQ(bytesOf(recordOf(sdk, 1)->hostBytesB), bytesOf(recordOf(sdk, 2)->hostBytesB));
    EXPECT_TRUE(recordOf(sdk, 1)->names[0].empty());
}

} // namespace
} // namespace iotSdk

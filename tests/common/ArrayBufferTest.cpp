#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "common/ArrayBuffer.h"
#include "common/ArrayBuffering.h"

namespace iotSdk {
namespace {

template <typename Buffer>
class ArrayBufferTest : public ::testing::Test {};

using BufferTypes = ::testing::Types<
    ArrayBuffer<unsigned char, 1>, ArrayBuffer<unsigned char, 2>, ArrayBuffer<unsigned char, 3>,
    ArrayBuffer<unsigned char, 4>, ArrayBuffer<unsigned char, 6>, ArrayBuffer<unsigned char, 8>,
    ArrayBuffer<unsigned char, 11>, ArrayBuffer<unsigned char, 16>, ArrayBuffer<unsigned char, 32>>;
TYPED_TEST_SUITE(ArrayBufferTest, BufferTypes);

template <typename T, std::size_t N>
constexpr std::size_t countOf(const ArrayBuffer<T, N>*) {
    return N;
}

TYPED_TEST(ArrayBufferTest, StartsZeroAndKeepsWhatIsWrittenThroughTheInterface) {
    TypeParam buffer;
    constexpr std::size_t n = countOf(static_cast<TypeParam*>(nullptr));
    ArrayBuffering<unsigned char>* view = &buffer;

    ASSERT_EQ(view->size(), n);
    unsigned char* const first = view->data();
    // The elements live inside the object itself.
    const auto* objectBegin = reinterpret_cast<const unsigned char*>(&buffer);
    EXPECT_GE(first, objectBegin);
    EXPECT_LE(first + n, objectBegin + sizeof(buffer));
    EXPECT_EQ(std::vector<unsigned char>(first, first + n), std::vector<unsigned char>(n, 0));

    for (std::size_t k = 0; k < n; ++k) {
        view->data()[k] = static_cast<unsigned char>(0xA0 + k);
    }
    EXPECT_EQ(view->data(), first);
    EXPECT_EQ(buffer.data(), first);
    EXPECT_EQ(view->size(), n);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(buffer.data()[k], static_cast<unsigned char>(0xA0 + k)) << "element " << k;
    }
}

} // namespace
} // namespace iotSdk

#pragma once

#include <cstddef>

#include "common/ArrayBuffering.h"

namespace iotSdk {

// N elements of T in place, all zero at construction.
template <typename T, std::size_t N>
class ArrayBuffer : public ArrayBuffering<T> {
public:
    static_assert(N > 0, "an array buffer holds at least one element");

    ArrayBuffer() = default;
    ArrayBuffer(const ArrayBuffer&) = delete;
    ArrayBuffer& operator=(const ArrayBuffer&) = delete;

    T* data() override { return elements; }
    std::size_t size() const override { return N; }

private:
    T elements[N]{};
};

} // namespace iotSdk

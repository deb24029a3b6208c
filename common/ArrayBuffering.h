#pragma once

#include <cstddef>

namespace iotSdk {

// A fixed run of elements held in place by its owner, seen only through its address and count.
template <typename T>
class ArrayBuffering {
public:
    virtual ~ArrayBuffering() = default;

    // Address of the first element; the same for the life of the buffer. Callers read and
    // write through it, never past size() elements.
    virtual T* data() = 0;
    // Number of elements.
    virtual std::size_t size() const = 0;
};

} // namespace iotSdk

#pragma once

#include <cstddef>

namespace iotSdk {

// Interface of a ring of entries with one writer at a time and lock-free readers.
//
// Writer: writeBuffer, fill all elementCount() elements, commitWrite.
// Reader: acquireRead, copy or inspect the elements, releaseRead on the same thread. Every
// acquireRead is paired with one releaseRead.
template <typename T>
class MultimediaBuffering {
public:
    virtual ~MultimediaBuffering() = default;

    // The entry that the readers hold, or null when they hold none. Changes nothing.
    virtual const T* readBuffer() = 0;
    // The entry that the writer fills next.
    virtual T* writeBuffer() = 0;
    // True while no value has ever been committed.
    virtual bool isUnwritten() const = 0;
    // Takes the entry published last and returns it; it stays intact until releaseRead.
    virtual const T* acquireRead() = 0;
    // Publishes the write entry and returns the entry to fill next.
    virtual T* commitWrite() = 0;
    // Number of elements of one entry.
    virtual std::size_t elementCount() const = 0;
    // Gives up the entry taken by this thread's latest acquireRead on this ring.
    virtual void releaseRead() = 0;
};

} // namespace iotSdk

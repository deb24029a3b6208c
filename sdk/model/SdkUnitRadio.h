#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace iotSdk {

class SdkFlashUnit;
class Task;
struct ProductRecord;

// What a unit needs of the radio module: frames to itself, the option table and the product
// records. The module implements it.
class SdkUnitRadio {
public:
    // Frames to one unit; int32_t results are SdkStatus codes of the transport's send.
    virtual int32_t sendItem(SdkFlashUnit* unit, uint64_t item, size_t length,
                             const uint8_t* data) = 0;
    virtual int32_t writeItem(SdkFlashUnit* unit, uint64_t item, size_t length,
                              const uint8_t* data) = 0;
    virtual void sendToUnit(SdkFlashUnit* unit, uint64_t item, size_t length,
                            const uint8_t* data) = 0;
    virtual int32_t writeFriendlyName(SdkFlashUnit* unit, uint64_t item, size_t length,
                                      const uint8_t* data) = 0;
    virtual void queryItem(SdkFlashUnit* unit, uint64_t item) = 0;
    virtual void queryFriendlyName(SdkFlashUnit* unit, uint64_t item) = 0;
    // Letter frames to a first-generation unit, addressed by its radio id.
    virtual int32_t sendToFirstGenUnit(SdkFlashUnit* unit, uint64_t item, size_t length,
                                       const uint8_t* data) = 0;
    virtual void sendFirstGenCommand(SdkFlashUnit* unit, uint64_t item, uint8_t argument) = 0;
    // Queues a task of the unit's on the worker's command queue, which then owns it.
    virtual void queueCommand(Task* task) = 0;

    // One byte of the option table.
    virtual uint8_t option(uint64_t index) = 0;

    // The lock that guards the product records.
    virtual std::mutex& productsLock() = 0;
    // The record of a product, or null; call with productsLock held.
    virtual const ProductRecord* productRecord(uint32_t productId) = 0;
    // The item id that a command code selects; false for a code of no item.
    virtual bool itemOfCode(uint8_t commandCode, uint64_t* item) = 0;

protected:
    ~SdkUnitRadio() = default;
};

} // namespace iotSdk

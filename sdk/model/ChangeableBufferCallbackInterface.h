#pragma once

#include <cstdint>

namespace iotSdk {

// Receiver of the change reports of a ChangeableBuffer (the flash unit in this system).
class ChangeableBufferCallbackInterface {
public:
    // Called on the writer's thread, inside the commit and before the new value is published.
    // flag is a change kind: 0 reported value, 1 requested value (2 and 3 come from the write
    // validation).
    virtual void onBufferChanged(uint32_t itemId, uint32_t flag) = 0;

protected:
    // Not deleted through this interface.
    ~ChangeableBufferCallbackInterface() = default;
};

} // namespace iotSdk

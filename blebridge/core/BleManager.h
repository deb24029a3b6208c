#pragma once

#include <cstdint>

namespace iotBtWindows {

struct BleContext;

// The backend's scanner, and the API handle of a library instance. It holds the sequence byte
// of split frames, one counter for every bridge of the instance.
class BleManager {
public:
    explicit BleManager(BleContext* context) : context(context) {}
    virtual ~BleManager() = default;

    // Starts and stops discovery; called only inside tasks on the host's worker thread.
    virtual void startScan() = 0;
    virtual void stopScan() = 0;

    BleContext* context;
    // Changed only by BridgeDevice::write, on the host's worker thread.
    uint8_t sequence = 255;
};

} // namespace iotBtWindows

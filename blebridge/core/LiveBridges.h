#pragma once

#include <cstdint>

namespace iotBtWindows {

struct BleContext;
class BridgeDevice;

// The bridge objects that exist in this process, so that a pointer handed in from outside
// (a bridge argument, a task's owner or data) is used only when it names one of them. Every
// BridgeDevice adds itself, with its library instance, on construction and removes itself on
// destruction; lookups are safe from any thread.
class LiveBridges {
public:
    static void add(BridgeDevice* bridge, const BleContext* context);
    static void remove(BridgeDevice* bridge);
    // The bridge the pointer names, or null when no live bridge has that address.
    static BridgeDevice* find(const void* pointer);
    // The same, and only a bridge of the given library instance.
    static BridgeDevice* find(const void* pointer, const BleContext* context);
};

} // namespace iotBtWindows

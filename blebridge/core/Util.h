#pragma once

namespace iotBtWindows {

struct BleContext;
class Platform;

// The first object of a library instance: it picks the backend.
class Util {
public:
    explicit Util(BleContext* context);
    virtual ~Util();

    // A new platform of this library's backend for the same context. Defined by the backend
    // (each bridge library links exactly one).
    Platform* createPlatform();

    BleContext* context;
};

} // namespace iotBtWindows

#pragma once

#include <cstdint>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "sdk/base/SdkHandleLease.h"

namespace iotSdk {

// Every handle the SDK gives out (SDK, unit and bridge objects), with its object and instance.
// A handle is a number issued once per object and never again in the process, not the object's
// address: a handle kept after its object is gone stays unknown even when the allocator hands
// the same address to a new object. Handles from the host or from a task's arguments are looked
// up here before they are used, so a stale or foreign value is treated like a null handle. The
// exports enter an instance through a lease, so that its release can wait for them to leave.
class SdkHandleRegistry {
public:
    static SdkHandleRegistry& instance();

    // A new handle, never issued before in this process; each object takes one when it is made.
    static uint64_t issue();

    void add(uint64_t handle, void* object, HandleKind kind, SdkContext* context);
    // The same for a unit or bridge, which carries the handle it took from issue().
    template <typename Object>
    void add(Object* object, HandleKind kind, SdkContext* context) {
        if (object != nullptr) {
            add(static_cast<uint64_t>(object->handle), object, kind, context);
        }
    }
    void remove(uint64_t handle);

    // A lease of any known handle of an instance that is not being released; empty otherwise.
    SdkHandleLease enter(uint64_t handle) const;
    // Starts the release of the instance: no handle of it enters from now on (the lookups
    // below still find them, for the worker until it stops). False when it was started before.
    bool retire(SdkContext* context);
    // The same for the instance of an SDK handle: that instance when this call retired it;
    // null for any other handle or an instance already retired.
    SdkContext* retireModule(uint64_t handle);
    // Waits until no lease of the instance is left; for a retired instance, whose count only
    // falls.
    static void waitUntilLeft(const SdkContext* context);

    bool isKind(uint64_t handle, HandleKind kind) const;

    SdkTarvexModule* module(uint64_t handle) const;
    // A unit or bridge known to the registry; with a context, only one of that instance.
    SdkFlashUnit* unit(int64_t handle, const SdkContext* context = nullptr) const;
    SdkBridgeDevice* bridge(int64_t handle, const SdkContext* context = nullptr) const;

    // Forgets every handle of the instance and returns the units and bridges it had.
    void releaseContext(SdkContext* context, std::vector<SdkFlashUnit*>* units,
                        std::vector<SdkBridgeDevice*>* bridges);

private:
    struct Entry {
        void* object;
        HandleKind kind;
        SdkContext* context;
    };
    const Entry* find(uint64_t handle) const;
    // The object behind a handle of the kind (and, with a context, of that instance); null
    // otherwise.
    void* lookup(int64_t handle, HandleKind kind, const SdkContext* context) const;

    mutable std::shared_mutex mutex;
    std::unordered_map<uint64_t, Entry> entries;
};

// The handle of a unit or bridge as tasks and messages carry it; 0 for none.
template <typename Object>
int64_t handleOf(const Object* object) {
    return object != nullptr ? static_cast<int64_t>(object->handle) : 0;
}

} // namespace iotSdk

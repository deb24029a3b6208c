#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/support/PlatformThreads.h"

namespace iotBtWindows::ble::bluez {

// What the bus tells the one object that follows BlueZ on it; called on the bus thread.
class BluezBusClient {
public:
    virtual ~BluezBusClient() = default;
    // The connection to the system bus is open and its signal matches are asked for.
    virtual void busOpened() = 0;
    // The connection is gone (the bus daemon went away, or it never came).
    virtual void busLost() = 0;
    // A signal from BlueZ or from the bus daemon about BlueZ's name.
    virtual void signal(sd_bus_message* message) = 0;
};

// The connection to the system bus (sd_bus_open_system: DBUS_SYSTEM_BUS_ADDRESS or the standard
// socket) and the one thread that owns it. Every use of the connection runs as a job on that
// thread; it never runs code of the layer's users, whose continuations and events go to the
// layer's threads (threads()). The connection is opened when first needed and again after it
// was lost; a machine without a system bus just has no connection.
class BluezBus {
public:
    using Job = std::function<void()>;
    // Receives the reply or error of a method call; null when the call could not be sent.
    using ReplyHandler = std::function<void(sd_bus_message* reply)>;
    using Append = std::function<int(sd_bus_message* call)>;

    // A method call that waits for BlueZ as long as BlueZ takes.
    static constexpr uint64_t kNoTimeout = UINT64_MAX;

    // The process's bus and layer threads; never destroyed, since completions may still run
    // while the process exits.
    static BluezBus& instance();
    static support::PlatformThreads& threads();

    // Runs the job on the bus thread, soon or after the delay.
    void post(Job job);
    void postAfter(std::chrono::milliseconds delay, Job job);

    // Bus thread only: sets the one client (before the first job that opens the connection).
    void setClient(BluezBusClient* client);
    // Bus thread only: opens the connection when there is none; false when it cannot be opened.
    bool ensureOpen();
    bool isOpen() const { return bus != nullptr; }
    // Bus thread only: calls a method of BlueZ (org.bluez); the handler runs later on the bus
    // thread, with null when the call could not be sent. Never starts BlueZ by activation.
    void callBluez(const std::string& path, const char* interface, const char* member,
                   const Append& append, ReplyHandler handler, uint64_t timeoutUsec = 0);

private:
    BluezBus();

    void run();
    void runDueJobs();
    void openLocked();
    void close();
    int pollTimeoutMs();
    static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error* error);
    static int onReply(sd_bus_message* message, void* userdata, sd_bus_error* error);

    std::mutex mutex;
    std::vector<Job> jobs;
    std::multimap<std::chrono::steady_clock::time_point, Job> timers;
    int wakeFd = -1;
    std::thread thread;

    // Bus thread only.
    sd_bus* bus = nullptr;
    std::vector<sd_bus_slot*> matches;
    BluezBusClient* client = nullptr;
    bool noBusLogged = false;
};

} // namespace iotBtWindows::ble::bluez

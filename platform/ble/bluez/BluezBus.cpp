/*
 * Runs one detached thread that owns the sd-bus connection and serves it together with posted jobs
 * and timers. Other threads reach it through the mutex-guarded queues and an eventfd that wakes
 * the loop; the connection, its matches and the client pointer are used on the bus thread without
 * a lock. A round runs the due jobs, lets sd-bus process until it has nothing left, then sleeps in
 * poll(). A method call's handler travels in a heap-allocated PendingCall and is run by the reply,
 * or gets null from a posted job when sending fails or the connection goes first.
 */
#include "platform/ble/bluez/BluezBus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <utility>

#include "platform/ble/bluez/BluezLog.h"

namespace iotBtWindows::ble::bluez {

namespace {

constexpr const char* kBluezName = "org.bluez";

// BlueZ's object changes, and the bus daemon's word when BlueZ's name changes hands.
constexpr const char* kMatches[] = {
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.bluez'",
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.ObjectManager',"
    "member='InterfacesAdded'",
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.ObjectManager',"
    "member='InterfacesRemoved'",
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged'",
};

// Owned by callBluez() until the call is sent, then by the call's slot, whose destroy callback
// deletes it. An empty handler means that the reply was already delivered.
struct PendingCall {
    BluezBus::ReplyHandler handler;
};

// Called by sd-bus, so nothing may leave it.
void destroyPending(void* userdata) {
    auto* pending = static_cast<PendingCall*>(userdata);
    if (pending->handler) {
        // The connection went before a reply could be dispatched: the caller still hears.
        try {
            // Posted rather than called here, as sd-bus is still tearing the slot down.
            BluezBus::instance().post(
                [handler = std::move(pending->handler)] { handler(nullptr); });
        } catch (...) {
            BluezLog::line("the end of a call could not be told");
        }
    }
    delete pending;
}

// Same clock and unit as the absolute deadline from sd_bus_get_timeout(), so the two can be
// subtracted.
uint64_t monotonicUsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000ULL +
           static_cast<uint64_t>(now.tv_nsec) / 1000ULL;
}

} // namespace

BluezBus& BluezBus::instance() {
    static BluezBus* bus = new BluezBus();
    return *bus;
}

support::PlatformThreads& BluezBus::threads() {
    static support::PlatformThreads* threads = new support::PlatformThreads();
    return *threads;
}

BluezBus::BluezBus() {
    // Has to exist before the thread starts, since run() polls it. Non-blocking, so that the read
    // in run() returns even when nothing was written.
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread = std::thread([this] { run(); });
    thread.detach();
}

void BluezBus::post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
    }
    const uint64_t one = 1;
    // A write refused because the counter is full loses nothing: the descriptor is readable
    // already.
    ssize_t written = write(wakeFd, &one, sizeof(one));
    (void)written;
}

void BluezBus::postAfter(std::chrono::milliseconds delay, Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        timers.emplace(std::chrono::steady_clock::now() + delay, std::move(job));
    }
    // Wakes the loop although nothing is due yet, so that it recomputes a sleep that may be longer
    // than this delay.
    const uint64_t one = 1;
    ssize_t written = write(wakeFd, &one, sizeof(one));
    (void)written;
}

void BluezBus::setClient(BluezBusClient* newClient) { client = newClient; }

void BluezBus::run() {
    for (;;) {
        // Jobs come first, since they may queue messages that sd_bus_process() then sends.
        runDueJobs();
        while (bus != nullptr) {
            const int r = sd_bus_process(bus, nullptr);
            if (r < 0) {
                // The bus thread's own step: what it throws stays here, as a job's does.
                try {
                    BluezLog::line(std::string("the system bus connection was lost: ") +
                                   std::strerror(-r));
                    close();
                } catch (...) {
                    BluezLog::line("the loss of the system bus could not be handled");
                }
                break;
            }
            if (r == 0) {
                break;
            }
        }
        pollfd fds[2] = {};
        fds[0].fd = wakeFd;
        fds[0].events = POLLIN;
        nfds_t count = 1;
        if (bus != nullptr) {
            fds[1].fd = sd_bus_get_fd(bus);
            const int events = sd_bus_get_events(bus);
            fds[1].events = static_cast<short>(events < 0 ? POLLIN : events);
            count = 2;
        }
        poll(fds, count, pollTimeoutMs());
        uint64_t drained = 0;
        // One read resets the counter, however many posts have added to it.
        ssize_t got = read(wakeFd, &drained, sizeof(drained));
        (void)got;
    }
}

// The nearer of the first timer and sd-bus's own deadline, capped at 60000; -1, which lets poll()
// sleep without limit, when there is neither.
int BluezBus::pollTimeoutMs() {
    int64_t timeoutMs = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!jobs.empty()) {
            return 0;
        }
        if (!timers.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                timers.begin()->first - std::chrono::steady_clock::now());
            // The cast drops the fraction, so 1 is added: 2.7 ms left gives 3, not a wake before
            // the timer is due. A timer 5 ms overdue gives 0.
            timeoutMs = std::max<int64_t>(0, left.count() + 1);
        }
    }
    if (bus != nullptr) {
        uint64_t until = 0;
        if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
            const uint64_t now = monotonicUsec();
            // Rounded up as well: 1500 microseconds left gives (1500 + 999) / 1000 = 2 ms.
            const int64_t busMs =
                until <= now ? 0 : static_cast<int64_t>((until - now + 999) / 1000);
            timeoutMs = timeoutMs < 0 ? busMs : std::min(timeoutMs, busMs);
        }
    }
    return static_cast<int>(std::min<int64_t>(timeoutMs, 60000));
}

void BluezBus::runDueJobs() {
    std::vector<Job> due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Taken out under the lock but run without it, so a job may itself call post(); what it
        // posts waits for the next round.
        due.swap(jobs);
        const auto now = std::chrono::steady_clock::now();
        while (!timers.empty() && timers.begin()->first <= now) {
            due.push_back(std::move(timers.begin()->second));
            timers.erase(timers.begin());
        }
    }
    for (Job& job : due) {
        try {
            job();
        } catch (const std::exception& error) {
            BluezLog::line(std::string("a bus job failed: ") + error.what());
        } catch (...) {
            BluezLog::line("a bus job failed");
        }
    }
}

bool BluezBus::ensureOpen() {
    if (bus == nullptr) {
        openLocked();
    }
    return bus != nullptr;
}

void BluezBus::openLocked() {
    sd_bus* opened = nullptr;
    const int r = sd_bus_open_system(&opened);
    if (r < 0) {
        // Logged once per run of failures, as each callBluez() without a connection tries to open
        // one; a success resets the flag.
        if (!noBusLogged) {
            BluezLog::line(std::string("no system bus: ") + std::strerror(-r));
            noBusLogged = true;
        }
        return;
    }
    bus = opened;
    noBusLogged = false;
    for (const char* rule : kMatches) {
        sd_bus_slot* slot = nullptr;
        const int added =
            sd_bus_add_match_async(bus, &slot, rule, &BluezBus::onSignal, nullptr, this);
        if (added < 0) {
            BluezLog::line(std::string("a signal match was refused: ") + std::strerror(-added));
            continue;
        }
        matches.push_back(slot);
    }
    // bus is already set here, so the client can make calls from busOpened().
    if (client != nullptr) {
        client->busOpened();
    }
}

void BluezBus::close() {
    for (sd_bus_slot* slot : matches) {
        sd_bus_slot_unref(slot);
    }
    matches.clear();
    // Freeing the connection drops the slots of unanswered calls, and destroyPending() posts their
    // null replies. Those jobs run after busLost(), which already finds bus null.
    sd_bus_flush_close_unref(bus);
    bus = nullptr;
    if (client != nullptr) {
        client->busLost();
    }
}

// The handler does not run inside this call: failures post it with null, and a reply reaches it
// through onReply() in the loop. A call that times out gets an error message, not null; a
// timeoutUsec of 0 selects sd-bus's default.
void BluezBus::callBluez(const std::string& path, const char* interface, const char* member,
                         const Append& append, ReplyHandler handler, uint64_t timeoutUsec) {
    auto fail = [this, &handler](const std::string& why) {
        BluezLog::line(why);
        post([handler = std::move(handler)] { handler(nullptr); });
    };
    if (!ensureOpen()) {
        post([handler = std::move(handler)] { handler(nullptr); });
        return;
    }
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, kBluezName, path.c_str(), interface, member);
    if (r < 0) {
        fail(std::string("cannot call ") + member + " on " + path + ": " + std::strerror(-r));
        return;
    }
    sd_bus_message_set_auto_start(call, 0);
    if (append) {
        r = append(call);
    }
    sd_bus_slot* slot = nullptr;
    auto* pending = new PendingCall{std::move(handler)};
    if (r >= 0) {
        r = sd_bus_call_async(bus, &slot, call, &BluezBus::onReply, pending, timeoutUsec);
    }
    sd_bus_message_unref(call);
    if (r < 0) {
        // fail() posts the handler parameter, so the handler is taken back out of pending, which
        // no slot owns yet.
        handler = std::move(pending->handler);
        delete pending;
        fail(std::string("cannot call ") + member + " on " + path + ": " + std::strerror(-r));
        return;
    }
    sd_bus_slot_set_destroy_callback(slot, destroyPending);
    // The bus keeps the call's slot from now on (a floating slot takes a reference of its own).
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
}

int BluezBus::onReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* pending = static_cast<PendingCall*>(userdata);
    ReplyHandler handler = std::move(pending->handler);
    // A moved-from std::function is in an unspecified state; without this, destroyPending() could
    // call the handler a second time, with null.
    pending->handler = nullptr;
    if (handler) {
        try {
            handler(message);
        } catch (const std::exception& error) {
            BluezLog::line(std::string("a reply could not be handled: ") + error.what());
        } catch (...) {
            BluezLog::line("a reply could not be handled");
        }
    }
    return 0;
}

int BluezBus::onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<BluezBus*>(userdata);
    if (self->client != nullptr) {
        // An exception must not pass through sd-bus's C frames, so it ends here and the loop goes
        // on with the next message.
        try {
            self->client->signal(message);
        } catch (const std::exception& error) {
            BluezLog::line(std::string("a signal could not be handled: ") + error.what());
        } catch (...) {
            BluezLog::line("a signal could not be handled");
        }
    }
    return 0;
}

} // namespace iotBtWindows::ble::bluez

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace iotSdk {

// The worker's turn: held by the worker for each turn, and by a host thread that runs a
// handler synchronously beside it. Threads get it in the order they asked for it (a ticket
// lock), so a host waits only for the turns already under way or asked for before it, never
// behind a stream of later ones: the worker, asking again right after its turn, queues behind
// a waiting host. The holding thread may take it again (the BLE library calls back nested).
// While a thread holds it, the messages it posts are held back and delivered, in order and on
// that thread, once it lets go (SdkMessageHold).
class TurnLock {
public:
    TurnLock() = default;
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;

    void lock();
    // Does nothing for a thread that does not hold the lock.
    void unlock();

    // For a thread that holds the lock once and no other lock of the SDK's: when it has
    // messages held or another thread waits for the turn, lets go of the lock (delivering the
    // messages) and takes it again, behind the threads that were waiting. Does nothing
    // otherwise.
    void stepOut();

private:
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;   // guarded by mutex
    uint32_t depth = 0;      // guarded by mutex
    uint64_t nextTicket = 0; // guarded by mutex
    uint64_t serving = 0;    // guarded by mutex: the ticket whose holder may take the lock
    uint32_t waiting = 0;    // guarded by mutex
};

} // namespace iotSdk

// kv-sim-bluez: the simulated studio's BlueZ face as a program of its own.
//   kv-sim-bluez [bus address]      (default: DBUS_SYSTEM_BUS_ADDRESS)
// Serves the studio (KV_STUDIO_SCENARIO, or the default one) as org.bluez until SIGTERM or
// SIGINT; prints "ready" once the name is claimed.

#include <signal.h>

#include <cstdio>

#include "sim/bluez/kvSimBluez.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: kv-sim-bluez [bus address]\n");
        return 2;
    }
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Blocked before the face's thread starts, so that only sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    if (kvSimBluez_start(argc == 2 ? argv[1] : nullptr) != 0) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopping, &received);
    kvSimBluez_stop();
    return 0;
}

#pragma once

/* C interface of the simulated studio's BlueZ face (libkvSimBluez), for hosts and tests that run
   it inside their own process, beside the studio they look into. Results: 0 on success, -1 on
   failure. */

#ifdef __cplusplus
extern "C" {
#endif

/* Connects to the bus at the address (NULL or empty: DBUS_SYSTEM_BUS_ADDRESS), claims org.bluez
   and serves the studio's BLE bridges from a thread of its own; returns once the name is
   claimed. -1, with the reason on stderr, when that fails or the face runs already. */
int kvSimBluez_start(const char* address);
/* Gives org.bluez back (as a bluetoothd that goes away) and ends the face's thread. */
void kvSimBluez_stop(void);

#ifdef __cplusplus
}
#endif

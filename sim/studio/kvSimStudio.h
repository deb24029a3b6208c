#pragma once

/* C interface of the simulated studio, exported by the studio library that every face library
   (the simulated hidapi among them) links. Addresses are the three address bytes as one
   number, first byte highest. Results: 0 or a count on success, -1 on failure. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the startup scenario: no records, no faults, every open handle stale. */
void kvSim_reset(void);
/* Replaces the studio by a scenario text or file; -1 (and the studio unchanged) when invalid. */
int kvSim_loadScenarioText(const char* text);
int kvSim_loadScenarioFile(const char* path);
/* kind: 0 hid_init fails, 1 hid_open fails, 2 hid_write fails, 3 hid_read errors,
   4 all-zero reads, 5 serial number read fails; count: n next calls, negative all, 0 off. */
void kvSim_setFailure(int kind, int count);
int kvSim_setBridgeAttached(const char* serial, int attached);

/* Scripted answers: while on, hid_read returns the queued results, one per call, instead of
   the bridges' answers, and 0 once the queue is empty; writes still reach the bridges. Turning
   it on or off empties the queue; kvSim_reset turns it off. */
void kvSim_setScriptedReads(int on);
/* Queues one hid_read result: count < 0 a read error; else count (at most 60), the first length
   bytes of the report given, the rest zero. */
int kvSim_scriptRead(int count, const uint8_t* bytes, size_t length);

/* Output reports written so far (failed writes included); copies one report, returns its size. */
int kvSim_outputReportCount(void);
int kvSim_outputReport(int index, uint8_t* out, size_t capacity);
/* Forgets the output reports and the GATT writes. */
void kvSim_clearRecords(void);

/* A unit's value of item 0-14 in the host's layout: copies it, returns its size. */
int kvSim_unitValue(uint32_t address, int item, uint8_t* out, size_t capacity);
int kvSim_setUnitValue(uint32_t address, int item, const uint8_t* bytes, size_t length);
int kvSim_unitFlashes(uint32_t address);
int kvSim_setUnitSilent(uint32_t address, int silent);
int kvSim_setUnitRefuses(uint32_t address, int item, int refuse);

/* BLE bridges, by Bluetooth address. Out of reach a bridge neither advertises nor is found, its
   GATT operations fail after its unreachable delay and its CCCD falls back to off. */
int kvSim_setBleBridgeInReach(uint64_t address, int inReach);
/* kind: 0 lookups find no device (value 1) or do (0); 1 the GATT table lacks the notify
   characteristic (1) or has it (0); 2 the value-th GATT write from now on and every later one
   fail (0 never); 3 failing writes raise an error (1) or complete with a failure status (0);
   4 descriptor writes succeed (0), fail (1) or raise an error (2); 5 delay in ms of the service
   and characteristic lookups; 6 time in ms an operation takes to fail out of reach. */
int kvSim_setBleFailure(uint64_t address, int kind, int value);

/* GATT writes so far, oldest first, failed ones included. kvSim_gattWrite copies the bytes of one
   and returns their count; each pointer that is not null receives the bridge's address, the kind
   (0 value write without response, 1 with response, 2 CCCD write, whose two bytes are the
   descriptor's value, 01 00 Notify and 00 00 None), whether it reached the bridge and its time in
   microseconds since the studio started. */
int kvSim_gattWriteCount(void);
int kvSim_gattWrite(int index, uint64_t* address, int* kind, int* delivered, int64_t* microseconds,
                    uint8_t* out, size_t capacity);

#ifdef __cplusplus
}
#endif

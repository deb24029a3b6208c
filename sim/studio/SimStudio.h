#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/studio/SimBleBridge.h"
#include "sim/studio/SimBridge.h"
#include "sim/studio/SimCodeTable.h"
#include "sim/studio/SimFlashUnit.h"
#include "sim/studio/SimRadioMedium.h"
#include "sim/studio/SimScenario.h"
#include "sim/studio/SimUsbBridge.h"

struct hid_device_;

namespace iotSdk::sim {

// Faults the studio produces on purpose. A count of n makes the next n calls fail, a negative
// count every call until the fault is set to 0 again.
enum class SimFailure : int32_t {
    InitFails = 0,   // hid_init returns -1
    OpenFails = 1,   // hid_open finds no device although a bridge is attached
    WriteFails = 2,  // hid_write returns -1; the report does not reach the bridge
    ReadErrors = 3,  // hid_read returns -1
    ZeroReads = 4,   // hid_read returns 60 zero bytes; waiting answers stay waiting
    SerialFails = 5, // hid_get_serial_number_string returns -1 and leaves the buffer alone
};
constexpr int32_t kSimFailureCount = 6;

// One report on the wire: an output report as hid_write was given it (delivered false when the
// write failed), or an input report that hid_read returned with at least one non-zero byte.
// `at` is the steady-clock time at which the studio recorded it.
struct SimWireRecord {
    std::string serial;
    std::vector<uint8_t> bytes;
    bool delivered = true;
    std::chrono::steady_clock::time_point at{}; // when it was written or read
};

// How the hidapi calls were used.
struct SimHidCounters {
    uint32_t initCalls = 0;
    uint32_t exitCalls = 0;
    uint32_t exitsWithoutInit = 0; // hid_exit while hidapi was not initialised
    uint32_t openCalls = 0;
    uint32_t closeCalls = 0;
    uint32_t openHandles = 0;         // handles opened and not closed
    uint32_t invalidHandleCalls = 0;  // calls with a closed, stale or unknown handle
    uint32_t blockingHandleReads = 0; // reads on a handle never set non-blocking
    bool initialised = false;
};

// Faults of one BLE bridge, changed at run time (the scenario's keys of the same meaning).
enum class SimBleFailure : int32_t {
    LookupFails = 0,            // 1: device and service lookups find nothing
    NoNotifyCharacteristic = 1, // 1: the GATT table lacks the notify characteristic
    WritesFailFrom = 2,         // n: the n-th GATT write from now and every later one fail
    WritesFailByError = 3,      // 1: a failing write raises an error instead of a status
    DescriptorFailure = 4,      // 0 descriptor writes succeed, 1 fail, 2 raise an error
    GattDelayMs = 5,            // delay of the service and characteristic lookups
    UnreachableMs = 6,          // time an operation takes to fail out of reach
};
constexpr int32_t kSimBleFailureCount = 7;

// A BLE bridge as the simulated platform layer sees it.
struct SimBlePeer {
    bool found = false;
    uint64_t address = 0;
    std::string name;
    std::string deviceId;
    bool notifyCharacteristic = true;
    uint32_t forgetAfterMs = 0; // how long the BlueZ face keeps it unseen and unconnected
};

// How a simulated GATT operation ends, after how long, and the notifications it causes.
enum class SimGattOutcome : int32_t { Success, Failed, Error, Unreachable };
struct SimGattAnswer {
    SimGattOutcome outcome = SimGattOutcome::Success;
    uint32_t delayMs = 0;
    std::vector<std::vector<uint8_t>> notifications;
};

enum class SimGattWriteKind : int32_t { WithoutResponse = 0, WithResponse = 1, Descriptor = 2 };

// One GATT write as the platform layer took it: a value write of the write characteristic, or
// a CCCD write, whose bytes are the descriptor's two value bytes (01 00 Notify, 00 00 None).
// delivered is false when the write failed and did not reach the bridge.
struct SimGattRecord {
    uint64_t address = 0;
    SimGattWriteKind kind = SimGattWriteKind::WithoutResponse;
    std::vector<uint8_t> bytes;
    bool delivered = true;
    int64_t microseconds = 0; // since the studio started
};

// One scripted result of hid_read: count < 0 a read error, else count with these bytes first
// (the rest of the report zero).
struct SimScriptedRead {
    int32_t count = 0;
    std::vector<uint8_t> bytes;
};

// What a flash unit holds, for tests to inspect.
struct SimUnitState {
    bool found = false;
    std::vector<std::vector<uint8_t>> values; // items 0-14, host layout
    uint32_t flashes = 0;
    uint32_t writesTaken = 0;
    uint32_t writesRefused = 0;
    uint32_t answersSent = 0;
    uint8_t channelByte = 0;
    bool silent = false;
    uint8_t radioId = 0;       // the radio id of its scan answers
    uint8_t letterRadioId = 0; // first generation: the radio id its letter frames go to
    bool away = false;         // first generation: restarted and never came back
};

// The simulated studio: its bridges, the radio medium and the flash units on it, with the host
// side of the USB bridges' link that the simulated hidapi maps its calls onto. One instance per
// process, kept by this library only, so every face library loaded into the process (each a
// thin mapping of one platform interface onto the studio) reaches the same bridges and units.
// A bridge is a SimBridge (radio side, shared) of one link (its subclass): every bridge relays
// to the studio's one medium, whatever link brings the host's frames.
// BLE bridges (SimBleBridge) are reached through the simulated Bluetooth LE platform layer,
// which calls the ble* entry points; their radio side is the same medium's.
// Every operation is thread-safe. It starts with the scenario file named by KV_STUDIO_SCENARIO,
// or the default studio, and the code table named by KV_STUDIO_CODES, or the shared one built
// in; KV_STUDIO_LOG names a file that receives every report on the wire as a line of
// hexadecimal bytes. A file named there that cannot be read (or opened), or that does not
// parse, ends the process with exit status 2 and the reason on stderr.
class SimStudio : private SimRadioMedium {
public:
    static SimStudio& instance();

    // Back to the startup scenario: no records, no faults, every handle stale.
    void reset();
    // Replaces the studio by a scenario (then as reset); false, with a reason, when the text is
    // not a valid scenario or names a product the code table lacks.
    bool loadScenario(const std::string& text, std::string* error = nullptr);
    bool loadScenarioFile(const std::string& path, std::string* error = nullptr);

    void setFailure(SimFailure failure, int32_t count);
    // Plugs a bridge in or out; false for an unknown serial.
    bool setBridgeAttached(const std::string& serial, bool attached);

    // Scripted answers: while on, hid_read no longer returns the bridges' answers but the
    // queued results, one per call, and 0 (nothing read) once the queue is empty. Writes still
    // reach the bridges. Turning it on or off empties the queue; reset turns it off.
    void setScriptedReads(bool on);
    void scriptRead(SimScriptedRead read);

    std::vector<SimWireRecord> outputReports() const;
    std::vector<SimWireRecord> inputReports() const;
    void clearRecords();
    SimHidCounters counters() const;
    SimBridgeState bridgeState(const std::string& serial) const;

    // BLE bridges by Bluetooth address: out of reach a bridge neither advertises nor is found,
    // its GATT operations fail after its unreachable delay and its CCCD falls back to off.
    bool setBleBridgeInReach(uint64_t address, bool inReach);
    bool setBleFailure(uint64_t address, SimBleFailure failure, int32_t value);
    SimBleBridgeState bleBridgeState(uint64_t address) const;
    std::vector<SimGattRecord> gattWrites() const;
    // The steady-clock time that the microseconds of the GATT records count from.
    std::chrono::steady_clock::time_point startedAt() const { return started; }

    // Flash units by address (first address byte highest).
    SimUnitState unitState(uint32_t address) const;
    std::vector<uint8_t> unitValue(uint32_t address, int32_t item) const;
    bool setUnitValue(uint32_t address, int32_t item, const std::vector<uint8_t>& bytes);
    bool setUnitSilent(uint32_t address, bool silent);
    bool setUnitRefuses(uint32_t address, int32_t item, bool refuse);

    SimCodeTable codes() const;
    static const char* defaultScenarioText();
    static const char* defaultCodesText();

    // The hidapi entry points.
    int hidInit();
    int hidExit();
    hid_device_* hidOpen(unsigned short vendorId, unsigned short productId, const wchar_t* serial);
    int hidSetNonblocking(hid_device_* device, int nonblock);
    int hidWrite(hid_device_* device, const unsigned char* data, size_t length);
    int hidRead(hid_device_* device, unsigned char* data, size_t length);
    int hidSerialNumber(hid_device_* device, wchar_t* buffer, size_t maxLength);
    void hidClose(hid_device_* device);

    // The Bluetooth LE platform layer's entry points. A lookup gives the bridge, or none, and
    // the time its answer takes (out of reach: the unreachable delay).
    std::vector<SimBlePeer> blePeersInReach() const;
    SimBlePeer bleLookup(uint64_t address, uint32_t* delayMs) const;
    SimBlePeer bleLookupById(const std::string& deviceId, uint32_t* delayMs) const;
    // The bridge's GATT table (also out of reach: it is the platform's copy).
    SimBlePeer bleGattTable(uint64_t address) const;
    // A service or characteristic lookup on the device.
    SimGattAnswer bleGattLookup(uint64_t address) const;
    SimGattAnswer bleWrite(uint64_t address, const uint8_t* data, size_t length, bool withResponse);
    SimGattAnswer bleWriteDescriptor(uint64_t address, uint16_t value);
    // The host's connection to the bridge ended (a face with connections, such as the BlueZ
    // one, says so): its CCCD goes back to off, as a peripheral forgets it for an unbonded host.
    void bleLinkClosed(uint64_t address);

private:
    struct Handle {
        SimUsbBridge* bridge = nullptr;
        bool nonblocking = false;
    };

    SimStudio();
    bool install(const SimScenario& scenario, std::string* error);
    bool takeFailure(SimFailure failure);
    Handle* handle(hid_device_* device);
    SimFlashUnit* unit(uint32_t address);
    const SimFlashUnit* unit(uint32_t address) const;
    SimBleBridge* bleBridge(uint64_t address);
    const SimBleBridge* bleBridge(uint64_t address) const;
    SimBlePeer peer(const SimBleBridge& bridge) const;
    void record(std::deque<SimWireRecord>* target, const std::string& direction,
                SimWireRecord entry);
    void recordGatt(SimGattRecord entry);
    void logBytes(const std::string& direction, const std::string& source,
                  const std::vector<uint8_t>& bytes);

    std::vector<std::vector<uint8_t>> transmit(uint8_t channel, const uint8_t* payload,
                                               size_t length) override;
    void trigger(uint8_t channel, uint8_t groupCode) override;
    // Tells stderr that no unit listens on the channel a bridge sends on, and where they do.
    void hintOtherChannel(uint8_t channel);

    mutable std::mutex mutex;
    SimCodeTable table;
    SimScenario startup;
    std::vector<std::unique_ptr<SimUsbBridge>> usbBridges;
    std::vector<std::unique_ptr<SimBleBridge>> bleBridges;
    std::vector<std::unique_ptr<SimFlashUnit>> units;
    std::map<hid_device_*, Handle> handles;
    // Handles stay allocated once made, so a stale handle never equals a newer one. They are
    // made a block at a time: an open allocates nothing but at the start of a block, which
    // keeps a host that opens and closes the bridge over and over from growing the heap on
    // every open (a fuzz target's leak check counts that).
    static constexpr size_t kHandleBlock = 4096;
    std::vector<std::unique_ptr<hid_device_[]>> handleBlocks;
    size_t handlesMade = 0;
    int32_t failures[kSimFailureCount] = {};
    SimHidCounters usage;
    std::deque<SimWireRecord> outputs;
    std::deque<SimWireRecord> inputs;
    std::deque<SimGattRecord> gattRecords;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool scripted = false;
    std::deque<SimScriptedRead> script;
    std::FILE* wireLog = nullptr;
    bool channelHintGiven = false;
};

} // namespace iotSdk::sim

// The studio's C interface over SimStudio.
#include "sim/studio/kvSimStudio.h"

#include <cstring>

#include "sim/studio/SimStudio.h"

using iotSdk::sim::SimBleFailure;
using iotSdk::sim::SimFailure;
using iotSdk::sim::SimStudio;

extern "C" {

void kvSim_reset(void) { SimStudio::instance().reset(); }

// A null text gives -1 before the studio is touched, since a std::string must not be built from a
// null pointer. loadScenario is called without its error argument, so a C caller learns that the
// text was refused but not why.
int kvSim_loadScenarioText(const char* text) {
    return text != nullptr && SimStudio::instance().loadScenario(text) ? 0 : -1;
}

int kvSim_loadScenarioFile(const char* path) {
    return path != nullptr && SimStudio::instance().loadScenarioFile(path) ? 0 : -1;
}

// A kind outside 0 to 5 is ignored without a sign to the caller, as there is no return value. The
// check comes before the cast because the studio keeps one counter for each kind. A count of 2
// fails the next two calls, -1 all calls until 0 is set.
void kvSim_setFailure(int kind, int count) {
    if (kind >= 0 && kind < iotSdk::sim::kSimFailureCount) {
        SimStudio::instance().setFailure(static_cast<SimFailure>(kind), count);
    }
}

int kvSim_setBridgeAttached(const char* serial, int attached) {
    return serial != nullptr && SimStudio::instance().setBridgeAttached(serial, attached != 0) ? 0
                                                                                               : -1;
}

void kvSim_setScriptedReads(int on) { SimStudio::instance().setScriptedReads(on != 0); }

// Queue results after kvSim_setScriptedReads, not before, because switching the mode empties the
// queue. A null pointer with length 0 is accepted, so a read error is simply count -1 without
// bytes.
int kvSim_scriptRead(int count, const uint8_t* bytes, size_t length) {
    if (bytes == nullptr && length != 0) {
        return -1;
    }
    iotSdk::sim::SimScriptedRead read;
    read.count = count;
    read.bytes.assign(bytes, bytes + length);
    SimStudio::instance().scriptRead(std::move(read));
    return 0;
}

int kvSim_outputReportCount(void) {
    return static_cast<int>(SimStudio::instance().outputReports().size());
}

// Returns the report's length, or -1 for a bad index, a null buffer or one that is too small;
// nothing is cut short. Reports whose write failed are counted and indexed too, and the delivered
// flag is not passed on.
int kvSim_outputReport(int index, uint8_t* out, size_t capacity) {
    // The studio returns a copy, so the bounds check and the bytes below agree even if another
    // thread records or clears reports meanwhile. An index taken from an earlier count call has no
    // such guarantee.
    const auto reports = SimStudio::instance().outputReports();
    if (index < 0 || static_cast<size_t>(index) >= reports.size() || out == nullptr) {
        return -1;
    }
    const std::vector<uint8_t>& bytes = reports[static_cast<size_t>(index)].bytes;
    if (capacity < bytes.size()) {
        return -1;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

void kvSim_clearRecords(void) { SimStudio::instance().clearRecords(); }

// An empty value counts as failure, so a successful call returns at least 1.
int kvSim_unitValue(uint32_t address, int item, uint8_t* out, size_t capacity) {
    const std::vector<uint8_t> value = SimStudio::instance().unitValue(address, item);
    if (value.empty() || out == nullptr || capacity < value.size()) {
        return -1;
    }
    std::memcpy(out, value.data(), value.size());
    return static_cast<int>(value.size());
}

int kvSim_setUnitValue(uint32_t address, int item, const uint8_t* bytes, size_t length) {
    if (bytes == nullptr && length != 0) {
        return -1;
    }
    const std::vector<uint8_t> value(bytes, bytes + length);
    return SimStudio::instance().setUnitValue(address, item, value) ? 0 : -1;
}

// 0 means a known unit that has not flashed, -1 an address without a unit.
int kvSim_unitFlashes(uint32_t address) {
    const auto state = SimStudio::instance().unitState(address);
    return state.found ? static_cast<int>(state.flashes) : -1;
}

int kvSim_setUnitSilent(uint32_t address, int silent) {
    return SimStudio::instance().setUnitSilent(address, silent != 0) ? 0 : -1;
}

int kvSim_setUnitRefuses(uint32_t address, int item, int refuse) {
    return SimStudio::instance().setUnitRefuses(address, item, refuse != 0) ? 0 : -1;
}

int kvSim_setBleBridgeInReach(uint64_t address, int inReach) {
    return SimStudio::instance().setBleBridgeInReach(address, inReach != 0) ? 0 : -1;
}

// Unlike kvSim_setFailure, this reports a kind outside 0 to 6 as -1, the same result as for a
// refused address.
int kvSim_setBleFailure(uint64_t address, int kind, int value) {
    if (kind < 0 || kind >= iotSdk::sim::kSimBleFailureCount) {
        return -1;
    }
    return SimStudio::instance().setBleFailure(address, static_cast<SimBleFailure>(kind), value)
               ? 0
               : -1;
}

int kvSim_gattWriteCount(void) {
    return static_cast<int>(SimStudio::instance().gattWrites().size());
}

// Every check runs before the first output is stored, so a call that returns -1 leaves all the
// caller's variables as they were. Each of the four detail pointers may be null when that detail
// is not wanted.
int kvSim_gattWrite(int index, uint64_t* address, int* kind, int* delivered, int64_t* microseconds,
                    uint8_t* out, size_t capacity) {
    const auto writes = SimStudio::instance().gattWrites();
    if (index < 0 || static_cast<size_t>(index) >= writes.size()) {
        return -1;
    }
    const iotSdk::sim::SimGattRecord& write = writes[static_cast<size_t>(index)];
    if ((out == nullptr && !write.bytes.empty()) || capacity < write.bytes.size()) {
        return -1;
    }
    // A write without bytes may come with a null buffer, and memcpy must not be given a null
    // pointer even for a length of 0.
    if (!write.bytes.empty()) {
        std::memcpy(out, write.bytes.data(), write.bytes.size());
    }
    if (address != nullptr) {
        *address = write.address;
    }
    if (kind != nullptr) {
        *kind = static_cast<int>(write.kind);
    }
    if (delivered != nullptr) {
        *delivered = write.delivered ? 1 : 0;
    }
    if (microseconds != nullptr) {
        *microseconds = write.microseconds;
    }
    return static_cast<int>(write.bytes.size());
}

} // extern "C"

/*
 * Plays a studio of USB bridges, Bluetooth LE bridges and flash units inside the process, behind
 * functions shaped like hidapi calls and GATT operations. The constructor loads a code table and a
 * scenario, and install() builds the bridges and units from them and can later swap them for
 * another scenario. A host's write is recorded, then handed to its bridge together with the
 * studio, whose transmit() and trigger() reach the units by channel byte. USB input is fetched by
 * hidRead(), while notifications come back in the answer of bleWrite(). One non-recursive mutex
 * guards the shared state: the entry points lock it, and helpers such as unit(), handle(),
 * transmit() and install() expect it to be held already.
 */
#include "sim/studio/SimStudio.h"

#include "sim/studio/SimFlashUnitFirstGeneration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "SimStudioData.h"
#include "wire/UsbBridge.h"

// The handle hidapi hands out; the studio knows each one by its address.
struct hid_device_ {
    // hidOpen() numbers the handles from 1, so 0 marks a slot of a block that has not been handed
    // out yet.
    uint64_t serialNumber = 0;
};

namespace iotSdk::sim {

namespace {

// The limit holds for outputs, inputs and GATT records separately, so each list can grow to 20000
// entries.
constexpr size_t kWireRecordLimit = 20000; // the oldest records go first
// install() compares a product's radioKind with this to choose the class that plays the unit.
constexpr uint8_t kFirstGenerationRadioKind = 2;

// Binary mode keeps line ends as they are in the file. When the file cannot be opened, *text keeps
// what it held before.
bool readFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

// Turns each char into one wide character without decoding UTF-8. hidOpen() and hidSerialNumber()
// both use it, so a serial read from a handle matches when it is passed back to open.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A variable that is set but empty counts as not set, so the caller gets nullptr and falls back to
// its default.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The exit status of a process whose studio settings cannot be used.
constexpr int kSettingExitStatus = 2;

// _Exit runs no destructors and no atexit handlers and need not flush streams, hence the explicit
// flush of all of them before it.
[[noreturn]] void stopOnSetting(const std::string& why) {
    std::fprintf(stderr, "kv studio: %s\n", why.c_str());
    std::fflush(nullptr);
    std::_Exit(kSettingExitStatus);
}

} // namespace

const char* SimStudio::defaultScenarioText() { return kSimDefaultScenario; }

const char* SimStudio::defaultCodesText() { return kSimDefaultCodes; }

// The first call builds the studio and so reads the environment; changing the variables later has
// no effect.
SimStudio& SimStudio::instance() {
    // Never destroyed: the SDK's worker may still call hidapi while the process exits.
    static SimStudio* studio = new SimStudio();
    return *studio;
}

SimStudio::SimStudio() {
    // A setting the studio cannot use stops the process at once: an empty studio would only
    // show later as a bridge or a unit that never answers.
    std::string error;
    std::string codesText = kSimDefaultCodes;
    if (const char* path = environment("KV_STUDIO_CODES")) {
        if (!readFile(path, &codesText)) {
            stopOnSetting("cannot read the code table " + std::string(path) + " (KV_STUDIO_CODES)");
        }
    }
    // The table must be filled before install() runs, because install() looks up the product of
    // each unit in it.
    if (!table.parse(codesText, &error)) {
        stopOnSetting(error);
    }

    std::string scenarioText = kSimDefaultScenario;
    const char* scenarioPath = environment("KV_STUDIO_SCENARIO");
    if (scenarioPath != nullptr && !readFile(scenarioPath, &scenarioText)) {
        stopOnSetting("cannot read the scenario " + std::string(scenarioPath) +
                      " (KV_STUDIO_SCENARIO)");
    }
    // Named in front of the error text, so the user sees whether the file or the built-in scenario
    // was rejected.
    const std::string source = scenarioPath != nullptr ? scenarioPath : "the default scenario";
    SimScenario scenario;
    // install() runs without the mutex here, which is fine only because no other thread can reach
    // the object before its constructor ends.
    if (!SimScenario::parse(scenarioText, &scenario, &error) || !install(scenario, &error)) {
        stopOnSetting(source + ": " + error);
    }
    // Kept only after install() has accepted it, so reset() can always go back to a scenario that
    // is known to install.
    startup = scenario;

    if (const char* path = environment("KV_STUDIO_LOG")) {
        // Append mode keeps the lines of earlier runs that used the same log file.
        wireLog = std::fopen(path, "a");
        if (wireLog == nullptr) {
            stopOnSetting("cannot open the wire log " + std::string(path) + " (KV_STUDIO_LOG)");
        }
    }
}

// Replaces the whole studio with the scenario and puts counters, failures, records and scripted
// reads back to their start. Apart from the constructor, callers hold the mutex. The wire log, the
// code table and the number of handles made so far carry over.
bool SimStudio::install(const SimScenario& scenario, std::string* error) {
    // All products are checked before anything is cleared, so a scenario that is refused leaves
    // the running studio as it was.
    for (const SimScenarioUnit& entry : scenario.units) {
        if (table.product(entry.product) == nullptr) {
            if (error != nullptr) {
                *error = "scenario: product " + std::to_string(entry.product) +
                         " is not in the code table";
            }
            return false;
        }
    }
    // Open handles hold raw pointers to the USB bridges, which dangle from here until handles is
    // cleared below. Nothing may look a handle up in between.
    usbBridges.clear();
    bleBridges.clear();
    units.clear();
    for (const SimScenarioBridge& entry : scenario.bridges) {
        usbBridges.push_back(std::make_unique<SimUsbBridge>(entry, scenario.units.size()));
    }
    for (const SimScenarioBleBridge& entry : scenario.bleBridges) {
        bleBridges.push_back(std::make_unique<SimBleBridge>(entry, scenario.units.size()));
    }
    for (const SimScenarioUnit& entry : scenario.units) {
        // The check at the top has already found each product, so the lookup cannot give null
        // here.
        const SimProduct& product = *table.product(entry.product);
        if (product.radioKind == kFirstGenerationRadioKind) {
            units.push_back(
                std::make_unique<SimFlashUnitFirstGeneration>(entry, product, scenario.channel));
        } else {
            units.push_back(std::make_unique<SimFlashUnit>(entry, product, scenario.channel));
        }
    }
    handles.clear(); // every handle made before is stale now
    std::fill(std::begin(failures), std::end(failures), 0);
    usage = SimHidCounters();
    outputs.clear();
    inputs.clear();
    gattRecords.clear();
    scripted = false;
    script.clear();
    channelHintGiven = false;
    return true;
}

// The startup scenario has passed install() once already, so no error text is asked for.
void SimStudio::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    install(startup, nullptr);
}

// Parsing works on local data and needs no lock; the mutex is taken only for the swap, so other
// calls are not held up by a long text.
bool SimStudio::loadScenario(const std::string& text, std::string* error) {
    SimScenario scenario;
    if (!SimScenario::parse(text, &scenario, error)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    return install(scenario, error);
}

bool SimStudio::loadScenarioFile(const std::string& path, std::string* error) {
    std::string text;
    if (!readFile(path, &text)) {
        if (error != nullptr) {
            *error = "cannot read " + path;
        }
        return false;
    }
    return loadScenario(text, error);
}

// Sets how often a kind of call is to fail, replacing the previous count rather than adding to it.
// A value outside the enum's range is ignored, since it would index past the array.
void SimStudio::setFailure(SimFailure failure, int32_t count) {
    const auto index = static_cast<int32_t>(failure);
    if (index < 0 || index >= kSimFailureCount) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    failures[index] = count;
}

// Switching in either direction empties the queue, so scripted reads have to be queued after this
// call, not before it.
void SimStudio::setScriptedReads(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    scripted = on;
    script.clear();
}

void SimStudio::scriptRead(SimScriptedRead read) {
    std::lock_guard<std::mutex> lock(mutex);
    script.push_back(std::move(read));
}

// Tells whether the present call has to fail and uses up one failure. A count of 2 makes two calls
// fail and lets the third through; a negative count is never reduced and lasts until it is set
// anew or a scenario is installed. The caller holds the mutex.
bool SimStudio::takeFailure(SimFailure failure) {
    int32_t& count = failures[static_cast<int32_t>(failure)];
    if (count == 0) {
        return false;
    }
    if (count > 0) {
        --count;
    }
    return true;
}

// Handles that are open on a detached bridge stay open and still count as valid, but reads and
// writes through them return -1 until it is attached again.
bool SimStudio::setBridgeAttached(const std::string& serial, bool attached) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& bridge : usbBridges) {
        if (bridge->serial() == serial) {
            bridge->setAttached(attached);
            return true;
        }
    }
    return false;
}

// Returns a copy, so the caller can walk through it while other threads go on recording.
std::vector<SimWireRecord> SimStudio::outputReports() const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<SimWireRecord>(outputs.begin(), outputs.end());
}

std::vector<SimWireRecord> SimStudio::inputReports() const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<SimWireRecord>(inputs.begin(), inputs.end());
}

void SimStudio::clearRecords() {
    std::lock_guard<std::mutex> lock(mutex);
    outputs.clear();
    inputs.clear();
    gattRecords.clear();
}

SimHidCounters SimStudio::counters() const {
    std::lock_guard<std::mutex> lock(mutex);
    return usage;
}

// An unknown serial gives a default state, not an error.
SimBridgeState SimStudio::bridgeState(const std::string& serial) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& bridge : usbBridges) {
        if (bridge->serial() == serial) {
            return bridge->state();
        }
    }
    return SimBridgeState();
}

// Takes no lock, as its callers hold the mutex already. The pointer is good only until the next
// install(), which destroys the units.
SimFlashUnit* SimStudio::unit(uint32_t address) {
    for (auto& candidate : units) {
        if (candidate->address() == address) {
            return candidate.get();
        }
    }
    return nullptr;
}

const SimFlashUnit* SimStudio::unit(uint32_t address) const {
    for (const auto& candidate : units) {
        if (candidate->address() == address) {
            return candidate.get();
        }
    }
    return nullptr;
}

SimUnitState SimStudio::unitState(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex);
    SimUnitState state;
    const SimFlashUnit* found = unit(address);
    if (found == nullptr) {
        return state;
    }
    state.found = true;
    // One entry is pushed per item, so the index in values is the item id.
    for (int32_t item = 0; item < SimFlashUnit::kValueItems; ++item) {
        state.values.push_back(found->value(item));
    }
    state.flashes = found->flashes;
    state.writesTaken = found->writesTaken;
    state.writesRefused = found->writesRefused;
    state.answersSent = found->answersSent;
    state.channelByte = found->channelByte();
    state.silent = found->silent;
    state.radioId = found->announcedRadioId();
    // The letter radio id and the away flag exist only on first-generation units; for others they
    // keep their defaults.
    if (const auto* first = dynamic_cast<const SimFlashUnitFirstGeneration*>(found)) {
        state.letterRadioId = first->letterRadioId();
        state.away = first->away();
    }
    return state;
}

std::vector<uint8_t> SimStudio::unitValue(uint32_t address, int32_t item) const {
    std::lock_guard<std::mutex> lock(mutex);
    const SimFlashUnit* found = unit(address);
    return found != nullptr ? found->value(item) : std::vector<uint8_t>();
}

bool SimStudio::setUnitValue(uint32_t address, int32_t item, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    SimFlashUnit* found = unit(address);
    return found != nullptr && found->setValue(item, bytes);
}

bool SimStudio::setUnitSilent(uint32_t address, bool silent) {
    std::lock_guard<std::mutex> lock(mutex);
    SimFlashUnit* found = unit(address);
    if (found == nullptr) {
        return false;
    }
    found->silent = silent;
    return true;
}

// The refused items form a set, so refusing an item twice still takes a single call to undo.
bool SimStudio::setUnitRefuses(uint32_t address, int32_t item, bool refuse) {
    std::lock_guard<std::mutex> lock(mutex);
    SimFlashUnit* found = unit(address);
    if (found == nullptr) {
        return false;
    }
    if (refuse) {
        found->refused.insert(item);
    } else {
        found->refused.erase(item);
    }
    return true;
}

SimCodeTable SimStudio::codes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return table;
}

// Writes one line of direction, source and hex bytes; bytes 1 and 255 with no source and direction
// "out" read as "out - 01 ff". Flushing after each line keeps the log complete up to the last call
// even if the process ends abruptly.
void SimStudio::logBytes(const std::string& direction, const std::string& source,
                         const std::vector<uint8_t>& bytes) {
    if (wireLog == nullptr) {
        return;
    }
    std::fprintf(wireLog, "%s %s", direction.c_str(), source.empty() ? "-" : source.c_str());
    for (uint8_t byte : bytes) {
        std::fprintf(wireLog, " %02x", byte);
    }
    std::fputc('\n', wireLog);
    std::fflush(wireLog);
}

void SimStudio::record(std::deque<SimWireRecord>* target, const std::string& direction,
                       SimWireRecord entry) {
    // The time is set here, whatever the caller put in the entry.
    entry.at = std::chrono::steady_clock::now();
    // Has to come before the entry is moved into the list. The log also keeps the records that the
    // list later drops.
    logBytes(direction, entry.serial, entry.bytes);
    if (target->size() >= kWireRecordLimit) {
        target->pop_front();
    }
    target->push_back(std::move(entry));
}

// The pointer serves only as a key and is not dereferenced, so a closed, stale or foreign handle
// can be looked up without harm. Each miss is counted as a call with an invalid handle.
SimStudio::Handle* SimStudio::handle(hid_device_* device) {
    const auto found = handles.find(device);
    if (found == handles.end()) {
        ++usage.invalidHandleCalls;
        return nullptr;
    }
    return &found->second;
}

// Lets the units on exactly this channel byte hear the frame and collects their answers in the
// order of the scenario. A unit that has nothing to say returns an empty answer, which is left
// out.
std::vector<std::vector<uint8_t>> SimStudio::transmit(uint8_t channel, const uint8_t* payload,
                                                      size_t length) {
    std::vector<std::vector<uint8_t>> answers;
    if (payload == nullptr) {
        return answers;
    }
    bool heard = false;
    for (auto& candidate : units) {
        if (candidate->channelByte() != channel) {
            continue;
        }
        // Set even if the unit stays quiet: the hint is about a wrong channel, not about missing
        // answers.
        heard = true;
        std::vector<uint8_t> answer = candidate->hear(payload, length, table);
        if (!answer.empty()) {
            answers.push_back(std::move(answer));
        }
    }
    if (!heard && !units.empty() && !channelHintGiven) {
        hintOtherChannel(channel);
    }
    return answers;
}

void SimStudio::hintOtherChannel(uint8_t channel) {
    // Said once per scenario: a host whose units stay silent learns where they listen. A frame
    // on the channel's byte for the other radio kind is no hint: the units are on that channel.
    std::set<int32_t> listening;
    for (const auto& candidate : units) {
        listening.insert(candidate->channelIndex());
    }
    const int32_t sent = SimFlashUnit::channelIndexOf(channel);
    // Returns without using up the hint, so a later frame on a channel where no unit listens can
    // still raise it.
    if (listening.count(sent) != 0) {
        return;
    }
    channelHintGiven = true;
    std::string where;
    // The set is sorted and free of duplicates, so units on channels 3, 1 and 3 are listed as "1,
    // 3".
    for (int32_t index : listening) {
        where += (where.empty() ? "" : ", ") + std::to_string(index);
    }
    std::fprintf(stderr,
                 "kv studio: no flash unit listens on the radio channel the bridge sends on "
                 "(channel %s); the scenario's units listen on channel %s\n",
                 sent >= 0 ? std::to_string(sent).c_str() : "unknown", where.c_str());
}

// Fires the units of the group that listen on the given channel byte or on the one 8 below it: 20
// reaches units on 20 and on 12. The subtraction wraps within a byte, so 3 gives 251 as the lower
// value.
void SimStudio::trigger(uint8_t channel, uint8_t groupCode) {
    const auto lower = static_cast<uint8_t>(channel - 8);
    for (auto& candidate : units) {
        const uint8_t listening = candidate->channelByte();
        if ((listening == channel || listening == lower) && candidate->inGroupOf(groupCode)) {
            candidate->fire();
        }
    }
}

// The call is counted even when it is made to fail, and a failed call leaves the initialised flag
// as it was.
int SimStudio::hidInit() {
    std::lock_guard<std::mutex> lock(mutex);
    ++usage.initCalls;
    if (takeFailure(SimFailure::InitFails)) {
        return -1;
    }
    usage.initialised = true;
    return 0;
}

// An exit without a matching init is only counted; the result is 0 all the same. Handles still
// open are not closed here.
int SimStudio::hidExit() {
    std::lock_guard<std::mutex> lock(mutex);
    ++usage.exitCalls;
    if (!usage.initialised) {
        ++usage.exitsWithoutInit;
    }
    usage.initialised = false;
    return 0;
}

// A null serial opens the first attached bridge in scenario order, otherwise the serial has to
// match exactly. The same bridge can be opened several times, and each open gets a handle of its
// own.
hid_device_* SimStudio::hidOpen(unsigned short vendorId, unsigned short productId,
                                const wchar_t* serial) {
    std::lock_guard<std::mutex> lock(mutex);
    ++usage.openCalls;
    // Checked before the failure is taken, so opening some other device does not use up a failure
    // meant for the bridge.
    if (vendorId != kBridgeUsbVendorId || productId != kBridgeUsbProductId) {
        return nullptr;
    }
    if (takeFailure(SimFailure::OpenFails)) {
        return nullptr;
    }
    for (auto& bridge : usbBridges) {
        if (!bridge->attached() || (serial != nullptr && wide(bridge->serial()) != serial)) {
            continue;
        }
        // Slots are used once and their blocks are kept, even across install(), so the address of
        // a closed handle is never given out again and its late use shows up as an invalid handle
        // call. A new block is added when the count reaches a multiple of kHandleBlock.
        if (handlesMade % kHandleBlock == 0) {
            handleBlocks.push_back(std::make_unique<hid_device_[]>(kHandleBlock));
        }
        hid_device_* device = &handleBlocks.back()[handlesMade % kHandleBlock];
        device->serialNumber = ++handlesMade;
        // A new handle starts in blocking mode, as in hidapi, until hidSetNonblocking() changes
        // it.
        handles[device] = Handle{bridge.get(), false};
        ++bridge->openHandles;
        ++usage.openHandles;
        return device;
    }
    return nullptr;
}

int SimStudio::hidSetNonblocking(hid_device_* device, int nonblock) {
    std::lock_guard<std::mutex> lock(mutex);
    Handle* open = handle(device);
    if (open == nullptr) {
        return -1;
    }
    open->nonblocking = nonblock != 0;
    return 0;
}

int SimStudio::hidWrite(hid_device_* device, const unsigned char* data, size_t length) {
    std::lock_guard<std::mutex> lock(mutex);
    Handle* open = handle(device);
    if (open == nullptr || data == nullptr || length == 0) {
        return -1;
    }
    SimWireRecord entry{open->bridge->serial(), std::vector<uint8_t>(data, data + length), true};
    // A detached bridge fails the write before takeFailure() is asked, so the injected failure
    // remains for a later write.
    if (!open->bridge->attached() || takeFailure(SimFailure::WriteFails)) {
        entry.delivered = false;
        record(&outputs, "out-failed", std::move(entry));
        return -1;
    }
    // Recorded before the bridge acts on it, so the log shows the report ahead of whatever it
    // causes.
    record(&outputs, "out", std::move(entry));
    // Runs with the mutex held, so whatever the bridge calls on the studio from here must not lock
    // it again; transmit() and trigger() do not.
    open->bridge->receiveReport(data, length, *this);
    return static_cast<int>(length);
}

// Never waits, not even on a blocking handle; such reads are only counted. A read comes from the
// injected failures first, then from the script if scripted reads are on, and otherwise from the
// bridge.
int SimStudio::hidRead(hid_device_* device, unsigned char* data, size_t length) {
    std::lock_guard<std::mutex> lock(mutex);
    Handle* open = handle(device);
    if (open == nullptr || data == nullptr) {
        return -1;
    }
    if (!open->nonblocking) {
        ++usage.blockingHandleReads;
    }
    if (!open->bridge->attached() || takeFailure(SimFailure::ReadErrors)) {
        return -1;
    }
    const size_t count = std::min(length, SimUsbBridge::kInputSize);
    // Zeroed up front, because the paths below may fill only part of the buffer or nothing at all.
    std::memset(data, 0, count);
    // Gives a full report of zeros and leaves the script and the bridge's waiting input untouched
    // for the next read.
    if (takeFailure(SimFailure::ZeroReads)) {
        return static_cast<int>(count);
    }
    size_t answered = count;
    if (scripted) {
        // An empty script looks like hidapi having no report at hand, which is 0 and not an error.
        if (script.empty()) {
            return 0;
        }
        const SimScriptedRead next = std::move(script.front());
        script.pop_front();
        // A negative count plays a read error; the entry has left the queue by then, so the next
        // read goes on with the one after it.
        if (next.count < 0) {
            return -1;
        }
        // The scripted count sets the result and the bytes only the content: with room for 8, a
        // count of 5 and 3 bytes give the 3 bytes, two zeros and a result of 5.
        answered = std::min(count, static_cast<size_t>(next.count));
        std::copy_n(next.bytes.begin(), std::min(answered, next.bytes.size()), data);
    } else {
        std::array<uint8_t, SimUsbBridge::kInputSize> report{};
        // With no input waiting, the zeros stay and the full count is still returned, so an idle
        // bridge answers with zero reports instead of 0.
        if (open->bridge->nextInput(&report)) {
            std::memcpy(data, report.data(), count);
        }
    }
    // Zero reports are not recorded; otherwise a host polling an idle bridge would soon push the
    // real input out of the list.
    if (std::any_of(data, data + answered, [](uint8_t byte) { return byte != 0; })) {
        record(&inputs, "in",
               SimWireRecord{open->bridge->serial(), std::vector<uint8_t>(data, data + answered),
                             true});
    }
    return static_cast<int>(answered);
}

int SimStudio::hidSerialNumber(hid_device_* device, wchar_t* buffer, size_t maxLength) {
    std::lock_guard<std::mutex> lock(mutex);
    Handle* open = handle(device);
    if (open == nullptr || buffer == nullptr || maxLength == 0 ||
        takeFailure(SimFailure::SerialFails)) {
        return -1;
    }
    const std::wstring serial = wide(open->bridge->serial());
    // maxLength counts wide characters including the terminator. A serial of 5 characters read
    // into a buffer of 4 gives the first 3 and the terminator, and the call still succeeds.
    const size_t count = std::min(serial.size(), maxLength - 1);
    std::copy_n(serial.begin(), count, buffer);
    buffer[count] = L'\0';
    return 0;
}

// Closing null does nothing, as in hidapi, while closing an unknown or already closed handle is
// counted by handle() as invalid.
void SimStudio::hidClose(hid_device_* device) {
    if (device == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    Handle* open = handle(device);
    if (open == nullptr) {
        return;
    }
    // The counters are changed before the erase, since open points into the map entry that the
    // erase destroys.
    --open->bridge->openHandles;
    --usage.openHandles;
    ++usage.closeCalls;
    handles.erase(device);
}

// Takes no lock; the pointer is valid only while the caller holds the mutex.
SimBleBridge* SimStudio::bleBridge(uint64_t address) {
    for (auto& bridge : bleBridges) {
        if (bridge->address() == address) {
            return bridge.get();
        }
    }
    return nullptr;
}

const SimBleBridge* SimStudio::bleBridge(uint64_t address) const {
    for (const auto& bridge : bleBridges) {
        if (bridge->address() == address) {
            return bridge.get();
        }
    }
    return nullptr;
}

// Describes the bridge without regard to reach or lookup faults; callers that care about those
// check them first.
SimBlePeer SimStudio::peer(const SimBleBridge& bridge) const {
    SimBlePeer found;
    found.found = true;
    found.address = bridge.address();
    found.name = bridge.settings.name;
    found.deviceId = bridge.deviceId();
    found.notifyCharacteristic = bridge.settings.notifyCharacteristic;
    found.forgetAfterMs = bridge.settings.forgetAfterMs;
    return found;
}

bool SimStudio::setBleBridgeInReach(uint64_t address, bool inReach) {
    std::lock_guard<std::mutex> lock(mutex);
    SimBleBridge* bridge = bleBridge(address);
    if (bridge == nullptr) {
        return false;
    }
    bridge->setInReach(inReach);
    return true;
}

// Changes the settings of the running bridge, so the next operation sees the fault, and installing
// a scenario removes it. For the on/off faults any value but 0 switches the fault on. Returns
// false for an unknown address, a negative value or one the fault does not take.
bool SimStudio::setBleFailure(uint64_t address, SimBleFailure failure, int32_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    SimBleBridge* bridge = bleBridge(address);
    if (bridge == nullptr || value < 0) {
        return false;
    }
    SimScenarioBleBridge& settings = bridge->settings;
    switch (failure) {
    case SimBleFailure::LookupFails:
        settings.lookupFails = value != 0;
        break;
    case SimBleFailure::NoNotifyCharacteristic:
        // Inverted, because the fault is the absence of what the setting offers.
        settings.notifyCharacteristic = value == 0;
        break;
    case SimBleFailure::WritesFailFrom:
        settings.failWritesFrom = static_cast<uint32_t>(value);
        // The count starts again, so that n refers to the writes after this call: 3 lets two more
        // through and fails from the third on.
        bridge->restartWriteCount();
        break;
    case SimBleFailure::WritesFailByError:
        settings.writesFailByError = value != 0;
        break;
    case SimBleFailure::DescriptorFailure:
        if (value > 2) {
            return false;
        }
        settings.descriptorFailure = value;
        break;
    case SimBleFailure::GattDelayMs:
        settings.gattDelayMs = static_cast<uint32_t>(value);
        break;
    case SimBleFailure::UnreachableMs:
        settings.unreachableMs = static_cast<uint32_t>(value);
        break;
    default:
        return false;
    }
    return true;
}

SimBleBridgeState SimStudio::bleBridgeState(uint64_t address) const {
    std::lock_guard<std::mutex> lock(mutex);
    const SimBleBridge* bridge = bleBridge(address);
    return bridge != nullptr ? bridge->bleState() : SimBleBridgeState();
}

std::vector<SimGattRecord> SimStudio::gattWrites() const {
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<SimGattRecord>(gattRecords.begin(), gattRecords.end());
}

std::vector<SimBlePeer> SimStudio::blePeersInReach() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<SimBlePeer> peers;
    for (const auto& bridge : bleBridges) {
        // For a Bluetooth LE bridge attached means in reach; SimScenarioBleBridge::radio() maps
        // the one to the other.
        if (bridge->attached()) {
            peers.push_back(peer(*bridge));
        }
    }
    return peers;
}

// Does not wait itself but reports through delayMs how long the lookup should seem to take, so the
// mutex is not held for that time. delayMs must not be null.
SimBlePeer SimStudio::bleLookup(uint64_t address, uint32_t* delayMs) const {
    std::lock_guard<std::mutex> lock(mutex);
    *delayMs = 0;
    const SimBleBridge* bridge = bleBridge(address);
    // Checked before reach, so a bridge whose lookups fail is reported as not found at once, even
    // when it is out of reach.
    if (bridge == nullptr || bridge->settings.lookupFails) {
        return SimBlePeer();
    }
    if (!bridge->attached()) {
        *delayMs = bridge->settings.unreachableMs;
        return SimBlePeer();
    }
    return peer(*bridge);
}

SimBlePeer SimStudio::bleLookupById(const std::string& deviceId, uint32_t* delayMs) const {
    uint64_t address = 0;
    {
        // The lock has to end with this block: bleLookup() takes the same mutex, and locking it
        // twice in one thread would hang.
        std::lock_guard<std::mutex> lock(mutex);
        const auto found =
            std::find_if(bleBridges.begin(), bleBridges.end(),
                         [&](const auto& bridge) { return bridge->deviceId() == deviceId; });
        if (found == bleBridges.end()) {
            *delayMs = 0;
            return SimBlePeer();
        }
        // The address is carried over, not a pointer, because another thread may install a
        // scenario and destroy the bridge between the two locks.
        address = (*found)->address();
    }
    return bleLookup(address, delayMs);
}

// Answers for a bridge out of reach or with failing lookups as well; only an unknown address gives
// an empty peer.
SimBlePeer SimStudio::bleGattTable(uint64_t address) const {
    std::lock_guard<std::mutex> lock(mutex);
    const SimBleBridge* bridge = bleBridge(address);
    return bridge != nullptr ? peer(*bridge) : SimBlePeer();
}

// Gives the outcome and delay of a service or characteristic lookup. In reach the delay is
// gattDelayMs, out of reach it is unreachableMs, and an unknown address is unreachable with no
// delay set.
SimGattAnswer SimStudio::bleGattLookup(uint64_t address) const {
    std::lock_guard<std::mutex> lock(mutex);
    SimGattAnswer answer;
    const SimBleBridge* bridge = bleBridge(address);
    if (bridge == nullptr) {
        answer.outcome = SimGattOutcome::Unreachable;
    } else if (!bridge->attached()) {
        answer.outcome = SimGattOutcome::Unreachable;
        answer.delayMs = bridge->settings.unreachableMs;
    } else {
        answer.delayMs = bridge->settings.gattDelayMs;
    }
    return answer;
}

// Takes the entry by value, so callers can still read their own copy, such as its delivered flag,
// afterwards. The caller holds the mutex.
void SimStudio::recordGatt(SimGattRecord entry) {
    char source[24] = {};
    // Pads a 48-bit address to 12 hex digits, so 0x1a2b becomes "000000001a2b". The buffer would
    // also hold the 16 digits of a full 64-bit value.
    std::snprintf(source, sizeof(source), "%012llx",
                  static_cast<unsigned long long>(entry.address));
    const char* direction = entry.kind == SimGattWriteKind::Descriptor ? "ble-cccd" : "ble-out";
    logBytes(entry.delivered ? direction : std::string(direction) + "-failed", source, entry.bytes);
    // Counted from the studio's start time on the steady clock, so changes of the system time do
    // not disturb the order or the gaps.
    entry.microseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    if (gattRecords.size() >= kWireRecordLimit) {
        gattRecords.pop_front();
    }
    gattRecords.push_back(std::move(entry));
}

// Records the write whether or not it gets through, and only a delivered one reaches the bridge.
// The notifications it causes are returned in the answer instead of being sent from here.
SimGattAnswer SimStudio::bleWrite(uint64_t address, const uint8_t* data, size_t length,
                                  bool withResponse) {
    std::lock_guard<std::mutex> lock(mutex);
    SimGattAnswer answer;
    SimGattRecord entry;
    entry.address = address;
    entry.kind = withResponse ? SimGattWriteKind::WithResponse : SimGattWriteKind::WithoutResponse;
    if (data != nullptr) {
        entry.bytes.assign(data, data + length);
    }
    SimBleBridge* bridge = bleBridge(address);
    if (bridge == nullptr || !bridge->attached()) {
        answer.outcome = SimGattOutcome::Unreachable;
        // An unknown address fails with no delay, a known bridge out of reach only after its
        // unreachableMs.
        answer.delayMs = bridge != nullptr ? bridge->settings.unreachableMs : 0;
    } else if (bridge->takeWriteFailure()) {
        answer.outcome =
            bridge->settings.writesFailByError ? SimGattOutcome::Error : SimGattOutcome::Failed;
    }
    entry.delivered = answer.outcome == SimGattOutcome::Success;
    // Comes before the bridge handles the write, so the log has the write ahead of its "ble-in"
    // lines.
    recordGatt(entry);
    if (entry.delivered) {
        answer.notifications = bridge->receiveWrite(data, length, *this);
        for (const auto& notification : answer.notifications) {
            logBytes("ble-in", bridge->settings.name, notification);
        }
    }
    return answer;
}

SimGattAnswer SimStudio::bleWriteDescriptor(uint64_t address, uint16_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    SimGattAnswer answer;
    SimGattRecord entry;
    entry.address = address;
    entry.kind = SimGattWriteKind::Descriptor;
    // Low byte first, as GATT sends it: 0x0001 is recorded as 01 00.
    entry.bytes = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    SimBleBridge* bridge = bleBridge(address);
    if (bridge == nullptr || !bridge->attached()) {
        answer.outcome = SimGattOutcome::Unreachable;
        answer.delayMs = bridge != nullptr ? bridge->settings.unreachableMs : 0;
    } else if (bridge->settings.descriptorFailure == 1) {
        answer.outcome = SimGattOutcome::Failed;
    } else if (bridge->settings.descriptorFailure == 2) {
        answer.outcome = SimGattOutcome::Error;
    }
    entry.delivered = answer.outcome == SimGattOutcome::Success;
    recordGatt(entry);
    if (entry.delivered) {
        // Bit 0 of the client configuration descriptor turns notifications on; 0x0000 and 0x0002
        // (indications only) turn them off. A failed write leaves the earlier state in force.
        bridge->setNotifying((value & 0x0001) != 0);
    }
    return answer;
}

// An unknown address is ignored, since a scenario may have been replaced while the host still held
// a link to one of its bridges.
void SimStudio::bleLinkClosed(uint64_t address) {
    std::lock_guard<std::mutex> lock(mutex);
    SimBleBridge* bridge = bleBridge(address);
    if (bridge != nullptr) {
        bridge->linkClosed();
    }
}

} // namespace iotSdk::sim

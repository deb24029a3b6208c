#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "sdk/base/SdkContext.h"
#include "sdk/base/SdkHandleRegistry.h"
#include "sdk/base/Task.h"
#include "sdk/transport/SdkBridgeDeviceUsb.h"
#include "sdk/transport/SdkTarvexBuffer.h"
#include "sdk/transport/SdkTarvexInterface.h"

namespace iotSdk::testSupport {

using Bytes = std::vector<uint8_t>;

enum class Sent { Radio, RadioListen, Control, ControlListen, Configure };

// One frame the link was asked to send.
struct SentFrame {
    Sent kind;
    Bytes bytes;       // the frame up to its length
    Bytes wholeBuffer; // all 65 bytes of the buffer it was built in
    Bytes payload;     // the frame behind the link's header (report id, bridge command, ...)

    bool isRadio() const { return kind == Sent::Radio || kind == Sent::RadioListen; }
    bool isControl() const { return kind == Sent::Control || kind == Sent::ControlListen; }
    bool listens() const { return kind == Sent::RadioListen || kind == Sent::ControlListen; }
};

// A link of either kind (0 USB: frames with their report id and header bytes; 1 BLE: the bare
// bridge command) that sends nothing: it records every frame it is asked to send, every listen
// and every task given to it. onSent runs after a frame is kept, so a test can play the unit's
// part (store what it would report).
class RecordingLink final : public SdkTarvexInterface {
public:
    static constexpr uint8_t kEncryption = 0x5E;

    RecordingLink(SdkContext* context, int32_t link) : SdkTarvexInterface(context, link, 20) {
        radioFrame = new SdkTarvexBuffer();
        auxFrame = new SdkTarvexBuffer();
        controlFrame = new SdkTarvexBuffer();
        if (link == 0) {
            radioFrame->init({0x00, 0x03, kEncryption}, 1);
            auxFrame->init({0x00, 0x03, kEncryption}, 1);
            controlFrame->init({0x00, 0x00}, 1);
        } else {
            radioFrame->init({0x04}, 0);
            auxFrame->init({0x04}, 0);
            controlFrame->init({0x00}, 0);
        }
    }

    void close() override { ++closes; }
    int32_t executeCoreTask(Task*) override { return 0; }
    int32_t executeRxTxTask(Task* task) override {
        linkTasks.push_back({task->type, task->subtype});
        return 0;
    }
    int32_t executeUiTask(Task*) override { return 0; }
    int32_t open() override { return 0; }
    // Opens the USB bridge when one is plugged in, registering it the first time.
    bool connect() override {
        ++connects;
        if (!bridgePresent) {
            return false;
        }
        if (context->usbBridges.empty()) {
            auto* bridge = new SdkBridgeDeviceUsb(context);
            SdkHandleRegistry::instance().add(bridge, HandleKind::Bridge, context);
            context->usbBridges[L"SN-1"] = bridge;
        }
        return true;
    }
    int32_t listen() override {
        ++listens;
        return 0;
    }
    int32_t sendRadioAndListen() override { return keep(Sent::RadioListen, radioFrame); }
    int32_t sendRadio() override { return keep(Sent::Radio, radioFrame); }
    int32_t sendAux() override { return 0; }
    int32_t sendControlAndListen() override { return keep(Sent::ControlListen, controlFrame); }
    int32_t sendControl() override { return keep(Sent::Control, controlFrame); }
    int32_t configure(bool) override {
        sent.push_back({Sent::Configure, {}, {}, {}});
        return 0;
    }

    std::vector<SentFrame> radioFrames() const { return only(&SentFrame::isRadio); }
    std::vector<SentFrame> controlFrames() const { return only(&SentFrame::isControl); }

    std::vector<SentFrame> sent;
    std::vector<std::pair<uint32_t, uint32_t>> linkTasks;
    std::function<void(const SentFrame&)> onSent;
    int listens = 0;
    int closes = 0;
    int connects = 0;
    bool bridgePresent = false;
    // What every send returns.
    int32_t result = 0;

private:
    int32_t keep(Sent kind, SdkTarvexBuffer* buffer) {
        const uint8_t* bytes = buffer->data();
        sent.push_back({kind, Bytes(bytes, bytes + buffer->size()),
                        Bytes(bytes, bytes + SdkTarvexBuffer::kCapacity),
                        Bytes(bytes + buffer->headerLength, bytes + buffer->size())});
        if (onSent) {
            onSent(sent.back());
        }
        return result;
    }
    std::vector<SentFrame> only(bool (SentFrame::*matches)() const) const {
        std::vector<SentFrame> out;
        for (const SentFrame& f : sent) {
            if ((f.*matches)()) {
                out.push_back(f);
            }
        }
        return out;
    }
};

} // namespace iotSdk::testSupport

#pragma once

#include <chrono>

namespace iotSdk {

// The fixed pauses around the frames of the bridge links: how long the thread that talks to a
// bridge waits so that the bridge can take a frame in or answer it. Every such wait of the
// transports, the bridge control and the task handler is one of these.
struct LinkPauses {
    using Ms = std::chrono::milliseconds;

    // USB: before each read of an input report, and after a read that brought nothing.
    static constexpr Ms usbBeforeRead{2};
    static constexpr Ms usbAfterEmptyRead{8};
    // A listen: before its poll (either link), and after the BLE poll byte.
    static constexpr Ms listenLead{5};
    static constexpr Ms blePollTail{10};
    // After a radio channel command.
    static constexpr Ms channelSettle{5};
    // After each trigger-mode and trigger frame.
    static constexpr Ms triggerSettle{50};
    // After a bridge setup, identity or status frame.
    static constexpr Ms bridgeAnswer{100};
    // After closing the USB device for a reopen, after a configuration frame (or in its place
    // when no device is open), and after the listen that follows it.
    static constexpr Ms usbReopen{100};
    static constexpr Ms configureSettle{100};
    static constexpr Ms configureTail{25};
    // Around the selection of a bridge and its connection.
    static constexpr Ms bridgeSelect{100};

    // Blocks the calling thread for one pause.
    static void pause(Ms duration);
};

} // namespace iotSdk

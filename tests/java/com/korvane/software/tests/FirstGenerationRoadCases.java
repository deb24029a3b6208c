package com.korvane.software.tests;

import static com.korvane.software.tests.RadioRoadTests.CHANNEL_A;
import static com.korvane.software.tests.RadioRoadTests.CLASSIC;
import static com.korvane.software.tests.RadioRoadTests.FLASH_POWER;
import static com.korvane.software.tests.RadioRoadTests.RADIO_TRANSMIT;
import static com.korvane.software.tests.RadioRoadTests.changesFromRequest;
import static com.korvane.software.tests.RadioRoadTests.hex;
import static com.korvane.software.tests.RadioRoadTests.radioFrames;
import static com.korvane.software.tests.RadioRoadTests.usbReport;
import static com.korvane.software.tests.RadioRoadTests.writeFlashPower;
import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;

import com.korvane.software.KorvaneSdk.Message;
import com.korvane.software.tests.RadioRoadTests.Host;
import com.korvane.software.tests.RadioRoadTests.RadioFrame;
import java.util.Arrays;
import java.util.List;

/**
 * The default studio's first-generation unit from a Java host: found under its own radio id,
 * written by letter commands and confirmed through its letter reports.
 */
final class FirstGenerationRoadCases {
    static final int AUDIO = 0;
    static final int PHOTOCELL = 10;
    // Unit attributes.
    static final int RADIO_KIND = 28;
    static final int RADIO_ID = 43;
    static final int LINK_STATE = 44;
    static final int READY = 6;
    // The unit's address byte in its letter frames: radio id 5 with the parameter bit.
    static final int ID_BYTE = 0x85;

    private FirstGenerationRoadCases() {}

    /** A letter frame to the unit as its USB report. */
    static byte[] letter(int letter, int argument) {
        return usbReport(RADIO_TRANSMIT, 0x00, ID_BYTE, letter, argument, 0x00);
    }

    static boolean confirmed(Host host, long unit, int item) {
        return host.history().stream().anyMatch(m -> m.isItemChanged() && m.d() == unit
                && m.a() == item && m.subtype() == Message.WRITE_CONFIRMED);
    }

    static void firstGeneration() throws Exception {
        Host host = RadioRoadTests.connectedHost();
        long unit = host.unit(CLASSIC);
        checkEquals(List.of(2, 5, READY), List.of(host.sdk.get(unit, RADIO_KIND),
                host.sdk.get(unit, RADIO_ID), host.sdk.get(unit, LINK_STATE)),
                "radio kind, radio id and link state");
        // Its letter report brings in the power and the settings of its status bytes.
        host.until(() -> Arrays.equals(new byte[] {45, 0, 0}, host.read(unit, FLASH_POWER, 3))
                && Arrays.equals(new byte[] {1}, host.read(unit, AUDIO, 1))
                && Arrays.equals(new byte[] {0, 0}, host.read(unit, PHOTOCELL, 2)),
                "flash power 45, audio on and photocell off reported");

        // The flash power goes out as the letter P and is confirmed by the next letter report.
        SimStudio.clearRecords();
        writeFlashPower(host, unit, 60, 45);
        host.await(m -> m.isItemChanged() && m.d() == unit && m.a() == FLASH_POWER
                && m.subtype() == Message.WRITE_CONFIRMED, "flash power confirmed");
        checkEquals(List.of(Message.REQUESTED, Message.REPORTED, Message.WRITE_CONFIRMED),
                changesFromRequest(host, unit, FLASH_POWER, Message.WRITE_CONFIRMED),
                "changes of the flash power");
        List<RadioFrame> frames = radioFrames();
        byte[] power = letter('P', 60);
        byte[] summary = usbReport(RADIO_TRANSMIT, 0x00, ID_BYTE, 'G', 0x01, 0x00);
        int powerAt = indexOf(frames, power);
        check(powerAt >= 0, "the P frame went out");
        checkEquals(CHANNEL_A, frames.get(powerAt).channel(), "channel of the P frame");
        check(indexOf(frames.subList(powerAt, frames.size()), summary) > 0,
                "a summary query follows the P frame");
        checkEquals(hex(new byte[] {60, 0, 0}), hex(SimStudio.unitValue(
                CLASSIC.address(), FLASH_POWER)), "flash power the unit holds");

        // Audio off and photocell on: both travel in the X status byte.
        SimStudio.clearRecords();
        checkEquals(0, host.sdk.send(unit, AUDIO, 1, new byte[] {0}), "send audio");
        checkEquals(0, host.sdk.send(unit, PHOTOCELL, 2, new byte[] {1, 0}), "send photocell");
        host.until(() -> confirmed(host, unit, AUDIO) && confirmed(host, unit, PHOTOCELL),
                "audio and photocell confirmed");
        // Always 1, photocell on; audio, lamp and charge mode off.
        check(indexOf(radioFrames(), letter('X', 0x03)) >= 0, "the X frame 0x03 went out");
        checkEquals(hex(new byte[] {0}), hex(SimStudio.unitValue(
                CLASSIC.address(), AUDIO)), "audio the unit holds");
        checkEquals(hex(new byte[] {1, 0}), hex(SimStudio.unitValue(
                CLASSIC.address(), PHOTOCELL)), "photocell the unit holds");
        checkEquals(hex(new byte[] {1, 0}), hex(host.read(unit, PHOTOCELL, 2)),
                "photocell read after the confirmation");
    }

    static int indexOf(List<RadioFrame> frames, byte[] report) {
        for (int i = 0; i < frames.size(); i++) {
            if (Arrays.equals(frames.get(i).report(), report)) {
                return i;
            }
        }
        return -1;
    }
}

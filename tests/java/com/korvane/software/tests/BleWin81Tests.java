package com.korvane.software.tests;

import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;

import com.korvane.software.KorvaneSdk.Message;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;

/**
 * A Java host on a simulated Windows 8.1 (and 8, and a version that cannot be read), against a
 * studio with a USB and a BLE bridge (tests/java/fixtures/ble-win81/studio.scenario). Every case
 * runs in a JVM of its own, with the simulated Windows version set for that process.
 */
public final class BleWin81Tests {

    static final long WAIT_SECONDS = RadioRoadTests.WAIT_SECONDS;
    static final String WIN81_LIBRARY = "KorvaneSoftwareBleWin8-1.3.0.dll";
    static final String WIN10_LIBRARY = "KorvaneSoftwareBleWin10-1.3.0.dll";
    static final String BLE_LIBRARY_PREFIX = "KorvaneSoftwareBleWin";

    // The scenario's BLE bridge.
    static final long BLE_ADDRESS = 0xE4F3C5A1B2D0L;
    static final String BLE_NAME = "KV-Air 2";
    // The bridge product the host registers, with the prefix of its advertised name.
    static final int BRIDGE_PRODUCT = 0x1C7;
    static final String BRIDGE_PREFIX = "KV-Air";

    static final RadioRoadTests.StudioUnit KEY_LIGHT = RadioRoadTests.KEY_LIGHT;
    static final RadioRoadTests.StudioUnit BACKGROUND = RadioRoadTests.BACKGROUND;
    static final int FLASH_POWER = RadioRoadTests.FLASH_POWER;

    private BleWin81Tests() {}

    public static void main(String[] args) throws Exception {
        if (args.length == 0) {
            TestRunner runner = new TestRunner();
            runner.add("Windows 8.1: the BLE bridge found, selected, its units written and fired",
                    () -> inOwnJvm("6.3", "win81"));
            runner.add("Windows 8: no BLE library is loaded and no BLE bridge is found",
                    () -> inOwnJvm("6.2", "win8"));
            runner.add("An unusable version: named once on stderr and ignored, so Windows 10"
                    + " holds and the USB and the BLE bridge are both found",
                    () -> inOwnJvm("garbage", "unusable",
                            "KV_SIM_WINDOWS_VERSION is 'garbage', not <major>.<minor>"));
            if (runner.runAll() != 0) {
                System.exit(1);
            }
            return;
        }
        switch (args[0]) {
            case "win81" -> windows81();
            case "win8" -> windows8();
            case "unusable" -> unusableVersion();
            default -> throw new IllegalArgumentException(args[0]);
        }
        System.out.println("CASE PASSED");
    }

    static void inOwnJvm(String windowsVersion, String name) throws Exception {
        inOwnJvm(windowsVersion, name, null);
    }

    /** With stderrOnce, the case's standard error must show that text exactly once. */
    static void inOwnJvm(String windowsVersion, String name, String stderrOnce) throws Exception {
        TestRunner.runInOwnJvm(BleWin81Tests.class, "ble-win81-",
                Map.of("KV_SIM_WINDOWS_VERSION", windowsVersion, "KV_STUDIO_SCENARIO",
                        System.getProperty("korvane.test.bleScenario")),
                List.of(name), stderrOnce);
    }

    /** The BLE bridge libraries mapped into this process, by file name. */
    static List<String> loadedBleLibraries() throws Exception {
        List<String> names = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
            int slash = line.lastIndexOf('/');
            String file = slash < 0 ? "" : line.substring(slash + 1);
            if (file.startsWith(BLE_LIBRARY_PREFIX) && !names.contains(file)) {
                names.add(file);
            }
        }
        return names;
    }

    /** Starts the SDK with the studio's codes and the bridge product; returns the host. */
    static RadioRoadTests.Host startedHost() throws Exception {
        SimStudio.serveBluezWhenAsked();
        RadioRoadTests.Host host = new RadioRoadTests.Host();
        byte[] prefix = BRIDGE_PREFIX.getBytes(StandardCharsets.US_ASCII);
        host.sdk.addProduct(host.h, BRIDGE_PRODUCT, 4, prefix.length, prefix, 0);
        checkEquals(0, host.sdk.sdkExecuteCoreTask(host.h, 4, 6, 0, 0, 0, 0), "start");
        checkEquals(JavaBindingTests.INITIALISED, host.next("Initialised"), "first message");
        return host;
    }

    static byte[] bridgeProperty(RadioRoadTests.Host host, long bridge, int id, int size) {
        byte[] out = new byte[size];
        checkEquals(0, host.sdk.bridgeDeviceGet(bridge, id, size, out), "property " + id);
        return out;
    }

    static void windows81() throws Exception {
        RadioRoadTests.Host host = startedHost();
        checkEquals(List.of(WIN81_LIBRARY), loadedBleLibraries(), "BLE library loaded");

        // A restart of the scan finds the USB bridge at once and the BLE bridge by its watcher.
        host.sdk.sdkEnqueueRxTxTask(host.h, 4, 11, 0, 0, 0, 0);
        Message available = host.await(m -> m.isBridgeAvailable() && m.b() == 1,
                "BridgeAvailable of the BLE bridge");
        checkEquals(List.of(0L, 0L), List.of(available.c(), available.d()), "rest of " + available);
        long bridge = available.a();
        byte[] name = Arrays.copyOf(BLE_NAME.getBytes(StandardCharsets.US_ASCII), 32);
        checkEquals(RadioRoadTests.hex(name), RadioRoadTests.hex(bridgeProperty(host, bridge, 3, 32)),
                "name of the BLE bridge");
        byte[] address = new byte[8];
        for (int i = 0; i < 8; i++) {
            address[i] = (byte) (BLE_ADDRESS >>> (8 * i));
        }
        checkEquals(RadioRoadTests.hex(address),
                RadioRoadTests.hex(bridgeProperty(host, bridge, 4, 8)),
                "address of the BLE bridge, read from its device id");
        checkEquals(RadioRoadTests.hex(new byte[] {(byte) BRIDGE_PRODUCT}),
                RadioRoadTests.hex(bridgeProperty(host, bridge, 2, 1)),
                "matched product (its low byte)");

        SimStudio.clearRecords();
        host.sdk.sdkEnqueueRxTxTask(host.h, 7, 0, 0, 0, bridge, 0);
        host.await(m -> m.equals(new Message(4, 12, 0, 0, 0, 0)), "Scanning");
        // The bridge's identity answer arrived over its notifications.
        host.until(() -> List.of(2, 1, 0, 4).equals(List.of(host.sdk.get(host.h, 48),
                host.sdk.get(host.h, 49), host.sdk.get(host.h, 50), host.sdk.get(host.h, 51))),
                "BLE bridge identity in options 48-51");

        host.until(() -> host.history().stream().filter(Message::isUnitFound).count() >= 2,
                "both units found");
        for (Message found : host.history()) {
            if (found.isUnitFound()) {
                host.units.put(host.address(found.a()), found.a());
            }
        }
        checkEquals(2, host.units.size(), "distinct units found: " + host.units);

        // A write goes out over the bridge's GATT write characteristic and is confirmed.
        long unit = host.unit(KEY_LIGHT);
        host.until(() -> Arrays.equals(new byte[] {50, 0, 0}, host.read(unit, FLASH_POWER, 3)),
                "flash power 50 reported");
        SimStudio.clearRecords();
        RadioRoadTests.writeFlashPower(host, unit, 65, 50);
        host.await(m -> m.isItemChanged() && m.d() == unit && m.a() == FLASH_POWER
                && m.subtype() == Message.WRITE_CONFIRMED, "write confirmed");
        checkEquals(RadioRoadTests.hex(new byte[] {65, 0, 0}),
                RadioRoadTests.hex(SimStudio.unitValue(KEY_LIGHT.address(), FLASH_POWER)),
                "flash power the unit holds");
        byte[] command = {(byte) KEY_LIGHT.addressByte(0), (byte) KEY_LIGHT.addressByte(1),
                (byte) KEY_LIGHT.addressByte(2), (byte) host.byteOption(3),
                (byte) host.byteOption(25), (byte) (65 | RadioRoadTests.PARAMETER_BIT)};
        check(gattWriteContains(command), "a GATT write to the BLE bridge carries the write "
                + RadioRoadTests.hex(command));
        checkEquals(0, RadioRoadTests.outputReports().size(), "USB reports while on BLE");

        // A group trigger fires the units of that group only.
        int keyFlashes = SimStudio.unitFlashes(KEY_LIGHT.address());
        int backgroundFlashes = SimStudio.unitFlashes(BACKGROUND.address());
        host.sdk.trigger(host.h, 2, 0);
        host.until(() -> SimStudio.unitFlashes(BACKGROUND.address()) == backgroundFlashes + 1,
                "the group 2 unit fired");
        checkEquals(keyFlashes, SimStudio.unitFlashes(KEY_LIGHT.address()),
                "flashes of the group 1 unit");
    }

    /** A value write without response to the BLE bridge holds the bytes in a row. */
    static boolean gattWriteContains(byte[] wanted) {
        for (int i = 0; i < SimStudio.gattWriteCount(); i++) {
            byte[] bytes = SimStudio.gattWrite(i);
            if (SimStudio.gattWriteKind(i) != 0 || SimStudio.gattWriteAddress(i) != BLE_ADDRESS
                    || bytes == null) {
                continue;
            }
            for (int at = 0; at + wanted.length <= bytes.length; at++) {
                if (Arrays.equals(Arrays.copyOfRange(bytes, at, at + wanted.length), wanted)) {
                    return true;
                }
            }
        }
        return false;
    }

    static void windows8() throws Exception {
        RadioRoadTests.Host host = startedHost();
        checkEquals(List.of(), loadedBleLibraries(), "BLE libraries loaded");

        host.sdk.sdkEnqueueRxTxTask(host.h, 4, 11, 0, 0, 0, 0);
        Message usb = host.await(Message::isBridgeAvailable, "BridgeAvailable of the USB bridge");
        checkEquals(0L, usb.b(), "link type of the first bridge found");
        // A second restart queued behind the first: by its USB bridge the first has run whole.
        host.sdk.sdkEnqueueRxTxTask(host.h, 4, 11, 0, 0, 0, 0);
        host.await(Message::isBridgeAvailable, "BridgeAvailable after the second restart");
        // With no bridge library in the process nothing can report a BLE bridge later.
        for (Message m : host.history()) {
            check(!(m.isBridgeAvailable() && m.b() == 1), "a BLE bridge was reported: " + m);
        }
        checkEquals(0, SimStudio.gattWriteCount(), "GATT writes");
        checkEquals(List.of(), loadedBleLibraries(), "BLE libraries loaded in the end");
    }

    /** The core loaded and kept this JVM running; it goes on as on Windows 10. */
    static void unusableVersion() throws Exception {
        RadioRoadTests.Host host = startedHost();
        checkEquals(List.of(WIN10_LIBRARY), loadedBleLibraries(), "BLE library loaded");
        host.sdk.sdkEnqueueRxTxTask(host.h, 4, 11, 0, 0, 0, 0);
        host.until(() -> host.history().stream().anyMatch(m -> m.isBridgeAvailable() && m.b() == 0)
                && host.history().stream().anyMatch(m -> m.isBridgeAvailable() && m.b() == 1),
                "BridgeAvailable of the USB bridge and of the BLE bridge");
    }
}

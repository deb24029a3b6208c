package com.korvane.software.tests;

import static com.korvane.software.KorvaneSdk.*;
import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;

import com.korvane.demo.StudioCodeTable;
import com.korvane.software.KorvaneSdk.Message;
import com.korvane.software.tests.JavaBindingTests.RecordingSdk;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;

/**
 * A Java host over the studio's Bluetooth LE bridge, through the core library and the Windows 10
 * bridge library, with no USB bridge plugged in (the scenario tests/blebridge/win10/fixtures/
 * ble-only.scenario): the bridge is found by its advertised name, selected, the units answer
 * over it, writes are confirmed or abandoned, a group fires; then the bridge is dropped and
 * found again, and goes out of reach and comes back.
 */
public final class BleRoadTests {

    static final long WAIT_SECONDS = 90;

    static final long BLE_ADDRESS = 0xC0FFEE5A1001L;
    static final String BLE_NAME = "KV-BLE Studio";
    static final int BRIDGE_MODEL = 200;
    static final int KEY_LIGHT = 0x102031;
    static final int BACKGROUND = 0x4A5B6C;
    static final int FLASH_POWER = ITEM_FLASH_POWER;
    /** Kind of a CCCD write in the studio's record of GATT writes. */
    static final int CCCD_WRITE = 2;

    private final RecordingSdk sdk = new RecordingSdk();
    private final long h = sdk.h();
    private final Map<Integer, Long> units = new LinkedHashMap<>();

    private BleRoadTests() throws Exception {
        StudioCodeTable.load(Path.of(System.getProperty("korvane.studio.codes"))).applyTo(sdk);
    }

    public static void main(String[] args) throws Exception {
        new BleRoadTests().story();
        System.out.println("CASE PASSED");
        // The SDK's worker is a daemon thread: the JVM ends here.
    }

    private void story() throws Exception {
        SimStudio.serveBluezWhenAsked();
        checkEquals(0, sdk.sdkExecuteCoreTask(h, TASKTYPE_INIT, INITSTEP_START, 0, 0, 0, 0), "start");
        await(Message::isInitialised, "Initialised");

        long bridge = findBridge();
        byte[] product = new byte[BRIDGEPROP_MATCHED_PRODUCT_SIZE];
        checkEquals(0, sdk.bridgeDeviceGet(bridge, BRIDGEPROP_MATCHED_PRODUCT,
                BRIDGEPROP_MATCHED_PRODUCT_SIZE, product), "matched product read");
        checkEquals(BRIDGE_MODEL, product[0] & 0xFF, "matched product");
        byte[] name = new byte[BRIDGEPROP_NAME_SIZE];
        checkEquals(0, sdk.bridgeDeviceGet(bridge, BRIDGEPROP_NAME, name.length, name), "name read");
        byte[] expectedName = Arrays.copyOf(BLE_NAME.getBytes(StandardCharsets.US_ASCII),
                BRIDGEPROP_NAME_SIZE);
        checkEquals(hex(expectedName), hex(name), "name, zero-padded to 32 bytes");
        byte[] address = new byte[BRIDGEPROP_ADDRESS_SIZE];
        checkEquals(0, sdk.bridgeDeviceGet(bridge, BRIDGEPROP_ADDRESS, address.length, address), "address read");
        checkEquals("01 10 5a ee ff c0 00 00", hex(address), "address, least significant first");
        check(sdk.history.stream().noneMatch(m -> m.isBridgeAvailable() && m.b() == LINKTYPE_USB),
                "no USB bridge reported: " + sdk.history);

        select(bridge);
        until(() -> units.size() == 2, "both units found over the BLE bridge");
        long key = units.get(KEY_LIGHT);
        long background = units.get(BACKGROUND);

        // A validated write, confirmed by the unit.
        until(() -> flashPower(key) != null, "the key light's flash power reported");
        checkEquals(0, sdk.send(key, FLASH_POWER, 3, new byte[] {65, 0, 0}), "send");
        await(m -> changed(m, key, FLASH_POWER, Message.WRITE_CONFIRMED), "write confirmed");
        checkEquals(hex(new byte[] {65, 0, 0}), hex(SimStudio.unitValue(KEY_LIGHT, FLASH_POWER)),
                "flash power the key light holds");

        // A write the unit refuses: abandoned after the retry limit.
        sdk.set(h, OPTION_SDK_MAX_RETRIES, (byte) 1);
        check(SimStudio.setUnitRefuses(BACKGROUND, FLASH_POWER, true), "refuse");
        until(() -> flashPower(background) != null, "the background's flash power");
        checkEquals(0, sdk.send(background, FLASH_POWER, 3, new byte[] {45, 0, 0}), "send");
        await(m -> changed(m, background, FLASH_POWER, Message.WRITE_ABANDONED),
                "write abandoned");
        checkEquals(hex(new byte[] {60, 0, 0}), hex(SimStudio.unitValue(BACKGROUND, FLASH_POWER)),
                "flash power the background kept");

        // Group 1 fires the key light only.
        int keyFlashes = SimStudio.unitFlashes(KEY_LIGHT);
        int backgroundFlashes = SimStudio.unitFlashes(BACKGROUND);
        sdk.trigger(h, 1, 0);
        until(() -> SimStudio.unitFlashes(KEY_LIGHT) > keyFlashes, "the key light fired");
        checkEquals(backgroundFlashes, SimStudio.unitFlashes(BACKGROUND), "background flashes");

        // Dropped by a restart of the search and found again: a new bridge object, selected.
        long again = findBridge();
        check(again != bridge, "a new bridge object after the restart");
        select(again);

        // Out of reach: the library closes the bridge (its notifications are disabled on the
        // way); back in reach, the next write reconnects and the host is told Scanning again.
        SimStudio.clearRecords();
        long scanning = count(Message::isScanning);
        check(SimStudio.setBleBridgeInReach(BLE_ADDRESS, false), "out of reach");
        until(this::notificationsDisabled, "the bridge closed after failed writes");
        check(SimStudio.setBleBridgeInReach(BLE_ADDRESS, true), "back in reach");
        until(() -> count(Message::isScanning) > scanning, "Scanning after coming back");
        until(() -> units.containsKey(KEY_LIGHT), "the key light found over the new selection");
        long keyAgain = units.get(KEY_LIGHT);
        until(() -> flashPower(keyAgain) != null, "the key light's flash power again");
        checkEquals(0, sdk.send(keyAgain, FLASH_POWER, 3, new byte[] {55, 0, 0}), "send");
        await(m -> changed(m, keyAgain, FLASH_POWER, Message.WRITE_CONFIRMED),
                "write confirmed after coming back");
    }

    /** Restarts the search and waits for the BLE bridge's BridgeAvailable. */
    private long findBridge() throws InterruptedException {
        long before = count(m -> m.isBridgeAvailable() && m.b() == LINKTYPE_BLE);
        sdk.sdkEnqueueRxTxTask(h, TASKTYPE_INIT, INITSTEP_RESTART_SCAN, 0, 0, 0, 0);
        until(() -> count(m -> m.isBridgeAvailable() && m.b() == LINKTYPE_BLE) > before,
                "BridgeAvailable of the BLE bridge");
        Message available = sdk.history.stream()
                .filter(m -> m.isBridgeAvailable() && m.b() == LINKTYPE_BLE).reduce((a, b) -> b).get();
        check(available.a() != 0, "a bridge handle: " + available);
        checkEquals(List.of(5, (long) LINKTYPE_BLE, 0L, 0L), List.of(available.subtype(), available.b(),
                available.c(), available.d()), "BridgeAvailable (6, 5, bridge, 1, 0, 0)");
        return available.a();
    }

    /** Selects the bridge; the units of an earlier selection are gone, new ones are found. */
    private void select(long bridge) throws InterruptedException {
        units.clear();
        long before = count(Message::isScanning);
        sdk.sdkEnqueueRxTxTask(h, TASKTYPE_SCAN, SCANSTEP_SELECT_BRIDGE, 0, 0, bridge, 0);
        until(() -> count(Message::isScanning) > before, "Scanning after the selection");
        checkEquals(new Message(4, 12, 0, 0, 0, 0),
                sdk.history.stream().filter(Message::isScanning).reduce((a, b) -> b).get(),
                "Scanning");
    }

    private boolean notificationsDisabled() {
        for (int i = 0; i < SimStudio.gattWriteCount(); i++) {
            if (SimStudio.gattWriteKind(i) == CCCD_WRITE
                    && Arrays.equals(new byte[] {0, 0}, SimStudio.gattWrite(i))) {
                return true;
            }
        }
        return false;
    }

    private static boolean changed(Message m, long unit, int item, int kind) {
        return m.isItemChanged() && m.d() == unit && m.a() == item && m.subtype() == kind;
    }

    /** The flash power the host reads; null while the unit has reported none. */
    private byte[] flashPower(long unit) {
        byte[] value = new byte[ITEMSIZE_FLASH_POWER];
        return sdk.read(unit, FLASH_POWER, value.length, value) == 0 ? value : null;
    }

    private long count(Predicate<Message> which) {
        return sdk.history.stream().filter(which).count();
    }

    /** Takes messages as they come (noting the units found) until the condition holds. */
    private void until(BooleanSupplier condition, String what) throws InterruptedException {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
        while (!condition.getAsBoolean()) {
            check(System.nanoTime() < deadline, "never: " + what);
            take(50);
        }
    }

    private Message await(Predicate<Message> wanted, String what) throws InterruptedException {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
        while (true) {
            long left = deadline - System.nanoTime();
            check(left > 0, "no message: " + what);
            Message m = take(Math.min(left, TimeUnit.MILLISECONDS.toNanos(50)) / 1_000_000);
            if (m != null && wanted.test(m)) {
                return m;
            }
        }
    }

    private Message take(long millis) throws InterruptedException {
        RecordingSdk.Delivery next = sdk.deliveries.poll(Math.max(1, millis), TimeUnit.MILLISECONDS);
        if (next == null) {
            return null;
        }
        Message m = next.message();
        if (m.isUnitFound()) {
            units.put(sdk.get(m.a(), ATTR_ADDRESS) << 16 | sdk.get(m.a(), ATTR_ADDRESS + 1) << 8
                    | sdk.get(m.a(), ATTR_ADDRESS + 2), m.a());
        }
        return m;
    }

    static String hex(byte[] bytes) {
        return bytes == null ? "null" : HexFormat.ofDelimiter(" ").formatHex(bytes);
    }
}

package com.korvane.software.tests;

import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;
import static com.korvane.software.tests.TestRunner.expectThrows;

import com.korvane.demo.StudioCodeTable;
import com.korvane.software.KorvaneSdk.Message;
import com.korvane.software.tests.JavaBindingTests.RecordingSdk;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The binding against the default simulated studio (one USB bridge, three flash units), as a
 * host runs it: code table, start, connect and select the bridge, then the units.
 */
final class StudioTests {

    static final int KEY_LIGHT = 0x102031;  // product 42, firmware 2.5, group 1, "Key light"
    static final int SECOND = 0x102032;     // product 42, firmware 1.9 (no friendly name item)
    static final int BACKGROUND = 0x4A5B6C; // product 44
    static final byte NAME_CODE = 0x4E;     // command code of the friendly name (option 4)

    private StudioTests() {}

    static void register(TestRunner runner) {
        runner.add("studio: bridge properties through bridgeDeviceGet",
                StudioTests::bridgeProperties);
        runner.add("studio: bridgeDeviceGet refuses null, negative and short arrays",
                StudioTests::bridgeArrays);
        runner.add("studio: addProduct with a bad array stores nothing",
                StudioTests::productNotStored);
        runner.add("studio: send completes a short value from the reported one",
                StudioTests::sendCompletesShortValue);
        runner.add("studio: send and read refuse null, negative and short arrays",
                StudioTests::sendReadArrays);
        runner.add("studio: item 12 messages are dropped, item 11 delivered",
                StudioTests::dropItem12);
        runner.add("studio: radio handler runs a trigger, core handler drops it",
                StudioTests::triggerPaths);
    }

    /** One SDK started against the studio, shared by the studio cases. */
    static final class Session {
        final RecordingSdk sdk = new RecordingSdk();
        final long h = sdk.h();
        long bridge;
        final Map<Integer, Long> units = new HashMap<>();
        final List<Class<?>> badProductCalls = new ArrayList<>();

        private Session() throws Exception {
            // Appending the friendly name's code to firmware 1.0 of product 42 would make the
            // 1.9 unit support the name; each of these calls must store nothing.
            byte[] nameCode = {NAME_CODE};
            badProductCall(() -> sdk.addProduct(h, 42, 2, 2, nameCode, 0x100));
            badProductCall(() -> sdk.addProduct(h, 42, 2, -1, nameCode, 0x100));
            badProductCall(() -> sdk.addProduct(h, 42, 2, 1, null, 0x100));
            StudioCodeTable.load(Path.of(System.getProperty("korvane.studio.codes"))).applyTo(sdk);

            sdk.start();
            sdk.sdkEnqueueRxTxTask(h, 4, 7, 0, 0, 0, 0);
            Message available = sdk.await(Message::isBridgeAvailable, "BridgeAvailable").message();
            checkEquals(0L, available.b(), "link type of the USB bridge");
            bridge = available.a();
            sdk.sdkEnqueueRxTxTask(h, 7, 0, 0, 0, bridge, 0);
            sdk.await(Message::isScanning, "Scanning");
            while (units.size() < 3) {
                Message found = sdk.await(Message::isUnitFound, "UnitFound").message();
                checkEquals(found.a(), found.d(), "unit handle in a and d");
                units.put(address(found.a()), found.a());
            }
            // The key light's name must be in before the cases use it.
            awaitReported(unit(KEY_LIGHT), 4, 16);
        }

        private void badProductCall(TestRunner.Call call) {
            try {
                call.run();
            } catch (Throwable t) {
                badProductCalls.add(t.getClass());
            }
        }

        int address(long unit) {
            return sdk.get(unit, 23) << 16 | sdk.get(unit, 24) << 8 | sdk.get(unit, 25);
        }

        long unit(int address) {
            Long unit = units.get(address);
            check(unit != null, "no unit " + Integer.toHexString(address));
            return unit;
        }

        byte[] awaitReported(long unit, int item, int size) throws InterruptedException {
            byte[] value = new byte[size];
            long deadline = System.nanoTime() + 20_000_000_000L;
            while (sdk.read(unit, item, size, value) != 0) {
                check(System.nanoTime() < deadline, "item " + item + " never reported");
                Thread.sleep(20);
            }
            return value;
        }

        /** Messages posted on this thread since the last call (the worker's are skipped). */
        List<Message> postedHere() {
            List<RecordingSdk.Delivery> taken = new ArrayList<>();
            sdk.deliveries.drainTo(taken);
            return taken.stream()
                    .filter(d -> d.thread() == Thread.currentThread())
                    .map(RecordingSdk.Delivery::message)
                    .toList();
        }
    }

    private static Session session;

    static synchronized Session session() throws Exception {
        if (session == null) {
            session = new Session();
        }
        return session;
    }

    static byte[] filled(int length, int value) {
        byte[] bytes = new byte[length];
        Arrays.fill(bytes, (byte) value);
        return bytes;
    }

    static void bridgeProperties() throws Exception {
        Session s = session();
        byte[] product = new byte[1];
        checkEquals(0, s.sdk.bridgeDeviceGet(s.bridge, 0, 1, product), "product id status");
        checkEquals(199, product[0] & 0xFF, "product id of the USB bridge");

        byte[] name = new byte[32];
        checkEquals(0, s.sdk.bridgeDeviceGet(s.bridge, 3, 32, name), "name status");
        byte[] expected = new byte[32];
        byte[] text = "Korvane Bridge".getBytes(StandardCharsets.US_ASCII);
        System.arraycopy(text, 0, expected, 0, text.length);
        checkEquals(Arrays.toString(expected), Arrays.toString(name), "name");

        byte[] half = filled(16, 0x55);
        checkEquals(2, s.sdk.bridgeDeviceGet(s.bridge, 3, 16, half), "shorter length");
        checkEquals(Arrays.toString(Arrays.copyOf(expected, 16)), Arrays.toString(half),
                "the first 16 bytes");

        byte[] untouched = filled(4, 0x55);
        checkEquals(4, s.sdk.bridgeDeviceGet(s.bridge, 5, 4, untouched), "unknown property");
        checkEquals(Arrays.toString(filled(4, 0x55)), Arrays.toString(untouched), "nothing copied");
    }

    static void bridgeArrays() throws Exception {
        Session s = session();
        expectThrows(NullPointerException.class,
                () -> s.sdk.bridgeDeviceGet(s.bridge, 3, 32, null), "null array");
        byte[] array = filled(8, 0x55);
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.bridgeDeviceGet(s.bridge, 3, -1, array), "negative length");
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.bridgeDeviceGet(s.bridge, 3, 32, array), "array of 8 for 32 bytes");
        checkEquals(Arrays.toString(filled(8, 0x55)), Arrays.toString(array), "array untouched");
    }

    static void productNotStored() throws Exception {
        Session s = session();
        checkEquals(List.of(ArrayIndexOutOfBoundsException.class,
                ArrayIndexOutOfBoundsException.class, NullPointerException.class),
                s.badProductCalls, "exceptions of the bad calls");
        // Had a bad call appended the name's code, the 1.9 unit would take a name.
        checkEquals(6, s.sdk.send(s.unit(SECOND), 4, 1, new byte[] {'Z'}), "name on the 1.9 unit");
        checkEquals(List.of(), s.postedHere(), "messages posted by the refused send");
    }

    static void sendCompletesShortValue() throws Exception {
        Session s = session();
        long unit = s.unit(KEY_LIGHT);
        byte[] reported = s.awaitReported(unit, 4, 16);
        s.postedHere();

        byte[] expected = reported.clone();
        System.arraycopy("Fil".getBytes(StandardCharsets.US_ASCII), 0, expected, 0, 3);
        checkEquals(0, s.sdk.send(unit, 4, 3, "Fil".getBytes(StandardCharsets.US_ASCII)),
                "three bytes of a 16-byte item");
        List<Message> posted = s.postedHere();
        checkEquals(1, posted.size(), "messages posted by send: " + posted);
        Message requested = posted.get(0);
        checkEquals(List.of(12, Message.REQUESTED, 4L, 0L, unit),
                List.of(requested.type(), requested.subtype(), requested.a(), requested.c(),
                        requested.d()), "requested message");

        Message confirmed = s.sdk.await(m -> m.isItemChanged() && m.d() == unit && m.a() == 4
                && m.subtype() == Message.WRITE_CONFIRMED, "name write confirmed").message();
        check(confirmed.b() > requested.b(), "change counter advances");
        checkEquals(Arrays.toString(expected), Arrays.toString(SimStudio.unitValue(KEY_LIGHT, 4)),
                "name the unit took");
        byte[] now = new byte[16];
        checkEquals(0, s.sdk.read(unit, 4, 16, now), "read status");
        checkEquals(Arrays.toString(expected), Arrays.toString(now), "name read back");

        // More bytes than the item holds: the first 16 are the value.
        byte[] longer = filled(20, 'k');
        checkEquals(0, s.sdk.send(unit, 4, 20, longer), "twenty bytes of a 16-byte item");
        s.sdk.await(m -> m.isItemChanged() && m.d() == unit && m.a() == 4
                && m.subtype() == Message.WRITE_CONFIRMED, "long name confirmed");
        checkEquals(Arrays.toString(filled(16, 'k')),
                Arrays.toString(SimStudio.unitValue(KEY_LIGHT, 4)), "name cut to 16 bytes");
        s.postedHere();
    }

    static void sendReadArrays() throws Exception {
        Session s = session();
        long unit = s.unit(BACKGROUND);
        byte[] reported = s.awaitReported(unit, 3, 3);
        s.postedHere();

        expectThrows(NullPointerException.class, () -> s.sdk.send(unit, 3, 3, null), "null");
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.send(unit, 3, -1, filled(3, 7)), "negative length");
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.send(unit, 3, 3, filled(2, 7)), "3 bytes from an array of 2");
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.send(unit, 3, 1, new byte[0]), "1 byte from an empty array");
        // Nothing was requested: no message, no write pending (read gives the reported value).
        checkEquals(List.of(), s.postedHere(), "messages posted by the refused sends");
        byte[] now = new byte[3];
        checkEquals(0, s.sdk.read(unit, 3, 3, now), "read status");
        checkEquals(Arrays.toString(reported), Arrays.toString(now), "value after refused sends");

        expectThrows(NullPointerException.class, () -> s.sdk.read(unit, 3, 3, null), "read null");
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.read(unit, 3, -1, new byte[3]), "read negative length");
        byte[] shortOut = filled(2, 0x55);
        expectThrows(ArrayIndexOutOfBoundsException.class,
                () -> s.sdk.read(unit, 3, 3, shortOut), "read 3 bytes into 2");
        checkEquals(Arrays.toString(filled(2, 0x55)), Arrays.toString(shortOut), "untouched");
        // A shorter length that the array holds: status 2 and that many bytes.
        checkEquals(2, s.sdk.read(unit, 3, 2, shortOut), "read 2 of 3");
        checkEquals(Arrays.toString(Arrays.copyOf(reported, 2)), Arrays.toString(shortOut),
                "the first 2 bytes");
    }

    static void dropItem12() throws Exception {
        Session s = session();
        long unit = s.unit(BACKGROUND);
        s.postedHere();
        checkEquals(0, s.sdk.send(unit, 12, 3, new byte[] {1, 2, 3}), "send item 12");
        checkEquals(0, s.sdk.send(unit, 11, 2, new byte[] {0, 9}), "send item 11");
        List<Message> posted = s.postedHere();
        checkEquals(1, posted.size(), "delivered: " + posted);
        checkEquals(List.of(12, Message.REQUESTED, 11L, unit),
                List.of(posted.get(0).type(), posted.get(0).subtype(), posted.get(0).a(),
                        posted.get(0).d()), "the item 11 message");
        // The worker's messages for item 12 (its reports and the write's outcome) are dropped
        // too; the write of item 11, queued after it, is confirmed.
        s.sdk.await(m -> m.isItemChanged() && m.d() == unit && m.a() == 11
                && m.subtype() == Message.WRITE_CONFIRMED, "item 11 confirmed");
        checkEquals(List.of(), s.sdk.history.stream().filter(m -> m.a() == 12).toList(),
                "messages with a = 12 ever delivered");
    }

    static void triggerPaths() throws Exception {
        Session s = session();
        int keyLight = SimStudio.unitFlashes(KEY_LIGHT);
        int second = SimStudio.unitFlashes(SECOND);
        checkEquals(0, s.sdk.sdkExecuteCoreTask(s.h, 9, 0, 1, 0, 0, 0), "core trigger");
        checkEquals(keyLight, SimStudio.unitFlashes(KEY_LIGHT), "core trigger fired the unit");
        checkEquals(0, s.sdk.sdkExecuteRxTxTask(s.h, 9, 0, 1, 0, 0, 0), "radio trigger of group 1");
        checkEquals(keyLight + 1, SimStudio.unitFlashes(KEY_LIGHT), "group 1 unit flashes");
        checkEquals(second, SimStudio.unitFlashes(SECOND), "group 2 unit stays dark");
    }
}

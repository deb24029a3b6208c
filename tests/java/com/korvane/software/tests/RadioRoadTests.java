package com.korvane.software.tests;

import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;

import com.korvane.demo.StudioCodeTable;
import com.korvane.software.KorvaneSdk.Message;
import com.korvane.software.tests.JavaBindingTests.RecordingSdk;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;

/**
 * A Java host over the simulated USB bridge of the default studio, from start to validated
 * writes. Every case runs in a JVM of its own: the studio and the SDK (which lives as long as
 * its process) start fresh, and no other SDK talks to the same studio.
 */
public final class RadioRoadTests {

    /** Generous: the waits end as soon as the awaited message arrives. */
    static final long WAIT_SECONDS = 90;

    // Radio channel 0 of the studio: channel B is the table's 56, channel A 8 below it.
    static final int CHANNEL_A = 48;
    static final int CHANNEL_B = 56;
    // Direction bytes of radio frames over a USB bridge.
    static final int TO_ALL = 0xF7;
    static final int TO_ONE = 0xFA;
    // USB bridge commands.
    static final int CONFIGURE = 0x01;
    static final int RADIO_TRANSMIT = 0x03;
    static final int SET_RF_CHANNEL = 0x07;
    static final int STATUS = 0x13;
    static final int SETUP = 0x49;
    static final int IDENTITY = 0xFA;

    static final int FLASH_POWER = 3;
    static final int PARAMETER_BIT = 0x80;

    /** A flash unit of the default scenario. */
    record StudioUnit(int address, int product, int firmwareMajor, int firmwareMinor) {
        int addressByte(int i) {
            return address >> (16 - 8 * i) & 0xFF;
        }
    }

    static final StudioUnit KEY_LIGHT = new StudioUnit(0x102031, 42, 2, 5);
    static final StudioUnit SECOND = new StudioUnit(0x102032, 42, 1, 9);
    static final StudioUnit BACKGROUND = new StudioUnit(0x4A5B6C, 44, 1, 2);
    /** The second-generation units of the default scenario. */
    static final List<StudioUnit> UNITS = List.of(KEY_LIGHT, SECOND, BACKGROUND);
    /** Its first-generation unit, with radio id 5. */
    static final StudioUnit CLASSIC = new StudioUnit(0x0C0005, 12, 1, 0);
    static final List<StudioUnit> ALL_UNITS = List.of(KEY_LIGHT, SECOND, BACKGROUND, CLASSIC);

    /**
     * The items that the update reads of these products bring in, with a change message each
     * (radio status, item 12, is read too, but the Java binding drops its messages).
     */
    static final List<Integer> ITEMS_READ = List.of(0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13);

    private RadioRoadTests() {}

    static void register(TestRunner runner) {
        runner.add("radio road: start, bridge, scan, units and their settings",
                () -> inOwnJvm("discovery"));
        runner.add("radio road: a flash power write goes out, is read back and confirmed",
                () -> inOwnJvm("confirmedWrite"));
        runner.add("radio road: a first-generation unit found, written and confirmed",
                () -> inOwnJvm("firstGeneration"));
        for (String retries : List.of("default", "0")) {
            runner.add("radio road: a refused write is abandoned, retry limit " + retries,
                    () -> inOwnJvm("refusedWrite", retries));
        }
    }

    /** Runs every case, each in a JVM of its own; with a case's name, runs that case here. */
    public static void main(String[] args) throws Exception {
        if (args.length == 0) {
            TestRunner runner = new TestRunner();
            register(runner);
            if (runner.runAll() != 0) {
                System.exit(1);
            }
            return;
        }
        switch (args[0]) {
            case "discovery" -> discovery();
            case "confirmedWrite" -> confirmedWrite();
            case "refusedWrite" -> refusedWrite(args[1]);
            case "firstGeneration" -> FirstGenerationRoadCases.firstGeneration();
            default -> throw new IllegalArgumentException(args[0]);
        }
        System.out.println("CASE PASSED");
        // The SDK's worker is a daemon thread: the JVM ends here.
    }

    static void inOwnJvm(String... arguments) throws Exception {
        TestRunner.runInOwnJvm(RadioRoadTests.class, "radio-road-", Map.of(), List.of(arguments));
    }

    // ---- The host's side ----

    /** An SDK started against the studio, its USB bridge selected and its units found. */
    static final class Host {
        final RecordingSdk sdk = new RecordingSdk();
        final long h = sdk.h();
        final StudioCodeTable codes;
        long bridge;
        final Map<Integer, Long> units = new LinkedHashMap<>();
        /** Index in the history of the Scanning message. */
        int scanningAt;

        Host() throws Exception {
            codes = StudioCodeTable.load(Path.of(System.getProperty("korvane.studio.codes")));
            codes.applyTo(sdk);
        }

        Message next(String what) throws InterruptedException {
            RecordingSdk.Delivery next = sdk.deliveries.poll(WAIT_SECONDS, TimeUnit.SECONDS);
            check(next != null, "no message: " + what);
            return next.message();
        }

        Message await(Predicate<Message> wanted, String what) throws InterruptedException {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
            while (true) {
                long left = deadline - System.nanoTime();
                RecordingSdk.Delivery next =
                        left > 0 ? sdk.deliveries.poll(left, TimeUnit.NANOSECONDS) : null;
                check(next != null, "no message: " + what);
                if (wanted.test(next.message())) {
                    return next.message();
                }
            }
        }

        /** Takes messages as they come until the condition holds. */
        void until(BooleanSupplier condition, String what) throws InterruptedException {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
            while (!condition.getAsBoolean()) {
                check(System.nanoTime() < deadline, "never: " + what);
                sdk.deliveries.poll(50, TimeUnit.MILLISECONDS);
            }
        }

        /** Start, connect the USB bridge, select it: the messages of each step, in order. */
        void connect() throws Exception {
            checkEquals(0, sdk.sdkExecuteCoreTask(h, 4, 6, 0, 0, 0, 0), "start");
            checkEquals(JavaBindingTests.INITIALISED, next("Initialised"), "first message");

            sdk.sdkEnqueueRxTxTask(h, 4, 7, 0, 0, 0, 0);
            Message available = next("BridgeAvailable");
            check(available.isBridgeAvailable() && available.a() != 0, "got " + available);
            checkEquals(List.of(0L, 0L, 0L), List.of(available.b(), available.c(), available.d()),
                    "link type 0 (USB) and the rest of " + available);
            bridge = available.a();

            SimStudio.clearRecords();
            sdk.sdkEnqueueRxTxTask(h, 7, 0, 0, 0, bridge, 0);
            checkEquals(new Message(4, 12, 0, 0, 0, 0), next("Scanning"), "message after select");
            scanningAt = history().size() - 1;
        }

        void awaitUnits() throws InterruptedException {
            until(() -> history().stream().filter(Message::isUnitFound).count()
                            >= ALL_UNITS.size(),
                    "every unit of the studio found");
            for (Message found : history()) {
                if (found.isUnitFound()) {
                    units.put(address(found.a()), found.a());
                }
            }
        }

        List<Message> history() {
            return List.copyOf(sdk.history);
        }

        int address(long unit) {
            return sdk.get(unit, 23) << 16 | sdk.get(unit, 24) << 8 | sdk.get(unit, 25);
        }

        long unit(StudioUnit studioUnit) {
            Long unit = units.get(studioUnit.address());
            check(unit != null, "unit " + Integer.toHexString(studioUnit.address()) + " not found");
            return unit;
        }

        /** The host's view of an item; null while it reads no value (status 8). */
        byte[] read(long unit, int item, int size) {
            byte[] value = new byte[size];
            int status = sdk.read(unit, item, size, value);
            check(status == 0 || status == 8, "read status " + status + " of item " + item);
            return status == 0 ? value : null;
        }

        int byteOption(int index) {
            return codes.option(index) & 0xFF;
        }
    }

    static Host connectedHost() throws Exception {
        Host host = new Host();
        host.connect();
        host.awaitUnits();
        return host;
    }

    // ---- The studio's side ----

    /** A radio frame as the bridge got it, with the channel it was tuned to. */
    record RadioFrame(int channel, byte[] report) {
        boolean startsWith(int... payload) {
            for (int i = 0; i < payload.length; i++) {
                if (3 + i >= report.length || (report[3 + i] & 0xFF) != payload[i]) {
                    return false;
                }
            }
            return true;
        }
    }

    /** The radio frames written to the bridge since the records were last cleared. */
    static List<RadioFrame> radioFrames() {
        List<RadioFrame> frames = new ArrayList<>();
        int channel = -1;
        for (byte[] report : outputReports()) {
            int command = report.length > 1 ? report[1] & 0xFF : -1;
            if (command == SET_RF_CHANNEL && report.length > 2) {
                channel = report[2] & 0xFF;
            } else if (command == RADIO_TRANSMIT) {
                frames.add(new RadioFrame(channel, report));
            }
        }
        return frames;
    }

    static List<byte[]> outputReports() {
        List<byte[]> reports = new ArrayList<>();
        for (int i = 0; ; i++) {
            byte[] report = SimStudio.outputReport(i);
            if (report == null) {
                return reports;
            }
            reports.add(report);
        }
    }

    /** A 65-byte USB output report: report id 0, then these bytes, then zeros. */
    static byte[] usbReport(int... bytes) {
        byte[] report = new byte[65];
        for (int i = 0; i < bytes.length; i++) {
            report[1 + i] = (byte) bytes[i];
        }
        return report;
    }

    static long countReports(List<RadioFrame> frames, byte[] report) {
        return frames.stream().filter(f -> Arrays.equals(f.report(), report)).count();
    }

    static String hex(byte[] bytes) {
        return bytes == null ? "null" : HexFormat.ofDelimiter(" ").formatHex(bytes);
    }

    /** A value as the host reads it: the unit's filler bytes after a name become zeros. */
    static byte[] hostValue(int item, byte[] studioValue) {
        byte[] value = studioValue.clone();
        if (item == 4) {
            for (int i = value.length - 1; i >= 0 && value[i] == (byte) 0xFF; i--) {
                value[i] = 0;
            }
        }
        return value;
    }

    static boolean isZero(byte[] value) {
        for (byte b : value) {
            if (b != 0) {
                return false;
            }
        }
        return true;
    }

    // ---- The cases ----

    static void discovery() throws Exception {
        Host host = new Host();
        host.connect();

        // Before Scanning: the bridge's setup, identity, status poll and channel, in this order,
        // and no radio frame yet.
        List<byte[]> reports = outputReports();
        List<byte[]> expected = List.of(
                usbReport(SETUP, 0x01, 0x78), usbReport(IDENTITY), usbReport(STATUS),
                usbReport(CONFIGURE, CHANNEL_B, 0x01, 0x00));
        int at = 0;
        for (byte[] report : reports) {
            if (at < expected.size() && Arrays.equals(report, expected.get(at))) {
                at++;
            } else if (report.length > 1 && report[1] == RADIO_TRANSMIT) {
                check(at == expected.size(), "radio frame before the bridge was set up: "
                        + hex(report));
            }
        }
        checkEquals(expected.size(), at, "bridge set-up reports found in order");
        // The bridge's identity (01 03 00 07) and status (01) answers are taken in.
        host.until(() -> List.of(1, 3, 0, 7, 1).equals(List.of(host.sdk.get(host.h, 48),
                host.sdk.get(host.h, 49), host.sdk.get(host.h, 50), host.sdk.get(host.h, 51),
                host.sdk.get(host.h, 52))), "bridge identity and status in options 48-52");

        // The units and the values their reads bring in.
        host.awaitUnits();
        checkEquals(ALL_UNITS.size(), host.units.size(), "distinct units found: " + host.units);
        for (StudioUnit studioUnit : UNITS) {
            long unit = host.unit(studioUnit);
            List<Integer> attributes = new ArrayList<>();
            for (int index : new int[] {23, 24, 25, 27, 37, 38, 26, 28}) {
                attributes.add(host.sdk.get(unit, index));
            }
            checkEquals(List.of(studioUnit.addressByte(0), studioUnit.addressByte(1),
                    studioUnit.addressByte(2), studioUnit.product(), studioUnit.firmwareMajor(),
                    studioUnit.firmwareMinor(), 1, 0), attributes,
                    "address, product, firmware, family and radio kind of "
                            + Integer.toHexString(studioUnit.address()));
        }
        host.until(() -> allItemsIn(host), "every item read with the unit's value");
        for (StudioUnit studioUnit : UNITS) {
            long unit = host.unit(studioUnit);
            for (int item : ITEMS_READ) {
                byte[] want = hostValue(item, SimStudio.unitValue(studioUnit.address(), item));
                checkEquals(hex(want), hex(host.read(unit, item, want.length)),
                        "item " + item + " of " + Integer.toHexString(studioUnit.address()));
            }
        }
        checkMessagesAfterScanning(host);

        // The periodic status and scan broadcasts go out on both channels.
        int scanCode = host.byteOption(19);
        int statusCode = host.byteOption(12);
        host.until(() -> {
            Set<String> seen = new TreeSet<>();
            for (RadioFrame frame : radioFrames()) {
                if (frame.startsWith(TO_ALL, scanCode)) {
                    seen.add("scan on " + frame.channel());
                }
                if (frame.startsWith(TO_ALL, statusCode, 0x40)) {
                    seen.add("status on " + frame.channel());
                }
            }
            return seen.equals(Set.of("scan on " + CHANNEL_A, "scan on " + CHANNEL_B,
                    "status on " + CHANNEL_A, "status on " + CHANNEL_B));
        }, "scan and status broadcasts on channels " + CHANNEL_A + " and " + CHANNEL_B);
    }

    /** Every unit reads the studio's value of every item its update reads bring in. */
    static boolean allItemsIn(Host host) {
        for (StudioUnit studioUnit : UNITS) {
            long unit = host.unit(studioUnit);
            for (int item : ITEMS_READ) {
                byte[] want = hostValue(item, SimStudio.unitValue(studioUnit.address(), item));
                if (!Arrays.equals(want, host.read(unit, item, want.length))) {
                    return false;
                }
            }
        }
        return true;
    }

    /**
     * After Scanning only UnitFound, once per unit, and reported changes of the found units,
     * each unit's change counter rising; a reported change for each item whose value is not
     * all zeros (the value a unit holds before its first report).
     */
    static void checkMessagesAfterScanning(Host host) {
        List<Message> after = host.history().subList(host.scanningAt + 1, host.history().size());
        Map<Long, Long> lastCounter = new HashMap<>();
        Map<Long, Set<Integer>> reported = new HashMap<>();
        Set<Long> found = new TreeSet<>();
        for (Message m : after) {
            if (m.isUnitFound()) {
                checkEquals(List.of(m.a(), 0L, 0L), List.of(m.d(), m.b(), m.c()),
                        "UnitFound carries the unit in a and d: " + m);
                check(found.add(m.a()), "unit found twice: " + m);
                continue;
            }
            check(m.isItemChanged(), "unexpected message after Scanning: " + m);
            checkEquals(List.of(Message.REPORTED, 0L), List.of(m.subtype(), m.c()),
                    "a reported change: " + m);
            check(m.a() >= 0 && m.a() <= 13 && m.a() != 12, "item of " + m);
            if (!found.contains(m.d())) {
                // The one change that comes before its unit is announced: a unit that cannot
                // tell its name goes by its product's default name, set while it is made.
                checkEquals(0, host.sdk.get(m.d(), 4) + host.sdk.get(m.d(), 20),
                        "name items of a unit whose change came before UnitFound: " + m);
                checkEquals(4L, m.a(), "change before UnitFound: " + m);
            }
            long previous = lastCounter.getOrDefault(m.d(), 0L);
            check(m.b() > previous, "change counter of the unit rises: " + m);
            lastCounter.put(m.d(), m.b());
            reported.computeIfAbsent(m.d(), u -> new TreeSet<>()).add((int) m.a());
        }
        checkEquals(Set.copyOf(host.units.values()), found, "units found");
        for (StudioUnit studioUnit : UNITS) {
            Set<Integer> want = new TreeSet<>();
            for (int item : ITEMS_READ) {
                if (!isZero(SimStudio.unitValue(studioUnit.address(), item))) {
                    want.add(item);
                }
            }
            checkEquals(want, reported.getOrDefault(host.unit(studioUnit), Set.of()),
                    "items reported of " + Integer.toHexString(studioUnit.address()));
        }
        // The default name is the product's.
        byte[] name = Arrays.copyOf("Korvane K2".getBytes(StandardCharsets.US_ASCII), 16);
        checkEquals(hex(name), hex(host.read(host.unit(SECOND), 4, 16)),
                "name of the unit without a name item");
    }

    /** The changes of one item of one unit from the host's write on, up to the outcome. */
    static List<Integer> changesFromRequest(Host host, long unit, int item, int outcome) {
        List<Integer> kinds = new ArrayList<>();
        long counter = 0;
        for (Message m : host.history()) {
            if (!m.isItemChanged() || m.d() != unit || m.a() != item) {
                continue;
            }
            if (m.subtype() == Message.REQUESTED) {
                kinds.clear();
                counter = m.b();
            } else {
                check(m.b() > counter, "change counter rises: " + m);
                counter = m.b();
            }
            kinds.add(m.subtype());
            if (m.subtype() == outcome) {
                break;
            }
        }
        return kinds;
    }

    /** Writes one byte of flash power; checks the Requested message and the host's read. */
    static void writeFlashPower(Host host, long unit, int power, int reportedPower)
            throws Exception {
        host.sdk.drain();
        checkEquals(0, host.sdk.send(unit, FLASH_POWER, 1, new byte[] {(byte) power}), "send");
        List<RecordingSdk.Delivery> posted = new ArrayList<>();
        host.sdk.deliveries.drainTo(posted);
        RecordingSdk.Delivery requested = posted.stream()
                .filter(d -> d.thread() == Thread.currentThread()).findFirst().orElse(null);
        check(requested != null, "no message posted by send: " + posted);
        Message r = requested.message();
        checkEquals(List.of(12, Message.REQUESTED, (long) FLASH_POWER, 0L, unit),
                List.of(r.type(), r.subtype(), r.a(), r.c(), r.d()), "requested change " + r);
        // While the write is outstanding the host reads the requested value, the rest of it
        // completed from the reported one.
        checkEquals(hex(new byte[] {(byte) power, 0, 0}), hex(host.read(unit, FLASH_POWER, 3)),
                "flash power read while the write is outstanding (reported " + reportedPower
                        + ")");
    }

    static void confirmedWrite() throws Exception {
        Host host = connectedHost();
        long unit = host.unit(KEY_LIGHT);
        host.until(() -> Arrays.equals(new byte[] {50, 0, 0}, host.read(unit, FLASH_POWER, 3)),
                "flash power 50 reported");

        SimStudio.clearRecords();
        writeFlashPower(host, unit, 65, 50);
        host.await(m -> m.isItemChanged() && m.d() == unit && m.a() == FLASH_POWER
                && m.subtype() == Message.WRITE_CONFIRMED, "write confirmed");
        checkEquals(List.of(Message.REQUESTED, Message.REPORTED, Message.WRITE_CONFIRMED),
                changesFromRequest(host, unit, FLASH_POWER, Message.WRITE_CONFIRMED),
                "changes of the flash power");

        // On the wire: the write on the unit's channel, then the query that read it back.
        List<RadioFrame> frames = radioFrames();
        byte[] write = usbReport(RADIO_TRANSMIT, 0x00, TO_ONE, KEY_LIGHT.addressByte(0),
                KEY_LIGHT.addressByte(1), KEY_LIGHT.addressByte(2), host.byteOption(3),
                host.byteOption(25), 65 | PARAMETER_BIT);
        byte[] query = usbReport(RADIO_TRANSMIT, 0x00, TO_ONE, KEY_LIGHT.addressByte(0),
                KEY_LIGHT.addressByte(1), KEY_LIGHT.addressByte(2), host.byteOption(3),
                host.byteOption(24));
        checkEquals(1L, countReports(frames, write), "write frames");
        checkEquals(1L, countReports(frames, query), "query frames");
        int writeAt = -1;
        int queryAt = -1;
        for (int i = 0; i < frames.size(); i++) {
            if (Arrays.equals(frames.get(i).report(), write)) {
                writeAt = i;
                checkEquals(CHANNEL_A, frames.get(i).channel(), "channel of the write");
            }
            if (Arrays.equals(frames.get(i).report(), query)) {
                queryAt = i;
            }
        }
        check(writeAt < queryAt, "the query follows the write");

        checkEquals(hex(new byte[] {65, 0, 0}), hex(SimStudio.unitValue(KEY_LIGHT.address(),
                FLASH_POWER)), "flash power the unit holds");
        checkEquals(hex(new byte[] {65, 0, 0}), hex(host.read(unit, FLASH_POWER, 3)),
                "flash power read after the confirmation");
    }

    static void refusedWrite(String retries) throws Exception {
        Host host = connectedHost();
        int limit;
        if (retries.equals("default")) {
            limit = 12;
            checkEquals(limit, host.sdk.get(host.h, 38), "default retry limit");
        } else {
            limit = Integer.parseInt(retries);
            host.sdk.set(host.h, 38, (byte) limit);
        }
        long unit = host.unit(BACKGROUND);
        check(SimStudio.setUnitRefuses(BACKGROUND.address(), FLASH_POWER, true), "refuse");
        host.until(() -> Arrays.equals(new byte[] {60, 0, 0}, host.read(unit, FLASH_POWER, 3)),
                "flash power 60 reported");

        SimStudio.clearRecords();
        writeFlashPower(host, unit, 45, 60);
        host.await(m -> m.isItemChanged() && m.d() == unit && m.a() == FLASH_POWER
                && m.subtype() == Message.WRITE_ABANDONED, "write abandoned");
        checkEquals(List.of(Message.REQUESTED, Message.WRITE_ABANDONED),
                changesFromRequest(host, unit, FLASH_POWER, Message.WRITE_ABANDONED),
                "changes of the flash power");

        List<RadioFrame> frames = radioFrames();
        byte[] write = usbReport(RADIO_TRANSMIT, 0x00, TO_ONE, BACKGROUND.addressByte(0),
                BACKGROUND.addressByte(1), BACKGROUND.addressByte(2), host.byteOption(3),
                host.byteOption(25), 45 | PARAMETER_BIT);
        byte[] query = usbReport(RADIO_TRANSMIT, 0x00, TO_ONE, BACKGROUND.addressByte(0),
                BACKGROUND.addressByte(1), BACKGROUND.addressByte(2), host.byteOption(3),
                host.byteOption(24));
        checkEquals((long) limit + 1, countReports(frames, write), "write frames sent");
        checkEquals((long) limit + 1, countReports(frames, query), "queries of the value");

        // Settled: the host reads what the unit reports again.
        checkEquals(hex(new byte[] {60, 0, 0}), hex(SimStudio.unitValue(BACKGROUND.address(),
                FLASH_POWER)), "flash power the unit holds");
        checkEquals(hex(new byte[] {60, 0, 0}), hex(host.read(unit, FLASH_POWER, 3)),
                "flash power read after the write was abandoned");
    }
}

package com.korvane.demo;

import static com.korvane.software.KorvaneSdk.*;

import com.korvane.software.KorvaneSdk;
import com.korvane.software.KorvaneSdk.Message;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;
import java.util.function.Supplier;

/**
 * The demo host: drives the SDK from Java against the studio. It loads the studio's code table,
 * starts the SDK, lists the radio bridges it finds (the USB bridge and those advertising over
 * Bluetooth LE), selects one, shows every flash unit that answers with its settings as they come
 * in, changes the flash power of one unit and waits for the unit to confirm it, then fires that
 * unit's group. The story runs over the USB bridge, or over the Bluetooth LE bridge with the
 * argument {@code --ble}.
 *
 * <p>System properties: korvane.sdk.library names the core library, korvane.studio.codes the
 * code table (studio/codes.properties).
 */
public final class DemoHost {

    /** Value sizes in bytes of the buffered items, by item id. */
    static final int[] ITEM_SIZES = {ITEMSIZE_AUDIO, ITEMSIZE_CHARGE_MODE, ITEMSIZE_FLASH_MODE,
        ITEMSIZE_FLASH_POWER, ITEMSIZE_FRIENDLY_NAME, ITEMSIZE_GROUP, ITEMSIZE_HEAD_STATUS,
        ITEMSIZE_MOD_LAMP_POWER, ITEMSIZE_MOD_LAMP_PERCENTAGE, ITEMSIZE_MOD_LAMP_STATUS,
        ITEMSIZE_PHOTOCELL, ITEMSIZE_STANDBY, ITEMSIZE_RADIO_STATUS, ITEMSIZE_FLASH_COUNT,
        ITEMSIZE_AUTO_OFF};

    /** The settings shown for every unit before the demo goes on (those the unit supports). */
    static final int[] SETTINGS_SHOWN = {ITEM_AUDIO, ITEM_FLASH_POWER, ITEM_FRIENDLY_NAME,
        ITEM_GROUP, ITEM_MOD_LAMP_POWER, ITEM_MOD_LAMP_PERCENTAGE, ITEM_MOD_LAMP_STATUS,
        ITEM_FLASH_COUNT};

    static final long STEP_SECONDS = 20;
    /** After this long without a line, a wait says what it still waits for. */
    static final long QUIET_SECONDS = 4;
    /** How long the demo looks for bridges advertising over Bluetooth LE. */
    static final long BLE_SEARCH_SECONDS = 10;


    /** What the demo knows of one unit. */
    private final class Unit {
        final long handle;
        final Map<Integer, byte[]> shown = new HashMap<>();
        String name;

        Unit(long handle) {
            this.handle = handle;
        }

        /** The unit by name, or by address while it has told no name. */
        String label() {
            return name != null && !name.isEmpty() ? name : "unit " + address();
        }

        String address() {
            return String.format("%02X %02X %02X", sdk.get(handle, ATTR_ADDRESS),
                    sdk.get(handle, ATTR_ADDRESS + 1), sdk.get(handle, ATTR_ADDRESS + 2));
        }

        boolean supports(int item) {
            return sdk.get(handle, ATTR_ITEM_SUPPORTED + item) != 0;
        }

        /** The value the host reads now; null while the unit has not reported it. */
        byte[] value(int item) {
            byte[] value = new byte[ITEM_SIZES[item]];
            return sdk.read(handle, item, value.length, value) == STATUS_OK ? value : null;
        }

        boolean settingsIn() {
            for (int item : SETTINGS_SHOWN) {
                if (supports(item) && value(item) == null) {
                    return false;
                }
            }
            return true;
        }
    }

    private final KorvaneSdk sdk;
    private final long h;
    private final StudioCodeTable codes;
    private final boolean overBle;
    private final Map<Long, Unit> units = new LinkedHashMap<>();
    /** Shows the settings that arrive while true; the write and the trigger tell their own. */
    private boolean showSettings = true;
    /** When the current wait began. */
    private long waitStarted = System.nanoTime();
    /** When the demo last said something. */
    private static long lastSaid = System.nanoTime();

    private DemoHost(KorvaneSdk sdk, StudioCodeTable codes, boolean overBle) {
        this.sdk = sdk;
        this.h = sdk.handle();
        this.codes = codes;
        this.overBle = overBle;
    }

    static final String USAGE = "Usage: DemoHost [--ble] [--help]   (--ble: run the story over"
            + " the Bluetooth LE bridge; scripts/demo.sh builds and runs it)";

    public static void main(String[] args) throws IOException, InterruptedException {
        boolean overBle = false;
        for (String arg : args) {
            if (arg.equals("--help") || arg.equals("-h")) {
                say(USAGE);
                return;
            } else if (arg.equals("--ble")) {
                overBle = true;
            } else {
                complain("DemoHost: unknown argument '" + arg + "'");
                complain(USAGE);
                System.exit(2);
            }
        }
        String table = System.getProperty("korvane.studio.codes");
        if (table == null || !Files.isRegularFile(Path.of(table))) {
            complain("Set " + codesSetting(table) + " to the studio's code table"
                    + " (studio/codes.properties): without its radio codes and flash unit models"
                    + " the SDK cannot talk to any flash unit."
                    + (table != null ? " There is no file " + table + "." : ""));
            System.exit(2);
        }
        StudioCodeTable codes = StudioCodeTable.load(Path.of(table));
        KorvaneSdk sdk;
        try {
            sdk = new KorvaneSdk();
        } catch (IllegalStateException e) {
            complain("Cannot start the SDK: " + e.getMessage() + ".");
            System.exit(2);
            return;
        }
        codes.applyTo(sdk);
        StringBuilder models = new StringBuilder();
        for (StudioCodeTable.Product product : codes.products()) {
            models.append(models.length() == 0 ? "" : ", ").append(product.name())
                    .append(" (").append(stops(product.descriptor()[33] & 0xFF)).append(" to ")
                    .append(stops(product.descriptor()[34] & 0xFF)).append(" f-stops)");
        }
        say("Created the SDK and loaded the studio's radio codes and its " + codes.products().size()
                + " flash unit models: " + models + ".");
        boolean done = new DemoHost(sdk, codes, overBle).run();
        // The SDK's worker thread does not keep the JVM alive: returning from main ends it.
        if (!done) {
            System.exit(1);
        }
    }

    /**
     * The setting the code table came from: demo/run-demo.sh passes KV_STUDIO_CODES on as the
     * property, so a table that the variable names was set there.
     */
    static String codesSetting(String table) {
        String variable = System.getenv("KV_STUDIO_CODES");
        return table != null && table.equals(variable) ? "KV_STUDIO_CODES" : "korvane.studio.codes";
    }

    private boolean run() throws InterruptedException {
        sdk.sdkExecuteCoreTask(h, TASKTYPE_INIT, INITSTEP_START, 0, 0, 0, 0);
        if (await(Message::isInitialised, "the SDK to start its radio worker") == null) {
            return fail("The SDK did not say it was ready.");
        }
        say("Started the SDK: its radio worker is running.");

        long bridge = findBridges();
        if (bridge == 0) {
            return fail(overBle
                    ? "No Bluetooth LE bridge advertised. Is the bridge (or the simulated studio)"
                            + " there?"
                    : "No USB bridge answered. Is the bridge (or the simulated studio) there?");
        }

        sdk.sdkEnqueueRxTxTask(h, TASKTYPE_SCAN, SCANSTEP_SELECT_BRIDGE, 0, 0, bridge, 0);
        if (await(Message::isScanning, "the bridge to be set up") == null) {
            return fail("The bridge did not come up.");
        }
        int channel = sdk.get(h, OPTION_SDK_SCAN_CHANNEL);
        say("Selected the bridge: it is set up on radio channel " + channel
                + " and the SDK is calling for flash units.");
        say("Reading each unit's settings as it answers: the SDK asks for one setting per radio"
                + " exchange, unit after unit, so they come in over some seconds.");

        pump(() -> !units.isEmpty() && units.values().stream().allMatch(Unit::settingsIn),
                () -> units.isEmpty() ? "a flash unit to answer on radio channel " + channel
                        : "the rest of the units' settings, " + settingsIn() + " in so far");
        if (units.isEmpty()) {
            return fail("No flash unit answered on radio channel " + channel + " within "
                    + STEP_SECONDS + " s. A unit set to another radio channel does not hear the"
                    + " bridge: is each unit on and set to channel " + channel + "? (A simulated"
                    + " studio's channel is the 'channel =' line of its scenario.)");
        }
        showSettings = false;

        Unit unit = units.values().stream().filter(u -> u.supports(ITEM_FLASH_POWER)).findFirst()
                .orElse(null);
        if (unit == null) {
            return fail("No unit here takes a flash power setting.");
        }
        if (!changeFlashPower(unit)) {
            return false;
        }
        fireGroup(unit);
        say("Done: the units were found and read, " + unit.label() + " took its new flash power,"
                + " and its group fired.");
        return true;
    }

    /**
     * Restarts the search for bridges: the USB bridge is connected and Bluetooth LE discovery
     * starts. Lists each bridge found and returns the one the story runs over, or 0.
     */
    private long findBridges() throws InterruptedException {
        sdk.sdkEnqueueRxTxTask(h, TASKTYPE_INIT, INITSTEP_RESTART_SCAN, 0, 0, 0, 0);
        say("Looking for radio bridges: on USB, and advertising over Bluetooth LE (a Bluetooth LE"
                + " bridge is heard only when it advertises, so the search takes up to "
                + BLE_SEARCH_SECONDS + " s).");
        long usb = 0;
        long ble = 0;
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(BLE_SEARCH_SECONDS);
        while (ble == 0 && System.nanoTime() < deadline) {
            long left = deadline - System.nanoTime();
            Message m = sdk.pollMessage(left, TimeUnit.NANOSECONDS);
            if (m == null || !m.isBridgeAvailable()) {
                continue;
            }
            if (m.b() == LINKTYPE_USB && usb == 0) {
                usb = m.a();
                say("  Found the USB radio bridge \"" + name(usb) + "\".");
            } else if (m.b() == LINKTYPE_BLE) {
                ble = m.a();
                int product = property(ble, BRIDGEPROP_MATCHED_PRODUCT,
                        BRIDGEPROP_MATCHED_PRODUCT_SIZE)[0] & 0xFF;
                StudioCodeTable.BridgeModel model = codes.bridgeModel(product);
                byte[] address = property(ble, BRIDGEPROP_ADDRESS, BRIDGEPROP_ADDRESS_SIZE);
                say("  Found the Bluetooth LE radio bridge \"" + name(ble) + "\", a "
                        + (model != null ? model.name() : "bridge model " + product) + " at "
                        + bluetoothAddress(address) + ".");
            }
        }
        long chosen = overBle ? ble : usb;
        if (chosen != 0) {
            say("The story runs over the " + (overBle ? "Bluetooth LE" : "USB") + " bridge.");
        }
        return chosen;
    }

    private String name(long bridge) {
        return text(property(bridge, BRIDGEPROP_NAME, BRIDGEPROP_NAME_SIZE));
    }

    private byte[] property(long bridge, int id, int size) {
        byte[] value = new byte[size];
        sdk.bridgeDeviceGet(bridge, id, size, value);
        return value;
    }

    /** A Bluetooth address from its bytes, least significant first, as six pairs. */
    static String bluetoothAddress(byte[] lsbFirst) {
        StringBuilder text = new StringBuilder();
        for (int i = 5; i >= 0; i--) {
            text.append(String.format("%02X", lsbFirst[i] & 0xFF)).append(i > 0 ? ":" : "");
        }
        return text.toString();
    }

    /** Sets the unit's flash power one stop up (or down at the top) and waits for the unit. */
    private boolean changeFlashPower(Unit unit) throws InterruptedException {
        byte[] before = unit.value(ITEM_FLASH_POWER);
        int now = before[0] & 0xFF;
        int max = sdk.get(unit.handle, ATTR_MAX_FLASH_POWER);
        int wanted = now + 10 <= max ? now + 10 : now - 10;
        say("");
        say("Changing the flash power of " + unit.label() + " (" + unit.address() + ") from "
                + stops(now) + " to " + stops(wanted) + " f-stops.");
        int status = sdk.send(unit.handle, ITEM_FLASH_POWER, 1, new byte[] {(byte) wanted});
        if (status != STATUS_OK) {
            return fail("  The SDK refused the change (status " + status + ").");
        }
        say("  The SDK queued the change for the radio. Until " + unit.label()
                + " confirms it, reading the setting gives the requested "
                + stops(unit.value(ITEM_FLASH_POWER)[0] & 0xFF) + ".");
        say("  Waiting for " + unit.label() + " to confirm: the SDK sends the value, reads it"
                + " back and sends it again until the unit reports it (up to "
                + (sdk.get(h, OPTION_SDK_MAX_RETRIES) + 1) + " tries).");
        Message outcome = await(m -> m.isItemChanged() && m.d() == unit.handle
                && m.a() == ITEM_FLASH_POWER && (m.subtype() == Message.WRITE_CONFIRMED
                        || m.subtype() == Message.WRITE_ABANDONED),
                m -> true, () -> unit.label() + " to confirm its flash power");
        if (outcome == null) {
            return fail("  " + unit.label() + " gave no answer about the flash power.");
        }
        if (outcome.subtype() == Message.WRITE_ABANDONED) {
            return fail("  " + unit.label() + " did not take the new flash power after "
                    + (sdk.get(h, OPTION_SDK_MAX_RETRIES) + 1) + " tries; it stays at "
                    + stops(unit.value(ITEM_FLASH_POWER)[0] & 0xFF) + " f-stops.");
        }
        say("  Confirmed: the SDK read the flash power back from " + unit.label() + ": "
                + stops(wanted) + " f-stops. Its next flash fires at the new power.");
        return true;
    }

    /** Fires the unit's group and waits for its flash counter to show the flash. */
    private void fireGroup(Unit unit) throws InterruptedException {
        byte[] groupValue = unit.value(ITEM_GROUP);
        int group = groupValue != null ? groupValue[0] : 0;
        byte[] countBefore = unit.value(ITEM_FLASH_COUNT);
        say("");
        if (group < 1 || group > 4) {
            say("Firing every group, as " + unit.label() + " has told no group.");
            sdk.trigger(h, TRIGGER_ALL_GROUPS, 0);
        } else {
            say("Firing group " + group + " (" + members(group) + ").");
            sdk.trigger(h, TRIGGER_GROUP_1 << (group - 1), 0); // groups 1-4 are bits 0-3
        }
        if (countBefore == null) {
            say("  The trigger went out; " + unit.label() + " does not report a flash count.");
            return;
        }
        long before = flashCount(countBefore);
        say("  Waiting for " + unit.label() + "'s flash counter to show the flash: the SDK reads"
                + " the counter again on its next round of the units' settings, some seconds"
                + " from now.");
        Message counted = await(m -> m.isItemChanged() && m.d() == unit.handle
                && m.a() == ITEM_FLASH_COUNT && m.subtype() == Message.REPORTED, m -> {
                    byte[] value = unit.value(ITEM_FLASH_COUNT);
                    return value != null && flashCount(value) > before;
                }, () -> unit.label() + "'s flash counter");
        if (counted == null) {
            say("  The trigger went out; " + unit.label()
                    + "'s flash counter will show it at its next read.");
            return;
        }
        say("  " + unit.label() + " fired: its flash counter went from " + before + " to "
                + flashCount(unit.value(ITEM_FLASH_COUNT)) + ".");
    }

    private String members(int group) {
        StringBuilder names = new StringBuilder();
        for (Unit u : units.values()) {
            byte[] value = u.value(ITEM_GROUP);
            if (value != null && value[0] == group) {
                names.append(names.length() == 0 ? "" : ", ").append(u.label());
            }
        }
        return names.length() == 0 ? "no unit known in it" : names.toString();
    }

    // ---- Messages ----

    /** What to do with an awaited message: true when it is the one awaited. */
    private interface Ending {
        boolean test(Message message);
    }

    private Message await(Predicate<Message> wanted, String what) throws InterruptedException {
        return await(wanted, m -> true, () -> what);
    }

    /**
     * Handles messages until one that {@code wanted} selects is accepted by {@code ending};
     * null when none comes within {@link #STEP_SECONDS}. While nothing is said for {@link
     * #QUIET_SECONDS}, says what it still waits for.
     */
    private Message await(Predicate<Message> wanted, Ending ending, Supplier<String> what)
            throws InterruptedException {
        waitStarted = System.nanoTime();
        long deadline = waitStarted + TimeUnit.SECONDS.toNanos(STEP_SECONDS);
        while (true) {
            long left = deadline - System.nanoTime();
            if (left <= 0) {
                return null;
            }
            Message m = sdk.pollMessage(Math.min(left, TimeUnit.SECONDS.toNanos(1)),
                    TimeUnit.NANOSECONDS);
            if (m == null) {
                noteWaiting(what);
            } else if (wanted.test(m)) {
                if (ending.test(m)) {
                    return m;
                }
            } else {
                handle(m);
            }
        }
    }

    /**
     * Handles messages until the condition holds or {@link #STEP_SECONDS} have passed, saying
     * what it still waits for while nothing else is said.
     */
    private void pump(BooleanSupplier condition, Supplier<String> what)
            throws InterruptedException {
        waitStarted = System.nanoTime();
        long deadline = waitStarted + TimeUnit.SECONDS.toNanos(STEP_SECONDS);
        while (!condition.getAsBoolean() && System.nanoTime() < deadline) {
            Message m = sdk.pollMessage(100, TimeUnit.MILLISECONDS);
            if (m != null) {
                handle(m);
            }
            noteWaiting(what);
        }
    }

    /** Says what the demo waits for once nothing has been said for {@link #QUIET_SECONDS}. */
    private void noteWaiting(Supplier<String> what) {
        long quiet = System.nanoTime() - lastSaid;
        if (quiet >= TimeUnit.SECONDS.toNanos(QUIET_SECONDS)) {
            say("  ... still waiting for " + what.get() + " ("
                    + TimeUnit.NANOSECONDS.toSeconds(System.nanoTime() - waitStarted) + " s)");
        }
    }

    /** Settings shown so far, over every unit known. */
    private int settingsIn() {
        return units.values().stream().mapToInt(u -> u.shown.size()).sum();
    }

    private void handle(Message m) {
        if (m.isUnitFound()) {
            unit(m.a());
        } else if (m.isItemChanged() && m.subtype() == Message.REPORTED) {
            Unit unit = unit(m.d());
            int item = (int) m.a();
            if (item < 0 || item >= ITEM_SIZES.length) {
                return;
            }
            byte[] value = unit.value(item);
            if (value == null || Arrays.equals(value, unit.shown.get(item))) {
                return; // the same value again
            }
            unit.shown.put(item, value);
            if (item == ITEM_FRIENDLY_NAME) {
                unit.name = text(value);
            }
            String setting = describe(item, value);
            if (showSettings && setting != null) {
                say("  " + unit.address() + (unit.name != null ? " " + unit.name : "") + ": "
                        + setting);
            }
        }
    }

    /** The unit of a handle; a unit met for the first time is introduced. */
    private Unit unit(long handle) {
        Unit unit = units.get(handle);
        if (unit == null) {
            unit = new Unit(handle);
            units.put(handle, unit);
            int product = sdk.get(handle, ATTR_PRODUCT_ID);
            String model = codes.products().stream().filter(p -> p.id() == product)
                    .map(StudioCodeTable.Product::name).findFirst().orElse("product " + product);
            String generation = sdk.get(handle, ATTR_RADIO_KIND) == RADIOKIND_FIRST_GENERATION
                    ? ", first generation, radio id " + sdk.get(handle, ATTR_RADIO_ID) : "";
            say("Flash unit found: a " + model + " at radio address " + unit.address()
                    + ", firmware " + sdk.get(handle, ATTR_FIRMWARE_MAJOR) + "."
                    + sdk.get(handle, ATTR_FIRMWARE_MINOR) + generation + ".");
        }
        return unit;
    }

    // ---- Settings in words ----

    /** A setting in words, from the bytes the host reads; null for one not worth showing. */
    static String describe(int item, byte[] v) {
        int b0 = v[0] & 0xFF;
        int b1 = v.length > 1 ? v[1] & 0xFF : 0;
        switch (item) {
            case ITEM_AUDIO:
                return "sound " + onOff((b0 & 1) != 0);
            case ITEM_CHARGE_MODE:
                return "charge mode " + onOff((b0 & 3) != 0);
            case ITEM_FLASH_MODE:
                return "flash mode " + (b0 & 7);
            case ITEM_FLASH_POWER: {
                int a = v[1] & 0xFF;
                int b = v[2] & 0xFF;
                return "flash power " + stops(b0) + " f-stops"
                        + (a != 0 || b != 0 ? " (outlet A " + stops(a) + ", outlet B " + stops(b)
                                + ")" : "");
            }
            case ITEM_FRIENDLY_NAME:
                return "named \"" + text(v) + "\"";
            case ITEM_GROUP:
                return "in group " + b0;
            case ITEM_HEAD_STATUS:
                return "head status " + b0 + "/" + b1;
            case ITEM_MOD_LAMP_POWER:
                return "modelling lamp power " + (b0 == b1 ? stops(b0)
                        : stops(b0) + " and " + stops(b1)) + " f-stops";
            case ITEM_MOD_LAMP_PERCENTAGE:
                return "modelling lamp at " + b0 + " %";
            case ITEM_MOD_LAMP_STATUS:
                return "modelling lamp " + onOff((b0 & 1) != 0);
            case ITEM_PHOTOCELL:
                return "photocell " + (b0 == 1 ? (b1 == 1 ? "on (second mode)" : "on") : "off");
            case ITEM_STANDBY:
                return "standby " + onOff((b0 & 1) != 0);
            case ITEM_FLASH_COUNT:
                return flashCount(v) + " flashes so far";
            case ITEM_AUTO_OFF:
                return "auto-off " + onOff((b0 & 1) != 0);
            default:
                return null;
        }
    }

    /** A flash count: four base-100 digits, the lowest first. */
    static long flashCount(byte[] v) {
        long count = 0;
        for (int i = 3; i >= 0; i--) {
            count = count * 100 + (v[i] & 0xFF);
        }
        return count;
    }

    /** Tenths of a stop as stops with one decimal. */
    static String stops(int tenths) {
        return String.format("%d.%d", tenths / 10, tenths % 10);
    }

    static String text(byte[] bytes) {
        int end = 0;
        while (end < bytes.length && bytes[end] != 0) {
            end++;
        }
        return new String(bytes, 0, end, StandardCharsets.US_ASCII).trim();
    }

    static String onOff(boolean on) {
        return on ? "on" : "off";
    }

    private static boolean fail(String line) {
        complain(line);
        return false;
    }

    private static void say(String line) {
        System.out.println(line);
        lastSaid = System.nanoTime();
    }

    /** An error: to stderr. */
    private static void complain(String line) {
        System.err.println(line);
        lastSaid = System.nanoTime();
    }
}

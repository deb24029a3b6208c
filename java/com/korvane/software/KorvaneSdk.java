package com.korvane.software;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * One instance of the Korvane flash SDK, driven from Java.
 *
 * <p>The constructor loads the core library (by absolute path) and creates the SDK; {@link
 * #handle()} is the SDK handle that the native methods take. Unit and bridge handles arrive in
 * {@link Message}s. The SDK delivers every message through {@link #appEnqueueUiTask} on the
 * thread that causes it, mostly the SDK's own worker thread; this class queues them, and the
 * host takes them with {@link #pollMessage} or {@link #takeMessage} on a thread of its choice.
 *
 * <p>Every number the methods take or give has a name below ({@link #STATUS_OK}, {@link
 * #TASKTYPE_INIT}, {@link #OPTION_SDK_MAX_RETRIES}, {@link #ITEM_FLASH_POWER}, ...): the names
 * of the C header kvIotSdkCodes.h without its {@code KV_} prefix, with the same values. Status
 * results: {@link #STATUS_OK}, {@link #STATUS_SIZE_DIFFERS} (or a Java array that does not hold
 * the bytes to copy, with its exception thrown), {@link #STATUS_NULL_HANDLE} for a null or
 * unknown handle, {@link #STATUS_UNSUPPORTED} for an unsupported type, item or index, {@link
 * #STATUS_ITEM_NOT_SUPPORTED} when the unit lacks the item, {@link #STATUS_NO_VALUE_REPORTED}.
 *
 * <p>Starting: {@link #set} options {@link #OPTION_CMD_AUDIO} to {@link #OPTION_HOST_COUNT}
 * - 1 (the radio protocol's code bytes), {@link #addProduct} every flash unit model (and
 * every bridge model's {@link #PRODUCT_BLE_NAME}), then {@code sdkExecuteCoreTask(handle(),
 * TASKTYPE_INIT, INITSTEP_START, 0, 0, 0, 0)}. A scan task {@code (TASKTYPE_SCAN,
 * SCANSTEP_SELECT_BRIDGE, c = bridge)} selects a bridge that a message reported.
 *
 * <p>Finding bridges: each bridge found comes as a bridge-available {@link Message}.
 *
 * <ul>
 *   <li>{@code sdkEnqueueRxTxTask(handle(), TASKTYPE_INIT, INITSTEP_CONNECT_USB_BRIDGE, 0, 0,
 *       0, 0)} finds the USB bridge only ({@link #LINKTYPE_USB}), with no pause of its own. It
 *       never finds a Bluetooth LE bridge.
 *   <li>{@code sdkEnqueueRxTxTask(handle(), TASKTYPE_INIT, INITSTEP_RESTART_SCAN, 0, 0, 0, 0)}
 *       is the only task that finds Bluetooth LE bridges. It drops the selected bridge and
 *       empties the SDK's queues, connects the USB bridge again ({@link #LINKTYPE_USB}), then
 *       has the BLE bridge library start its discovery: every bridge whose advertised name
 *       begins with a registered {@link #PRODUCT_BLE_NAME} comes as {@link #LINKTYPE_BLE}, once
 *       per bridge address until the next restart, which reports it again under a new handle.
 *       Discovery runs until a Bluetooth LE bridge is selected, the next restart or the
 *       release. Without a loaded BLE library only the USB part runs.
 * </ul>
 *
 * <p>How long a Bluetooth LE search takes: the restart holds the SDK's worker for the bridge
 * library's two settle pauses of 500 ms (so the USB bridge's message, too, comes about 1 s
 * after the task), and a Bluetooth LE bridge comes with the first advertisement the platform
 * hears after them: the simulated studio's bridges advertise every 100 ms, and their message
 * comes 1.0-1.1 s after the task (1.1-1.2 s over BlueZ); a real bridge's comes 1 s plus the
 * wait for its next advertisement. The demo host starts the SDK, waits for the initialised
 * message, queues {@link #INITSTEP_RESTART_SCAN} alone (it connects the USB bridge as well),
 * takes bridge-available messages until the first Bluetooth LE bridge or for at most 10 s,
 * then selects one bridge.
 *
 * <p>Bridge properties: {@link #bridgeDeviceGet} copies them into the host's array during the
 * call (the host gets no reference into the SDK), by id {@code BRIDGEPROP_*} with the sizes
 * {@code BRIDGEPROP_*_SIZE} (the C header kvIotSdk.h has the same table):
 *
 * <pre>
 *   BRIDGEPROP_PRODUCT_ID (1 byte): the bridge's product: a Bluetooth LE bridge's matched
 *       product (below); the USB bridge reads 199.
 *   BRIDGEPROP_CONNECTED (1 byte): the USB bridge reads 1. A Bluetooth LE bridge reads 0
 *       until the SDK has set it up after its selection, then 1; a later selection sets it
 *       back to 0 until it is up again, and a dropped connection leaves it as it is.
 *   BRIDGEPROP_MATCHED_PRODUCT (1 byte): a Bluetooth LE bridge's: the low byte of the id of
 *       the product whose PRODUCT_BLE_NAME its advertisement matched. The USB bridge reads 0.
 *   BRIDGEPROP_NAME (32 bytes): the name, cut at 32 bytes and padded with zero bytes to 32,
 *       so a name of 32 bytes or more has no zero after it. A Bluetooth LE bridge's is its
 *       advertised name as the platform reports it (over the Windows 8.1 library the low
 *       byte of each character); the USB bridge's is "Korvane Bridge".
 *   BRIDGEPROP_ADDRESS (8 bytes): a Bluetooth LE bridge's address, least significant byte
 *       first, then two zero bytes: C0:FF:EE:5A:10:01 reads 01 10 5A EE FF C0 00 00. The USB
 *       bridge reads 8 zero bytes.
 * </pre>
 *
 * <p>A Bluetooth LE bridge's matched product, name and address do not change once the bridge
 * is reported. A bridge handle stays valid as long as the SDK instance, across a restart too.
 *
 * <p>Item values: the bytes of each buffered item that {@link #send} takes and {@link #read}
 * gives, byte 0 first (the C header kvIotSdkCodes.h has the same table). Powers are in tenths
 * of an f-stop; bits and bytes not named are kept as the unit reports them.
 *
 * <pre>
 *   ITEM_AUDIO (1 byte): [0] bit 0 = sound on.
 *   ITEM_CHARGE_MODE (1 byte): [0] the charge mode; bits 0-1 not both 0 = on.
 *   ITEM_FLASH_MODE (11 bytes): [0] the flash mode, 0-7; [1] a second setting, 0-7, which
 *       is also the outlet distribution of a two-outlet unit (1, or 2; 0 counts as 2);
 *       [2]-[5] the parameters of flash mode 1; [6]-[7] of mode 2; [8]-[10] of mode 3.
 *   ITEM_FLASH_POWER (3 bytes): [0] the flash power (on a two-outlet unit both outlets'
 *       total); [1] outlet A's power; [2] outlet B's power. A unit of family 5 (ATTR_FAMILY)
 *       with both outlets on (head status 3) takes the outlet powers [1] and [2], every other
 *       unit the power [0].
 *   ITEM_FRIENDLY_NAME (16 bytes): the name's text, zero-filled at the end.
 *   ITEM_GROUP (1 byte): [0] the group, 1-4.
 *   ITEM_HEAD_STATUS (6 bytes): [0] and [1] the head and outlet state: 1 outlet A on, 2
 *       outlet B on, 3 both on; [2]-[5] further status bytes as reported.
 *   ITEM_MOD_LAMP_POWER (2 bytes): [0] and [1] the two modelling lamp powers.
 *   ITEM_MOD_LAMP_PERCENTAGE (1 byte): [0] the modelling lamp's power in percent.
 *   ITEM_MOD_LAMP_STATUS (2 bytes): [0] the lamp status, bit 0 = lamp on; [1] a second
 *       status byte, sent with the first (0: the one the unit last reported).
 *   ITEM_PHOTOCELL (2 bytes): [0] 1 = photocell on; [1] 1 = its second mode (with [0] 1).
 *   ITEM_STANDBY (2 bytes): [0] bit 0 = standby on; [1] a second standby byte as reported.
 *   ITEM_RADIO_STATUS (3 bytes): [0] and [1] 0; [2] 1 = the radio status flag set, 0 =
 *       clear.
 *   ITEM_FLASH_COUNT (4 bytes): read only; the count in four base-100 digits, the lowest
 *       first: [0] + 100 * [1] + 10000 * [2] + 1000000 * [3].
 *   ITEM_AUTO_OFF (3 bytes): [0] bit 0 = auto-off on; [1] and [2] 0.
 * </pre>
 *
 * <p>Null arguments: the only references the native methods take are the byte arrays of
 * {@link #addProduct}, {@link #send}, {@link #read} and {@link #bridgeDeviceGet}, and none of
 * them may be null, whatever the length. Once the method has accepted the handle (and for
 * send and read the item; for addProduct the kind), an array that is null, a negative length,
 * or an array shorter than the bytes to copy throws {@link NullPointerException} or {@link
 * ArrayIndexOutOfBoundsException} from the native method, the method returns {@link
 * #STATUS_SIZE_DIFFERS} (send, read, bridgeDeviceGet), and nothing is stored, queued or sent.
 * An unknown handle is answered first, without an exception.
 */
public class KorvaneSdk {

    /** System property naming the core library file, used by {@link #KorvaneSdk()}. */
    public static final String LIBRARY_PROPERTY = "korvane.sdk.library";

    // ---- Named codes: those of the C header kvIotSdkCodes.h without its KV_ prefix ----

    /** Results of send, read and bridgeDeviceGet. */
    public static final int STATUS_OK = 0;
    public static final int STATUS_SIZE_DIFFERS_PROPERTY = 1;
    public static final int STATUS_SIZE_DIFFERS = 2;
    public static final int STATUS_NULL_HANDLE = 3;
    public static final int STATUS_UNSUPPORTED = 4;
    public static final int STATUS_ITEM_NOT_SUPPORTED = 6;
    public static final int STATUS_TRANSPORT_NOT_OPEN = 7;
    public static final int STATUS_NO_VALUE_REPORTED = 8;
    public static final int STATUS_WRITE_FAILED = 9;
    public static final int STATUS_NO_FREE_RADIO_ID = 10;

    /** Task types: the type of a task and of a {@link Message}. */
    public static final int TASKTYPE_RECEIVE = 0;
    public static final int TASKTYPE_UPDATE = 1;
    public static final int TASKTYPE_WRITE = 2;
    public static final int TASKTYPE_VALIDATE = 3;
    public static final int TASKTYPE_INIT = 4;
    public static final int TASKTYPE_INSERT = 6;
    public static final int TASKTYPE_SCAN = 7;
    public static final int TASKTYPE_STATUS = 8;
    public static final int TASKTYPE_TRIGGER = 9;
    public static final int TASKTYPE_ITEM_CHANGED = 12;

    /** Subtypes of {@link #TASKTYPE_INIT}. */
    public static final int INITSTEP_START = 6;
    public static final int INITSTEP_CONNECT_USB_BRIDGE = 7;
    public static final int INITSTEP_RESTART_SCAN = 11;
    public static final int INITSTEP_UNIT_FIRST_CONTACT = 13;
    public static final int INITSTEP_DISCONNECT_BRIDGE = 14;

    /** Subtypes of {@link #TASKTYPE_INSERT}. */
    public static final int INSERTKIND_UNIT_FOUND = 0;
    public static final int INSERTKIND_BRIDGE_FOUND = 2;
    public static final int INSERTKIND_BRIDGE_REGISTERED = 3;
    public static final int INSERTKIND_SET_HOST_ID = 4;
    public static final int INSERTKIND_BRIDGE_AVAILABLE = 5;

    /**
     * Subtypes of {@link #TASKTYPE_SCAN}; a host sends {@link #SCANSTEP_SELECT_BRIDGE} with c the
     * bridge handle.
     */
    public static final int SCANSTEP_SELECT_BRIDGE = 0;
    public static final int SCANSTEP_CONNECT_REQUEST = 1;
    public static final int SCANSTEP_DEVICE_READY = 2;
    public static final int SCANSTEP_DISCOVERY_DONE = 3;
    public static final int SCANSTEP_BRIDGE_CONNECTED = 4;
    public static final int SCANSTEP_BROADCAST_STATUS = 5;
    public static final int SCANSTEP_BROADCAST_STATUS_AND_REWRITE = 6;
    public static final int SCANSTEP_FIRST_SCAN_BROADCAST = 7;
    public static final int SCANSTEP_SECOND_SCAN_BROADCAST = 8;

    /** Subtypes of {@link #TASKTYPE_STATUS}. */
    public static final int STATUSKIND_POLL_STATUS = 1;
    public static final int STATUSKIND_BRIDGE_STATUS = 2;

    /** Type and subtype of each {@link Message}. */
    public static final int EVENT_INITIALISED_TYPE = 4;
    public static final int EVENT_INITIALISED_SUBTYPE = 9;
    public static final int EVENT_SCANNING_TYPE = 4;
    public static final int EVENT_SCANNING_SUBTYPE = 12;
    public static final int EVENT_BRIDGE_AVAILABLE_TYPE = 6;
    public static final int EVENT_BRIDGE_AVAILABLE_SUBTYPE = 5;
    public static final int EVENT_UNIT_FOUND_TYPE = 6;
    public static final int EVENT_UNIT_FOUND_SUBTYPE = 0;
    public static final int EVENT_ITEM_CHANGED_TYPE = 12;

    /** Change kinds: the subtype of an item-changed {@link Message}. */
    public static final int ITEMCHANGE_REPORTED = 0;
    public static final int ITEMCHANGE_REQUESTED = 1;
    public static final int ITEMCHANGE_WRITE_ABANDONED = 2;
    public static final int ITEMCHANGE_WRITE_CONFIRMED = 3;

    /** Link type of a bridge: b of a bridge-available {@link Message}. */
    public static final int LINKTYPE_USB = 0;
    public static final int LINKTYPE_BLE = 1;

    /** Option indexes of the SDK handle ({@link #set}, {@link #get}); 0-30 are the host's. */
    public static final int OPTION_CMD_AUDIO = 0;
    public static final int OPTION_CMD_CHARGE_MODE = 1;
    public static final int OPTION_CMD_FLASH_MODE = 2;
    public static final int OPTION_CMD_FLASH_FSTOP = 3;
    public static final int OPTION_CMD_FRIENDLY_NAME = 4;
    public static final int OPTION_CMD_GROUP = 5;
    public static final int OPTION_CMD_HEAD_STATUS = 6;
    public static final int OPTION_CMD_MOD_FSTOP = 7;
    public static final int OPTION_CMD_MOD_PERCENTAGE = 8;
    public static final int OPTION_CMD_MOD_STATUS = 9;
    public static final int OPTION_CMD_CELL_STATUS = 10;
    public static final int OPTION_CMD_PWR_CTRL = 11;
    public static final int OPTION_CMD_TARVEX_STATUS = 12;
    public static final int OPTION_CMD_FLASH_COUNT = 13;
    public static final int OPTION_CMD_AUTOOFF_STATUS = 14;
    public static final int OPTION_CMD_TRIG = 15;
    public static final int OPTION_CMD_OLD_UNIT_STANDBY = 16;
    public static final int OPTION_CMD_RADIO_INFO = 17;
    public static final int OPTION_CMD_UNIT_INFO = 18;
    public static final int OPTION_CMD_SCAN_UNIT = 19;
    public static final int OPTION_CMD_WRITE_EEPROM = 20;
    public static final int OPTION_ADDRESS_CODE = 21;
    public static final int OPTION_RESTART_CODE = 22;
    public static final int OPTION_CMD_PADDING = 23;
    public static final int OPTION_CMD_FILLER = 24;
    public static final int OPTION_CMD_WRITE = 25;
    public static final int OPTION_DIRECTION_TO_ALL_UNITS = 26;
    public static final int OPTION_DIRECTION_TO_SINGLE_UNIT = 27;
    public static final int OPTION_EXTRA_ENCRYPTION = 28;
    public static final int OPTION_CMD_FRIENDLY_NAME_PARAM = 29;
    public static final int OPTION_CMD_FRIENDLY_NAME_OFFSET = 30;
    public static final int OPTION_HOST_COUNT = 31;
    public static final int OPTION_SDK_SCAN_PARAMETER_A = 31;
    public static final int OPTION_SDK_SCAN_PARAMETER_B = 33;
    public static final int OPTION_SDK_SCAN_CHANNEL = 35;
    public static final int OPTION_SDK_MAX_RETRIES = 38;
    public static final int OPTION_SDK_BRIDGE_SETUP_A = 39;
    public static final int OPTION_SDK_BRIDGE_SETUP_B = 40;
    public static final int OPTION_SDK_SWEEP_REQUEST = 43;
    public static final int OPTION_SDK_SWEEP_PROGRESS = 44;
    public static final int OPTION_SDK_CONTINUOUS_SWEEP = 45;
    public static final int OPTION_SDK_LINK_QUALITY = 46;
    public static final int OPTION_SDK_SWEEP_PAUSED = 47;
    public static final int OPTION_SDK_BRIDGE_IDENTITY = 48;
    public static final int OPTION_SDK_BRIDGE_STATUS = 52;
    public static final int OPTION_COUNT = 53;

    /** Item ids of a unit ({@link #send}, {@link #read}, a of an item-changed message). */
    public static final int ITEM_AUDIO = 0;
    public static final int ITEM_CHARGE_MODE = 1;
    public static final int ITEM_FLASH_MODE = 2;
    public static final int ITEM_FLASH_POWER = 3;
    public static final int ITEM_FRIENDLY_NAME = 4;
    public static final int ITEM_GROUP = 5;
    public static final int ITEM_HEAD_STATUS = 6;
    public static final int ITEM_MOD_LAMP_POWER = 7;
    public static final int ITEM_MOD_LAMP_PERCENTAGE = 8;
    public static final int ITEM_MOD_LAMP_STATUS = 9;
    public static final int ITEM_PHOTOCELL = 10;
    public static final int ITEM_STANDBY = 11;
    public static final int ITEM_RADIO_STATUS = 12;
    public static final int ITEM_FLASH_COUNT = 13;
    public static final int ITEM_AUTO_OFF = 14;
    public static final int ITEM_BUFFERED_COUNT = 15;
    public static final int ITEM_TRIGGER = 15;
    public static final int ITEM_OLD_STANDBY = 16;
    public static final int ITEM_RADIO_INFO = 17;
    public static final int ITEM_SUMMARY = 18;
    public static final int ITEM_SCAN_UNIT = 19;
    public static final int ITEM_EEPROM_WRITE = 20;
    public static final int ITEM_ADDRESS = 21;
    public static final int ITEM_RESTART = 22;
    public static final int ITEM_COUNT = 23;

    /** Size in bytes of each buffered item (0-14). */
    public static final int ITEMSIZE_AUDIO = 1;
    public static final int ITEMSIZE_CHARGE_MODE = 1;
    public static final int ITEMSIZE_FLASH_MODE = 11;
    public static final int ITEMSIZE_FLASH_POWER = 3;
    public static final int ITEMSIZE_FRIENDLY_NAME = 16;
    public static final int ITEMSIZE_GROUP = 1;
    public static final int ITEMSIZE_HEAD_STATUS = 6;
    public static final int ITEMSIZE_MOD_LAMP_POWER = 2;
    public static final int ITEMSIZE_MOD_LAMP_PERCENTAGE = 1;
    public static final int ITEMSIZE_MOD_LAMP_STATUS = 2;
    public static final int ITEMSIZE_PHOTOCELL = 2;
    public static final int ITEMSIZE_STANDBY = 2;
    public static final int ITEMSIZE_RADIO_STATUS = 3;
    public static final int ITEMSIZE_FLASH_COUNT = 4;
    public static final int ITEMSIZE_AUTO_OFF = 3;

    /** Attribute indexes of a unit handle ({@link #set}, {@link #get}). */
    public static final int ATTR_ITEM_SUPPORTED = 0;
    public static final int ATTR_ADDRESS = 23;
    public static final int ATTR_FAMILY = 26;
    public static final int ATTR_PRODUCT_ID = 27;
    public static final int ATTR_RADIO_KIND = 28;
    public static final int ATTR_MIN_FLASH_POWER = 33;
    public static final int ATTR_MAX_FLASH_POWER = 34;
    public static final int ATTR_MIN_MOD_LAMP_POWER = 35;
    public static final int ATTR_MAX_MOD_LAMP_POWER = 36;
    public static final int ATTR_FIRMWARE_MAJOR = 37;
    public static final int ATTR_FIRMWARE_MINOR = 38;
    public static final int ATTR_STANDBY_CAPABLE = 39;
    public static final int ATTR_LINK_QUALITY = 40;
    public static final int ATTR_RADIO_ID = 43;
    public static final int ATTR_LINK_STATE = 44;
    public static final int ATTR_COUNT = 45;

    /** Values of {@link #ATTR_RADIO_KIND}. */
    public static final int RADIOKIND_SECOND_GENERATION = 0;
    public static final int RADIOKIND_CHANNEL_B = 1;
    public static final int RADIOKIND_FIRST_GENERATION = 2;

    /** Values of {@link #ATTR_LINK_STATE}. */
    public static final int LINKSTATE_NEW = 0;
    public static final int LINKSTATE_NO_FREE_RADIO_ID = 1;
    public static final int LINKSTATE_ADDRESS_PENDING = 2;
    public static final int LINKSTATE_ADDRESS_FAILED = 3;
    public static final int LINKSTATE_RESTART_PENDING = 4;
    public static final int LINKSTATE_RESTART_FAILED = 5;
    public static final int LINKSTATE_READY = 6;

    /** Kinds of {@link #addProduct} in this binding's numbering, and the field sizes. */
    public static final int PRODUCT_DESCRIPTOR = 0;
    public static final int PRODUCT_HOST_BYTES_A = 1;
    public static final int PRODUCT_COMMANDS = 2;
    public static final int PRODUCT_DEFAULT_NAME = 3;
    public static final int PRODUCT_BLE_NAME = 4;
    public static final int PRODUCT_SECOND_NAME = 5;
    public static final int PRODUCT_HOST_BYTES_B = 6;
    public static final int PRODUCT_DESCRIPTOR_SIZE = 40;
    public static final int PRODUCT_HOST_BYTES_A_SIZE = 2;
    public static final int PRODUCT_DEFAULT_NAME_SIZE = 16;
    public static final int PRODUCT_HOST_BYTES_B_SIZE = 4;

    /** Property ids of {@link #bridgeDeviceGet} and their sizes in bytes. */
    public static final int BRIDGEPROP_PRODUCT_ID = 0;
    public static final int BRIDGEPROP_CONNECTED = 1;
    public static final int BRIDGEPROP_MATCHED_PRODUCT = 2;
    public static final int BRIDGEPROP_NAME = 3;
    public static final int BRIDGEPROP_ADDRESS = 4;
    public static final int BRIDGEPROP_COUNT = 5;
    public static final int BRIDGEPROP_PRODUCT_ID_SIZE = 1;
    public static final int BRIDGEPROP_CONNECTED_SIZE = 1;
    public static final int BRIDGEPROP_MATCHED_PRODUCT_SIZE = 1;
    public static final int BRIDGEPROP_NAME_SIZE = 32;
    public static final int BRIDGEPROP_ADDRESS_SIZE = 8;

    /** Group argument a of {@link #trigger}. */
    public static final int TRIGGER_UNIT = 0;
    public static final int TRIGGER_GROUP_1 = 1;
    public static final int TRIGGER_GROUP_2 = 2;
    public static final int TRIGGER_GROUP_3 = 4;
    public static final int TRIGGER_GROUP_4 = 8;
    public static final int TRIGGER_ALL_GROUPS = 15;

    /**
     * A message from the SDK: type, subtype and four values.
     *
     * <ul>
     *   <li>(4, 9) {@link #isInitialised}: the SDK is initialised.
     *   <li>(4, 12) {@link #isScanning}: the selected bridge is set up and the SDK scans for
     *       units.
     *   <li>(6, 5, bridge, link) {@link #isBridgeAvailable}: a bridge is available; link {@link
     *       #LINKTYPE_USB} or {@link #LINKTYPE_BLE}.
     *   <li>(6, 0, unit, 0, 0, unit) {@link #isUnitFound}: a flash unit answered and was created.
     *   <li>(12, change, item, counter, 0, unit) {@link #isItemChanged}: item ({@code ITEM_*}) of
     *       a unit changed; change is one of {@link #REPORTED}, {@link #REQUESTED}, {@link
     *       #WRITE_ABANDONED}, {@link #WRITE_CONFIRMED} (the {@code ITEMCHANGE_*} codes).
     * </ul>
     */
    public record Message(int type, int subtype, long a, long b, long c, long d) {
        public static final int REPORTED = ITEMCHANGE_REPORTED;
        public static final int REQUESTED = ITEMCHANGE_REQUESTED;
        public static final int WRITE_ABANDONED = ITEMCHANGE_WRITE_ABANDONED;
        public static final int WRITE_CONFIRMED = ITEMCHANGE_WRITE_CONFIRMED;

        public boolean isInitialised() {
            return type == EVENT_INITIALISED_TYPE && subtype == EVENT_INITIALISED_SUBTYPE;
        }

        public boolean isScanning() {
            return type == EVENT_SCANNING_TYPE && subtype == EVENT_SCANNING_SUBTYPE;
        }

        public boolean isBridgeAvailable() {
            return type == EVENT_BRIDGE_AVAILABLE_TYPE && subtype == EVENT_BRIDGE_AVAILABLE_SUBTYPE;
        }

        public boolean isUnitFound() {
            return type == EVENT_UNIT_FOUND_TYPE && subtype == EVENT_UNIT_FOUND_SUBTYPE;
        }

        public boolean isItemChanged() {
            return type == EVENT_ITEM_CHANGED_TYPE;
        }
    }

    private final BlockingQueue<Message> messages = new LinkedBlockingQueue<>();
    private final long handle;

    /**
     * Loads the library named by the system property {@value #LIBRARY_PROPERTY}.
     *
     * @throws IllegalStateException when the property is not set, or as {@link
     *     #KorvaneSdk(Path)}
     */
    public KorvaneSdk() {
        this(libraryFromProperty());
    }

    /**
     * Loads the core library from the given file and creates an SDK instance.
     *
     * @throws IllegalStateException when the library file is missing or cannot be loaded (the
     *     message names the file looked for and how to name another), or when the SDK cannot be
     *     created
     */
    public KorvaneSdk(Path library) {
        loadLibrary(library.toAbsolutePath());
        handle = factoryApi();
        if (handle == 0) {
            throw new IllegalStateException("the SDK could not be created");
        }
    }

    private static void loadLibrary(Path file) {
        String howToName = "; give the core library file (libKorvaneSoftwareSdk.so) to new"
                + " KorvaneSdk(path) or name it with -D" + LIBRARY_PROPERTY + "=<file>";
        if (!Files.isRegularFile(file)) {
            throw new IllegalStateException("no core library at " + file + howToName);
        }
        try {
            System.load(file.toString());
        } catch (UnsatisfiedLinkError e) {
            throw new IllegalStateException("the core library " + file + " cannot be loaded ("
                    + e.getMessage() + ")" + howToName, e);
        }
    }

    private static Path libraryFromProperty() {
        String name = System.getProperty(LIBRARY_PROPERTY);
        if (name == null || name.isEmpty()) {
            throw new IllegalStateException("set " + LIBRARY_PROPERTY
                    + " to the core library file (-D" + LIBRARY_PROPERTY
                    + "=/opt/korvane/lib/libKorvaneSoftwareSdk.so, say)");
        }
        return Path.of(name);
    }

    /** The SDK handle: the first argument of the native methods that take the SDK. */
    public long handle() {
        return handle;
    }

    /** The next message, waiting up to the timeout; null when none arrived. */
    public Message pollMessage(long timeout, TimeUnit unit) throws InterruptedException {
        return messages.poll(timeout, unit);
    }

    /** The next message, waiting as long as it takes. */
    public Message takeMessage() throws InterruptedException {
        return messages.take();
    }

    // ---- Native methods of the core library ----

    /** Creates an SDK instance for this object; 0 when it cannot. Called by the constructor. */
    protected native long factoryApi();

    /** Does nothing and returns 0: an instance lives as long as the process. */
    public native int freeApi(long handle);

    /**
     * Stores a piece of a product record: {@link #PRODUCT_DESCRIPTOR} ({@link
     * #PRODUCT_DESCRIPTOR_SIZE} bytes), {@link #PRODUCT_HOST_BYTES_A}, {@link #PRODUCT_COMMANDS}
     * (the command codes of firmware version {@code key} = major * 256 + minor, appended),
     * {@link #PRODUCT_DEFAULT_NAME} ({@link #PRODUCT_DEFAULT_NAME_SIZE} bytes), {@link
     * #PRODUCT_BLE_NAME} (the advertised Bluetooth LE name prefix of a bridge model), {@link
     * #PRODUCT_SECOND_NAME}, {@link #PRODUCT_HOST_BYTES_B}.
     */
    public native void addProduct(long handle, int productId, int kind, int length, byte[] data,
            int key);

    /**
     * Sets option {@code index} ({@code OPTION_*}) of the SDK handle, or attribute {@code index}
     * ({@code ATTR_*}) of a unit.
     */
    public native void set(long handle, long index, byte value);

    /**
     * An option byte ({@code OPTION_*}) of the SDK handle, or an attribute byte ({@code ATTR_*})
     * of a unit, as an int from 0 to
     * 255 (Java's byte would show values from 128 up as negative); 0 for an unknown handle or
     * index.
     */
    public native int get(long handle, long index);

    /**
     * Requests a new value of a unit's item ({@code ITEM_*}, sizes {@code ITEMSIZE_*}, layouts in
     * the class description) and queues its write. Fewer bytes than the item's size change only
     * the start of the value; the rest stays as the unit last reported it, and the result is
     * {@link #STATUS_OK} (the C binding's send answers {@link #STATUS_SIZE_DIFFERS} there).
     */
    public native int send(long unit, long item, int length, byte[] data);

    /**
     * Copies an item's value into {@code out}: the requested value while a write is pending,
     * else the reported one ({@link #STATUS_NO_VALUE_REPORTED} when the unit never reported it).
     */
    public native int read(long unit, long item, long length, byte[] out);

    /**
     * Triggers group {@code a} ({@link #TRIGGER_GROUP_1} to {@link #TRIGGER_GROUP_4}, any other
     * nonzero value all groups), or with {@link #TRIGGER_UNIT} the unit {@code handle} alone.
     * The values are not bit flags: {@code TRIGGER_GROUP_1 | TRIGGER_GROUP_2} names no single
     * group and fires all groups.
     */
    public native void trigger(long handle, int a, int b);

    /**
     * Copies a bridge property ({@code BRIDGEPROP_*}, sizes {@code BRIDGEPROP_*_SIZE}, values in
     * the class description) into {@code out} during the call: the smaller of {@code length}
     * and the property's size, from index 0. Results: {@link #STATUS_OK}, {@link
     * #STATUS_SIZE_DIFFERS} when {@code length} is not the property's size, {@link
     * #STATUS_NULL_HANDLE} for a null or unknown bridge, {@link #STATUS_UNSUPPORTED} for another
     * id.
     */
    public native int bridgeDeviceGet(long bridge, int id, int length, byte[] out);

    /** Queues a task on the SDK's command queue; returns 0. */
    public native int sdkEnqueueRxTxTask(long handle, int type, int subtype, long a, long b,
            long c, long d);

    /** Runs a task through the core handler on this thread (4, 6 starts the SDK); returns 0. */
    public native int sdkExecuteCoreTask(long handle, int type, int subtype, long a, long b,
            long c, long d);

    /** Runs a task through the radio task handler on this thread; returns 0. */
    public native int sdkExecuteRxTxTask(long handle, int type, int subtype, long a, long b,
            long c, long d);

    /** Runs a task through the UI handler, which drops it; returns 0. */
    public native int sdkExecuteUiTask(long handle, int type, int subtype, long a, long b,
            long c, long d);

    // ---- Callbacks from the core library ----

    /** Receives every message of the SDK, on the thread that posts it, and queues it. */
    protected void appEnqueueUiTask(int type, int subtype, long a, long b, long c, long d) {
        messages.add(new Message(type, subtype, a, b, c, d));
    }

    /** Looked up by the SDK and never called. */
    protected void appEnqueueCoreTask(int type, int subtype, long a, long b, long c, long d) {}

    /** Looked up by the SDK and never called. */
    protected void appExecuteCoreTask(int type, int subtype, long a, long b, long c, long d) {}

    /** Looked up by the SDK and never called. */
    protected void appExecuteRxTxTask(int type, int subtype, long a, long b, long c, long d) {}

    /** Looked up by the SDK and never called. */
    protected void appExecuteUiTask(int type, int subtype, long a, long b, long c, long d) {}
}

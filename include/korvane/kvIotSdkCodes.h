/* Named codes of the KorvaneSoftwareSdk host interface: every number a host passes to the SDK
 * or receives from it. Included by kvIotSdk.h; the SDK's own code takes its values from here,
 * and the Java class com.korvane.software.KorvaneSdk offers the same names without the KV_
 * prefix (KV_STATUS_OK is KorvaneSdk.STATUS_OK).
 *
 * Every value below is a plain decimal literal. */
#ifndef KORVANE_KVIOTSDKCODES_H
#define KORVANE_KVIOTSDKCODES_H

/* ---- Results (SdkStatus) ------------------------------------------------------------------
 * Returned as int32_t by kvIotSdk_send, kvIotSdk_read and the execute exports, and as int by
 * the Java binding's send, read and bridgeDeviceGet. */
enum kvIotSdk_Status {
    KV_STATUS_OK = 0,
    KV_STATUS_SIZE_DIFFERS_PROPERTY = 1, /* a value store of named properties: size differs */
    KV_STATUS_SIZE_DIFFERS = 2,          /* the length given differs from the item's size */
    KV_STATUS_NULL_HANDLE = 3,           /* null or unknown handle */
    KV_STATUS_UNSUPPORTED = 4,           /* task type, item, index or channel not taken */
    KV_STATUS_ITEM_NOT_SUPPORTED = 6,    /* the unit does not support the item */
    KV_STATUS_TRANSPORT_NOT_OPEN = 7,
    KV_STATUS_NO_VALUE_REPORTED = 8, /* read: the unit never reported the item */
    KV_STATUS_WRITE_FAILED = 9,      /* a transport write failed */
    KV_STATUS_NO_FREE_RADIO_ID = 10
};

/* ---- Task types (TaskType): the type of a task and of a host message ---------------------- */
enum kvIotSdk_TaskType {
    KV_TASKTYPE_RECEIVE = 0,  /* SDK internal */
    KV_TASKTYPE_UPDATE = 1,   /* SDK internal */
    KV_TASKTYPE_WRITE = 2,    /* SDK internal */
    KV_TASKTYPE_VALIDATE = 3, /* SDK internal */
    KV_TASKTYPE_INIT = 4,     /* subtype: KV_INITSTEP_* */
    KV_TASKTYPE_INSERT = 6,   /* subtype: KV_INSERTKIND_* */
    KV_TASKTYPE_SCAN = 7,     /* subtype: KV_SCANSTEP_* */
    KV_TASKTYPE_STATUS = 8,   /* subtype: KV_STATUSKIND_* */
    KV_TASKTYPE_TRIGGER = 9,
    KV_TASKTYPE_ITEM_CHANGED = 12 /* only the type of the item-changed host message */
};

/* Subtypes of KV_TASKTYPE_INIT (InitStep).
 * Which task finds which bridges (each found bridge comes as a bridge-available message):
 *   KV_INITSTEP_CONNECT_USB_BRIDGE finds the USB bridge only (KV_LINKTYPE_USB), with no pause
 *       of its own. It never finds a BLE bridge.
 *   KV_INITSTEP_RESTART_SCAN is the only task that finds BLE bridges. It drops the selected
 *       bridge and empties the SDK's queues, connects the USB bridge again (KV_LINKTYPE_USB),
 *       then has the BLE bridge library start its discovery: every bridge whose advertised
 *       name begins with a registered product BLE name (Java: PRODUCT_BLE_NAME) comes as
 *       KV_LINKTYPE_BLE, once per bridge address until the next restart, which reports it
 *       again under a new handle. Discovery runs until a BLE bridge is selected, the next
 *       restart or the release. Without a loaded BLE library only the USB part runs.
 * How long a BLE search takes: the restart holds the worker for the bridge library's two
 * settle pauses of 500 ms (so the USB bridge's message, too, comes about 1 s after the task),
 * and a BLE bridge comes with the first advertisement the platform hears after them: the
 * simulated studio's bridges advertise every 100 ms, and their message comes 1.0-1.1 s after
 * the task (1.1-1.2 s over BlueZ); a real bridge's comes 1 s plus the wait for its next
 * advertisement. The demo host starts the SDK, waits for the initialised message, queues
 * KV_INITSTEP_RESTART_SCAN alone (it connects the USB bridge as well), takes bridge-available
 * messages until the first BLE bridge or for at most 10 s, then selects one bridge
 * (KV_TASKTYPE_SCAN, KV_SCANSTEP_SELECT_BRIDGE). */
enum kvIotSdk_InitStep {
    KV_INITSTEP_START = 6,               /* executeCoreTask: start the SDK */
    KV_INITSTEP_CONNECT_USB_BRIDGE = 7,  /* enqueueRxTxTask: open the USB bridge */
    KV_INITSTEP_RESTART_SCAN = 11,       /* enqueueRxTxTask: restart, BLE discovery included */
    KV_INITSTEP_UNIT_FIRST_CONTACT = 13, /* SDK internal */
    KV_INITSTEP_DISCONNECT_BRIDGE = 14
};

/* Subtypes of KV_TASKTYPE_INSERT (InsertKind); 2-4 pass between the SDK and a BLE library. */
enum kvIotSdk_InsertKind {
    KV_INSERTKIND_UNIT_FOUND = 0,
    KV_INSERTKIND_BRIDGE_FOUND = 2,
    KV_INSERTKIND_BRIDGE_REGISTERED = 3,
    KV_INSERTKIND_SET_HOST_ID = 4,
    KV_INSERTKIND_BRIDGE_AVAILABLE = 5
};

/* Subtypes of KV_TASKTYPE_SCAN (ScanStep). The host sends only KV_SCANSTEP_SELECT_BRIDGE with
 * c = the bridge handle; 1-4 are the BLE connection steps, 5-8 the SDK's periodic broadcasts. */
enum kvIotSdk_ScanStep {
    KV_SCANSTEP_SELECT_BRIDGE = 0,
    KV_SCANSTEP_CONNECT_REQUEST = 1,
    KV_SCANSTEP_DEVICE_READY = 2,
    KV_SCANSTEP_DISCOVERY_DONE = 3,
    KV_SCANSTEP_BRIDGE_CONNECTED = 4,
    KV_SCANSTEP_BROADCAST_STATUS = 5,
    KV_SCANSTEP_BROADCAST_STATUS_AND_REWRITE = 6,
    KV_SCANSTEP_FIRST_SCAN_BROADCAST = 7,
    KV_SCANSTEP_SECOND_SCAN_BROADCAST = 8
};

/* Subtypes of KV_TASKTYPE_STATUS (StatusKind). */
enum kvIotSdk_StatusKind {
    KV_STATUSKIND_POLL_STATUS = 1, /* executeCoreTask: poll the selected bridge's status */
    KV_STATUSKIND_BRIDGE_STATUS = 2
};

/* ---- Host messages (HostEvent) -------------------------------------------------------------
 * A message is (type, subtype, a, b, c, d):
 *   initialised       (KV_EVENT_INITIALISED_TYPE, KV_EVENT_INITIALISED_SUBTYPE, 0, 0, 0, 0)
 *   scanning          (KV_EVENT_SCANNING_TYPE, KV_EVENT_SCANNING_SUBTYPE, 0, 0, 0, 0): the
 *                     selected bridge is set up and the SDK scans for units
 *   bridge available  (KV_EVENT_BRIDGE_AVAILABLE_TYPE, KV_EVENT_BRIDGE_AVAILABLE_SUBTYPE,
 *                     a = bridge handle, b = link type KV_LINKTYPE_*, 0, 0)
 *   unit found        (KV_EVENT_UNIT_FOUND_TYPE, KV_EVENT_UNIT_FOUND_SUBTYPE,
 *                     a = unit handle, 0, 0, d = unit handle)
 *   item changed      (KV_EVENT_ITEM_CHANGED_TYPE, subtype = change kind KV_ITEMCHANGE_*,
 *                     a = item id KV_ITEM_*, b = the unit's change counter, 0, d = unit handle)
 * The change counter counts a unit's item-changed messages: 1 for the first, wrapping from
 * 2147483646 to 0. */
enum kvIotSdk_HostEvent {
    KV_EVENT_INITIALISED_TYPE = 4,
    KV_EVENT_INITIALISED_SUBTYPE = 9,
    KV_EVENT_SCANNING_TYPE = 4,
    KV_EVENT_SCANNING_SUBTYPE = 12,
    KV_EVENT_BRIDGE_AVAILABLE_TYPE = 6,
    KV_EVENT_BRIDGE_AVAILABLE_SUBTYPE = 5,
    KV_EVENT_UNIT_FOUND_TYPE = 6,
    KV_EVENT_UNIT_FOUND_SUBTYPE = 0,
    KV_EVENT_ITEM_CHANGED_TYPE = 12
};

/* Change kinds, the subtype of an item-changed message (ItemChange). */
enum kvIotSdk_ItemChange {
    KV_ITEMCHANGE_REPORTED = 0,        /* the value the unit reported changed */
    KV_ITEMCHANGE_REQUESTED = 1,       /* the value the host requested changed */
    KV_ITEMCHANGE_WRITE_ABANDONED = 2, /* not confirmed within KV_OPTION_SDK_MAX_RETRIES */
    KV_ITEMCHANGE_WRITE_CONFIRMED = 3  /* the unit reported the requested value */
};

/* Link types of a bridge (b of the bridge-available message). */
enum kvIotSdk_LinkType { KV_LINKTYPE_USB = 0, KV_LINKTYPE_BLE = 1 };

/* ---- Options of the SDK handle (ModuleOption): kvIotSdk_get/kvIotSdk_set on the SDK handle -
 * 0-30 are the radio protocol's code bytes: the host sets every one of them before it starts
 * the SDK (option i of 0-22 is the command code of item i). 31-52 are the SDK's own settings
 * and state; an index of KV_OPTION_COUNT or more is ignored by set and reads 0. */
enum kvIotSdk_Option {
    KV_OPTION_CMD_AUDIO = 0,
    KV_OPTION_CMD_CHARGE_MODE = 1,
    KV_OPTION_CMD_FLASH_MODE = 2,
    KV_OPTION_CMD_FLASH_FSTOP = 3,
    KV_OPTION_CMD_FRIENDLY_NAME = 4,
    KV_OPTION_CMD_GROUP = 5,
    KV_OPTION_CMD_HEAD_STATUS = 6,
    KV_OPTION_CMD_MOD_FSTOP = 7,
    KV_OPTION_CMD_MOD_PERCENTAGE = 8,
    KV_OPTION_CMD_MOD_STATUS = 9,
    KV_OPTION_CMD_CELL_STATUS = 10,
    KV_OPTION_CMD_PWR_CTRL = 11,
    KV_OPTION_CMD_TARVEX_STATUS = 12,
    KV_OPTION_CMD_FLASH_COUNT = 13,
    KV_OPTION_CMD_AUTOOFF_STATUS = 14,
    KV_OPTION_CMD_TRIG = 15,
    KV_OPTION_CMD_OLD_UNIT_STANDBY = 16,
    KV_OPTION_CMD_RADIO_INFO = 17,
    KV_OPTION_CMD_UNIT_INFO = 18,
    KV_OPTION_CMD_SCAN_UNIT = 19,
    KV_OPTION_CMD_WRITE_EEPROM = 20,
    KV_OPTION_ADDRESS_CODE = 21, /* code place of item 21 (address) */
    KV_OPTION_RESTART_CODE = 22, /* code place of item 22 (restart) */
    KV_OPTION_CMD_PADDING = 23,
    KV_OPTION_CMD_FILLER = 24,
    KV_OPTION_CMD_WRITE = 25,
    KV_OPTION_DIRECTION_TO_ALL_UNITS = 26,   /* set again by the SDK when a bridge is selected */
    KV_OPTION_DIRECTION_TO_SINGLE_UNIT = 27, /* likewise */
    KV_OPTION_EXTRA_ENCRYPTION = 28,
    KV_OPTION_CMD_FRIENDLY_NAME_PARAM = 29,
    KV_OPTION_CMD_FRIENDLY_NAME_OFFSET = 30,
    KV_OPTION_HOST_COUNT = 31, /* options 0 to 30 are the host's */
    KV_OPTION_SDK_SCAN_PARAMETER_A = 31,
    KV_OPTION_SDK_SCAN_PARAMETER_B = 33,
    KV_OPTION_SDK_SCAN_CHANNEL = 35, /* radio channel index 0-19, used when a bridge connects */
    KV_OPTION_SDK_MAX_RETRIES = 38,  /* resends of a write before it is abandoned; 12 */
    KV_OPTION_SDK_BRIDGE_SETUP_A = 39,
    KV_OPTION_SDK_BRIDGE_SETUP_B = 40,
    KV_OPTION_SDK_SWEEP_REQUEST = 43,    /* a changed value starts one sweep of the units */
    KV_OPTION_SDK_SWEEP_PROGRESS = 44,   /* read: progress of a sweep in percent */
    KV_OPTION_SDK_CONTINUOUS_SWEEP = 45, /* 1 (default): sweep the units continuously */
    KV_OPTION_SDK_LINK_QUALITY = 46,     /* read: the bridge link's quality in percent */
    KV_OPTION_SDK_SWEEP_PAUSED = 47,     /* nonzero pauses the sweep */
    KV_OPTION_SDK_BRIDGE_IDENTITY = 48,  /* read: four bytes, 48-51 */
    KV_OPTION_SDK_BRIDGE_STATUS = 52,    /* read: the bridge status byte */
    KV_OPTION_COUNT = 53
};

/* ---- Items of a unit (UnitItem): the item ids of send, read and item-changed messages -----
 * kvIotSdk_send and kvIotSdk_read take the buffered items 0-14, each of the fixed size
 * KV_ITEMSIZE_* below. An item id is also the option index of the item's command code. */
enum kvIotSdk_Item {
    KV_ITEM_AUDIO = 0,
    KV_ITEM_CHARGE_MODE = 1,
    KV_ITEM_FLASH_MODE = 2,
    KV_ITEM_FLASH_POWER = 3, /* tenths of an f-stop */
    KV_ITEM_FRIENDLY_NAME = 4,
    KV_ITEM_GROUP = 5,
    KV_ITEM_HEAD_STATUS = 6,
    KV_ITEM_MOD_LAMP_POWER = 7,
    KV_ITEM_MOD_LAMP_PERCENTAGE = 8,
    KV_ITEM_MOD_LAMP_STATUS = 9,
    KV_ITEM_PHOTOCELL = 10,
    KV_ITEM_STANDBY = 11,
    KV_ITEM_RADIO_STATUS = 12,
    KV_ITEM_FLASH_COUNT = 13,
    KV_ITEM_AUTO_OFF = 14,
    KV_ITEM_BUFFERED_COUNT = 15, /* items 0 to 14 hold values */
    KV_ITEM_TRIGGER = 15,
    KV_ITEM_OLD_STANDBY = 16,
    KV_ITEM_RADIO_INFO = 17,
    KV_ITEM_SUMMARY = 18,
    KV_ITEM_SCAN_UNIT = 19,
    KV_ITEM_EEPROM_WRITE = 20,
    KV_ITEM_ADDRESS = 21,
    KV_ITEM_RESTART = 22,
    KV_ITEM_COUNT = 23
};

/* Size in bytes of each buffered item's value. */
enum kvIotSdk_ItemSize {
    KV_ITEMSIZE_AUDIO = 1,
    KV_ITEMSIZE_CHARGE_MODE = 1,
    KV_ITEMSIZE_FLASH_MODE = 11,
    KV_ITEMSIZE_FLASH_POWER = 3,
    KV_ITEMSIZE_FRIENDLY_NAME = 16,
    KV_ITEMSIZE_GROUP = 1,
    KV_ITEMSIZE_HEAD_STATUS = 6,
    KV_ITEMSIZE_MOD_LAMP_POWER = 2,
    KV_ITEMSIZE_MOD_LAMP_PERCENTAGE = 1,
    KV_ITEMSIZE_MOD_LAMP_STATUS = 2,
    KV_ITEMSIZE_PHOTOCELL = 2,
    KV_ITEMSIZE_STANDBY = 2,
    KV_ITEMSIZE_RADIO_STATUS = 3,
    KV_ITEMSIZE_FLASH_COUNT = 4,
    KV_ITEMSIZE_AUTO_OFF = 3
};

/* ---- Item values: the bytes of each buffered item, byte 0 first -------------------------
 * What send takes and read gives, in C and in Java (KorvaneSdk carries the same table). Powers
 * are in tenths of an f-stop; bits and bytes not named are kept as the unit reports them.
 *   KV_ITEM_AUDIO (1 byte): [0] bit 0 = sound on.
 *   KV_ITEM_CHARGE_MODE (1 byte): [0] the charge mode; bits 0-1 not both 0 = on.
 *   KV_ITEM_FLASH_MODE (11 bytes): [0] the flash mode, 0-7; [1] a second setting, 0-7, which
 *       is also the outlet distribution of a two-outlet unit (1, or 2; 0 counts as 2);
 *       [2]-[5] the parameters of flash mode 1; [6]-[7] of mode 2; [8]-[10] of mode 3.
 *   KV_ITEM_FLASH_POWER (3 bytes): [0] the flash power (on a two-outlet unit both outlets'
 *       total); [1] outlet A's power; [2] outlet B's power. A unit of family 5 (KV_ATTR_FAMILY)
 *       with both outlets on (head status 3) takes the outlet powers [1] and [2], every other
 *       unit the power [0].
 *   KV_ITEM_FRIENDLY_NAME (16 bytes): the name's text, zero-filled at the end.
 *   KV_ITEM_GROUP (1 byte): [0] the group, 1-4.
 *   KV_ITEM_HEAD_STATUS (6 bytes): [0] and [1] the head and outlet state: 1 outlet A on, 2
 *       outlet B on, 3 both on; [2]-[5] further status bytes as reported.
 *   KV_ITEM_MOD_LAMP_POWER (2 bytes): [0] and [1] the two modelling lamp powers.
 *   KV_ITEM_MOD_LAMP_PERCENTAGE (1 byte): [0] the modelling lamp's power in percent.
 *   KV_ITEM_MOD_LAMP_STATUS (2 bytes): [0] the lamp status, bit 0 = lamp on; [1] a second
 *       status byte, sent with the first (0: the one the unit last reported).
 *   KV_ITEM_PHOTOCELL (2 bytes): [0] 1 = photocell on; [1] 1 = its second mode (with [0] 1).
 *   KV_ITEM_STANDBY (2 bytes): [0] bit 0 = standby on; [1] a second standby byte as reported.
 *   KV_ITEM_RADIO_STATUS (3 bytes): [0] and [1] 0; [2] 1 = the radio status flag set, 0 =
 *       clear.
 *   KV_ITEM_FLASH_COUNT (4 bytes): read only; the count in four base-100 digits, the lowest
 *       first: [0] + 100 * [1] + 10000 * [2] + 1000000 * [3].
 *   KV_ITEM_AUTO_OFF (3 bytes): [0] bit 0 = auto-off on; [1] and [2] 0. */

/* ---- Attributes of a unit (UnitAttribute): kvIotSdk_get/kvIotSdk_set on a unit handle -----
 * One byte each; an index of KV_ATTR_COUNT or more is ignored by set and reads 0. */
enum kvIotSdk_UnitAttribute {
    KV_ATTR_ITEM_SUPPORTED = 0, /* 0-22: nonzero when the unit supports item (index) */
    KV_ATTR_ADDRESS = 23,       /* three bytes, 23-25: the unit's radio address */
    KV_ATTR_FAMILY = 26,
    KV_ATTR_PRODUCT_ID = 27,
    KV_ATTR_RADIO_KIND = 28,      /* KV_RADIOKIND_* */
    KV_ATTR_MIN_FLASH_POWER = 33, /* tenths of an f-stop */
    KV_ATTR_MAX_FLASH_POWER = 34, /* tenths of an f-stop */
    KV_ATTR_MIN_MOD_LAMP_POWER = 35,
    KV_ATTR_MAX_MOD_LAMP_POWER = 36,
    KV_ATTR_FIRMWARE_MAJOR = 37,
    KV_ATTR_FIRMWARE_MINOR = 38,
    KV_ATTR_STANDBY_CAPABLE = 39,
    KV_ATTR_LINK_QUALITY = 40, /* percentage of answered exchanges, 0-100 */
    KV_ATTR_RADIO_ID = 43,
    KV_ATTR_LINK_STATE = 44, /* KV_LINKSTATE_* */
    KV_ATTR_COUNT = 45
};

/* Values of KV_ATTR_RADIO_KIND (and of product descriptor byte 28). */
enum kvIotSdk_RadioKind {
    KV_RADIOKIND_SECOND_GENERATION = 0,
    KV_RADIOKIND_CHANNEL_B = 1,
    KV_RADIOKIND_FIRST_GENERATION = 2
};

/* Values of KV_ATTR_LINK_STATE. */
enum kvIotSdk_LinkState {
    KV_LINKSTATE_NEW = 0,
    KV_LINKSTATE_NO_FREE_RADIO_ID = 1,
    KV_LINKSTATE_ADDRESS_PENDING = 2,
    KV_LINKSTATE_ADDRESS_FAILED = 3,
    KV_LINKSTATE_RESTART_PENDING = 4,
    KV_LINKSTATE_RESTART_FAILED = 5,
    KV_LINKSTATE_READY = 6
};

/* ---- Product records (ProductKind): the kind of kvIotSdk_addProduct ------------------------
 * The descriptor's byte i has the meaning of unit attribute i; the SDK reads bytes 26, 28,
 * 33-36 and 39. The commands kind appends command codes (bytes of options 0-22) to the list
 * of firmware version key = major * 256 + minor.
 * The Java binding's addProduct numbers its kinds differently from 4 on: KV_JAVA_PRODUCT_*
 * (KorvaneSdk.PRODUCT_BLE_NAME and so on); the C binding has no name kinds. */
enum kvIotSdk_ProductKind {
    KV_PRODUCT_DESCRIPTOR = 0,
    KV_PRODUCT_HOST_BYTES_A = 1,
    KV_PRODUCT_COMMANDS = 2,
    KV_PRODUCT_DEFAULT_NAME = 3,
    KV_PRODUCT_HOST_BYTES_B = 4,      /* C numbering */
    KV_JAVA_PRODUCT_BLE_NAME = 4,     /* prefix of a bridge model's advertised BLE name */
    KV_JAVA_PRODUCT_SECOND_NAME = 5,  /* stored for the host */
    KV_JAVA_PRODUCT_HOST_BYTES_B = 6, /* Java numbering of KV_PRODUCT_HOST_BYTES_B */
    KV_PRODUCT_DESCRIPTOR_SIZE = 40,
    KV_PRODUCT_HOST_BYTES_A_SIZE = 2,
    KV_PRODUCT_DEFAULT_NAME_SIZE = 16,
    KV_PRODUCT_HOST_BYTES_B_SIZE = 4
};

/* ---- Bridge properties: the id of the Java binding's bridgeDeviceGet ----------------------
 * Their values (the address least significant byte first, the name's zero padding): "Bridge
 * properties" in kvIotSdk.h. */
enum kvIotSdk_BridgeProperty {
    KV_BRIDGEPROP_PRODUCT_ID = 0,
    KV_BRIDGEPROP_CONNECTED = 1,
    KV_BRIDGEPROP_MATCHED_PRODUCT = 2,
    KV_BRIDGEPROP_NAME = 3,
    KV_BRIDGEPROP_ADDRESS = 4,
    KV_BRIDGEPROP_COUNT = 5,
    KV_BRIDGEPROP_PRODUCT_ID_SIZE = 1,
    KV_BRIDGEPROP_CONNECTED_SIZE = 1,
    KV_BRIDGEPROP_MATCHED_PRODUCT_SIZE = 1,
    KV_BRIDGEPROP_NAME_SIZE = 32,
    KV_BRIDGEPROP_ADDRESS_SIZE = 8
};

/* ---- Triggers: the group argument a of kvIotSdk_trigger -----------------------------------
 * One group, or any other nonzero value for all groups; 0 triggers the unit given as the
 * handle alone. The values are not bit flags: a combination such as KV_TRIGGER_GROUP_1 |
 * KV_TRIGGER_GROUP_2 names no single group and fires all groups. */
enum kvIotSdk_Trigger {
    KV_TRIGGER_UNIT = 0,
    KV_TRIGGER_GROUP_1 = 1,
    KV_TRIGGER_GROUP_2 = 2,
    KV_TRIGGER_GROUP_3 = 4,
    KV_TRIGGER_GROUP_4 = 8,
    KV_TRIGGER_ALL_GROUPS = 15
};

#endif

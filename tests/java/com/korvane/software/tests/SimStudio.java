package com.korvane.software.tests;

/**
 * A view into the simulated studio that the SDK under test drives (its bridges and flash
 * units), through a small test library named by the system property korvane.test.simSupport.
 * Addresses are the three address bytes as one number, first byte highest.
 */
final class SimStudio {
    static {
        System.load(System.getProperty("korvane.test.simSupport"));
    }

    private SimStudio() {}

    /**
     * With the system property korvane.test.bluez set to true: serves this studio's BLE bridges
     * as org.bluez on the bus of DBUS_SYSTEM_BUS_ADDRESS (the tests' private bus), from this
     * process, so that the BlueZ platform layer reaches the bridges this class looks into.
     * Called before the SDK starts.
     */
    static void serveBluezWhenAsked() {
        if (Boolean.getBoolean("korvane.test.bluez") && !serveBluez()) {
            throw new AssertionError("the studio's BlueZ face did not start");
        }
    }

    private static native boolean serveBluez();

    static native void clearRecords();

    static native int outputReportCount();

    /** An output report as the SDK wrote it to the bridge; null for an index past the end. */
    static native byte[] outputReport(int index);

    /** Flashes fired by the unit since the studio started; -1 for an unknown address. */
    static native int unitFlashes(int address);

    /** The unit's value of an item (0-14) in the host's layout; null when unknown. */
    static native byte[] unitValue(int address, int item);

    static native boolean setUnitRefuses(int address, int item, boolean refuse);

    /** Brings a BLE bridge (by Bluetooth address) into or out of reach; false when unknown. */
    static native boolean setBleBridgeInReach(long address, boolean inReach);

    /**
     * Sets a fault of a BLE bridge: kind 0 lookups find no device, 1 no notify characteristic,
     * 2 writes fail from the value-th on (0 never), 3 failing writes raise an error, 4 descriptor
     * writes (0 succeed, 1 fail, 2 raise an error), 5 GATT lookup delay in ms, 6 time in ms an
     * operation takes to fail out of reach.
     */
    static native boolean setBleFailure(long address, int kind, int value);

    /** GATT writes so far, failed ones included (cleared by clearRecords). */
    static native int gattWriteCount();

    /** The bytes of a GATT write (a CCCD write: its two value bytes); null past the end. */
    static native byte[] gattWrite(int index);

    /** 0 value write without response, 1 with response, 2 CCCD write; -1 past the end. */
    static native int gattWriteKind(int index);

    /** The Bluetooth address of the bridge written to; -1 past the end. */
    static native long gattWriteAddress(int index);
}

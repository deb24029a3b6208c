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

    static native void clearRecords();

    static native int outputReportCount();

    /** An output report as the SDK wrote it to the bridge; null for an index past the end. */
    static native byte[] outputReport(int index);

    /** Flashes fired by the unit since the studio started; -1 for an unknown address. */
    static native int unitFlashes(int address);

    /** The unit's value of an item (0-14) in the host's layout; null when unknown. */
    static native byte[] unitValue(int address, int item);

    static native boolean setUnitRefuses(int address, int item, boolean refuse);
}

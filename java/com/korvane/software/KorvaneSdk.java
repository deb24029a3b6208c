package com.korvane.software;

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
 * <p>Status results: 0 success, 2 size differs (or a Java array that does not hold the bytes
 * to copy, with its exception thrown), 3 null or unknown handle, 4 unsupported type or index,
 * 6 item not supported by the unit, 8 no value reported yet.
 *
 * <p>An array argument that is null, a negative length, or an array shorter than the bytes to
 * copy throws {@link NullPointerException} or {@link ArrayIndexOutOfBoundsException} from the
 * native method, and nothing is stored, queued or sent.
 */
public class KorvaneSdk {

    /** System property naming the core library file, used by {@link #KorvaneSdk()}. */
    public static final String LIBRARY_PROPERTY = "korvane.sdk.library";

    /**
     * A message from the SDK: type, subtype and four values.
     *
     * <ul>
     *   <li>(4, 9): the SDK is initialised.
     *   <li>(4, 12): the selected bridge is set up and the SDK scans for units.
     *   <li>(6, 5, bridge, link): a bridge is available; link 0 USB, 1 Bluetooth LE.
     *   <li>(6, 0, unit, 0, 0, unit): a flash unit answered and was created.
     *   <li>(12, change, item, counter, 0, unit): an item of a unit changed; change is one of
     *       {@link #REPORTED}, {@link #REQUESTED}, {@link #WRITE_ABANDONED}, {@link
     *       #WRITE_CONFIRMED}.
     * </ul>
     */
    public record Message(int type, int subtype, long a, long b, long c, long d) {
        public static final int REPORTED = 0;
        public static final int REQUESTED = 1;
        public static final int WRITE_ABANDONED = 2;
        public static final int WRITE_CONFIRMED = 3;

        public boolean isInitialised() {
            return type == 4 && subtype == 9;
        }

        public boolean isScanning() {
            return type == 4 && subtype == 12;
        }

        public boolean isBridgeAvailable() {
            return type == 6 && subtype == 5;
        }

        public boolean isUnitFound() {
            return type == 6 && subtype == 0;
        }

        public boolean isItemChanged() {
            return type == 12;
        }
    }

    private final BlockingQueue<Message> messages = new LinkedBlockingQueue<>();
    private final long handle;

    /** Loads the library named by the system property {@value #LIBRARY_PROPERTY}. */
    public KorvaneSdk() {
        this(libraryFromProperty());
    }

    /**
     * Loads the core library from the given file and creates an SDK instance.
     *
     * @throws IllegalStateException when the SDK cannot be created
     */
    public KorvaneSdk(Path library) {
        System.load(library.toAbsolutePath().toString());
        handle = factoryApi();
        if (handle == 0) {
            throw new IllegalStateException("the SDK could not be created");
        }
    }

    private static Path libraryFromProperty() {
        String name = System.getProperty(LIBRARY_PROPERTY);
        if (name == null || name.isEmpty()) {
            throw new IllegalStateException(
                    "set " + LIBRARY_PROPERTY + " to the core library file");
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
     * Stores a piece of a product record: kind 0 descriptor (40 bytes), 1 two host bytes, 2 the
     * command codes of firmware version {@code key} (appended), 3 default name (16 bytes), 4 the
     * advertised Bluetooth LE name prefix, 5 a second name, 6 four host bytes.
     */
    public native void addProduct(long handle, int productId, int kind, int length, byte[] data,
            int key);

    /** Sets option {@code index} of the SDK handle, or attribute {@code index} of a unit. */
    public native void set(long handle, long index, byte value);

    /**
     * An option byte of the SDK handle, or an attribute byte of a unit, as an int from 0 to
     * 255 (Java's byte would show values from 128 up as negative); 0 for an unknown handle or
     * index.
     */
    public native int get(long handle, long index);

    /**
     * Requests a new value of a unit's item and queues its write. Fewer bytes than the item's
     * size change only the start of the value; the rest stays as the unit last reported it.
     */
    public native int send(long unit, long item, int length, byte[] data);

    /**
     * Copies an item's value into {@code out}: the requested value while a write is pending,
     * else the reported one (status 8 when the unit never reported it).
     */
    public native int read(long unit, long item, long length, byte[] out);

    /** Triggers group mask {@code a}, or with {@code a} 0 the unit {@code handle} alone. */
    public native void trigger(long handle, int a, int b);

    /**
     * Copies a bridge property into {@code out}: 0 product, 1 connected, 2 matched product, 3
     * name (32 bytes), 4 address (8 bytes).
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

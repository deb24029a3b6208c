package com.korvane.software.tests;

import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;
import static com.korvane.software.tests.TestRunner.expectThrows;

import com.korvane.software.KorvaneSdk;
import com.korvane.software.KorvaneSdk.Message;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Predicate;

/**
 * The Java binding driven from Java in a real JVM. Needs the system properties
 * korvane.sdk.library (the core library), korvane.test.fixture.noUiCallback and
 * korvane.test.fixture.uiCallbackOnly (jars of the two stripped host classes).
 */
public final class JavaBindingTests {

    static final long WAIT_SECONDS = 20;
    static final Path LIBRARY = Path.of(System.getProperty(KorvaneSdk.LIBRARY_PROPERTY));

    /** Records every message with the thread that delivered it; can throw from the callback. */
    static final class RecordingSdk extends KorvaneSdk {
        record Delivery(Message message, Thread thread) {}

        final BlockingQueue<Delivery> deliveries = new LinkedBlockingQueue<>();
        final Queue<Message> history = new ConcurrentLinkedQueue<>();
        final AtomicInteger callbacksToFail = new AtomicInteger();

        RecordingSdk() {
            super(LIBRARY);
        }

        @Override
        protected void appEnqueueUiTask(int type, int subtype, long a, long b, long c, long d) {
            Message message = new Message(type, subtype, a, b, c, d);
            history.add(message);
            deliveries.add(new Delivery(message, Thread.currentThread()));
            if (callbacksToFail.getAndUpdate(n -> Math.max(0, n - 1)) > 0) {
                throw new IllegalStateException("host callback failure");
            }
        }

        /** The next delivery whose message matches; earlier ones are skipped. */
        Delivery await(Predicate<Message> wanted, String what) throws InterruptedException {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
            while (true) {
                long left = deadline - System.nanoTime();
                Delivery next = left > 0 ? deliveries.poll(left, TimeUnit.NANOSECONDS) : null;
                if (next == null) {
                    throw new AssertionError("no message: " + what);
                }
                if (wanted.test(next.message())) {
                    return next;
                }
            }
        }

        /** The messages delivered so far (synchronous posts from this thread are all in). */
        List<Message> drain() {
            List<Delivery> taken = new ArrayList<>();
            deliveries.drainTo(taken);
            return taken.stream().map(Delivery::message).toList();
        }

        long h() {
            return handle();
        }

        /** Starts the SDK and waits for the worker's Initialised message. */
        Delivery start() throws InterruptedException {
            checkEquals(0, sdkExecuteCoreTask(h(), 4, 6, 0, 0, 0, 0), "start result");
            return await(Message::isInitialised, "Initialised after start");
        }
    }

    static final Message INITIALISED = new Message(4, 9, 0, 0, 0, 0);

    public static void main(String[] args) {
        TestRunner runner = new TestRunner();
        runner.add("start posts Initialised on the worker thread",
                JavaBindingTests::startPostsOnWorker);
        runner.add("task on the caller's thread posts on that thread",
                JavaBindingTests::callerThreadPost);
        runner.add("exception in appEnqueueUiTask does not stop the next message",
                JavaBindingTests::callbackExceptionCleared);
        runner.add("task methods return 0 for every input",
                JavaBindingTests::taskMethodsReturnZero);
        runner.add("UI and core handlers drop what they do not run",
                JavaBindingTests::droppedTasks);
        runner.add("freeApi returns 0 and the instance keeps running",
                JavaBindingTests::freeApiKeepsRunning);
        runner.add("get returns the flag byte 0-255; set and get on options",
                JavaBindingTests::optionFlags);
        runner.add("unknown handles: status 3 without touching the array",
                JavaBindingTests::unknownHandles);
        runner.add("addProduct refuses null, negative and short arrays",
                JavaBindingTests::addProductArrays);
        runner.add("factory without appEnqueueUiTask gives 0, nothing pending",
                JavaBindingTests::factoryWithoutUiCallback);
        runner.add("factory with appEnqueueUiTask alone works; the JVM exits after start",
                JavaBindingTests::factoryWithUiCallbackOnly);
        StudioTests.register(runner);
        int failed = runner.runAll();
        if (failed != 0) {
            System.exit(1);
        }
        // All passed: main returns and the JVM must end by itself, with the SDK's worker
        // thread still running.
    }

    static void startPostsOnWorker() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        RecordingSdk.Delivery first = sdk.start();
        checkEquals(INITIALISED, first.message(), "message");
        check(first.thread() != Thread.currentThread(), "posted on the caller's thread");
        check(first.thread().isDaemon(), "the worker keeps the JVM from exiting");
        // A task queued for the worker posts from the same, still attached, thread.
        checkEquals(0, sdk.sdkEnqueueRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0), "enqueue result");
        RecordingSdk.Delivery second = sdk.await(Message::isInitialised, "second Initialised");
        check(second.thread() == first.thread(), "second post from another thread");
    }

    static void callerThreadPost() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        for (int round = 0; round < 2; round++) {
            checkEquals(0, sdk.sdkExecuteRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0), "result");
            List<RecordingSdk.Delivery> taken = new ArrayList<>();
            sdk.deliveries.drainTo(taken);
            checkEquals(1, taken.size(), "messages posted during the call");
            checkEquals(INITIALISED, taken.get(0).message(), "message");
            check(taken.get(0).thread() == Thread.currentThread(), "posted on another thread");
        }
    }

    static void callbackExceptionCleared() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        sdk.start();
        // On the worker thread.
        sdk.callbacksToFail.set(1);
        sdk.sdkEnqueueRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0);
        sdk.await(Message::isInitialised, "message whose callback throws");
        sdk.sdkEnqueueRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0);
        sdk.await(Message::isInitialised, "message after the throwing one");
        // On the caller's thread: the exception does not come out of the native method.
        sdk.callbacksToFail.set(1);
        checkEquals(0, sdk.sdkExecuteRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0), "result");
        checkEquals(0, sdk.sdkExecuteRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0), "result");
        checkEquals(List.of(INITIALISED, INITIALISED), sdk.drain(), "messages");
    }

    interface TaskMethod {
        int call(KorvaneSdk sdk, long handle, int type, int subtype);
    }

    static void taskMethodsReturnZero() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        List<TaskMethod> methods = List.of(
                (s, h, t, st) -> s.sdkEnqueueRxTxTask(h, t, st, 0, 0, 0, 0),
                (s, h, t, st) -> s.sdkExecuteCoreTask(h, t, st, 0, 0, 0, 0),
                (s, h, t, st) -> s.sdkExecuteRxTxTask(h, t, st, 0, 0, 0, 0),
                (s, h, t, st) -> s.sdkExecuteUiTask(h, t, st, 0, 0, 0, 0));
        long[] noInstance = {0, 0x1234_5678L, -1};
        int[] anyType = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, -1};
        int[] noTask = {0, 1, 2, 3, 5, 10, 12, -1, Integer.MAX_VALUE};
        for (int m = 0; m < methods.size(); m++) {
            for (long handle : noInstance) {
                for (int type : anyType) {
                    checkEquals(0, methods.get(m).call(sdk, handle, type, 6),
                            "method " + m + " handle " + handle + " type " + type);
                }
            }
            for (int type : noTask) {
                checkEquals(0, methods.get(m).call(sdk, sdk.h(), type, 6),
                        "method " + m + " type " + type);
            }
        }
        checkEquals(List.of(), sdk.drain(), "messages");
    }

    static void droppedTasks() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        // All three run on this thread: had the first two run their steps (start, connect the
        // USB bridge), their messages would be here before the marker of the third.
        checkEquals(0, sdk.sdkExecuteUiTask(sdk.h(), 4, 6, 0, 0, 0, 0), "ui");
        checkEquals(0, sdk.sdkExecuteCoreTask(sdk.h(), 4, 7, 0, 0, 0, 0), "core connect");
        checkEquals(0, sdk.sdkExecuteRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0), "marker");
        checkEquals(List.of(INITIALISED), sdk.drain(), "messages");
    }

    static void freeApiKeepsRunning() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        sdk.start();
        for (long handle : new long[] {sdk.h(), 0, 0x1234_5678L}) {
            checkEquals(0, sdk.freeApi(handle), "freeApi " + handle);
        }
        sdk.set(sdk.h(), 38, (byte) 7);
        checkEquals(7, sdk.get(sdk.h(), 38), "option after freeApi");
        sdk.sdkEnqueueRxTxTask(sdk.h(), 4, 6, 0, 0, 0, 0);
        sdk.await(Message::isInitialised, "worker message after freeApi");
    }

    static void optionFlags() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        checkEquals(1, sdk.get(sdk.h(), 45), "continuous sweep set by the factory");
        sdk.set(sdk.h(), 38, (byte) 0xC8);
        checkEquals(200, sdk.get(sdk.h(), 38), "a byte above 127");
        sdk.set(sdk.h(), 38, (byte) 0xFF);
        checkEquals(255, sdk.get(sdk.h(), 38), "0xFF");
        sdk.set(sdk.h(), 53, (byte) 5);
        checkEquals(0, sdk.get(sdk.h(), 53), "index past the table");
        checkEquals(0, sdk.get(sdk.h(), -1), "negative index");
        sdk.set(0, 38, (byte) 1);
        checkEquals(0, sdk.get(0, 38), "null handle");
        checkEquals(255, sdk.get(sdk.h(), 38), "option untouched by the null handle");
    }

    static void unknownHandles() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        for (long handle : new long[] {0, 0x1234_5678L, sdk.h()}) {
            checkEquals(3, sdk.send(handle, 3, 3, null), "send " + handle);
            checkEquals(3, sdk.read(handle, 3, 3, null), "read " + handle);
            checkEquals(3, sdk.bridgeDeviceGet(handle, 3, 32, null), "bridgeDeviceGet " + handle);
            sdk.trigger(handle, 0, 0);
        }
        sdk.addProduct(0, 1, 0, 40, null, 0);
        sdk.addProduct(sdk.h(), 1, 7, 40, null, 0);
        sdk.addProduct(sdk.h(), 1, -1, 40, null, 0);
    }

    static void addProductArrays() throws Exception {
        RecordingSdk sdk = new RecordingSdk();
        record Bad(int kind, int length, byte[] data, Class<? extends RuntimeException> thrown) {}
        List<Bad> bad = List.of(
                new Bad(0, 40, null, NullPointerException.class),
                new Bad(2, 0, null, NullPointerException.class),
                new Bad(0, -1, new byte[40], ArrayIndexOutOfBoundsException.class),
                new Bad(2, -3, new byte[3], ArrayIndexOutOfBoundsException.class),
                new Bad(0, 10, new byte[5], ArrayIndexOutOfBoundsException.class),
                new Bad(2, 3, new byte[2], ArrayIndexOutOfBoundsException.class),
                new Bad(4, 6, new byte[4], ArrayIndexOutOfBoundsException.class),
                new Bad(6, 4, new byte[3], ArrayIndexOutOfBoundsException.class));
        for (Bad b : bad) {
            expectThrows(b.thrown(),
                    () -> sdk.addProduct(sdk.h(), 9, b.kind(), b.length(), b.data(), 0x100),
                    "kind " + b.kind() + " length " + b.length());
        }
        // Only the bytes that a kind copies must be there: a descriptor takes 40 of 50.
        sdk.addProduct(sdk.h(), 9, 0, 50, new byte[40], 0);
        sdk.addProduct(sdk.h(), 9, 3, 20, new byte[16], 0);
        sdk.addProduct(sdk.h(), 9, 4, 6, "Bridge".getBytes(StandardCharsets.US_ASCII), 0);
        sdk.addProduct(sdk.h(), 9, 2, 0, new byte[0], 0x100);
    }

    static void factoryWithoutUiCallback() throws Exception {
        String out = runFixture("korvane.test.fixture.noUiCallback");
        check(out.contains("factoryApi=0"), "fixture said: " + out);
    }

    static void factoryWithUiCallbackOnly() throws Exception {
        String out = runFixture("korvane.test.fixture.uiCallbackOnly");
        check(out.contains("handle nonzero=true"), "fixture said: " + out);
        check(out.contains("message=4,9,0,0,0,0"), "fixture said: " + out);
    }

    /** Runs a stripped host class in its own JVM; it must exit by itself with status 0. */
    static String runFixture(String jarProperty) throws IOException, InterruptedException {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        Process process = new ProcessBuilder(java, "-Xcheck:jni", "-cp",
                System.getProperty(jarProperty), "com.korvane.software.KorvaneSdk",
                LIBRARY.toString())
                .redirectErrorStream(true)
                .start();
        if (!process.waitFor(60, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            throw new AssertionError("the fixture's JVM did not exit");
        }
        String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        checkEquals(0, process.exitValue(), "fixture exit status; output: " + out);
        check(!out.contains("in native method"), "JNI check reported: " + out);
        return out;
    }
}

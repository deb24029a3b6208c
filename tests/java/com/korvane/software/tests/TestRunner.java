package com.korvane.software.tests;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.regex.Pattern;

/** A small test harness: runs named cases, prints each result and a closing count line. */
final class TestRunner {

    @FunctionalInterface
    interface Body {
        void run() throws Exception;
    }

    @FunctionalInterface
    interface Call {
        void run() throws Exception;
    }

    private record Case(String name, Body body) {}

    private final List<Case> cases = new ArrayList<>();

    void add(String name, Body body) {
        cases.add(new Case(name, body));
    }

    /** Runs every case; returns the number that failed. */
    int runAll() {
        int passed = 0;
        int failed = 0;
        for (Case c : cases) {
            try {
                c.body().run();
                passed++;
                System.out.println("PASS " + c.name());
            } catch (Throwable t) {
                failed++;
                System.out.println("FAIL " + c.name() + ": " + t);
                t.printStackTrace(System.out);
            }
        }
        System.out.println(passed + " passed, " + failed + " failed");
        return failed;
    }

    /**
     * Runs one case in a JVM of its own: the main class with the arguments, under the JNI check,
     * with this JVM's class path, the SDK's and the studio's properties, and the extra
     * environment. The case passes when its JVM exits with 0, has said "CASE PASSED" and the
     * JNI check reported nothing; its output goes to a temporary log named after logPrefix.
     */
    static void runInOwnJvm(Class<?> mainClass, String logPrefix, Map<String, String> environment,
            List<String> arguments) throws Exception {
        runInOwnJvm(mainClass, logPrefix, environment, arguments, null);
    }

    /**
     * The same, and when {@code stderrOnce} is given the JVM's standard error goes to a log of
     * its own, which must hold that text exactly once.
     */
    static void runInOwnJvm(Class<?> mainClass, String logPrefix, Map<String, String> environment,
            List<String> arguments, String stderrOnce) throws Exception {
        List<String> command = new ArrayList<>(List.of(
                Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "-cp", System.getProperty("java.class.path")));
        for (String property : List.of("korvane.sdk.library", "korvane.test.simSupport",
                "korvane.studio.codes", "korvane.test.bluez")) {
            command.add("-D" + property + "=" + System.getProperty(property));
        }
        command.add(mainClass.getName());
        command.addAll(arguments);
        Path log = Files.createTempFile(logPrefix, ".log");
        Path errorLog = stderrOnce != null ? Files.createTempFile(logPrefix, ".stderr") : null;
        try {
            ProcessBuilder builder = new ProcessBuilder(command).redirectOutput(log.toFile());
            if (errorLog != null) {
                builder.redirectError(errorLog.toFile());
            } else {
                builder.redirectErrorStream(true);
            }
            builder.environment().putAll(environment);
            Process process = builder.start();
            boolean exited = process.waitFor(4 * RadioRoadTests.WAIT_SECONDS, TimeUnit.SECONDS);
            if (!exited) {
                process.destroyForcibly().waitFor();
            }
            String err = errorLog != null ? Files.readString(errorLog, StandardCharsets.UTF_8) : "";
            String out = Files.readString(log, StandardCharsets.UTF_8) + err;
            check(exited, "the case's JVM did not exit; it said:\n" + out);
            checkEquals(0, process.exitValue(), "exit status of the case's JVM; it said:\n" + out);
            check(out.contains("CASE PASSED"), "the case's JVM said:\n" + out);
            check(!out.contains("in native method"), "JNI check reported:\n" + out);
            if (errorLog != null) {
                checkEquals(1, err.split(Pattern.quote(stderrOnce), -1).length - 1,
                        "times the case's standard error shows \"" + stderrOnce + "\"; it shows:\n"
                                + err);
            }
        } finally {
            Files.deleteIfExists(log);
            if (errorLog != null) {
                Files.deleteIfExists(errorLog);
            }
        }
    }

    static void check(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    static void checkEquals(Object expected, Object actual, String what) {
        if (expected == null ? actual != null : !expected.equals(actual)) {
            throw new AssertionError(what + ": expected " + expected + ", got " + actual);
        }
    }

    static <T extends Throwable> T expectThrows(Class<T> type, Call call, String what) {
        try {
            call.run();
        } catch (Throwable t) {
            if (type.isInstance(t)) {
                return type.cast(t);
            }
            throw new AssertionError(what + ": expected " + type.getSimpleName() + ", got " + t, t);
        }
        throw new AssertionError(what + ": expected " + type.getSimpleName() + ", nothing thrown");
    }
}

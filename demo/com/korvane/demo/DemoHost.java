package com.korvane.demo;

import com.korvane.software.KorvaneSdk;
import com.korvane.software.KorvaneSdk.Message;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.TimeUnit;

/**
 * The demo host: creates the SDK from Java, loads the studio's code table, starts the SDK and
 * tells in plain words what happened. System properties: korvane.sdk.library names the core
 * library, korvane.studio.codes the code table (studio/codes.properties).
 */
public final class DemoHost {

    private DemoHost() {}

    public static void main(String[] args) throws IOException, InterruptedException {
        KorvaneSdk sdk = new KorvaneSdk();
        long h = sdk.handle();
        say("Created the SDK instance.");

        String codes = System.getProperty("korvane.studio.codes");
        if (codes != null && Files.isRegularFile(Path.of(codes))) {
            StudioCodeTable table = StudioCodeTable.load(Path.of(codes));
            table.applyTo(sdk);
            say("Loaded the studio's radio codes (" + StudioCodeTable.HOST_OPTION_COUNT
                    + " code bytes) and " + table.products().size() + " flash unit models:");
            for (StudioCodeTable.Product product : table.products()) {
                say("  " + product.name() + " (product " + product.id() + ", flash power "
                        + tenths(product.descriptor()[33]) + " to "
                        + tenths(product.descriptor()[34]) + " stops)");
            }
        } else {
            say("No studio code table given: the SDK starts without radio codes or products,"
                    + " so it could not talk to any flash unit.");
        }

        sdk.sdkExecuteCoreTask(h, 4, 6, 0, 0, 0, 0);
        say("Started the SDK: it looked for its USB and Bluetooth links and started its radio"
                + " worker thread.");

        if (!awaitInitialised(sdk)) {
            say("The SDK did not report that it is ready within 10 seconds.");
            System.exit(1);
        }
        say("The SDK reports that it is initialised and ready for commands.");

        sdk.freeApi(h);
        say("Released the SDK. (A Java host keeps its SDK instance until the program ends.)");
    }

    private static boolean awaitInitialised(KorvaneSdk sdk) throws InterruptedException {
        while (true) {
            Message m = sdk.pollMessage(10, TimeUnit.SECONDS);
            if (m == null) {
                return false;
            }
            if (m.isInitialised()) {
                return true;
            }
        }
    }

    private static String tenths(byte value) {
        return String.format("%.1f", value / 10.0);
    }

    private static void say(String line) {
        System.out.println(line);
    }
}

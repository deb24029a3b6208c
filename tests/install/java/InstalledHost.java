import static com.korvane.software.KorvaneSdk.*;

import com.korvane.software.KorvaneSdk;
import java.nio.file.Path;
import java.util.concurrent.TimeUnit;

/** A Java host run against an installed SDK: the jar and the core library of one tree. */
public final class InstalledHost {

    private static void expect(boolean ok, String what) {
        if (!ok) {
            System.err.println("FAIL " + what);
            System.exit(1);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        KorvaneSdk sdk = new KorvaneSdk(Path.of(args[0]));
        long h = sdk.handle();
        expect(sdk.get(h, OPTION_SDK_MAX_RETRIES) == 12, "the SDK's default retry limit");
        sdk.set(h, OPTION_CMD_FLASH_FSTOP, (byte) 0x2A);
        expect(sdk.get(h, OPTION_CMD_FLASH_FSTOP) == 0x2A, "a host option reads back");
        byte[] power = new byte[ITEMSIZE_FLASH_POWER];
        expect(sdk.read(0, ITEM_FLASH_POWER, power.length, power) == STATUS_NULL_HANDLE,
                "read without a unit");
        sdk.sdkExecuteCoreTask(h, TASKTYPE_INIT, INITSTEP_START, 0, 0, 0, 0);
        KorvaneSdk.Message m = sdk.pollMessage(60, TimeUnit.SECONDS);
        expect(m != null && m.isInitialised(), "the start task posts initialised");
        System.out.println("Java host: every check passed");
        System.exit(0);
    }
}

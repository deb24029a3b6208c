// Lets the Java tests look into the simulated studio: the native methods of
// com.korvane.software.tests.SimStudio over the studio's C interface. The studio is the one
// the SDK under test loaded as its hidapi, so both see the same bridges and units.
#include <jni.h>

#include <cstdint>
#include <vector>

#include "sim/bluez/kvSimBluez.h"
#include "sim/studio/kvSimStudio.h"

namespace {

// Turns a studio result into a Java array of exactly size bytes. A negative size becomes null and
// 0 becomes an empty array, so a Java test can tell the two apart. The caller's buffer must hold
// at least size bytes, since that many are copied from it.
jbyteArray toJava(JNIEnv* env, const uint8_t* bytes, int size) {
    if (size < 0) {
        return nullptr;
    }
    jbyteArray array = env->NewByteArray(size);
    // When the allocation fails, NewByteArray returns null with an OutOfMemoryError pending. The
    // copy must then be skipped; the null goes back and Java throws the error.
    if (array != nullptr && size > 0) {
        // Java bytes are signed: 0xF9 arrives as -7, so a test masks with 0xFF to compare unsigned
        // values.
        env->SetByteArrayRegion(array, 0, size, reinterpret_cast<const jbyte*>(bytes));
    }
    return array;
}

} // namespace

extern "C" {

// The JVM binds these functions by exported name, built from package, class and method. Renaming
// or moving the Java class without renaming them ends in an UnsatisfiedLinkError at the call.
JNIEXPORT void JNICALL Java_com_korvane_software_tests_SimStudio_clearRecords(JNIEnv*, jclass) {
    kvSim_clearRecords();
}

JNIEXPORT jint JNICALL Java_com_korvane_software_tests_SimStudio_outputReportCount(JNIEnv*,
                                                                                   jclass) {
    return kvSim_outputReportCount();
}

JNIEXPORT jbyteArray JNICALL Java_com_korvane_software_tests_SimStudio_outputReport(JNIEnv* env,
                                                                                    jclass,
                                                                                    jint index) {
    // 256 is only the room offered to the studio; the Java array gets the returned size as its
    // length.
    std::vector<uint8_t> report(256);
    const int size = kvSim_outputReport(index, report.data(), report.size());
    return toJava(env, report.data(), size);
}

JNIEXPORT jint JNICALL Java_com_korvane_software_tests_SimStudio_unitFlashes(JNIEnv*, jclass,
                                                                             jint address) {
    // Java has no unsigned int, so an address with the top bit set comes in negative; the cast
    // keeps its bits, as -1 becomes 0xFFFFFFFF.
    return kvSim_unitFlashes(static_cast<uint32_t>(address));
}

JNIEXPORT jbyteArray JNICALL Java_com_korvane_software_tests_SimStudio_unitValue(JNIEnv* env,
                                                                                 jclass,
                                                                                 jint address,
                                                                                 jint item) {
    std::vector<uint8_t> value(64);
    const int size =
        kvSim_unitValue(static_cast<uint32_t>(address), item, value.data(), value.size());
    return toJava(env, value.data(), size);
}

JNIEXPORT jboolean JNICALL Java_com_korvane_software_tests_SimStudio_setUnitRefuses(
    JNIEnv*, jclass, jint address, jint item, jboolean refuse) {
    // The studio answers 0 for success, which is turned round here into Java's true.
    return kvSim_setUnitRefuses(static_cast<uint32_t>(address), item, refuse ? 1 : 0) == 0
               ? JNI_TRUE
               : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_korvane_software_tests_SimStudio_serveBluez(JNIEnv*, jclass) {
    return kvSimBluez_start(nullptr) == 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_korvane_software_tests_SimStudio_setBleBridgeInReach(
    JNIEnv*, jclass, jlong address, jboolean inReach) {
    // The 64-bit address crosses as a signed jlong and the cast keeps its bits.
    return kvSim_setBleBridgeInReach(static_cast<uint64_t>(address), inReach ? 1 : 0) == 0
               ? JNI_TRUE
               : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_korvane_software_tests_SimStudio_setBleFailure(JNIEnv*, jclass,
                                                                                   jlong address,
                                                                                   jint kind,
                                                                                   jint value) {
    return kvSim_setBleFailure(static_cast<uint64_t>(address), kind, value) == 0 ? JNI_TRUE
                                                                                 : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_korvane_software_tests_SimStudio_gattWriteCount(JNIEnv*, jclass) {
    return kvSim_gattWriteCount();
}

JNIEXPORT jbyteArray JNICALL Java_com_korvane_software_tests_SimStudio_gattWrite(JNIEnv* env,
                                                                                 jclass,
                                                                                 jint index) {
    std::vector<uint8_t> bytes(512);
    // The null pointers stand for details of the write this method does not return; only the
    // payload is taken.
    const int size =
        kvSim_gattWrite(index, nullptr, nullptr, nullptr, nullptr, bytes.data(), bytes.size());
    return toJava(env, bytes.data(), size);
}

JNIEXPORT jint JNICALL Java_com_korvane_software_tests_SimStudio_gattWriteKind(JNIEnv*, jclass,
                                                                               jint index) {
    // The payload is read and dropped: only the sign of the result matters. A write of 0 bytes
    // still reports its kind, while a negative result gives -1.
    std::vector<uint8_t> bytes(512);
    int kind = -1;
    return kvSim_gattWrite(index, nullptr, &kind, nullptr, nullptr, bytes.data(), bytes.size()) >= 0
               ? kind
               : -1;
}

JNIEXPORT jlong JNICALL Java_com_korvane_software_tests_SimStudio_gattWriteAddress(JNIEnv*, jclass,
                                                                                   jint index) {
    std::vector<uint8_t> bytes(512);
    uint64_t address = 0;
    // The -1 for a failed lookup cannot be mistaken for a 48-bit Bluetooth address, which stays
    // positive in a jlong.
    return kvSim_gattWrite(index, &address, nullptr, nullptr, nullptr, bytes.data(),
                           bytes.size()) >= 0
               ? static_cast<jlong>(address)
               : -1;
}

} // extern "C"

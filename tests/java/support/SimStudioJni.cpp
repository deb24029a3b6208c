// Lets the Java tests look into the simulated studio: the native methods of
// com.korvane.software.tests.SimStudio over the studio's C interface. The studio is the one
// the SDK under test loaded as its hidapi, so both see the same bridges and units.
#include <jni.h>

#include <cstdint>
#include <vector>

#include "sim/studio/kvSimStudio.h"

namespace {

jbyteArray toJava(JNIEnv* env, const uint8_t* bytes, int size) {
    if (size < 0) {
        return nullptr;
    }
    jbyteArray array = env->NewByteArray(size);
    if (array != nullptr && size > 0) {
        env->SetByteArrayRegion(array, 0, size, reinterpret_cast<const jbyte*>(bytes));
    }
    return array;
}

} // namespace

extern "C" {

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
    std::vector<uint8_t> report(256);
    const int size = kvSim_outputReport(index, report.data(), report.size());
    return toJava(env, report.data(), size);
}

JNIEXPORT jint JNICALL Java_com_korvane_software_tests_SimStudio_unitFlashes(JNIEnv*, jclass,
                                                                            jint address) {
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
    return kvSim_setUnitRefuses(static_cast<uint32_t>(address), item, refuse ? 1 : 0) == 0
               ? JNI_TRUE
               : JNI_FALSE;
}

} // extern "C"

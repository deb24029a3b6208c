// The Java exports stop every C++ exception: a JNI environment whose calls throw stands in
// for a failure inside an export.
#include <gtest/gtest.h>
#include <jni.h>

#include <new>

#include "korvane/kvIotSdk.h"
#include "sdk/api/SdkHostCalls.h"
#include "sdk/api/SdkTools.h"
#include "sdk/base/SdkContext.h"
#include "sdk/base/Task.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/protocol/SdkTarvexModule.h"

extern "C" {
jlong Java_com_korvane_software_KorvaneSdk_factoryApi(JNIEnv*, jobject);
void Java_com_korvane_software_KorvaneSdk_addProduct(JNIEnv*, jobject, jlong, jint, jint, jint,
                                                     jbyteArray, jint);
jint Java_com_korvane_software_KorvaneSdk_read(JNIEnv*, jobject, jlong, jlong, jlong, jbyteArray);
}

namespace iotSdk {
namespace {

struct ThrowingEnv {
    JNINativeInterface_ table{};
    JNIEnv env{};

    ThrowingEnv() {
        table.GetJavaVM = [](JNIEnv*, JavaVM**) -> jint { throw std::bad_alloc(); };
        table.GetArrayLength = [](JNIEnv*, jarray) -> jsize { throw std::bad_alloc(); };
        table.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
        env.functions = &table;
    }
};

TEST(JavaExportsGuardTest, NoExceptionLeavesAnExport) {
    ThrowingEnv fake;
    // Any non-null value serves: the throwing environment never dereferences it.
    auto* array = reinterpret_cast<jbyteArray>(&fake);

    jlong handle = -1;
    EXPECT_NO_THROW(handle = Java_com_korvane_software_KorvaneSdk_factoryApi(&fake.env, nullptr));
    EXPECT_EQ(handle, 0);

    const uint64_t sdk = kvIotSdk_factoryApi(0, 0);
    SdkContext* context = SdkHostCalls::contextOfModule(sdk);
    ASSERT_NE(context, nullptr);
    EXPECT_NO_THROW(Java_com_korvane_software_KorvaneSdk_addProduct(
        &fake.env, nullptr, static_cast<jlong>(sdk), 7, 0, 40, array, 0));
    EXPECT_EQ(context->module->products.count(7), 0u); // nothing stored

    SdkFlashUnit* unit = context->tools->createFlashUnit(1, 2, 3, 7, 1, 0, 0);
    const jlong unitHandle = handleOf(unit);
    jint status = 0;
    EXPECT_NO_THROW(status = Java_com_korvane_software_KorvaneSdk_read(&fake.env, nullptr,
                                                                       unitHandle, 3, 3, array));
    EXPECT_EQ(status, 4); // the guard's result
    kvIotSdk_freeApi(sdk);
}

} // namespace
} // namespace iotSdk

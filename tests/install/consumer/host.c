/* A C host built outside the SDK's tree against an installed SDK: it creates an instance, sets
 * and reads options, adds a product, starts the SDK and releases it, naming every number by
 * the public header's codes. */
#include <korvane/kvIotSdk.h>
#include <stdio.h>

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAIL %s\n", what);
        failures++;
    }
}

int main(void) {
    uint64_t sdk = kvIotSdk_factoryApi(0, 0);
    uint8_t descriptor[KV_PRODUCT_DESCRIPTOR_SIZE] = {0};
    uint8_t power[KV_ITEMSIZE_FLASH_POWER] = {0};

    expect(sdk != 0, "the factory gives an SDK handle");
    expect(kvIotSdk_get(sdk, KV_OPTION_SDK_MAX_RETRIES) == 12, "the SDK's default retry limit");
    kvIotSdk_set(sdk, KV_OPTION_CMD_FLASH_FSTOP, 0x2A);
    expect(kvIotSdk_get(sdk, KV_OPTION_CMD_FLASH_FSTOP) == 0x2A, "a host option reads back");
    kvIotSdk_set(sdk, KV_OPTION_COUNT, 1);
    expect(kvIotSdk_get(sdk, KV_OPTION_COUNT) == 0, "an index past the options reads 0");

    descriptor[KV_ATTR_MAX_FLASH_POWER] = 100;
    kvIotSdk_addProduct(sdk, 7, KV_PRODUCT_DESCRIPTOR, sizeof descriptor, descriptor, 0);

    expect(kvIotSdk_read(0, KV_ITEM_FLASH_POWER, sizeof power, power) == KV_STATUS_NULL_HANDLE,
           "read without a unit");
    expect(kvIotSdk_executeCoreTask(sdk, KV_TASKTYPE_RECEIVE, 0, 0, 0, 0, 0) ==
               KV_STATUS_UNSUPPORTED,
           "a task type the core handler does not take");
    expect(kvIotSdk_executeCoreTask(sdk, KV_TASKTYPE_INIT, KV_INITSTEP_START, 0, 0, 0, 0) ==
               KV_STATUS_OK,
           "the start task");
    kvIotSdk_freeApi(sdk);

    if (failures == 0) {
        puts("C host: every check passed");
    }
    return failures == 0 ? 0 : 1;
}

#!/usr/bin/env bash
# The core library exports exactly the host interfaces: the 15 C exports and the 13 JNI ones.
set -euo pipefail
lib="$1"
expected=$(cat <<'NAMES'
kvIotSdk_factoryApi
kvIotSdk_freeApi
kvIotSdk_addProduct
kvIotSdk_set
kvIotSdk_get
kvIotSdk_send
kvIotSdk_read
kvIotSdk_trigger
kvIotSdk_decode
kvIotSdk_enqueueCoreTask
kvIotSdk_enqueueRxTxTask
kvIotSdk_enqueueUiTask
kvIotSdk_executeCoreTask
kvIotSdk_executeRxTxTask
kvIotSdk_executeUiTask
Java_com_korvane_software_KorvaneSdk_factoryApi
Java_com_korvane_software_KorvaneSdk_freeApi
Java_com_korvane_software_KorvaneSdk_addProduct
Java_com_korvane_software_KorvaneSdk_set
Java_com_korvane_software_KorvaneSdk_get
Java_com_korvane_software_KorvaneSdk_send
Java_com_korvane_software_KorvaneSdk_read
Java_com_korvane_software_KorvaneSdk_trigger
Java_com_korvane_software_KorvaneSdk_bridgeDeviceGet
Java_com_korvane_software_KorvaneSdk_sdkEnqueueRxTxTask
Java_com_korvane_software_KorvaneSdk_sdkExecuteCoreTask
Java_com_korvane_software_KorvaneSdk_sdkExecuteRxTxTask
Java_com_korvane_software_KorvaneSdk_sdkExecuteUiTask
NAMES
)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//' | sort)
diff <(echo "$expected" | sort) <(echo "$actual") && echo "exports: exactly the 28 host interfaces"

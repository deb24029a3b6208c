#!/usr/bin/env bash
# A BLE bridge library exports exactly its nine C functions.
set -euo pipefail
lib="$1"
expected=$(cat <<'NAMES'
kvIotBle_write
kvIotBle_writeAndListen
kvIotBle_bleAddProdut
kvIotBle_factoryApi
kvIotBle_freeApi
kvIotBle_executeCoreTask
kvIotBle_executeRxTxTask
kvIotBle_executeUiTask
kv_BleBridgeDevice_get
NAMES
)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVWiu]$/ {print $3}' | sed 's/@.*//' | sort)
diff <(echo "$expected" | sort) <(echo "$actual") && echo "exports: exactly the nine bridge library functions"

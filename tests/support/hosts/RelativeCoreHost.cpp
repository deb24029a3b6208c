// A C host that loads the core library by the path it is given (relative ones resolve against
// the first directory), moves to a second directory, then starts and frees an SDK instance. Its
// exit code tells which of two BLE libraries the start loaded: bit 0 the first, bit 1 the
// second; 100 and above when the host itself could not run.
//   kv_relative_core_host <start-dir> <core> <then-dir> <first-library> <second-library>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

using FactoryFn = uint64_t (*)(uint64_t, uint64_t);
using ExecuteFn = int32_t (*)(uint64_t, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t);
using FreeFn = void (*)(uint64_t);

bool isLoaded(const char* path) { return dlopen(path, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s start-dir core then-dir first second\n", argv[0]);
        return 100;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 101;
    }
    void* core = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (core == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 102;
    }
    if (chdir(argv[3]) != 0) {
        std::perror(argv[3]);
        return 103;
    }
    auto factory = reinterpret_cast<FactoryFn>(dlsym(core, "kvIotSdk_factoryApi"));
    auto execute = reinterpret_cast<ExecuteFn>(dlsym(core, "kvIotSdk_executeCoreTask"));
    auto release = reinterpret_cast<FreeFn>(dlsym(core, "kvIotSdk_freeApi"));
    if (factory == nullptr || execute == nullptr || release == nullptr) {
        return 104;
    }
    const uint64_t sdk = factory(0, 0);
    if (sdk == 0 || execute(sdk, 4, 6, 0, 0, 0, 0) != 0) { // the start task
        return 105;
    }
    release(sdk);
    return (isLoaded(argv[4]) ? 1 : 0) | (isLoaded(argv[5]) ? 2 : 0);
}

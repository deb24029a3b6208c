#pragma once

// The main of a Google Benchmark program whose cases all run on one started host: the bridge
// connected and selected, the studio's units found and read (bench/BenchHost.h). The cases find
// the host in benchHost::current while they run.

#include <benchmark/benchmark.h>

#include "bench/BenchHost.h"

namespace benchHost {

inline Host* current = nullptr;

// Parses the benchmark arguments, starts the host, lets prepare set it up further and runs the
// registered cases on it.
template <typename Prepare>
int runOnHost(int argc, char** argv, Prepare prepare) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    return withStartedHost([&](Host& host) {
        prepare(host);
        current = &host;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        current = nullptr;
        return 0;
    });
}

inline int runOnHost(int argc, char** argv) {
    return runOnHost(argc, argv, [](Host&) {});
}

} // namespace benchHost

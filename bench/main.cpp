// One program, one table: `make bench` runs it. Also the children some measures need
// (a fresh process), chosen by a first argument that starts with --child-.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/Support.h"

namespace bench {
bool runChildMode(const std::string& mode, const std::string& arg);
}

int main(int argc, char** argv) {
    bench::setSelf(argv[0]);
    if (argc >= 2 && std::string(argv[1]).rfind("--child-", 0) == 0)
        return bench::runChildMode(argv[1], argc >= 3 ? argv[2] : "") ? 0 : 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

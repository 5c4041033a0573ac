// libFuzzer target: the game program's command line. The input is split at NUL bytes
// into arguments; whatever they are, the parser answers with the options, the help or a
// usage error, and the options it accepts are within their documented ranges.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);

    eng::RunnerOptions options;
    std::ostringstream out, err;
    int status = eng::parseProgramArguments(args, options, out, err);
    if (status == -1) {
        // Accepted: the limits the runner relies on hold.
        if (!(options.seconds == -1 || (options.seconds >= 0 && options.seconds <= 1e7))) __builtin_trap();
        if (!err.str().empty()) __builtin_trap();
    } else if (status == 2) {
        if (err.str().empty()) __builtin_trap();  // a refusal says why
    } else if (status != 0) {
        __builtin_trap();
    }
    return 0;
}

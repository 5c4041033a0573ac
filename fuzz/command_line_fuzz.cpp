// libFuzzer target: the game program's command line. The input is split at NUL bytes
// into arguments; whatever they are, the parser answers with the options, the help or a
// usage error, and the options it accepts are within their documented ranges.
//
// The parser makes the output folders it is given (--data-dir, --shots), so the target
// works in a scratch folder of its own, emptied after every input, and reads '/' as '_' so
// that no path leads out of it: a run must not leave thousands of folders wherever it was started.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"

namespace {
std::filesystem::path scratch;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelora-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
    scratch = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += data[i] == '/' ? '_' : char(data[i]);  // no way out of the scratch folder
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
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch, ec)) std::filesystem::remove_all(entry, ec);
    return 0;
}

/*
 * Formats diagnostic lines, keeps the latest in memory and forwards each to the sink, and
 * separately collects the assets found missing. Both stores are process-wide statics built on
 * first use.
 */
#include "engine/core/Log.h"

#include "engine/core/RecentLines.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace eng {
namespace {

struct LogState {
    RecentLines lines{Log::kKeptLines};
    Log::Sink sink;
};

LogState& state() {
    static LogState s;
    return s;
}

std::vector<MissingAssets::Entry>& missing() {
    static std::vector<MissingAssets::Entry> m;
    return m;
}

}  // namespace

void Log::write(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    // This pass only measures. It uses up its argument list, hence the copy, and a negative result
    // (bad format) ends up as an empty line.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is the string's own terminator: for "abc" n is 3 and the limit 4.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, ap);
    va_end(ap);
    line(text);
}

void Log::line(const std::string& text) {
    auto& s = state();
    s.lines.add(text);
    if (s.sink) s.sink(text);
}

const std::vector<std::string>& Log::lines() { return state().lines.lines(); }
void Log::clear() { state().lines.clear(); }
void Log::setSink(Sink sink) { state().sink = std::move(sink); }

void MissingAssets::record(const std::string& kind, const std::string& name) {
    Entry e{kind, name};
    auto& m = missing();
    // Repeated requests are recorded once, in first-seen order.
    if (std::find(m.begin(), m.end(), e) == m.end()) m.push_back(std::move(e));
}

const std::vector<MissingAssets::Entry>& MissingAssets::entries() { return missing(); }
void MissingAssets::clear() { missing().clear(); }

}  // namespace eng

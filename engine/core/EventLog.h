// The event log of a run: one line per observable event, `t=SECONDS KIND TEXT`, with the
// time in virtual seconds to three decimals. Kinds in use: `scene` (a scene became the
// running one), `log` (an engine log line), `open` (an address opened), `quit`, and from
// other modules `sound`, `music` and `bridge`.
//
// The log is an engine service (Engine::eventLog) so any module can write to it; every line is passed to an
// output (the runner prints it) and the most recent ones are kept for tests to read (a
// bounded tail, so a run of days does not grow with its log). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/RecentLines.h"

namespace eng {

class EventLog {
public:
    using Output = std::function<void(const std::string& line)>;
    using Clock = std::function<double()>;

    static EventLog& shared();

    // Writes `t=... kind text` (just `t=... kind` for an empty text). Line breaks and
    // other control characters in the text are escaped, so one event stays one line.
    void write(const std::string& kind, const std::string& text = "");

    // The last lines written, without line ends, oldest first: at least kKeptLines of
    // them (all of them while fewer were written since the last clear).
    const std::vector<std::string>& lines() const { return lines_.lines(); }
    // Every kept line followed by '\n': what the runner printed, while nothing was dropped.
    std::string text() const;
    // Lines written since the last clear, dropped ones included, and the number of the
    // oldest kept one: lines()[i] is line number firstKept() + i.
    uint64_t written() const { return lines_.total(); }
    uint64_t firstKept() const { return lines_.firstKept(); }
    void clear() { lines_.clear(); }

    static constexpr size_t kKeptLines = 20000;

    // Receives each line (without its line end) as it is written; empty = none.
    void setOutput(Output out) { output_ = std::move(out); }
    // Source of the time stamps; empty = the engine's frame clock (virtual time).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // `t=12.345`: the stamp format, for tests that build expected lines.
    static std::string stamp(double seconds);

private:
    RecentLines lines_{kKeptLines};
    Output output_;
    Clock clock_;
};

}  // namespace eng

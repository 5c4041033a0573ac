// The event log of a run: one line per observable event, `t=SECONDS KIND TEXT`, with the
// time in virtual seconds to three decimals. Kinds in use: `scene` (a scene became the
// running one), `log` (an engine log line), `open` (an address opened), `quit`, and from
// other modules `sound`, `music` and `bridge`.
//
// The log is process-wide so any module can write to it; lines are recorded (tests read
// them) and passed to an output (the runner prints them). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class EventLog {
public:
    using Output = std::function<void(const std::string& line)>;
    using Clock = std::function<double()>;

    static EventLog& shared();

    // Writes `t=... kind text` (just `t=... kind` for an empty text). Line breaks and
    // other control characters in the text are escaped, so one event stays one line.
    void write(const std::string& kind, const std::string& text = "");

    // Recorded lines, without line ends, oldest first.
    const std::vector<std::string>& lines() const { return lines_; }
    // Every recorded line followed by '\n': what the runner printed.
    std::string text() const;
    void clear() { lines_.clear(); }

    // Receives each line (without its line end) as it is written; empty = none.
    void setOutput(Output out) { output_ = std::move(out); }
    // Source of the time stamps; empty = the director's virtual time.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // `t=12.345`: the stamp format, for tests that build expected lines.
    static std::string stamp(double seconds);

private:
    std::vector<std::string> lines_;
    Output output_;
    Clock clock_;
};

}  // namespace eng

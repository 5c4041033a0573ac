/*
 * Turns each event into one stamped line, hands it to the output callback if there is one, then
 * stores it in a bounded tail that text() joins back together.
 */
#include "engine/core/EventLog.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace eng {

EventLog& EventLog::shared() { return Engine::get().eventLog(); }

std::string EventLog::stamp(double seconds) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "t=%.3f", seconds);
    return buf;
}

namespace {
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so UTF-8 bytes from 0x80 up pass through instead of comparing as negative and
    // being escaped as control characters.
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else out += char(c);
    }
    return out;
}
}  // namespace

void EventLog::write(const std::string& kind, const std::string& text) {
    double t = clock_ ? clock_() : Engine::get().clock().totalTime;
    std::string line = stamp(t) + " " + escaped(kind);
    if (!text.empty()) line += " " + escaped(text);
    // Must come before the add, which moves the line away.
    if (output_) output_(line);
    lines_.add(std::move(line));
}

std::string EventLog::text() const {
    std::string all;
    for (const auto& l : lines_.lines()) {
        all += l;
        all += '\n';
    }
    return all;
}

}  // namespace eng

/*
 * Compiles the text of an input script into a list of ScriptCommand, without running anything or
 * looking up nodes. parseScript cuts the text into lines, strips comments, splits the rest into
 * words and hands them to a LineParser, whose cursor moves past each operand it accepts. A command
 * branch fills in its fields and reports through ok; shared checks afterwards add the line number
 * to an error and reject leftover words. The result is all or nothing: any failure empties the
 * output list.
 */
#include "engine/backend/headless/Script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace eng {
namespace {

constexpr double kMaxCoordinate = 1e6;
constexpr double kMaxSeconds = 1e7;
constexpr size_t kMaxLine = 4096;

// Accepts a number of either sign whose magnitude is within limit, and leaves out alone otherwise.
// The whole string must be used up, so "12px" fails.
bool number(const std::string& s, double limit, double& out) {
    if (s.empty() || s.size() > 32) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno || *end || !std::isfinite(v) || std::fabs(v) > limit) return false;
    out = v;
    return true;
}

bool validShotName(const std::string& s) {
    // With '/' outside the accepted set and a leading dot refused, a name cannot step into another
    // directory or become a hidden file.
    if (s.empty() || s.size() > 128 || s[0] == '.') return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// Reads the operands of one line from left to right. point() and seconds() move next only when
// they succeed, so after a failure it still marks the operand that was refused.
struct LineParser {
    std::vector<std::string> words;
    size_t next = 1;  // words[0] is the command
    std::string error;

    bool atEnd() const { return next >= words.size(); }

    bool point(ScriptPoint& p) {
        if (atEnd()) return fail("a point is missing (X Y or @PATH)");
        const std::string& w = words[next];
        // w[0] exists because the words come from stream extraction, which does not produce empty
        // strings.
        if (w[0] == '@') {
            std::string path = w.substr(1);
            // Refuses paths with an empty node name: a bare "@", a leading or trailing '/', or
            // "//" in the middle.
            if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
                return fail("bad node path '" + w + "'");
            p.path = path;
            ++next;
            return true;
        }
        if (next + 1 >= words.size()) return fail("a point needs X and Y");
        double x, y;
        if (!number(words[next], kMaxCoordinate, x)) return fail("bad number '" + words[next] + "'");
        if (!number(words[next + 1], kMaxCoordinate, y)) return fail("bad number '" + words[next + 1] + "'");
        p.xy = {float(x), float(y)};
        next += 2;
        return true;
    }

    bool seconds(double& s) {
        if (atEnd()) return fail("a number of seconds is missing");
        // number() allows a minus sign for coordinates, so a negative time has to be refused
        // separately.
        if (!number(words[next], kMaxSeconds, s) || s < 0)
            return fail("bad number of seconds '" + words[next] + "'");
        ++next;
        return true;
    }

    // Returns false so that callers can record the message and give up in one statement.
    bool fail(const std::string& message) {
        error = message;
        return false;
    }
};

}  // namespace

bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptCommand>& out,
                 std::string& error) {
    out.clear();
    auto failAt = [&](int line, const std::string& message) {
        error = name + ":" + std::to_string(line) + ": " + message;
        out.clear();
        return false;
    };
    if (text.size() > kMaxScriptBytes) return failAt(0, "script larger than 1 MiB");
    if (text.find('\0') != std::string::npos) return failAt(0, "script contains a NUL byte");

    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Measured before the comment is removed, so a long comment counts towards the limit too.
        if (raw.size() > kMaxLine) return failAt(lineNo, "line longer than 4096 bytes");
        // A '#' cuts the line even inside a word: "shot a#b" takes a shot named "a".
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        LineParser p;
        std::istringstream words(raw);
        // Extraction skips any white space, which also drops the carriage return of a line that
        // ends in CR LF.
        for (std::string w; words >> w;) p.words.push_back(w);
        if (p.words.empty()) continue;

        ScriptCommand c;
        c.line = lineNo;
        const std::string& cmd = p.words[0];
        bool ok = true;
        using K = ScriptCommand::Kind;
        if (cmd == "wait") { c.kind = K::Wait; ok = p.seconds(c.seconds); }
        else if (cmd == "tap") { c.kind = K::Tap; ok = p.point(c.from); }
        else if (cmd == "down") { c.kind = K::Down; ok = p.point(c.from); }
        else if (cmd == "move") { c.kind = K::Move; ok = p.point(c.from); }
        else if (cmd == "up") { c.kind = K::Up; ok = p.point(c.from); }
        else if (cmd == "cancel") { c.kind = K::Cancel; ok = p.point(c.from); }
        else if (cmd == "drag") {
            c.kind = K::Drag;
            c.seconds = 0.5;
            // The && order matters, as each call continues where the last one stopped. For "drag
            // 10 20 30 40 2" next goes 1, 3, 5, 6; for "drag @a/b 5 6" it goes 1, 2, 4 and the 0.5
            // seconds stay.
            ok = p.point(c.from) && p.point(c.to) && (p.atEnd() || p.seconds(c.seconds));
        } else if (cmd == "key") {
            c.kind = K::Key;
            if (p.atEnd()) ok = p.fail("a key name is missing");
            else {
                const std::string& k = p.words[p.next++];
                // KeyCode::NONE marks a name that is not in the list and is turned into an error
                // below.
                c.key = k == "back"        ? KeyCode::BACK
                        : k == "escape"    ? KeyCode::ESCAPE
                        : k == "backspace" ? KeyCode::BACKSPACE
                        : k == "enter"     ? KeyCode::ENTER
                        : k == "space"     ? KeyCode::SPACE
                                           : KeyCode::NONE;
                if (c.key == KeyCode::NONE) ok = p.fail("unknown key '" + k + "'");
            }
        } else if (cmd == "background") c.kind = K::Background;
        else if (cmd == "foreground") c.kind = K::Foreground;
        else if (cmd == "shot") {
            c.kind = K::Shot;
            if (p.atEnd()) ok = p.fail("a shot name is missing");
            else if (!validShotName(p.words[p.next])) ok = p.fail("bad shot name '" + p.words[p.next] + "'");
            else c.name = p.words[p.next++];
        } else {
            return failAt(lineNo, "unknown command '" + cmd + "'");
        }
        if (!ok) return failAt(lineNo, cmd + ": " + p.error);
        // Each operand must have been consumed by now, so "tap 1 2 3" fails on '3', and so does
        // "background" with any word after it.
        if (!p.atEnd()) return failAt(lineNo, cmd + ": unexpected '" + p.words[p.next] + "'");
        out.push_back(std::move(c));
    }
    return true;
}

}  // namespace eng

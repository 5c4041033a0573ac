// The engine log: diagnostic lines from the engine and the game, passed to a sink (the
// headless runner prints them as events) and, for tests to read, the most recent ones
// kept in memory (a bounded tail: a game running for days must not grow with its log).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Log {
public:
    using Sink = std::function<void(const std::string&)>;

    // Records one line; printf-style formatting.
    static void write(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void line(const std::string& text);

    // The last lines written, oldest first: at least kKeptLines of them (all of them
    // while fewer were written since the last clear).
    static const std::vector<std::string>& lines();
    static void clear();
    static constexpr size_t kKeptLines = 10000;
    // Replaces the sink (empty = none). The sink sees every line after it is set.
    static void setSink(Sink sink);
};

// Things the game asked for that the asset pack does not have. The engine never fails on
// them (the game does not check), but strict runs and tests fail when this is not empty.
class MissingAssets {
public:
    struct Entry {
        std::string kind;  // "file", "node", "animation", "sound", ...
        std::string name;
        bool operator==(const Entry&) const = default;
    };
    static void record(const std::string& kind, const std::string& name);
    static const std::vector<Entry>& entries();
    static void clear();
};

}  // namespace eng

// The logs a long run writes keep only a bounded tail in memory and hand every line on:
// a game left running for a day must not grow with its log (they used to keep each line).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/RecordingBackend.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {

using Lines = std::vector<std::string>;

// Each log written with bodies "line N" and read back as bodies (stamps and kinds cut).
struct LogUnderTest {
    const char* what;
    size_t keep;
    std::function<void(Lines& seen)> setUp;  // clears it and sends its output to `seen`
    std::function<void(const std::string& body)> write;
    std::function<Lines()> kept;
    std::function<void()> tearDown;
};

std::string after(const std::string& line, const std::string& prefix) {
    size_t at = line.find(prefix);
    return at == std::string::npos ? "?" + line : line.substr(at + prefix.size());
}

TEST(LogBounds, EachLogKeepsABoundedTailAndPassesEveryLineOn) {
    static RecordingBackend backend;
    const LogUnderTest logs[] = {
        {"engine log", Log::kKeptLines,
         [](Lines& seen) {
             Log::clear();
             Log::setSink([&seen](const std::string& l) { seen.push_back(l); });
         },
         [](const std::string& body) { Log::line(body); }, [] { return Log::lines(); },
         [] {
             Log::setSink(nullptr);
             Log::clear();
         }},
        {"event log", EventLog::kKeptLines,
         [](Lines& seen) {
             EventLog::shared().clear();
             EventLog::shared().setClock([] { return 1.0; });
             EventLog::shared().setOutput([&seen](const std::string& l) { seen.push_back(after(l, " log ")); });
         },
         [](const std::string& body) { EventLog::shared().write("log", body); },
         [] {
             Lines out;
             for (const auto& l : EventLog::shared().lines()) out.push_back(after(l, " log "));
             return out;
         },
         [] {
             EventLog::shared().setOutput(nullptr);
             EventLog::shared().setClock(nullptr);
             EventLog::shared().clear();
         }},
        {"sound recorder", 10000,
         [](Lines& seen) {
             backend.clearLines();
             backend.setSink([&seen](const std::string&, const std::string& text) { seen.push_back(after(text, "play ")); });
         },
         [](const std::string& body) { backend.playMusic(body, "/pack/" + body, false); },
         [] {
             Lines out;
             for (const auto& l : backend.lines()) out.push_back(after(l, "music play "));
             return out;
         },
         [] {
             backend.setSink(nullptr);
             backend.clearLines();
         }},
    };
    for (const LogUnderTest& log : logs) {
        SCOPED_TRACE(log.what);
        Lines seen;
        log.setUp(seen);
        const size_t total = log.keep * 5 + 17;
        auto body = [](size_t i) { return "line " + std::to_string(i); };
        for (size_t i = 0; i < total; ++i) log.write(body(i));
        const Lines kept = log.kept();
        ASSERT_EQ(seen.size(), total) << "every line reaches the output";
        EXPECT_EQ(seen.front(), body(0));
        EXPECT_EQ(seen.back(), body(total - 1));
        EXPECT_GE(kept.size(), log.keep);
        EXPECT_LE(kept.size(), log.keep + log.keep / 4);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.back(), body(total - 1)) << "the newest line is kept";
        EXPECT_EQ(kept.front(), body(total - kept.size())) << "the kept lines are the last ones, in order";
        log.tearDown();
    }
}

// Tests and tools find a line by its number even after older ones were dropped.
TEST(LogBounds, EventLogLineNumbersSurviveDroppedLines) {
    EventLog& log = EventLog::shared();
    log.clear();
    log.setClock([] { return 0.0; });
    const size_t total = EventLog::kKeptLines * 2 + 3;
    for (size_t i = 0; i < total; ++i) log.write("n", std::to_string(i));
    EXPECT_EQ(log.written(), total);
    EXPECT_EQ(log.firstKept() + log.lines().size(), total);
    EXPECT_EQ(log.lines().front(), EventLog::stamp(0) + " n " + std::to_string(log.firstKept()));
    log.clear();
    EXPECT_EQ(log.written(), 0u);
    EXPECT_TRUE(log.lines().empty());
    log.setClock(nullptr);
}

}  // namespace

/*
 * Turns journaled input lines into a replayable script with frame-based waits, and copies each
 * line to the event log. start() first ends an earlier session, then opens the file, and only then
 * installs write() as the journal; stop() undoes this and does nothing when not started.
 */
#include "engine/backend/headless/InputRecorder.h"

#include <cstdio>

#include "engine/core/EventLog.h"
#include "engine/core/AppIdentity.h"
#include "engine/director/Director.h"

namespace eng {

bool InputRecorder::start(const std::string& path, uint64_t seed) {
    stop();
    if (!path.empty()) {
        file_.open(path, std::ios::binary | std::ios::trunc);
        if (!file_) return false;
        const std::string program = AppIdentity::name();
        file_ << "# a window session, recorded by " << program << " --record; play it back with\n"
              << "#   " << program << " --headless --seed " << seed << " --script FILE\n"
              << std::flush;
    }
    lastLoop_ = Director::get().getLoopCount();
    Director::get().input().setJournal([this](const std::string& line) { write(line); });
    started_ = true;
    return true;
}

void InputRecorder::stop() {
    if (!started_) return;
    started_ = false;
    Director::get().input().setJournal(nullptr);
    if (file_.is_open()) file_.close();
}

void InputRecorder::write(const std::string& line) {
    EventLog::shared().write("input", line);
    if (!file_.is_open()) return;
    const uint64_t loop = Director::get().getLoopCount();
    // Lines from the same frame get no wait. For a gap of three frames at 1/30 s each, `wait
    // 0.100000` goes first.
    if (loop > lastLoop_) {
        char wait[48];
        std::snprintf(wait, sizeof wait, "wait %.6f\n", double(loop - lastLoop_) * Director::get().getAnimationInterval());
        file_ << wait;
    }
    lastLoop_ = loop;
    file_ << line << '\n' << std::flush;
}

}  // namespace eng

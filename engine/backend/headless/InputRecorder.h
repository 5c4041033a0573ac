// InputRecorder: writes what the director's input queue journals as an input script,
// each line after a `wait` of the frames since the one before, so that the headless
// runner (`--headless --script FILE`) plays a window session back to the same game.
// Every line also goes to the event log as `input`. Lines are flushed as they come, so a
// crash keeps the session up to it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace eng {

class InputRecorder {
public:
    // Becomes the journal of the director's input queue; `path` empty: the event log only.
    // False (and nothing installed) when the file cannot be written.
    bool start(const std::string& path, uint64_t seed);
    // Uninstalls the journal and closes the file.
    void stop();
    ~InputRecorder() { stop(); }

private:
    void write(const std::string& line);

    std::ofstream file_;
    uint64_t lastLoop_ = 0;
    bool started_ = false;
};

}  // namespace eng

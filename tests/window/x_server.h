// Helpers of the window tests: a private X server (Xvfb on a free display number), a
// plain Xlib connection for what a window manager or a screen grabber would do, and
// running helper programs (xdotool) without a shell.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Starts Xvfb with a 1280 x 800 x 24 screen on a display number it picks itself.
    // False, with the reason in `error`, when it does not come up.
    bool start(std::string& error);
    void stop();
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs a program with arguments (no shell) and waits for it; the exit status, or -1
// when it could not be started. Standard output goes to `out` when given.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr);
// The same with standard error too.
int runProgram(const std::vector<std::string>& argv, std::string* out, std::string* err);

// Starts a program without waiting; what it writes to the terminal (standard output and
// error) goes to `terminalPath`. -1 on failure.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& terminalPath);
// Waits for a started program: its exit status, or -1.
int waitProgram(pid_t pid);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// An Xlib connection of the test's own.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    bool ok() const { return dpy_ != nullptr; }

    // The window's contents, rows from the top; empty when the window cannot be read.
    std::vector<Rgb> grab(unsigned long window, int& width, int& height);
    // What a window manager sends when the user closes the window.
    void sendDeleteWindow(unsigned long window);
    // What a window manager sets when it minimises or restores the window.
    void setHidden(unsigned long window, bool hidden);
    // What clicking on another program's window does: a small window of the test's own
    // takes the keyboard focus. focus() gives it back to `window`.
    void focusElsewhere();
    void focus(unsigned long window);
    // What a window manager does to a window it makes fullscreen.
    void moveResize(unsigned long window, int x, int y, unsigned w, unsigned h);
    // Top-level windows whose name is `name`.
    std::vector<unsigned long> windowsNamed(const std::string& name);
    void sync();

private:
    void* dpy_ = nullptr;
    unsigned long other_ = 0;
};

}  // namespace wintest

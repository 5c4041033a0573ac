/*
 * Starts a private X server and helper programs through posix_spawnp, and drives and inspects
 * windows over a separate Xlib connection. Xvfb::start produces the display name that an XClient
 * can open, so the server has to be up first. Programs are either run to their end with their
 * output collected, or started and later waited for by pid; both ways turn the wait result into
 * one number through statusOf. Without a connection the XClient calls do nothing or return an
 * empty result, and those that change a window finish with XSync, so the server has handled the
 * request when they return.
 */
#include "tests/window/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace wintest {
namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// The result points into the strings of argv, so argv must stay alive and unmodified until the
// spawn call returns. The closing null marks the end of the argument list.
std::vector<char*> cArgs(std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (auto& a : argv) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// A signal that interrupts waitpid only repeats the wait. A normal exit gives the program's own
// code; death by a signal gives 128 plus its number, so SIGTERM (15) becomes 143.
int statusOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

bool Xvfb::start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1280x800x24", "-nolisten", "tcp", "-noreset"};
    auto args = cArgs(argv);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's copy closed, a server that dies early ends the read below at once instead
    // of leaving it to the timeout.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        pid_ = -1;
        error = std::string("cannot start Xvfb: ") + std::strerror(rc);
        return false;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on to the newline. The 30 seconds apply to
    // each wait, not to the whole start.
    while (number.find('\n') == std::string::npos) {
        int n = poll(&p, 1, 30000);
        if (n <= 0) break;
        char buf[32];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) break;
        number.append(buf, size_t(got));
    }
    close(fds[0]);
    size_t nl = number.find('\n');
    if (nl == std::string::npos || nl == 0) {
        stop();
        error = "Xvfb did not report a display";
        return false;
    }
    display_ = ":" + number.substr(0, nl);
    return true;
}

// Clearing pid_ makes a second call do nothing, which matters because the destructor calls this
// too. The wait after the signal reaps the child, so no zombie stays behind.
void Xvfb::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    statusOf(pid_);
    pid_ = -1;
}

int runProgram(const std::vector<std::string>& argvIn, std::string* out) { return runProgram(argvIn, out, nullptr); }

int runProgram(const std::vector<std::string>& argvIn, std::string* out, std::string* err) {
    std::vector<std::string> argv = argvIn;
    char errTemplate[] = "/tmp/pelora-stderr-XXXXXX";
    // Standard error goes to a file, not a second pipe: only one pipe needs draining, and the
    // program cannot block on a full error pipe while its output is being read.
    int errFd = err ? mkstemp(errTemplate) : -1;
    if (err && errFd < 0) return -1;
    auto args = cArgs(argv);
    int fds[2] = {-1, -1};
    if (out && pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out) {
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
    }
    if (err) posix_spawn_file_actions_adddup2(&fa, errFd, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The read loop sees the end of the output only when no write end is open, so the parent's
    // must go first.
    if (out) close(fds[1]);
    auto collectErr = [&] {
        if (!err) return;
        // The child's descriptor shares this file offset, which its writes have moved forward.
        lseek(errFd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(errFd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) err->append(buf, size_t(n));
        close(errFd);
        unlink(errTemplate);
    };
    if (rc != 0) {
        if (out) close(fds[0]);
        collectErr();
        return -1;
    }
    if (out) {
        char buf[4096];
        ssize_t n;
        // Drained before the wait: a program that fills the pipe would otherwise block in its
        // write while the parent blocks in waitpid.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out->append(buf, size_t(n));
        close(fds[0]);
    }
    int status = statusOf(pid);
    collectErr();
    return status;
}

pid_t startProgram(const std::vector<std::string>& argvIn, const std::string& terminalPath) {
    std::vector<std::string> argv = argvIn;
    auto args = cArgs(argv);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, terminalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating the descriptor, rather than opening the path twice, gives both streams one file
    // offset, so neither overwrites the other's text. It has to follow the opening of standard
    // output.
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Given -1, waitpid would wait for any child of the process, so the result of a failed start is
// stopped here.
int waitProgram(pid_t pid) { return pid > 0 ? statusOf(pid) : -1; }

// A failed request (say, grabbing a window partly off the screen) must fail the test,
// not end the program as Xlib's default handler does.
static int ignoreXError(Display*, XErrorEvent*) { return 0; }

XClient::XClient(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(ignoreXError);
}

XClient::~XClient() {
    if (dpy_ && other_) XDestroyWindow(D(dpy_), other_);
    if (dpy_) XCloseDisplay(D(dpy_));
}

void XClient::sync() {
    if (dpy_) XSync(D(dpy_), False);
}

std::vector<Rgb> XClient::grab(unsigned long window, int& width, int& height) {
    std::vector<Rgb> out;
    width = height = 0;
    if (!dpy_) return out;
    XWindowAttributes a;
    if (!XGetWindowAttributes(D(dpy_), window, &a)) return out;
    XImage* img = XGetImage(D(dpy_), window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return out;
    // Counts the zero bits below a channel's mask: 0xff0000 gives 16, which brings the red of
    // pixel 0x336699 down to 0x33. An empty mask gives 0 instead of looping forever.
    auto shift = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    int rs = shift(img->red_mask), gs = shift(img->green_mask), bs = shift(img->blue_mask);
    width = a.width;
    height = a.height;
    out.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            out[size_t(y) * width + x] = Rgb{uint8_t((p & img->red_mask) >> rs), uint8_t((p & img->green_mask) >> gs),
                                             uint8_t((p & img->blue_mask) >> bs)};
        }
    XDestroyImage(img);
    return out;
}

void XClient::sendDeleteWindow(unsigned long window) {
    if (!dpy_) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(D(dpy_), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(D(dpy_), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, whatever events it has selected.
    XSendEvent(D(dpy_), window, False, NoEventMask, &e);
    XSync(D(dpy_), False);
}

void XClient::setHidden(unsigned long window, bool hidden) {
    if (!dpy_) return;
    Atom state = XInternAtom(D(dpy_), "_NET_WM_STATE", False);
    Atom hiddenAtom = XInternAtom(D(dpy_), "_NET_WM_STATE_HIDDEN", False);
    // The property is written directly, so no window manager is needed. The whole list is
    // replaced: other states the window had are dropped, and restoring leaves an empty list.
    if (hidden) {
        XChangeProperty(D(dpy_), window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&hiddenAtom), 1);
    } else {
        XChangeProperty(D(dpy_), window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
    XSync(D(dpy_), False);
}

void XClient::focusElsewhere() {
    if (!dpy_) return;
    Display* d = D(dpy_);
    // Made once and reused until the destructor. From 1200, 700 with sides of 40 it ends at 1240,
    // 740, inside the 1280 x 800 screen. Mapping comes before the focus request because X refuses
    // focus to a window that is not viewable.
    if (!other_) {
        other_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 1200, 700, 40, 40, 0, 0, 0);
        XMapWindow(d, other_);
        XSync(d, False);
    }
    XSetInputFocus(d, other_, RevertToParent, CurrentTime);
    XSync(d, False);
}

void XClient::focus(unsigned long window) {
    if (!dpy_) return;
    XSetInputFocus(D(dpy_), window, RevertToParent, CurrentTime);
    XSync(D(dpy_), False);
}

void XClient::moveResize(unsigned long window, int x, int y, unsigned w, unsigned h) {
    if (!dpy_) return;
    XMoveResizeWindow(D(dpy_), window, x, y, w, h);
    XSync(D(dpy_), False);
}

// Only direct children of the root are looked at, so a window that a window manager has put inside
// a frame of its own is not found. Names must match exactly.
std::vector<unsigned long> XClient::windowsNamed(const std::string& name) {
    std::vector<unsigned long> out;
    if (!dpy_) return out;
    Window root = DefaultRootWindow(D(dpy_)), parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(D(dpy_), root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        char* wname = nullptr;
        if (XFetchName(D(dpy_), children[i], &wname) && wname) {
            if (name == wname) out.push_back(children[i]);
            XFree(wname);
        }
    }
    if (children) XFree(children);
    return out;
}

}  // namespace wintest

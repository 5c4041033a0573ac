/*
 * Opens web addresses from the game by starting an external program with the address as its
 * argument. Once installed, an opener receives the Director's open-URL requests; open() checks the
 * text, has desktopAddress() accept or translate it, and spawns the program without waiting for
 * it. The process ids are kept in children_ until reap() or waitAll() collects them. The installed
 * handler holds a plain pointer, so the opener must outlive its installation, which the destructor
 * ends if needed.
 */
#include "engine/backend/sdl/DesktopOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/director/Director.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawnp gives the child the
// game's own environment.
extern char** environ;

namespace eng {
namespace {

// Only s is lowered, so prefix must already be in lower case.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Dot-separated segments of a letter then letters, digits or '_'; at least two.
bool looksLikePackage(const std::string& s) {
    if (s.empty() || s.size() > 255) return false;
    size_t segments = 0;
    size_t i = 0;
    // The <= matters for a trailing dot: in "a.b." the last round starts at i = 4 = size, finds an
    // empty segment and refuses the name. Without a trailing dot, i ends at size + 1.
    while (i <= s.size()) {
        size_t end = s.find('.', i);
        if (end == std::string::npos) end = s.size();
        if (end == i || !isAlpha(s[i])) return false;
        for (size_t k = i + 1; k < end; ++k)
            if (!isAlpha(s[k]) && !isDigit(s[k]) && s[k] != '_') return false;
        ++segments;
        i = end + 1;
    }
    return segments >= 2;
}

// The term must arrive already encoded, with spaces as '+' or "%20". As '&' and '#' are not
// accepted, it cannot add parameters to the address built around it.
bool isSearchTerm(const std::string& s) {
    if (s.empty() || s.size() > 200) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || std::strchr("._-:+%", c) != nullptr;
    });
}

// Nothing that could end an argument early or hide part of the address in a log.
bool printable(const std::string& s) {
    if (s.empty() || s.size() > 4096) return false;
    return std::none_of(s.begin(), s.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// Not owned; tells the destructor whether the Director's handler still points at the object being
// destroyed.
DesktopOpener* g_installed = nullptr;

}  // namespace

DesktopOpener::~DesktopOpener() {
    if (g_installed == this) uninstall();
    reap();
}

// Returns the address to open, or an empty string for a refusal. Web addresses pass unchanged;
// market links for a package or a search become the matching Google Play web page, and other
// schemes are refused.
std::string DesktopOpener::desktopAddress(const std::string& url) {
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) {
        // A bare scheme opens nothing useful.
        size_t hostAt = url.find("//") + 2;
        return hostAt < url.size() ? url : "";
    }
    static const char kDetails[] = "market://details?id=";
    static const char kSearch[] = "market://search?q=";
    if (startsWithNoCase(url, kDetails)) {
        std::string id = url.substr(sizeof kDetails - 1);
        if (!looksLikePackage(id)) return "";
        return "https://play.google.com/store/apps/details?id=" + id;
    }
    if (startsWithNoCase(url, kSearch)) {
        std::string term = url.substr(sizeof kSearch - 1);
        if (!isSearchTerm(term)) return "";
        return "https://play.google.com/store/search?q=" + term + "&c=apps";
    }
    return "";
}

bool DesktopOpener::open(const std::string& url) {
    // Collects openers that have finished since the last call, so that they do not pile up as
    // zombies.
    reap();
    std::string address = printable(url) ? desktopAddress(url) : "";
    if (address.empty()) {
        // The text is logged only if it passed printable(), which keeps control characters and
        // line breaks out of the log.
        Log::line(printable(url) ? "open: refused " + url : "open: refused a malformed address");
        return false;
    }
    Log::line("open: " + program_ + " " + address);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // No shell is involved, so the address reaches the program as one argument whatever characters
    // it holds. The array points into program_ and address, which both outlive the call.
    std::vector<char*> argv = {program_.data(), address.data(), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself rather than setting errno, hence strerror(rc)
    // below.
    int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::write("open: cannot start %s (%s)", program_.c_str(), std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    // True means that the program was started, not that it managed to show the page.
    return true;
}

void DesktopOpener::reap() {
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](pid_t pid) {
                                       int status = 0;
                                       pid_t r = waitpid(pid, &status, WNOHANG);
                                       // waitpid gives 0 for a child that is still running, which
                                       // keeps it in the list. ECHILD means there is no such child
                                       // left to wait for, so the entry is dropped.
                                       return r == pid || (r < 0 && errno == ECHILD);
                                   }),
                    children_.end());
}

void DesktopOpener::waitAll() {
    for (pid_t pid : children_) {
        int status = 0;
        // Blocks until the child ends. A signal can interrupt the wait, so EINTR tries again,
        // while any other error moves on to the next child.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    children_.clear();
}

// A later install replaces the handler and g_installed together, so destroying the earlier opener
// then leaves the new one in place.
void DesktopOpener::install(DesktopOpener* opener) {
    g_installed = opener;
    Director::get().setOpenURLHandler([opener](const std::string& url) { opener->open(url); });
}

void DesktopOpener::uninstall() {
    g_installed = nullptr;
    Director::get().setOpenURLHandler({});
}

}  // namespace eng

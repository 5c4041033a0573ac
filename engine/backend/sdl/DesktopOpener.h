// Opening addresses on the desktop: the game's store and web links handed to the
// desktop's opener program (xdg-open) as one argument, never through a shell.
//
// Only http, https and market addresses are opened. A desktop has no handler for the
// phone store's market:// scheme, so those are turned into the store's web pages:
//   market://details?id=PKG  ->  https://play.google.com/store/apps/details?id=PKG
//   market://search?q=TERM   ->  https://play.google.com/store/search?q=TERM&c=apps
// PKG must look like a package name and TERM may hold only letters, digits and
// ". _ - : + %"; any other market address is refused. Every decision is logged.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace eng {

class DesktopOpener {
public:
    explicit DesktopOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~DesktopOpener();

    // The address the opener gets, or "" when `url` is refused.
    static std::string desktopAddress(const std::string& url);
    // Maps the address and starts the opener on it without waiting for it. False when
    // the address is refused or the program cannot be started.
    bool open(const std::string& url);
    // Collects openers that have finished (they are not waited for).
    void reap();
    // Waits for every opener started so far (tests).
    void waitAll();
    size_t running() const { return children_.size(); }

    // Installs an opener as the director's openURL handler. The opener must outlive
    // the installation (uninstall clears it).
    static void install(DesktopOpener* opener);
    static void uninstall();

private:
    std::string program_;
    std::vector<pid_t> children_;
};

}  // namespace eng

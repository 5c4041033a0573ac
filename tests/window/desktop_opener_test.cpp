// Opening addresses on the desktop: which addresses reach the opener, what they become,
// and that the opener gets the address as one argument with no shell in between.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/backend/sdl/DesktopOpener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"

namespace fs = std::filesystem;
using eng::DesktopOpener;

namespace {

// Both fields are plain strings, so a refusal is compared just like a rewrite: desktopAddress has
// to return something equal to the empty string for it.
struct AddressCase {
    const char* url;
    const char* expected;  // "" = refused
};

// Web addresses pass unchanged, and an upper-case scheme is accepted without being lowered. Store
// addresses are rebuilt on the store's web page. The refused ids each break one rule: no dot, an
// empty part between dots, a leading digit, or an & that would smuggle a second parameter into the
// rebuilt query.
const AddressCase kAddresses[] = {
    {"https://example.com/page?a=1", "https://example.com/page?a=1"},
    {"http://example.com", "http://example.com"},
    {"HTTPS://Example.com/", "HTTPS://Example.com/"},
    {"market://details?id=com.tamblewick.Quillbrook",
     "https://play.google.com/store/apps/details?id=com.tamblewick.Quillbrook"},
    {"market://search?q=pub:TambleWick", "https://play.google.com/store/search?q=pub:TambleWick&c=apps"},
    {"https://", ""},
    {"ftp://example.com/file", ""},
    {"file:///etc/passwd", ""},
    {"javascript:alert(1)", ""},
    {"-h", ""},
    {"", ""},
    {"market://details?id=", ""},
    {"market://details?id=nodots", ""},
    {"market://details?id=com..double", ""},
    {"market://details?id=com.x&url=file:///etc", ""},
    {"market://details?id=1com.x", ""},
    {"market://search?q=", ""},
    {"market://search?q=a&b", ""},
    {"market://search?q=a\"b", ""},
    {"market://launch?id=com.x.y", ""},
};

TEST(DesktopOpenerAddress, OnlyWebAndStoreAddressesPass) {
    for (const auto& c : kAddresses) EXPECT_EQ(DesktopOpener::desktopAddress(c.url), c.expected) << c.url;
}

class DesktopOpenerRun : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/pelora-opener-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // A stand-in opener that writes down how many arguments it got and each one.
        script_ = dir_ / "opener";
        // The stream is a temporary, closed at the end of the statement, so the script is complete
        // on disk before anything executes it. The shell's printf reuses its format for each
        // argument: one address gives "1", a newline, the address and a newline.
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir_ / "args").string()
                               << "\"\n";
        chmod(script_.c_str(), 0755);
        eng::Log::clear();
    }
    void TearDown() override {
        eng::Engine::reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Gives an empty string when the file is missing, and may see a partial one while the script
    // still runs, so tests call waitAll first.
    std::string args() const {
        std::ifstream in(dir_ / "args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool logged(const std::string& part) const {
        for (const auto& l : eng::Log::lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path dir_, script_;
};

TEST_F(DesktopOpenerRun, TheAddressIsOneArgumentAndNoShellSeesIt) {
    DesktopOpener opener(script_.string());
    // Everything a shell would act on; none of it may run.
    std::string url = "https://example.com/?q=$(touch${IFS}" + (dir_ / "pwned").string() + ");a=`id`|b&c>d";
    ASSERT_TRUE(opener.open(url));
    opener.waitAll();
    // The leading 1 is the script's argument count; the address must follow with its $(...),
    // backticks, pipe and > still literal.
    EXPECT_EQ(args(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_TRUE(logged("open: " + script_.string() + " " + url));
}

TEST_F(DesktopOpenerRun, StoreAddressesOpenAsTheirWebPage) {
    DesktopOpener opener(script_.string());
    ASSERT_TRUE(opener.open("market://details?id=com.tamblewick.Quillbrook"));
    opener.waitAll();
    EXPECT_EQ(args(), "1\nhttps://play.google.com/store/apps/details?id=com.tamblewick.Quillbrook\n");
}

TEST_F(DesktopOpenerRun, RefusedAddressesStartNothing) {
    DesktopOpener opener(script_.string());
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    // A space, a newline and an overlong address (20 + 5000 characters) are refused even though
    // their scheme is allowed.
    EXPECT_FALSE(opener.open("https://example.com/a b"));
    EXPECT_FALSE(opener.open("https://example.com/\n"));
    EXPECT_FALSE(opener.open("https://example.com/" + std::string(5000, 'a')));
    opener.waitAll();
    EXPECT_FALSE(fs::exists(dir_ / "args"));
    EXPECT_EQ(opener.running(), 0u);
    EXPECT_TRUE(logged("open: refused file:///etc/passwd"));
    EXPECT_TRUE(logged("open: refused a malformed address"));
}

TEST_F(DesktopOpenerRun, AMissingOpenerProgramFailsWithALogLine) {
    DesktopOpener opener((dir_ / "no-such-opener").string());
    EXPECT_FALSE(opener.open("https://example.com/"));
    EXPECT_TRUE(logged("open: cannot start"));
}

TEST_F(DesktopOpenerRun, TheDirectorsOpenUrlReachesTheInstalledOpener) {
    DesktopOpener opener(script_.string());
    DesktopOpener::install(&opener);
    eng::Director::get().openURL("market://search?q=pub:TambleWick");
    opener.waitAll();
    EXPECT_EQ(args(), "1\nhttps://play.google.com/store/search?q=pub:TambleWick&c=apps\n");
    // The opener is a local installed by pointer, so it is uninstalled while it still exists.
    DesktopOpener::uninstall();
    // The first open left this file behind; unless it is removed, the last check could not tell
    // whether the second address reached the opener.
    fs::remove(dir_ / "args");
    eng::Director::get().openURL("https://example.com/");
    opener.waitAll();
    EXPECT_FALSE(fs::exists(dir_ / "args"));
}

// Openers finish on their own; the front-end collects them so none lingers as a zombie.
TEST_F(DesktopOpenerRun, FinishedOpenersAreCollected) {
    DesktopOpener opener(script_.string());
    ASSERT_TRUE(opener.open("https://example.com/1"));
    ASSERT_TRUE(opener.open("https://example.com/2"));
    EXPECT_GE(opener.running(), 1u);  // the first may already be collected by the second open
    // Polls for about two seconds at the least (2000 rounds of 1 ms), so a child that is never
    // collected fails the test instead of hanging it.
    for (int i = 0; i < 2000 && opener.running() > 0; ++i) {
        usleep(1000);
        opener.reap();
    }
    EXPECT_EQ(opener.running(), 0u);
    // No child is left over, not even a zombie.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // With WNOHANG, waitpid gives 0 while a child still runs and a pid for one it collects; -1
    // with ECHILD means this process has no children at all.
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace

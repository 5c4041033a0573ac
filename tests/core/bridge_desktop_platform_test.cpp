// The desktop stand-in for the platform side: what it logs, how it answers on the frame
// clock, and the gallery copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/core/EventLog.h"
#include "platform/desktop/DesktopPlatform.h"
#include "tests/core/bridge_test_fixture.h"

using eng::Value;
using platform::DesktopPlatform;
using platform::DesktopPlatformSettings;

namespace {

// The tests install a DesktopPlatform as the channel, advance the clock with frames() and read the
// outcome from the shared event log. Several count the log's lines from its beginning, so it must
// be empty when a test starts.
class DesktopStandIn : public BridgeTest {
protected:
    // The event log without its time stamps.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        // The stamp ends at the first space. A line without a space is kept whole, because npos +
        // 1 wraps round to 0.
        for (const std::string& l : eng::EventLog::shared().lines()) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    bool logged(const std::string& event) const {
        // Both iterators must come from one vector, and events() builds a new one at each call, so
        // the result is held in a local.
        auto e = events();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    // Frames until `event` shows in the event log (or `limit` frames have passed).
    int framesUntil(const std::string& event, int limit = 400) {
        // The log is checked before each step, so an event that is already there gives 0. The
        // search covers the whole log, which means the event to wait for must not have been logged
        // earlier in the test. The -1 of a missing event falls below the callers' lower bounds and
        // fails them.
        for (int n = 0; n <= limit; ++n) {
            if (logged(event)) return n;
            frames(1);
        }
        return -1;
    }

    // A file that cannot be opened reads as empty text, so compare with text that is not empty
    // when the file must exist.
    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::vector<std::string> calls;
    NDKHelper::Selector recorder(const std::string& label) {
        // The label is copied, but the handler keeps a pointer to the fixture and must not be
        // called once the test object is gone.
        return [this, label](eng::Node*, const Value&) { calls.push_back(label); };
    }
};

// The log line without its "bridge " prefix, which the test adds. The member bundleid carries the
// banner's height in pixels, as a string.
const char* kBannerReport = R"(in {"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})";

TEST_F(DesktopStandIn, LogsEveryOutgoingMessageWithItsJson) {
    DesktopPlatform desk;
    desk.install();
    // Moves the clock away from its start, so the stamp is checked at a time other than zero.
    frames(3);
    NDKHelper::SendMessageWithParams("hideAd");
    NDKHelper::SendMessageWithParams("requestAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));
    NDKHelper::SendMessageWithParams("");
    const auto& lines = eng::EventLog::shared().lines();
    // Three sends give two lines, because the empty name is stopped before it reaches the channel.
    ASSERT_EQ(lines.size(), 2u);
    // No frame runs between the send and this check, so the current total time is still the time
    // of the stamp.
    EXPECT_EQ(lines[0], eng::EventLog::stamp(eng::Director::get().getTotalTime()) +
                            R"( bridge out {"calling_method_name":"hideAd"})");
    EXPECT_EQ(events()[1],
              R"(bridge out {"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})");
}

DesktopPlatformSettings withBanner() {
    DesktopPlatformSettings s;
    // The height is what turns the answer on: with default settings the same request stays
    // unanswered.
    s.bannerHeightPixels = 100;  // after 0.5 s
    return s;
}

// A desktop has no ad network: a banner request gets no answer, so no banner size is
// ever known and no screen makes room for one.
TEST_F(DesktopStandIn, ByDefaultABannerRequestGetsNoAnswer) {
    DesktopPlatform desk;
    desk.install();
    // The handler is registered so that a report, if one came, would be recognised and leave its
    // traces in the settings.
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    // At about 30 frames a second this is some 10 s, far beyond the 0.5 s after which a configured
    // banner answers.
    frames(300);
    EXPECT_EQ(eng::EventLog::shared().lines().size(), 1u);  // the request, nothing in
    EXPECT_FALSE(eng::SettingsStore::shared().getBool("scaleY", false));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DesktopStandIn, AnswersABannerRequestWithASizeReport) {
    DesktopPlatform desk(withBanner());
    desk.install();
    eng::Director::get().setFrameSize({960.f, 1000.f});
    // The registration is needed although the handler must not run: a message whose name has no
    // entry is ignored and would not be taken as a size report.
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    int n = framesUntil(std::string("bridge ") + kBannerReport);
    // 0.5 s at 30 frames a second is 15 frames, with one frame of slack on either side.
    EXPECT_GE(n, 14);
    EXPECT_LE(n, 16);
    auto& store = eng::SettingsStore::shared();
    EXPECT_EQ(store.getInteger("adData", 0), 100);
    EXPECT_TRUE(store.getBool("scaleY", false));
    EXPECT_EQ(events().back(), R"(bridge out {"calling_method_name":"hideAd"})");
    EXPECT_FALSE(desk.isBannerShowing());
    // An ordinary handler would run on the frame after its message, so these frames give a wrongly
    // queued call time to show.
    frames(2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DesktopStandIn, ReportsTheCloseOfTheInterstitialAndItsLoading) {
    DesktopPlatformSettings settings;
    settings.interstitialLoadedDelay = 0.2;
    settings.interstitialCloseDelay = 2.0;
    DesktopPlatform desk(settings);
    desk.install();
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", recorder("loaded"), target);
    NDKHelper::SendMessageWithParams("requestAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));
    int loaded = framesUntil(R"(bridge in {"calling_method_name":"returnFromAD"})");
    // 0.2 s is 6 frames, give or take one.
    EXPECT_GE(loaded, 5);
    EXPECT_LE(loaded, 7);
    // The log shows the arrival of the message; its handler runs one frame later.
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded"}));

    // Using the same group again replaces the returnFromAD entry, so from here on the close is
    // what the group listens for.
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", recorder("closed"), target);
    NDKHelper::SendMessageWithParams("loadAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));
    int closed = framesUntil(R"(bridge in {"calling_method_name":"onCloseReturn"})");
    // 2.0 s is 60 frames, give or take one, counted from the request just sent.
    EXPECT_GE(closed, 59);
    EXPECT_LE(closed, 61);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded", "closed"}));
}

TEST_F(DesktopStandIn, ANegativeDelayNeverAnswers) {
    // The banner height is set on purpose, so that the silence comes from the negative delay and
    // not from a missing height.
    DesktopPlatformSettings settings = withBanner();
    settings.bannerReportDelay = -1;
    settings.interstitialCloseDelay = -1;
    settings.interstitialLoadedDelay = -1;
    DesktopPlatform desk(settings);
    desk.install();
    for (const char* m : {"loadAdMobBanner", "requestAdMobInterstitial", "loadAdMobInterstitial"})
        NDKHelper::SendMessageWithParams(m, Value::dictionary({{"bundleid", "loadADMob"}}));
    frames(300);
    // These are the three outgoing requests, with no answer among them.
    EXPECT_EQ(eng::EventLog::shared().lines().size(), 3u);
}

TEST_F(DesktopStandIn, GoingAwayCancelsItsAnswersAndUninstallsIt) {
    {
        DesktopPlatform desk(withBanner());
        desk.install();
        NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    }
    EXPECT_EQ(NDKHelper::GetPlatformChannel(), nullptr);
    // About 2 s, well past the moment the cancelled answer was due.
    frames(60);
    EXPECT_EQ(eng::EventLog::shared().lines().size(), 1u);
    EXPECT_FALSE(eng::SettingsStore::shared().contains("adData"));
}

TEST_F(DesktopStandIn, ShowAndHideMoveItsBanner) {
    DesktopPlatform desk;
    desk.install();
    // The banner state changes during the send itself, so no frame is needed before the check.
    NDKHelper::SendMessageWithParams("showAd");
    EXPECT_TRUE(desk.isBannerShowing());
    NDKHelper::SendMessageWithParams("hideAd");
    EXPECT_FALSE(desk.isBannerShowing());
}

// The photo tests: the pictures folder is one of the test's own, never a home.
class DesktopGallery : public DesktopStandIn {
protected:
    // This names the folder but does not create it; a test that needs earlier files there makes it
    // first.
    DesktopPlatformSettings inPictures() const {
        DesktopPlatformSettings settings;
        settings.picturesFolder = dir + "/Pictures";
        return settings;
    }
    void capture(const std::string& bytes) const {
        // A new capture replaces the previous one under the same name. The stream is a temporary
        // that closes at the end of the statement, so the bytes are in the file before savePhoto
        // is sent.
        std::ofstream(dir + "/GalleryImageName.png", std::ios::binary | std::ios::trunc) << bytes;
    }
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code overload a missing folder gives an empty list instead of an
        // exception. The order of directory entries is unspecified, hence the sort.
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DesktopGallery, EverySaveIsANewNumberedFileAndEarlierPhotosAreNeverReplaced) {
    // A photo of an earlier session is there already.
    std::filesystem::create_directories(dir + "/Pictures");
    std::ofstream(dir + "/Pictures/pelora-photo-001.png", std::ios::binary) << "earlier";
    std::vector<std::string> told;
    DesktopPlatformSettings settings = inPictures();
    // The callback reads the file at the moment it is told, so a call made before the bytes were
    // complete would record a shorter text. It refers to the local list, which is declared ahead
    // of desk and so outlives it.
    settings.photoSaved = [&](const std::string& path) { told.push_back(path + ": " + fileText(path)); };
    DesktopPlatform desk(settings);
    desk.install();
    capture("first picture");
    NDKHelper::SendMessageWithParams("savePhoto");
    // Overwriting the capture between the saves shows that the first photo is a copy: 002 must
    // keep the first picture.
    capture("second picture");
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(fileText(dir + "/Pictures/pelora-photo-001.png"), "earlier");
    EXPECT_EQ(fileText(dir + "/Pictures/pelora-photo-002.png"), "first picture");
    EXPECT_EQ(fileText(dir + "/Pictures/pelora-photo-003.png"), "second picture");
    EXPECT_EQ(desk.savedPhotos(), 2);
    EXPECT_TRUE(logged("bridge gallery saved " + dir + "/Pictures/pelora-photo-003.png"));
    // Each told once it is written whole.
    EXPECT_EQ(told, (std::vector<std::string>{dir + "/Pictures/pelora-photo-002.png: first picture",
                                              dir + "/Pictures/pelora-photo-003.png: second picture"}));
    // Nothing half-written is left beside them.
    EXPECT_EQ(filesIn(dir + "/Pictures"),
              (std::vector<std::string>{"pelora-photo-001.png", "pelora-photo-002.png", "pelora-photo-003.png"}));
}

TEST_F(DesktopGallery, SavePhotoWithoutACaptureWritesNothing) {
    DesktopPlatform desk(inPictures());
    desk.install();
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(desk.savedPhotos(), 0);
    // This holds whether the folder was left unmade or made and left empty.
    EXPECT_TRUE(filesIn(dir + "/Pictures").empty());
    EXPECT_TRUE(logged("bridge gallery: no GalleryImageName.png to save"));
}

TEST_F(DesktopGallery, AFolderThatCannotBeMadeIsLoggedAndNothingIsCounted) {
    // A regular file in the middle of the path makes creating the folder fail whatever rights the
    // user running the test has.
    std::ofstream(dir + "/notAFolder", std::ios::binary) << "a file";
    DesktopPlatformSettings settings;
    settings.picturesFolder = dir + "/notAFolder/Pictures";
    int told = 0;
    settings.photoSaved = [&](const std::string&) { ++told; };
    DesktopPlatform desk(settings);
    desk.install();
    capture("picture");
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(desk.savedPhotos(), 0);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(logged("bridge gallery: could not write " + dir + "/notAFolder/Pictures/pelora-photo-001.png"));
}

// Without a folder of its own the stand-in uses the user's pictures folder: here a home
// made for the test.
TEST_F(DesktopGallery, ByDefaultPhotosGoToThePicturesFolderOfTheUsersHome) {
    // Sets or, for a null value, unsets an environment variable and puts the former state back
    // when the scope ends, so later tests in the process see the old environment. The old value is
    // copied first, because the text getenv returns may not survive setenv.
    struct Env {
        std::string name;
        std::optional<std::string> was;
        Env(const char* n, const char* value) : name(n) {
            if (const char* v = std::getenv(n)) was = v;
            if (value) setenv(n, value, 1); else unsetenv(n);
        }
        ~Env() {
            if (was) setenv(name.c_str(), was->c_str(), 1); else unsetenv(name.c_str());
        }
    };
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    Env homeVar("HOME", home.c_str());
    // With this variable unset the lookup falls back to .config in the home made above; otherwise
    // a setting of the real user could lead it elsewhere.
    Env configVar("XDG_CONFIG_HOME", nullptr);
    DesktopPlatform desk;
    desk.install();
    capture("picture");
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(fileText(home + "/Bilder/pelora-photo-001.png"), "picture");
    EXPECT_TRUE(logged("bridge gallery saved " + home + "/Bilder/pelora-photo-001.png"));
}

struct PicturesCase {
    const char* name;
    const char* userDirs;  // the user-dirs file's text; null: no file
    // What counts is whether this is null: any text, even "", makes the test pass its temporary
    // folder, and null would make it pass an empty path.
    const char* configHome;
    const char* expected;  // with HOME = "/home/kim"
};

// It stands in the same namespace as the type, which is how GoogleTest finds it.
void PrintTo(const PicturesCase& c, std::ostream* os) { *os << c.name; }

class UserPicturesFolder : public ::testing::TestWithParam<PicturesCase> {};

TEST_P(UserPicturesFolder, FollowsTheUserDirsFileElsePicturesInTheHome) {
    const PicturesCase& c = GetParam();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/pelora-userdirs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string config = tmpl;
    if (c.userDirs) std::ofstream(config + "/user-dirs.dirs") << c.userDirs;
    const std::string configHome = c.configHome ? config : "";
    // The home is used as text for building the path, so /home/kim need not exist.
    EXPECT_EQ(platform::userPicturesFolder("/home/kim", configHome), c.expected);
    std::filesystem::remove_all(config);
}

// $HOME is replaced by the given home and an absolute path is taken as it stands. In the mixed
// file the commented-out entry is skipped, the indented one counts, and its \" becomes a plain
// quote. A relative value or a missing closing quote falls back to Pictures in the home. The
// lambda turns the case names into test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserPicturesFolder,
    ::testing::Values(
        PicturesCase{"NoFile", nullptr, "", "/home/kim/Pictures"},
        PicturesCase{"HomeRelative", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "given", "/home/kim/Bilder"},
        PicturesCase{"Absolute", "XDG_PICTURES_DIR=\"/srv/photos\"\n", "given", "/srv/photos"},
        PicturesCase{"AmongOthersAndComments",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "#XDG_PICTURES_DIR=\"$HOME/Old\"\n  XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
                     "given", "/home/kim/My \"Pics\""},
        PicturesCase{"RelativeValueIgnored", "XDG_PICTURES_DIR=\"Pictures2\"\n", "given", "/home/kim/Pictures"},
        PicturesCase{"UnclosedQuoteIgnored", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", "given", "/home/kim/Pictures"}),
    [](const auto& info) { return std::string(info.param.name); });

// With neither a home nor a configuration folder there is nothing to build on, and the result is
// empty instead of a path at the root such as /Pictures.
TEST(UserPicturesFolderWithoutHome, IsEmpty) { EXPECT_EQ(platform::userPicturesFolder("", ""), ""); }

}  // namespace

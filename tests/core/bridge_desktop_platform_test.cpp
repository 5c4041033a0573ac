// The desktop stand-in for the platform side: what it logs, how it answers on the frame
// clock, and the gallery copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/backend/headless/EventLog.h"
#include "platform/desktop/DesktopPlatform.h"
#include "tests/core/bridge_test_fixture.h"

using eng::Value;
using platform::DesktopPlatform;
using platform::DesktopPlatformSettings;

namespace {

class DesktopStandIn : public BridgeTest {
protected:
    // The event log without its time stamps.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const std::string& l : eng::EventLog::shared().lines()) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    bool logged(const std::string& event) const {
        auto e = events();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    // Frames until `event` shows in the event log (or `limit` frames have passed).
    int framesUntil(const std::string& event, int limit = 400) {
        for (int n = 0; n <= limit; ++n) {
            if (logged(event)) return n;
            frames(1);
        }
        return -1;
    }

    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::vector<std::string> calls;
    NDKHelper::Selector recorder(const std::string& label) {
        return [this, label](eng::Node*, const Value&) { calls.push_back(label); };
    }
};

const char* kBannerReport = R"(in {"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})";

TEST_F(DesktopStandIn, LogsEveryOutgoingMessageWithItsJson) {
    DesktopPlatform desk;
    desk.install();
    frames(3);
    NDKHelper::SendMessageWithParams("hideAd");
    NDKHelper::SendMessageWithParams("requestAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));
    NDKHelper::SendMessageWithParams("");
    const auto& lines = eng::EventLog::shared().lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], eng::EventLog::stamp(eng::Director::get().getTotalTime()) +
                            R"( bridge out {"calling_method_name":"hideAd"})");
    EXPECT_EQ(events()[1],
              R"(bridge out {"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})");
}

DesktopPlatformSettings withBanner() {
    DesktopPlatformSettings s;
    s.bannerHeightPixels = 100;  // after 0.5 s
    return s;
}

// A desktop has no ad network: a banner request gets no answer, so no banner size is
// ever known and no screen makes room for one.
TEST_F(DesktopStandIn, ByDefaultABannerRequestGetsNoAnswer) {
    DesktopPlatform desk;
    desk.install();
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    frames(300);
    EXPECT_EQ(eng::EventLog::shared().lines().size(), 1u);  // the request, nothing in
    EXPECT_FALSE(eng::SettingsStore::shared().getBool("scaleY", false));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DesktopStandIn, AnswersABannerRequestWithASizeReport) {
    DesktopPlatform desk(withBanner());
    desk.install();
    eng::Director::get().setFrameSize({960.f, 1000.f});
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder("banner"), target);
    NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    int n = framesUntil(std::string("bridge ") + kBannerReport);
    EXPECT_GE(n, 14);
    EXPECT_LE(n, 16);
    auto& store = eng::SettingsStore::shared();
    EXPECT_EQ(store.getInteger("adData", 0), 100);
    EXPECT_TRUE(store.getBool("scaleY", false));
    EXPECT_EQ(events().back(), R"(bridge out {"calling_method_name":"hideAd"})");
    EXPECT_FALSE(desk.isBannerShowing());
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
    EXPECT_GE(loaded, 5);
    EXPECT_LE(loaded, 7);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded"}));

    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", recorder("closed"), target);
    NDKHelper::SendMessageWithParams("loadAdMobInterstitial", Value::dictionary({{"bundleid", "loadADMob"}}));
    int closed = framesUntil(R"(bridge in {"calling_method_name":"onCloseReturn"})");
    EXPECT_GE(closed, 59);
    EXPECT_LE(closed, 61);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded", "closed"}));
}

TEST_F(DesktopStandIn, ANegativeDelayNeverAnswers) {
    DesktopPlatformSettings settings = withBanner();
    settings.bannerReportDelay = -1;
    settings.interstitialCloseDelay = -1;
    settings.interstitialLoadedDelay = -1;
    DesktopPlatform desk(settings);
    desk.install();
    for (const char* m : {"loadAdMobBanner", "requestAdMobInterstitial", "loadAdMobInterstitial"})
        NDKHelper::SendMessageWithParams(m, Value::dictionary({{"bundleid", "loadADMob"}}));
    frames(300);
    EXPECT_EQ(eng::EventLog::shared().lines().size(), 3u);
}

TEST_F(DesktopStandIn, GoingAwayCancelsItsAnswersAndUninstallsIt) {
    {
        DesktopPlatform desk(withBanner());
        desk.install();
        NDKHelper::SendMessageWithParams("loadAdMobBanner", Value::dictionary({{"bundleid", "loadADMob"}}));
    }
    EXPECT_EQ(NDKHelper::GetPlatformChannel(), nullptr);
    frames(60);
    EXPECT_EQ(eng::EventLog::shared().lines().size(), 1u);
    EXPECT_FALSE(eng::SettingsStore::shared().contains("adData"));
}

TEST_F(DesktopStandIn, ShowAndHideMoveItsBanner) {
    DesktopPlatform desk;
    desk.install();
    NDKHelper::SendMessageWithParams("showAd");
    EXPECT_TRUE(desk.isBannerShowing());
    NDKHelper::SendMessageWithParams("hideAd");
    EXPECT_FALSE(desk.isBannerShowing());
}

TEST_F(DesktopStandIn, SavePhotoCopiesTheCaptureIntoNumberedGalleryFiles) {
    DesktopPlatform desk;
    desk.install();
    const std::string capture = dir + "/GalleryImageName.png";
    std::ofstream(capture, std::ios::binary) << "first picture";
    NDKHelper::SendMessageWithParams("savePhoto");
    std::ofstream(capture, std::ios::binary) << "second picture";
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(fileText(dir + "/gallery/photo-001.png"), "first picture");
    EXPECT_EQ(fileText(dir + "/gallery/photo-002.png"), "second picture");
    EXPECT_EQ(desk.savedPhotos(), 2);
    EXPECT_TRUE(logged("bridge gallery saved gallery/photo-002.png"));
}

TEST_F(DesktopStandIn, SavePhotoWithoutACaptureWritesNothing) {
    DesktopPlatform desk;
    desk.install();
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(desk.savedPhotos(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/gallery/photo-001.png"));
    EXPECT_TRUE(logged("bridge gallery: no GalleryImageName.png to save"));
}

TEST_F(DesktopStandIn, AGalleryFolderOutsideTheWritableDirectoryIsRefused) {
    DesktopPlatformSettings settings;
    settings.galleryFolder = "../escaped";
    DesktopPlatform desk(settings);
    desk.install();
    std::ofstream(dir + "/GalleryImageName.png", std::ios::binary) << "picture";
    NDKHelper::SendMessageWithParams("savePhoto");
    EXPECT_EQ(desk.settings().galleryFolder, "gallery");
    EXPECT_EQ(fileText(dir + "/gallery/photo-001.png"), "picture");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "escaped"));
}

}  // namespace

// The desktop stand-in for the phone's platform side, used by the headless runner and the
// window. It logs every outgoing bridge message as `bridge out JSON` in the event log and
// answers the way the phone would, on the engine's frame clock:
//
//   "loadAdMobBanner"          -> a desktop has no ad network, so by default no answer:
//                                 no banner size is ever known and no screen is squeezed.
//                                 With a bannerHeightPixels above 0 (--demo-ads: 100),
//                                 after bannerReportDelay a banner size report:
//                                 "returnFromBanner" with {"bundleid": "<bannerHeightPixels>"}
//   "requestAdMobInterstitial" -> after interstitialLoadedDelay, "returnFromAD"
//   "loadAdMobInterstitial"    -> after interstitialCloseDelay, "onCloseReturn" (the child
//                                 closed the advertisement)
//   "savePhoto"                -> at once, copies the capture file "GalleryImageName.png" of
//                                 the writable directory into the pictures folder as
//                                 pelora-photo-001.png, -002.png, ...: the first free number,
//                                 never over a file that is there, and logs
//                                 `bridge gallery saved FULL-PATH` (and tells photoSaved)
//
// Each answer is logged as `bridge in JSON` and handed to NDKHelper::ReceiveMessage, the
// same road a message from the phone takes. "showAd" and "hideAd" change whether the
// stand-in's banner is showing; with demoBanner set, a drawn placeholder ("demoBanner")
// fills the strip the squeeze left at the bottom of the screen while it shows. A
// negative delay disables that answer.
//
// Opening an address is the platform's business too: install() puts the grown-up check
// (ParentalGate.h) in front of every link the game opens.
#pragma once

#include <functional>
#include <string>

#include "bridge/PlatformChannel.h"
#include "engine/core/Ref.h"
#include "platform/desktop/ParentalGate.h"

namespace eng {
class Node;
}

namespace platform {

struct DesktopPlatformSettings {
    double bannerReportDelay = 0.5;        // seconds
    int bannerHeightPixels = 0;            // device pixels; 0 = no banner, no answer
    bool demoBanner = false;               // draw a placeholder where the banner shows
    double interstitialLoadedDelay = 1.0;  // seconds
    double interstitialCloseDelay = 3.0;   // seconds
    // Where photos go: "" is the user's pictures folder (userPicturesFolder()). Tests and
    // storyboards name a folder of their own, so that they never write into a home.
    std::string picturesFolder;
    // Told the full path of each photo once it is in the folder: where the folder is one
    // nobody can open (the web page's memory), this hands the photo to the person.
    std::function<void(const std::string& path)> photoSaved;
    ParentalGateSettings gate;
};

// The user's pictures folder, as the desktop's user-dirs file names it (XDG_PICTURES_DIR in
// `configHome`/user-dirs.dirs, the file `xdg-user-dir PICTURES` reads), else `home`/Pictures;
// "" without a home. `configHome` "" means `home`/.config.
std::string userPicturesFolder(const std::string& home, const std::string& configHome);
// The same from the environment (HOME, XDG_CONFIG_HOME).
std::string userPicturesFolder();

class DesktopPlatform : public PlatformChannel {
public:
    explicit DesktopPlatform(DesktopPlatformSettings settings = {});
    // Uninstalls itself and cancels the answers still waiting.
    ~DesktopPlatform() override;
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Becomes the bridge's platform channel and the gate of the director's openURL.
    void install();
    // --demo-ads: a 100-pixel banner that shows as a drawn placeholder; off: no banner.
    void setDemoAds(bool on);

    void deliver(const std::string& message) override;

    const DesktopPlatformSettings& settings() const { return settings_; }
    // The program's --pictures-dir ("" keeps the user's pictures folder).
    void setPicturesFolder(const std::string& folder) { settings_.picturesFolder = folder; }
    bool isBannerShowing() const { return bannerShowing_; }
    // Pictures copied into the gallery so far.
    int savedPhotos() const { return savedPhotos_; }
    ParentalGate& gate() { return gate_; }

    static constexpr int kDemoBannerZOrder = ParentalGate::kZOrder - 1;

private:
    void answerLater(double delay, const std::string& name, const std::string& bundleid);
    void savePhoto();
    void showDemoBanner(bool show);

    DesktopPlatformSettings settings_;
    ParentalGate gate_;
    eng::WeakRef<eng::Node> demoBanner_;
    bool bannerShowing_ = false;
    int savedPhotos_ = 0;
    unsigned answerCount_ = 0;  // keeps the scheduler keys of waiting answers apart
};

}  // namespace platform

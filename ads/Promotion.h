// Promotion: the process-wide fetcher of the cross-promotion feeds and pictures. It asks
// the feed server (the runner's --server; none = offline) for the exit feed and the
// rules feed, downloads the three pictures they name into the writable directory, and
// leaves what it got in the settings store, where the exit popup and the more-apps popup
// pick it up:
//
//   tag               file            path key          done flag
//   "exitLoader"      exitImage.png   exitImagePath     downloadExitImageComplete
//   "promotionLoader" adImage.png     adImagePath       downloadAdImageComplete
//   "thumbLoader"     newImage.png    newImagePath      downloadThumbImageComplete
//
// Each picture is asked for at most once per run. A download lands in a staging file
// beside its destination and becomes the destination only when it decodes as a PNG of
// the size the popups cut it by (400 x 400 exit picture, 300 x 300 icon sheet, a panel
// of any size within bounds), so a picture file is never half-written or of the wrong
// shape. A failure is charged to its own download, whatever order the answers come in.
//
// Everything runs on the main thread; answers arrive there through the engine's network
// clients.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/PromotionFeeds.h"
#include "app/Keys.h"

namespace eng {
class Downloader;
struct HttpResponse;
}  // namespace eng

class Promotion {
public:
    // The singleton, created on first use.
    static Promotion* instance();
    // A fresh run for tests: drops the singleton with its downloads in flight and its
    // once-only flags; the next instance() makes a new one.
    static void reset();

    // Asks for the feeds that are still missing: the exit feed unless its picture is on
    // disk, the rules feed unless the promotion picture is on disk and nothing failed.
    void callForLinks();
    void onHttpRequestCompleted(const eng::HttpResponse& response);   // the exit feed
    void onHttpRequestCompleted2(const eng::HttpResponse& response);  // the rules feed

    void downLoadImageExit();
    void downLoadImagePro();
    void downLoadImageThumb();
    void downloadImageFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& names,
                              const std::string& tag);

    void successCallback(const std::string& url, const std::string& path, const std::string& tag);
    // Charges the failure to the download of `tag`.
    void errorCallback(const std::string& tag, const std::string& error);
    void progressCallback(const std::string& tag, int64_t received, int64_t expected) {}

    // Writes "useCase", "load" and "show" from a rules feed, each only when its value is
    // one the interstitial flow can run with.
    static void applyTimings(const promo::RulesFeed& rules);

    const promo::ExitFeed& exitFeed() const { return exitFeed_; }
    const promo::RulesFeed& rulesFeed() const { return rules_; }
    int callbackCount() const { return callbacks_; }
    // Tests: blocks until the downloads started so far have finished (their outcome
    // then runs at the next frame).
    void waitIdle();

    // Largest picture file decoded, in bytes.
    static constexpr size_t kMaxPictureBytes = size_t(4) << 20;
    // Bounds of a promotion panel picture, in pixels.
    static constexpr int kMaxPanelSide = 4096;

    ~Promotion();
    Promotion(const Promotion&) = delete;
    Promotion& operator=(const Promotion&) = delete;

private:
    struct Picture {
        const char* tag;
        const char* file;
        const char* pathKey;
        const char* doneKey;
        int width, height;  // 0: any size
        bool requested = false;
    };

    Promotion();
    void requestFeed(const char* path, void (Promotion::*done)(const eng::HttpResponse&));
    void downloadPicture(Picture& picture, const std::string& url);
    Picture* pictureFor(const std::string& tag);
    // Staging file -> destination when it is a picture of the right size.
    void finishDownload(const std::string& url, const std::string& staged, const std::string& tag);

    std::unique_ptr<eng::Downloader> downloader_;
    std::shared_ptr<bool> alive_;
    int callbacks_ = 0;
    Picture exitPicture_{"exitLoader", "exitImage.png", keys::exitImagePath, keys::downloadExitImageComplete, 400, 400};
    Picture adPicture_{"promotionLoader", "adImage.png", keys::adImagePath, keys::downloadAdImageComplete, 0, 0};
    Picture thumbPicture_{"thumbLoader", "newImage.png", keys::newImagePath, keys::downloadThumbImageComplete, 300,
                          300};
    promo::ExitFeed exitFeed_;
    promo::RulesFeed rules_;
};

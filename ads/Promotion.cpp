/*
 * Fetches two feeds over HTTP, keeps the accepted text in the settings store and downloads the
 * pictures the feeds name. callForLinks starts the requests, and each answer goes to its own
 * handler, which parses it, stores it and starts downloads through downloadPicture. A finished
 * download goes to finishDownload, which checks the staged file and moves it into place before
 * successCallback sets the done flag. A failed or refused download ends in errorCallback, which
 * uses the tag to find the settings to take back.
 */
#include "ads/Promotion.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/Store.h"
#include "engine/assets/FileUtils.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/net/Downloader.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetConfig.h"

using namespace eng;

namespace {

constexpr const char* kRequestTag = "Get Response";
constexpr double kConnectTimeout = 4.0;
// A download is written here first; the name never collides with a picture the popups use.
constexpr const char* kStagingSuffix = ".download";
// The interstitial flow runs use cases 1 to 3 only; a bar or a delay longer than a
// minute would leave the loading screen over the story.
constexpr int kMaxTimingSeconds = 60;

// The one pointer behind instance() and reset(), returned by reference so that both can change it.
Promotion*& slot() {
    static Promotion* p = nullptr;
    return p;
}

bool feedAnswered(const HttpResponse& r) {
    return r.responseCode == 200 && r.data.size() <= promo::kMaxFeedBytes;
}

// Text for the log. With status 200 it was the body that was refused, so its size is given;
// otherwise the client's error text, or for example "status 404" when there is none.
std::string describe(const HttpResponse& r) {
    if (r.responseCode == 200) return "a body of " + std::to_string(r.data.size()) + " bytes";
    return r.error.empty() ? "status " + std::to_string(r.responseCode) : r.error;
}

// This overload reports through ec instead of throwing, and ec is ignored: a file that is already
// gone is no error here.
void removeFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

Promotion* Promotion::instance() {
    Promotion*& p = slot();
    if (!p) p = new Promotion();
    return p;
}

// Deleting null does nothing, so this may run before the first instance(). Pointers taken from
// instance() earlier are dangling afterwards.
void Promotion::reset() {
    Promotion*& p = slot();
    delete p;
    p = nullptr;
}

// The downloader's handlers capture this, so the downloader must go before the members they use;
// the destructor sees to that.
Promotion::Promotion() : downloader_(std::make_unique<Downloader>()), alive_(std::make_shared<bool>(true)) {
    downloader_->onFileTaskSuccess = [this](const DownloadTask& t) {
        finishDownload(t.requestURL, t.storagePath, t.batchTag);
    };
    // The staging file is removed before the failure is charged, so a broken transfer leaves no
    // partial file behind.
    downloader_->onTaskError = [this](const DownloadTask& t, const DownloadFailure& f) {
        removeFile(t.storagePath);
        errorCallback(t.batchTag, f.message);
    };
    downloader_->onTaskProgress = [this](const DownloadTask& t, int64_t received, int64_t expected) {
        progressCallback(t.batchTag, received, expected);
    };
}

Promotion::~Promotion() {
    *alive_ = false;
    downloader_.reset();  // drops the downloads in flight; none of their handlers runs
}

void Promotion::waitIdle() { downloader_->waitIdle(); }

// --- feeds -------------------------------------------------------------------------------

void Promotion::callForLinks() {
    if (!store::getBool(keys::downloadExitImageComplete, false))
        requestFeed(promo::kExitFeedPath, &Promotion::onHttpRequestCompleted);
    // Both feed handlers clear laodingImages on failure, so after a failed feed the rules feed is
    // asked for again even when the ad picture is complete.
    if (!(store::getBool(keys::downloadAdImageComplete, false) && store::getBool(keys::laodingImages, false)))
        requestFeed(promo::kRulesFeedPath, &Promotion::onHttpRequestCompleted2);
}

// `done` is the member function that takes the answer, which lets both feeds share one request
// setup.
void Promotion::requestFeed(const char* path, void (Promotion::*done)(const HttpResponse&)) {
    HttpRequest request;
    // Offline there is no address: the client fails the request at the next frame.
    request.url = NetConfig::feedUrl(path);
    request.tag = kRequestTag;
    request.connectTimeout = kConnectTimeout;
    // The request belongs to the shared HttpClient and can outlive this object. The lambda holds
    // its own share of the flag, so it can read *alive after the destructor has set it to false,
    // and then leaves `this` alone.
    request.callback = [alive = alive_, this, done](const HttpResponse& r) {
        if (*alive) (this->*done)(r);
    };
    HttpClient::getInstance().send(std::move(request));
}

// A refused answer leaves the stored feed text as it was and starts no download.
void Promotion::onHttpRequestCompleted(const HttpResponse& r) {
    std::string body(r.data.begin(), r.data.end());
    if (!feedAnswered(r) || !promo::parseExitFeed(body)) {
        Log::line("promotion: exit feed failed (" + describe(r) + ")");
        store::setBool(keys::laodingImages, false);
        return;
    }
    store::setString(keys::rulesExitMetaResponce, body);
    // What the popups will read is what is parsed.
    if (auto feed = promo::parseExitFeed(store::getString(keys::rulesExitMetaResponce, "NULL"))) exitFeed_ = *feed;
    downLoadImageExit();
}

void Promotion::onHttpRequestCompleted2(const HttpResponse& r) {
    std::string body(r.data.begin(), r.data.end());
    if (!feedAnswered(r) || !promo::parseRulesFeed(body)) {
        Log::line("promotion: rules feed failed (" + describe(r) + ")");
        store::setBool(keys::laodingImages, false);
        return;
    }
    store::setString(keys::rulesMetaResponce, body);
    if (auto rules = promo::parseRulesFeed(store::getString(keys::rulesMetaResponce, "NULL"))) rules_ = *rules;
    applyTimings(rules_);
    if (!rules_.thumbUrl.empty()) downLoadImageThumb();
    if (!rules_.adUrl.empty()) downLoadImagePro();
}

// Each value is judged on its own: a feed with useCase 2, load 90 and show 5 writes useCase and
// show, and the stored load stays as it was.
void Promotion::applyTimings(const promo::RulesFeed& rules) {
    if (rules.useCase && *rules.useCase >= 1 && *rules.useCase <= 3) store::setInt(keys::useCase, *rules.useCase);
    if (rules.load && *rules.load >= 0 && *rules.load <= kMaxTimingSeconds) store::setInt(keys::load, *rules.load);
    if (rules.show && *rules.show >= 0 && *rules.show <= kMaxTimingSeconds) store::setInt(keys::show, *rules.show);
}

// --- pictures ------------------------------------------------------------------------------

void Promotion::downLoadImageExit() { downloadPicture(exitPicture_, exitFeed_.imageUrl); }
void Promotion::downLoadImagePro() { downloadPicture(adPicture_, rules_.adUrl); }
void Promotion::downLoadImageThumb() { downloadPicture(thumbPicture_, rules_.thumbUrl); }

// `requested` is set before the outcome is known and stays set after a failure, so a failed
// picture is not tried again by this object. The path is stored before the file is there; readers
// must go by the done flag, which is false until the new picture is in place.
void Promotion::downloadPicture(Picture& picture, const std::string& url) {
    if (picture.requested) return;
    picture.requested = true;
    store::setBool(picture.doneKey, false);
    store::setString(picture.pathKey, FileUtils::get().getWritablePath() + picture.file);
    downloadImageFromUrl({url}, {picture.file}, picture.tag);
}

// Pairs urls[i] with names[i]; surplus entries of the longer list are dropped. A refused pair is
// reported under the tag and the others still go ahead. The name "adImage.png" is downloaded as
// "adImage.png.download" in the writable directory.
void Promotion::downloadImageFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& names,
                                     const std::string& tag) {
    store::setBool(keys::laodingImages, true);
    std::string dir = FileUtils::get().getWritablePath();
    std::vector<DownloadUnit> units;
    for (size_t i = 0; i < urls.size() && i < names.size(); ++i) {
        if (!promo::isPictureUrl(urls[i]) || dir.empty()) {
            errorCallback(tag, dir.empty() ? "no writable directory" : "not an http or https address: " + urls[i]);
            continue;
        }
        units.push_back({urls[i], dir + names[i] + kStagingSuffix, urls[i]});
    }
    downloader_->setConnectTimeout(kConnectTimeout);
    if (!units.empty()) downloader_->createDownloadFileTasks(units, tag);
}

// Comparing with a std::string compares the text, not the pointers. An unknown tag gives null.
Promotion::Picture* Promotion::pictureFor(const std::string& tag) {
    for (Picture* p : {&exitPicture_, &adPicture_, &thumbPicture_})
        if (tag == p->tag) return p;
    return nullptr;
}

// The checks run in order: file size, PNG decoding, exact dimensions, rename. The first one to
// fail fills `why`, which also serves as the failure mark that stops the later steps.
void Promotion::finishDownload(const std::string& url, const std::string& staged, const std::string& tag) {
    Picture* picture = pictureFor(tag);
    if (!picture) {
        removeFile(staged);
        return;
    }
    std::string why;
    std::vector<uint8_t> bytes;
    Image image;
    ImageLimits limits;
    // These bounds are the only size check for the ad panel, whose record has width 0. The exit
    // picture must also match exactly: 400 x 401 decodes but is then refused.
    limits.maxWidth = limits.maxHeight = kMaxPanelSide;
    if (!FileUtils::readFile(staged, bytes, kMaxPictureBytes)) {
        why = "unreadable or larger than " + std::to_string(kMaxPictureBytes) + " bytes";
    } else if (!ImageCodec::decodePng(bytes.data(), bytes.size(), image, &why, limits)) {
        why = "not a picture: " + why;
    } else if (picture->width && (image.width != picture->width || image.height != picture->height)) {
        why = std::to_string(image.width) + " x " + std::to_string(image.height) + " instead of " +
              std::to_string(picture->width) + " x " + std::to_string(picture->height);
    }
    std::string destination = FileUtils::get().getWritablePath() + picture->file;
    // Staging file and destination share a directory, so on POSIX systems the rename replaces an
    // older picture in one step.
    if (why.empty() && std::rename(staged.c_str(), destination.c_str()) != 0) why = "cannot be put in place";
    if (!why.empty()) {
        removeFile(staged);
        errorCallback(tag, why);
        return;
    }
    // A picture of an earlier run under the same name may still be cached.
    TextureCache::get().invalidatePath(destination);
    successCallback(url, destination, tag);
}

// Runs after the rename and the cache invalidation, so whoever sees the done flag true finds the
// new picture.
void Promotion::successCallback(const std::string& url, const std::string& path, const std::string& tag) {
    ++callbacks_;
    if (Picture* p = pictureFor(tag)) store::setBool(p->doneKey, true);
}

// Exit and ad failures also set their stored feed text back to "NULL"; a thumb failure keeps the
// rules text, which the ad picture shares. The parsed copies in exitFeed_ and rules_ are not
// touched.
void Promotion::errorCallback(const std::string& tag, const std::string& error) {
    ++callbacks_;
    Log::line("promotion: " + tag + " failed (" + error + ")");
    if (tag == exitPicture_.tag) {
        store::setString(keys::rulesExitMetaResponce, "NULL");
        store::setBool(keys::downloadExitImageComplete, false);
    } else if (tag == adPicture_.tag) {
        store::setString(keys::rulesMetaResponce, "NULL");
        store::setBool(keys::downloadAdImageComplete, false);
    } else if (tag == thumbPicture_.tag) {
        store::setBool(keys::downloadThumbImageComplete, false);
    }
}

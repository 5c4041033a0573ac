#include "platform/desktop/DesktopPlatform.h"

#include <jansson.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/backend/headless/EventLog.h"
#include "engine/director/Director.h"

namespace platform {
namespace {

constexpr const char* kCaptureFile = "GalleryImageName.png";

struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// The method name of an outgoing message, "" when there is none.
std::string methodOf(const std::string& message) {
    JsonPtr root(json_loadb(message.data(), message.size(), 0, nullptr));
    const char* name = json_string_value(json_object_get(root.get(), "calling_method_name"));
    return name ? name : "";
}

std::string incomingMessage(const std::string& name, const std::string& bundleid) {
    JsonPtr root(json_object());
    json_object_set_new(root.get(), "calling_method_name", json_string(name.c_str()));
    if (!bundleid.empty()) {
        json_t* params = json_object();
        json_object_set_new(params, "bundleid", json_string(bundleid.c_str()));
        json_object_set_new(root.get(), "calling_method_params", params);
    }
    char* text = json_dumps(root.get(), JSON_COMPACT | JSON_ENSURE_ASCII);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

DesktopPlatform::DesktopPlatform(DesktopPlatformSettings settings) : settings_(std::move(settings)) {
    if (!eng::FileUtils::isSafeRelativeName(settings_.galleryFolder)) settings_.galleryFolder = "gallery";
}

DesktopPlatform::~DesktopPlatform() {
    if (NDKHelper::GetPlatformChannel() == this) NDKHelper::SetPlatformChannel(nullptr);
    if (answerCount_ > 0) eng::Director::get().scheduler().unscheduleAllForTarget(this);
}

void DesktopPlatform::install() { NDKHelper::SetPlatformChannel(this); }

void DesktopPlatform::deliver(const std::string& message) {
    eng::EventLog::shared().write("bridge", "out " + message);
    const std::string method = methodOf(message);
    if (method == "loadAdMobBanner")
        answerLater(settings_.bannerReportDelay, "returnFromBanner", std::to_string(settings_.bannerHeightPixels));
    else if (method == "requestAdMobInterstitial")
        answerLater(settings_.interstitialLoadedDelay, "returnFromAD", "");
    else if (method == "loadAdMobInterstitial")
        answerLater(settings_.interstitialCloseDelay, "onCloseReturn", "");
    else if (method == "savePhoto")
        savePhoto();
    else if (method == "showAd")
        bannerShowing_ = true;
    else if (method == "hideAd")
        bannerShowing_ = false;
}

void DesktopPlatform::answerLater(double delay, const std::string& name, const std::string& bundleid) {
    if (delay < 0) return;
    std::string text = incomingMessage(name, bundleid);
    std::string key = "desktop-platform-answer-" + std::to_string(++answerCount_);
    eng::Director::get().scheduler().schedule(
        [text](float) {
            eng::EventLog::shared().write("bridge", "in " + text);
            NDKHelper::ReceiveMessage(text);
        },
        this, key, 0.f, 0, static_cast<float>(delay), false);
}

void DesktopPlatform::savePhoto() {
    auto& files = eng::FileUtils::get();
    const std::string source = files.writablePathFor(kCaptureFile);
    std::vector<uint8_t> picture;
    if (source.empty() || !eng::FileUtils::readFile(source, picture)) {
        eng::EventLog::shared().write("bridge", std::string("gallery: no ") + kCaptureFile + " to save");
        return;
    }
    const std::string folder = files.writablePathFor(settings_.galleryFolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The next free number, so a second save never overwrites the first.
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%03d.png", n);
        const std::string relative = settings_.galleryFolder + "/" + name;
        const std::string target = folder + "/" + name;
        if (std::filesystem::exists(target, ec)) continue;
        if (eng::FileUtils::writeFileAtomically(target, picture.data(), picture.size())) {
            ++savedPhotos_;
            eng::EventLog::shared().write("bridge", "gallery saved " + relative);
        } else {
            eng::EventLog::shared().write("bridge", "gallery: could not write " + relative);
        }
        return;
    }
    eng::EventLog::shared().write("bridge", "gallery: full");
}

}  // namespace platform

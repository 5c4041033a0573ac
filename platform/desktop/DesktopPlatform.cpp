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
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"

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

DesktopPlatform* g_gateOwner = nullptr;  // whose gate the director's openURL goes through

}  // namespace

DesktopPlatform::DesktopPlatform(DesktopPlatformSettings settings)
    : settings_(std::move(settings)), gate_(settings_.gate) {
    if (!eng::FileUtils::isSafeRelativeName(settings_.galleryFolder)) settings_.galleryFolder = "gallery";
}

DesktopPlatform::~DesktopPlatform() {
    if (NDKHelper::GetPlatformChannel() == this) NDKHelper::SetPlatformChannel(nullptr);
    if (g_gateOwner == this) {
        eng::Director::setOpenURLGate(nullptr);
        g_gateOwner = nullptr;
    }
    if (answerCount_ > 0) eng::Director::get().scheduler().unscheduleAllForTarget(this);
    if (eng::Node* banner = demoBanner_.get()) banner->removeFromParent();
}

void DesktopPlatform::install() {
    NDKHelper::SetPlatformChannel(this);
    g_gateOwner = this;
    eng::Director::setOpenURLGate([this](const std::string& url) { gate_.request(url); });
}

void DesktopPlatform::setDemoAds(bool on) {
    settings_.bannerHeightPixels = on ? 100 : 0;
    settings_.demoBanner = on;
    if (!on) showDemoBanner(false);
}

void DesktopPlatform::deliver(const std::string& message) {
    eng::EventLog::shared().write("bridge", "out " + message);
    const std::string method = methodOf(message);
    if (method == "loadAdMobBanner") {
        if (settings_.bannerHeightPixels > 0)
            answerLater(settings_.bannerReportDelay, "returnFromBanner", std::to_string(settings_.bannerHeightPixels));
    }
    else if (method == "requestAdMobInterstitial")
        answerLater(settings_.interstitialLoadedDelay, "returnFromAD", "");
    else if (method == "loadAdMobInterstitial")
        answerLater(settings_.interstitialCloseDelay, "onCloseReturn", "");
    else if (method == "savePhoto")
        savePhoto();
    else if (method == "showAd")
        showDemoBanner(bannerShowing_ = true);
    else if (method == "hideAd")
        showDemoBanner(bannerShowing_ = false);
}

// The placeholder fills the strip the banner step leaves free: the bottom B of H device
// pixels of the screen, B the reported height, as the squeeze computes it.
void DesktopPlatform::showDemoBanner(bool show) {
    eng::Node* existing = demoBanner_.get();
    eng::Scene* scene = eng::Director::get().getActiveScene();
    auto& store = eng::SettingsStore::shared();
    show = show && settings_.demoBanner && scene && store.getBool("scaleY", false);
    if (existing && (!show || existing->getScene() != scene)) {
        existing->removeFromParent();
        existing = nullptr;
    }
    demoBanner_ = existing;
    if (!show) return;
    float strip = 640.f * (1.f - NDKHelper::SceneScaleForBanner(store.getInteger("adData", 0), NDKHelper::DeviceSceneHeight()));
    if (strip < 1.f) return;
    if (!existing) {
        existing = eng::Sprite::create("desktop/demoBanner.png");
        scene->addChild(existing, kDemoBannerZOrder, "demoBanner");
        demoBanner_ = existing;
    }
    existing->setAnchorPoint({0, 0});
    existing->setPosition({0, 0});
    const eng::Size& s = existing->getContentSize();
    if (s.width > 0 && s.height > 0) existing->setScale(960.f / s.width, strip / s.height);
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

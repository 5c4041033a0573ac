/*
 * Receives the game's outgoing bridge messages in deliver(), logs them and acts on the method
 * name. Banner and interstitial answers are built as JSON, wait on the director's scheduler and
 * come back through NDKHelper::ReceiveMessage; photos and the banner placeholder are handled at
 * once. The placeholder's size comes from the settings store and the bridge's scale function.
 * install() hands `this` to the bridge and the director, and the destructor takes it back and
 * cancels waiting answers.
 */
#include "platform/desktop/DesktopPlatform.h"

#include <jansson.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/core/EventLog.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/SettingsStore.h"

namespace platform {
namespace {

constexpr const char* kCaptureFile = "GalleryImageName.png";
// %03d pads but does not cut: 7 gives pelora-photo-007.png and 1000 gives pelora-photo-1000.png.
constexpr const char* kPhotoName = "pelora-photo-%03d.png";

struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// The method name of an outgoing message, "" when there is none.
std::string methodOf(const std::string& message) {
    // A message that does not parse gives a null root; jansson's getters pass null along, so the
    // result is "". The name belongs to root and is copied before root is released.
    JsonPtr root(json_loadb(message.data(), message.size(), 0, nullptr));
    const char* name = json_string_value(json_object_get(root.get(), "calling_method_name"));
    return name ? name : "";
}

// ("returnFromBanner", "100") gives an object with that calling_method_name and
// calling_method_params {"bundleid":"100"}. An empty bundleid leaves the params out altogether.
std::string incomingMessage(const std::string& name, const std::string& bundleid) {
    JsonPtr root(json_object());
    json_object_set_new(root.get(), "calling_method_name", json_string(name.c_str()));
    if (!bundleid.empty()) {
        json_t* params = json_object();
        json_object_set_new(params, "bundleid", json_string(bundleid.c_str()));
        // The _new setter takes over the reference to params, so it must not be released here as
        // well.
        json_object_set_new(root.get(), "calling_method_params", params);
    }
    char* text = json_dumps(root.get(), JSON_COMPACT | JSON_ENSURE_ASCII);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// A value of the user-dirs file: "text" with backslash escapes, or a bare word.
std::string shellValue(const std::string& text) {
    // A bare word ends at the first space or tab.
    if (text.empty() || text[0] != '"') return text.substr(0, text.find_first_of(" \t"));
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') return out;
        // Steps over the backslash so that the next character is taken as it is: an escaped quote
        // joins the value instead of ending it.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return "";  // no closing quote: not a value
}

// Taken tells savePhoto() to try the next number; Failed makes it give up.
enum class NewFile { Written, Taken, Failed };

// Writes `bytes` as a new file at `target`, never over a file that is there, and never
// leaves half a picture under the name: the bytes go to a file beside it first, which is
// then linked to the name (a link fails when the name is taken). Where links are not
// supported, the name is created exclusively and written.
NewFile writeNewFile(const std::string& target, const std::vector<uint8_t>& bytes) {
    // The process id keeps two running programs from writing the same side file.
    const std::string part = target + ".part-" + std::to_string(getpid());
    if (eng::FileUtils::writeFileAtomically(part, bytes.data(), bytes.size())) {
        int rc = link(part.c_str(), target.c_str());
        // Kept before unlink(), which may overwrite errno.
        int error = errno;
        unlink(part.c_str());
        if (rc == 0) return NewFile::Written;
        if (error == EEXIST) return NewFile::Taken;
        // These errors are taken to mean that linking is not possible here, so control falls
        // through to the exclusive create below. Other errors end the attempt.
        if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EMLINK) return NewFile::Failed;
    }
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? NewFile::Taken : NewFile::Failed;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried, and a short one continues from `done`. Any other stop
        // leaves done below the size, which counts as failure below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool ok = done == bytes.size() && fsync(fd) == 0;
    // close() stands first so that it runs even when the write failed; its own error counts too,
    // and a file that failed is removed.
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(target.c_str());
    return ok ? NewFile::Written : NewFile::Failed;
}

DesktopPlatform* g_gateOwner = nullptr;  // whose gate the director's openURL goes through

}  // namespace

std::string userPicturesFolder(const std::string& home, const std::string& configHome) {
    if (home.empty()) return "";
    // A relative configHome is ignored, like an empty one. If the file cannot be read, the loop
    // never runs and the result is home/Pictures.
    const std::string config = !configHome.empty() && configHome[0] == '/' ? configHome : home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=";
    std::string found;
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        // With home /home/x, the entry "$HOME/Images" becomes /home/x/Images. A value such as
        // "$HOMES/a" or "Images" matches neither form and leaves an earlier entry in force.
        std::string value = shellValue(line.substr(at + key.size()));
        // The file allows "$HOME/..." and absolute paths only; the last entry counts, as
        // when a shell reads the file.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
    }
    return found.empty() ? home + "/Pictures" : found;
}

std::string userPicturesFolder() {
    const char* home = std::getenv("HOME");
    std::string h = home ? home : "";
    // Without a usable HOME, the home comes from the user's entry in the password database.
    if (h.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return userPicturesFolder(h, config ? config : "");
}

DesktopPlatform::DesktopPlatform(DesktopPlatformSettings settings)
    : settings_(std::move(settings)), gate_(settings_.gate) {}

// Each hook is cleared only if it still points here, so destroying an older platform does not
// unhook one installed later.
DesktopPlatform::~DesktopPlatform() {
    if (NDKHelper::GetPlatformChannel() == this) NDKHelper::SetPlatformChannel(nullptr);
    if (g_gateOwner == this) {
        eng::Director::setOpenURLGate(nullptr);
        g_gateOwner = nullptr;
    }
    // Waiting answers were scheduled with `this` as their target, which is how they are found and
    // cancelled.
    if (answerCount_ > 0) eng::Director::get().scheduler().unscheduleAllForTarget(this);
    if (eng::Node* banner = demoBanner_.get()) banner->removeFromParent();
}

void DesktopPlatform::install() {
    NDKHelper::SetPlatformChannel(this);
    g_gateOwner = this;
    eng::Director::setOpenURLGate([this](const std::string& url) { gate_.request(url); });
}

// Switching on draws nothing until the next "showAd"; switching off removes the placeholder at
// once but leaves bannerShowing_ as it was.
void DesktopPlatform::setDemoAds(bool on) {
    settings_.bannerHeightPixels = on ? 100 : 0;
    settings_.demoBanner = on;
    if (!on) showDemoBanner(false);
}

// Method names not listed here are logged and get no answer.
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
    // The placeholder needs a running scene and the stored "scaleY" flag as well as the demo
    // setting.
    show = show && settings_.demoBanner && scene && store.getBool("scaleY", false);
    // A placeholder left on another scene is removed, so that a new one can be made on the active
    // scene.
    if (existing && (!show || existing->getScene() != scene)) {
        existing->removeFromParent();
        existing = nullptr;
    }
    demoBanner_ = existing;
    if (!show) return;
    // The strip is the part of the 640-unit height that the squeeze frees: a scale of 0.9 leaves
    // 64 units.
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
    // Width and height are stretched separately to fill 960 by strip; a picture 128 high in a
    // 64-unit strip gets a vertical scale of 0.5.
    if (s.width > 0 && s.height > 0) existing->setScale(960.f / s.width, strip / s.height);
}

void DesktopPlatform::answerLater(double delay, const std::string& name, const std::string& bundleid) {
    if (delay < 0) return;
    std::string text = incomingMessage(name, bundleid);
    // The counter gives each answer its own key, even when two with the same name are waiting.
    std::string key = "desktop-platform-answer-" + std::to_string(++answerCount_);
    // The text is captured by value because the callback runs after this function has returned.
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
    // The whole picture is read before a name is chosen, so a missing or unreadable capture
    // creates nothing in the folder.
    if (source.empty() || !eng::FileUtils::readFile(source, picture)) {
        eng::EventLog::shared().write("bridge", std::string("gallery: no ") + kCaptureFile + " to save");
        return;
    }
    const std::string folder = settings_.picturesFolder.empty() ? userPicturesFolder() : settings_.picturesFolder;
    if (folder.empty()) {
        eng::EventLog::shared().write("bridge", "gallery: no pictures folder");
        return;
    }
    std::error_code ec;
    // An error here does not end the save; a folder that could not be made shows up when
    // writeNewFile() fails.
    std::filesystem::create_directories(folder, ec);
    // The first free number: a new photo never replaces an earlier one.
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        // The longest name, with five digits, takes 23 bytes with its terminator and fits the
        // buffer.
        std::snprintf(name, sizeof name, kPhotoName, n);
        const std::string target = (std::filesystem::path(folder) / name).string();
        // Only a shortcut: a file that appears after this check is still caught by writeNewFile()
        // as Taken, and the loop moves on.
        if (std::filesystem::exists(target, ec)) continue;
        switch (writeNewFile(target, picture)) {
            case NewFile::Taken: continue;
            case NewFile::Written:
                // Counted and reported only after the complete file has its final name.
                ++savedPhotos_;
                eng::EventLog::shared().write("bridge", "gallery saved " + target);
                if (settings_.photoSaved) settings_.photoSaved(target);
                return;
            case NewFile::Failed:
                eng::EventLog::shared().write("bridge", "gallery: could not write " + target);
                return;
        }
    }
    // Reached only when no number from 1 to 99999 was free.
    eng::EventLog::shared().write("bridge", "gallery: full");
}

}  // namespace platform

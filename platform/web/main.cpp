// The game in a browser page (`make web`): the web front-end (engine/backend/web) runs the
// game's application; the desktop stand-in plays the phone's platform side for the
// bridge (it logs the advertising messages and answers them as the phone would), as it
// does for the headless runner and the window.
#include "app/GameApplication.h"
#include "engine/backend/web/browser/WebFrontend.h"
#include "engine/core/AppIdentity.h"
#include "platform/desktop/DesktopPlatform.h"

#include <string>

int main() {
    eng::AppIdentity::setName("pelora");
    eng::AppIdentity::setTitle("Pelora");
    // The page lives on after main returns: so do these. The page asks its own grown-up
    // question before a link opens a tab (one question at a time), so the window's drawn
    // check and its merging of repeated opens stay off. A saved photo is numbered in the
    // page's memory as on a desktop, and goes to the person as a download.
    static platform::DesktopPlatform platformSide([] {
        platform::DesktopPlatformSettings settings;
        settings.gate.enabled = false;
        settings.gate.mergeSeconds = 0;
        settings.picturesFolder = "/downloads";
        settings.photoSaved = [](const std::string& path) { eng::offerDownload(path, "image/png"); };
        return settings;
    }());
    platformSide.install();
    static GameApplication app;
    return eng::runWebPage(app);
}

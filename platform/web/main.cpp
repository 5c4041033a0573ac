// The game in a browser page (`make web`): the web front-end (engine/backend/web) runs the
// game's application; the desktop stand-in plays the phone's platform side for the
// bridge (it logs the advertising messages and answers them as the phone would), as it
// does for the headless runner and the window.
#include "app/GameApplication.h"
#include "engine/backend/web/browser/WebFrontend.h"
#include "engine/core/AppIdentity.h"
#include "platform/desktop/DesktopPlatform.h"

int main() {
    eng::AppIdentity::setName("pelora");
    eng::AppIdentity::setTitle("Pelora");
    // The page lives on after main returns: so do these.
    static platform::DesktopPlatform platformSide;
    platformSide.install();
    static GameApplication app;
    return eng::runWebPage(app);
}

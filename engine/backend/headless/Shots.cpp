/*
 * Saves numbered pictures of a headless run through callbacks added to RunnerHooks. The
 * beforeLaunch callback resets a shared ShotState and creates the directory; the afterFrame
 * callback notices a new running scene, and the shot callback serves the script command. Both end
 * in take(), so they draw from one counter. An empty directory name in the state switches all of
 * it off.
 */
#include "engine/backend/headless/Shots.h"

#include <cstdio>
#include <filesystem>

#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Capture.h"
#include "engine/scene/Scene.h"

namespace eng {
namespace {

struct ShotState {
    std::string dir;  // empty = no shots this run
    unsigned count = 0;
    WeakRef<Scene> lastScene;
    bool sawScene = false;
};

ShotState& state() {
    static ShotState s;
    return s;
}

void take(const std::string& name) {
    ShotState& s = state();
    if (s.dir.empty()) return;
    // The counter advances before the picture is written, so a failed write leaves a gap in the
    // numbers.
    std::string path = (std::filesystem::path(s.dir) / shotFileName(++s.count, name)).string();
    if (!renderFrameToPng(path)) Log::write("shots: cannot write %s", path.c_str());
}

}  // namespace

// Number 3 with the name "a/b c" gives "0003-a_b_c.png". Four digits is a minimum width, and num
// has room for the ten digits of a 32-bit number.
std::string shotFileName(unsigned number, const std::string& name) {
    char num[16];
    std::snprintf(num, sizeof num, "%04u-", number);
    std::string clean;
    for (char c : name.substr(0, 64)) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        clean += ok ? c : '_';
    }
    if (clean.empty()) clean = "shot";
    return num + clean + ".png";
}

// A second call would chain the shot hook onto itself and take two pictures for each command.
void installShotHooks(RunnerHooks& hooks) {
    hooks.beforeLaunch.push_back([](const RunnerOptions& o) {
        ShotState& st = state();
        st.dir = o.shotsDir;
        st.count = 0;
        st.lastScene = WeakRef<Scene>();
        st.sawScene = false;
        if (st.dir.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(st.dir, ec);
        if (ec) {
            Log::write("shots: cannot create %s", st.dir.c_str());
            // Clearing the name turns shots off for this run, while the run itself goes on.
            st.dir.clear();
        }
    });
    hooks.afterFrame.push_back([] {
        ShotState& st = state();
        if (st.dir.empty()) return;
        Director& d = Director::get();
        // Leaves lastScene untouched during a transition, so the new scene is still recognised as
        // new on a later frame.
        if (d.isInTransition()) return;
        Scene* running = d.getRunningScene();
        // A weak handle: a new scene at the address of a freed one still counts as new.
        if (!running || (st.sawScene && st.lastScene.get() == running)) return;
        st.lastScene = WeakRef<Scene>(running);
        st.sawScene = true;
        take(HeadlessRunner::sceneName(running));
    });
    // Copied into the lambda because hooks.shot is overwritten next; a hook set earlier keeps
    // working and runs first.
    auto previous = hooks.shot;
    hooks.shot = [previous](const std::string& name) {
        if (previous) previous(name);
        take(name);
    };
}

}  // namespace eng

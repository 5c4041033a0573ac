// The layers of the source tree, checked on every build: the engine knows nothing of the
// game, and the engine's lower folders do not reach up into the director or a backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;    // "engine/scene/Node.cpp"
    std::string target;  // "engine/director/Director.h"
};

std::vector<Include> includesUnder(const std::string& folder) {
    static const std::regex line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> out;
    const fs::path root = PELORA_SOURCE_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string text;
        std::smatch m;
        while (std::getline(in, text))
            if (std::regex_search(text, m, line))
                out.push_back({fs::relative(entry.path(), root).generic_string(), m[1].str()});
    }
    return out;
}

// "engine/scene/Node.cpp" -> "scene"
std::string engineFolder(const std::string& path) {
    const size_t a = path.find('/') + 1;
    return path.substr(a, path.find('/', a) - a);
}

const std::set<std::string> kUpper = {"director", "backend"};

// Lower folders that still find their services through the director. Each goes away as the
// engine context takes over; the list may only shrink.
const std::set<std::string> kKnownUpward = {
    "engine/audio/AudioEngine.cpp -> engine/backend/headless/EventLog.h",
    "engine/input/EventDispatcher.cpp -> engine/director/Director.h",
    "engine/input/EventListener.cpp -> engine/director/Director.h",
    "engine/net/Transfer.cpp -> engine/director/Director.h",
    "engine/render/Capture.cpp -> engine/director/Director.h",
    "engine/render/Renderer.cpp -> engine/director/Director.h",
    "engine/render/Renderer.cpp -> engine/director/Transition.h",
    "engine/render/Shots.cpp -> engine/backend/headless/HeadlessRunner.h",
    "engine/render/Shots.cpp -> engine/backend/headless/RunnerOptions.h",
    "engine/render/Shots.cpp -> engine/director/Director.h",
    "engine/scene/Layer.cpp -> engine/director/Director.h",
    "engine/scene/Menu.cpp -> engine/director/Director.h",
    "engine/scene/Node.cpp -> engine/director/Director.h",
    "engine/scene/Scene.cpp -> engine/director/Director.h",
    "engine/scene/Widget.cpp -> engine/director/Director.h",
    "engine/timeline/Timeline.cpp -> engine/director/Director.h",
};

// Folder cycles that stand today (the node runs actions and registers listeners, sprites
// draw themselves); the list may only shrink.
const std::set<std::string> kKnownCycles = {
    "action -> scene -> action",
    "scene -> input -> scene",
    "scene -> render -> scene",
};

}  // namespace

TEST(Layering, TheEngineIncludesNothingOfTheGame) {
    static const std::regex game(R"(^(app|screens|story|ads|bridge|toolkit|platform|tests)/)");
    for (const Include& inc : includesUnder("engine"))
        EXPECT_FALSE(std::regex_search(inc.target, game)) << inc.file << " includes " << inc.target;
}

TEST(Layering, LowerEngineFoldersDoNotReachTheDirectorOrABackend) {
    std::set<std::string> upward;
    for (const Include& inc : includesUnder("engine")) {
        if (inc.target.rfind("engine/", 0) != 0) continue;
        if (kUpper.count(engineFolder(inc.file)) || !kUpper.count(engineFolder(inc.target))) continue;
        upward.insert(inc.file + " -> " + inc.target);
    }
    for (const std::string& edge : upward) EXPECT_TRUE(kKnownUpward.count(edge)) << "a new upward include: " << edge;
    for (const std::string& edge : kKnownUpward)
        EXPECT_TRUE(upward.count(edge)) << "gone, take it off the list: " << edge;
}

// Folder to folder, leaving out the known upward edges: no folder may depend on itself
// through others, but for the cycles known today.
TEST(Layering, EngineFoldersHaveNoIncludeCycles) {
    std::map<std::string, std::set<std::string>> uses;
    for (const Include& inc : includesUnder("engine")) {
        if (inc.target.rfind("engine/", 0) != 0 || kKnownUpward.count(inc.file + " -> " + inc.target)) continue;
        const std::string from = engineFolder(inc.file), to = engineFolder(inc.target);
        if (from != to) uses[from].insert(to);
    }
    std::set<std::string> cycles;
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        for (const std::string& g : uses[f]) {
            if (state[g] == 1) {
                std::string cycle;
                for (auto it = std::find(path.begin(), path.end(), g); it != path.end(); ++it) cycle += *it + " -> ";
                cycles.insert(cycle + g);
            } else if (state[g] == 0) {
                visit(g);
            }
        }
        path.pop_back();
        state[f] = 2;
    };
    for (const auto& [folder, _] : uses)
        if (state[folder] == 0) visit(folder);
    for (const std::string& c : cycles) EXPECT_TRUE(kKnownCycles.count(c)) << "a new include cycle: " << c;
    for (const std::string& c : kKnownCycles) EXPECT_TRUE(cycles.count(c)) << "gone, take it off the list: " << c;
}

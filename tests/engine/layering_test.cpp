// The layers of the source tree, checked on every build: the engine knows nothing of the
// game, and the engine's lower folders do not reach up into the director or a backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

// Lower folders that reach up into the director or a backend. None does: they find their
// services through the engine context (engine/core/Engine.h) and the narrow interfaces
// below them. An entry here would be a debt; the list may only shrink.
const std::set<std::string> kKnownUpward = {};

// Folder cycles allowed to stand; the list may only shrink.
const std::set<std::string> kKnownCycles = {};

// Folder -> folder include counts inside the engine (a folder's includes of itself left out).
std::map<std::string, std::map<std::string, int>> folderGraph() {
    std::map<std::string, std::map<std::string, int>> graph;
    for (const Include& inc : includesUnder("engine")) {
        if (inc.target.rfind("engine/", 0) != 0) continue;
        const std::string from = engineFolder(inc.file), to = engineFolder(inc.target);
        graph[from];
        if (from != to) ++graph[from][to];
    }
    return graph;
}

// Folders from the bottom up: each after every folder it includes. Where a cycle leaves
// no such folder, the one that waits for the fewest others comes next.
std::vector<std::string> bottomUp(const std::map<std::string, std::map<std::string, int>>& graph) {
    std::vector<std::string> order;
    std::set<std::string> placed;
    while (placed.size() < graph.size()) {
        std::string next;
        size_t fewest = SIZE_MAX;
        for (const auto& [folder, uses] : graph) {
            if (placed.count(folder)) continue;
            size_t waiting = std::count_if(uses.begin(), uses.end(), [&](const auto& u) { return !placed.count(u.first); });
            if (waiting < fewest) {
                fewest = waiting;
                next = folder;
            }
        }
        order.push_back(next);
        placed.insert(next);
    }
    return order;
}

// What `ctest -R Layering -V` shows a reader: the engine's folders from the bottom up,
// what each includes (with the number of include lines; "UP" marks an include of a folder
// listed later, which only a cycle makes), and every include from a lower folder into
// the director or a backend.
void printStructure() {
    const auto graph = folderGraph();
    const std::vector<std::string> order = bottomUp(graph);
    std::map<std::string, size_t> level;
    for (size_t i = 0; i < order.size(); ++i) level[order[i]] = i;
    std::ostringstream out;
    out << "engine folders, bottom up (folder: folder it includes x include lines)\n";
    for (const std::string& f : order) {
        out << "  " << f << ":";
        for (const auto& [to, n] : graph.at(f)) out << " " << to << " x" << n << (level[to] > level[f] ? " (UP)" : "");
        out << "\n";
    }
    std::set<std::string> upward;
    for (const Include& inc : includesUnder("engine"))
        if (inc.target.rfind("engine/", 0) == 0 && !kUpper.count(engineFolder(inc.file)) &&
            kUpper.count(engineFolder(inc.target)))
            upward.insert(inc.file + " -> " + inc.target);
    out << "includes from a lower folder into the director or a backend: " << upward.size() << "\n";
    for (const std::string& u : upward) out << "  " << u << "\n";
    std::cout << out.str() << std::flush;
}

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
    printStructure();
    std::cout << "folder cycles: " << cycles.size() << "\n";
    for (const std::string& c : cycles) std::cout << "  " << c << "\n";
    for (const std::string& c : cycles) EXPECT_TRUE(kKnownCycles.count(c)) << "a new include cycle: " << c;
    for (const std::string& c : kKnownCycles) EXPECT_TRUE(cycles.count(c)) << "gone, take it off the list: " << c;
}

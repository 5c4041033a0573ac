// scene_quick PACK [--stamp FILE]: writes beside every scene file of the pack
// ("scenes/main/MainScene.csb.json") its quick form (".quick", engine/timeline/SceneQuick.h),
// made by the engine's own parser, and removes quick forms whose scene file is gone or no
// longer parses; then writes the pack's list of its files (".pack-files",
// docs/pack-files.md) and the archive of their bytes (".pack-data", docs/pack-data.md).
// A file that is already right is left as it is. The build runs it after each bake
// (assets/CMakeLists.txt).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/assets/FileUtils.h"
#include "engine/assets/PackData.h"
#include "engine/timeline/SceneData.h"
#include "engine/timeline/SceneQuick.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What the archive leaves out: the sounds, which the mixer opens by their paths, and the
// root's own files (the list, the archive, the baker's stamp).
bool archived(const std::string& rel) {
    if (rel.find('/') == std::string::npos && rel.rfind('.', 0) == 0) return false;
    for (const char* sound : {".mp3", ".ogg", ".wav"})
        if (endsWith(rel, sound)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pack, stamp;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--stamp" && i + 1 < argc) stamp = argv[++i];
        else if (pack.empty() && a.rfind("--", 0) != 0) pack = a;
        else {
            std::fprintf(stderr, "usage: scene_quick PACK [--stamp FILE]\n");
            return 2;
        }
    }
    std::error_code ec;
    if (pack.empty() || !fs::is_directory(pack, ec)) {
        std::fprintf(stderr, "scene_quick: %s: not a folder\n", pack.c_str());
        return 2;
    }
    const std::string quickSuffix = SceneQuick::suffix();
    std::vector<fs::path> scenes, quicks;
    for (auto it = fs::recursive_directory_iterator(pack, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (name.rfind(".tmp-", 0) == 0) continue;  // the baker's files in the making
        if (endsWith(name, ".csb.json")) scenes.push_back(it->path());
        else if (endsWith(name, ".csb.json" + quickSuffix)) quicks.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "scene_quick: cannot list %s: %s\n", pack.c_str(), ec.message().c_str());
        return 1;
    }
    int written = 0, kept = 0, removed = 0, failed = 0;
    for (const fs::path& scene : scenes) {
        std::string path = scene.string(), quickPath = path + quickSuffix;
        std::vector<uint8_t> json, old;
        if (!FileUtils::readFile(path, json, SceneLimits::kMaxFileBytes)) {
            std::fprintf(stderr, "scene_quick: cannot read %s\n", path.c_str());
            ++failed;
            continue;
        }
        auto data = parseScene(reinterpret_cast<const char*>(json.data()), json.size(), "");
        if (!data) {
            // Not a scene file: the game says so when it loads it; no quick form stands for it.
            if (fs::remove(quickPath, ec)) ++removed;
            continue;
        }
        std::vector<uint8_t> quick = SceneQuick::write(*data, json.data(), json.size());
        if (FileUtils::readFile(quickPath, old, quick.size() + 1) && old == quick) {
            ++kept;
            continue;
        }
        if (!FileUtils::writeFileAtomically(quickPath, quick.data(), quick.size())) {
            std::fprintf(stderr, "scene_quick: cannot write %s\n", quickPath.c_str());
            ++failed;
            continue;
        }
        ++written;
    }
    for (const fs::path& quick : quicks) {
        std::string path = quick.string();
        if (!fs::exists(path.substr(0, path.size() - quickSuffix.size()), ec) && fs::remove(quick, ec)) ++removed;
    }
    if (failed) return 1;

    // The list of every file, quick forms included, as the game names them.
    std::vector<std::string> files;
    const std::string listName = FileUtils::packListName();
    for (auto it = fs::recursive_directory_iterator(pack, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string rel = fs::relative(it->path(), pack, ec).generic_string();
        if (ec || rel == listName || rel == PackData::fileName() || it->path().filename().string().rfind(".tmp-", 0) == 0)
            continue;
        if (rel.find('\n') != std::string::npos) continue;  // a name the list cannot hold is looked for
        files.push_back(rel);
    }
    if (ec) {
        std::fprintf(stderr, "scene_quick: cannot list %s: %s\n", pack.c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    std::string list = "pack-files/1\n";
    for (const std::string& f : files) list += f + "\n";
    const std::string listPath = (fs::path(pack) / listName).string();
    std::vector<uint8_t> oldList;
    if (!(FileUtils::readFile(listPath, oldList, list.size() + 1) && std::string(oldList.begin(), oldList.end()) == list) &&
        !FileUtils::writeFileAtomically(listPath, reinterpret_cast<const uint8_t*>(list.data()), list.size())) {
        std::fprintf(stderr, "scene_quick: cannot write %s\n", listPath.c_str());
        return 1;
    }
    std::vector<std::string> archive;
    for (const std::string& f : files)
        if (archived(f)) archive.push_back(f);
    if (std::string why; !PackData::write(pack, archive, &why)) {
        std::fprintf(stderr, "scene_quick: %s\n", why.c_str());
        return 1;
    }
    if (!stamp.empty()) {
        if (FILE* f = std::fopen(stamp.c_str(), "w")) {
            std::fprintf(f, "%d\n", written + kept);
            std::fclose(f);
        }
    }
    std::printf("scene_quick: %d quick forms written, %d kept, %d removed; %zu files listed, %zu archived\n", written,
                kept, removed, files.size(), archive.size());
    return 0;
}

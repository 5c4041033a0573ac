// FileUtils: where the engine finds its files and where it may write.
//
// Reading: a relative name is looked up in the resource root itself, then in each search
// path in the order they were added; the first existing regular file wins. A search path
// that is relative lives under the resource root. Absolute names are used as they are; a
// relative name with a ".." component finds nothing (it could climb out of the pack).
//
// The pack lists its files (".pack-files" in the resource root, written by the build after
// each bake, docs/pack-files.md): with that list a name is looked for only in the places
// of the pack that the list names, instead of in each place in turn (most names live in
// the third or fourth place), and a name the list does not know is looked for everywhere
// as without it. So a file added to the pack by hand is still found, but behind a listed
// one of the same name further down the order.
//
// Its bytes are also in one file, read with the list (".pack-data", engine/assets/PackData.h):
// a file of the pack that has not changed since is read from there.
//
// Writing: one writable directory per user (the runner's --data-dir, else
// $XDG_DATA_HOME/NAME, else ~/.local/share/NAME, NAME being AppIdentity::name()), created
// on first use. Names that
// come from outside are joined to it only through `writablePathFor`, which refuses
// anything that could leave the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class FileUtils {
public:
    // Largest file `getDataFromFile` reads unless told otherwise (64 MiB).
    static constexpr size_t kDefaultMaxRead = size_t(64) << 20;

    static FileUtils& get();
    // Back to the defaults: default root, no search paths, default writable directory.
    static void reset();

    // --- reading ------------------------------------------------------------------------
    // The folder relative names start from. Default: the first folder of
    // resourceRootCandidates() that exists.
    void setResourceRoot(const std::string& dir);
    std::string getResourceRoot() const;
    static std::string defaultResourceRoot();
    // Where the pack the asset baker writes is looked for, in order: $ENG_PACK_DIR alone
    // when that is set; else "pack" beside the running program (the build folder),
    // PROGRAM/../share/NAME/pack (an installed program, NAME being AppIdentity::name()),
    // "pack" one or two folders above the program (tests and benchmarks), and
    // AppIdentity::installedDataDir()/pack.
    static std::vector<std::string> resourceRootCandidates();

    void addSearchPath(const std::string& path);
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;

    // Full path of an existing file, or "" when there is none; a miss is recorded as a
    // missing "file" asset.
    std::string fullPathForFilename(const std::string& name) const;
    // The same lookup without recording a miss, for code that probes.
    std::string findFile(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !findFile(name).empty(); }
    // False only when `fullPath` lies in the pack and the pack's list does not name it:
    // for files that may go with another (a picture's run form, a scene's quick form),
    // which are then not even tried.
    bool mayExist(const std::string& fullPath) const;
    // The name of the pack's list of its files, in the resource root.
    static const char* packListName() { return ".pack-files"; }

    // Reads a whole file found by name (a miss is recorded). False when it is missing,
    // unreadable or larger than maxBytes; `out` is then empty.
    bool getDataFromFile(const std::string& name, std::vector<uint8_t>& out,
                         size_t maxBytes = kDefaultMaxRead) const;
    bool getStringFromFile(const std::string& name, std::string& out,
                           size_t maxBytes = kDefaultMaxRead) const;
    // Reads a file by its exact path (no lookup, nothing recorded). `stamp`, when given,
    // receives what tells this version of the file from another (see stampOf).
    static bool readFile(const std::string& path, std::vector<uint8_t>& out,
                         size_t maxBytes = kDefaultMaxRead, std::string* stamp = nullptr);
    // A file's path, size and modification time in one string ("" when it is not there):
    // equal stamps, the same bytes.
    static std::string stampOf(const std::string& path);
    // How many reads so far took their bytes from the pack's archive (engine/assets/PackData.h).
    static uint64_t readsFromPackData();

    // --- writing ------------------------------------------------------------------------
    // Empty = back to the per-user default.
    void setWritablePath(const std::string& dir);
    // The writable directory with a trailing '/', created if it does not exist yet
    // ("" if it cannot be created).
    std::string getWritablePath() const;
    // True for a name that stays inside a folder when joined to it: not empty, not
    // absolute, no "." or ".." component, no empty component, no backslash or NUL.
    static bool isSafeRelativeName(const std::string& name);
    // A path the pack's list and archive can answer for: relative, with no empty, "." or
    // ".." part (they hold each file once, in this form).
    static bool isPackName(std::string_view rel);
    // Writable directory + name for a safe name, else "".
    std::string writablePathFor(const std::string& name) const;
    // Writes through a temporary file renamed over the target, so a reader never sees
    // half a file.
    static bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size);

    ~FileUtils();

private:
    friend class Engine;
    FileUtils();
    std::string resolve(const std::string& name) const;
    static std::string defaultWritablePath();
    // The pack's list of its files, read on first use after the root changed (caller holds
    // the mutex); null when the root has none.
    const std::unordered_set<std::string>* packList() const;

    mutable std::mutex mutex_;
    std::string root_;
    std::vector<std::string> searchPaths_;
    // Names already found inside the pack (the resource root, which nothing writes into
    // while the game runs), so a picture asked for again costs no file-system look-ups.
    mutable std::unordered_map<std::string, std::string> found_;
    mutable std::unordered_set<std::string> listed_;
    mutable bool listRead_ = false, listPresent_ = false;
    std::string writable_;  // as set; empty = default
};

}  // namespace eng
